// SPDX-License-Identifier: MIT
// Readout texts and statistics: typical speeds' texts and the rounding rule, texts that always
// fit their 10-character buffer, and the runs of ten, the fastest speed and the order in which
// one measurement step rewrites the readouts.
#include <gtest/gtest.h>

#include "torvane.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Text(double d) {
    char sz[READOUT_TEXT_SIZE + 8];
    std::memset(sz, '#', sizeof sz);
    FormatReadout(d, sz, READOUT_TEXT_SIZE);
    // Nothing written past the buffer the readouts use.
    for (std::size_t n = READOUT_TEXT_SIZE; n < sizeof sz; ++n)
        EXPECT_EQ(sz[n], '#') << "wrote past the buffer for " << d;
    return sz;
}

TEST(FormatReadout, TypicalSpeedsAndRounding) {
    struct {
        double d;
        const char* text;
    } cases[] = {
        {0.04, " 0.0"},           {0.15, " 0.2"},
        {9.46, " 9.5"},           {60.0, "60.0"},
        {99.96, "100.0"},         {156.25, "156.3"},
        {60000.0 / 110, "545.5"}, {1234.5, "1234.5"},
        {60000.0, "60000.0"},     {0.0, " 0.0"},
        {0.05, " 0.1"},           {60000.0 / 4294967295.0, " 0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.d), c.text) << c.d;
}

// Halves round up after the value is taken to 16 significant digits, so exact halves and values
// a hair below a half alike round up; a value clearly below a half does not.
TEST(FormatReadout, RoundsHalvesUpAtSixteenDigits) {
    EXPECT_EQ(Text(0.25), " 0.3");
    EXPECT_EQ(Text(2.25), " 2.3");
    EXPECT_EQ(Text(2.35), " 2.4"); // stored just above 2.35
    EXPECT_EQ(Text(8.15), " 8.2"); // stored just below 8.15, by less than the 16th digit
    EXPECT_EQ(Text(std::nextafter(0.25, 0.0)), " 0.3");
    EXPECT_EQ(Text(0.2499999999999), " 0.2");
    EXPECT_EQ(Text(99999.85), "99999.9"); // stored as 99999.850000000006
    EXPECT_EQ(Text(1234500.0), "1235k");  // thousands: halves up as well
    EXPECT_EQ(Text(1234499.9), "1234k");
}

// Beyond 99999.9, which only the fine clock yields, the text drops the tenths and then counts
// thousands, so that it never has more than the 7 characters of "60000.0": up to 60000000, the
// speed of a revolution of 1 us (or of one the clock saw take no time at all).
TEST(FormatReadout, FineClockSpeedsStayWithinSevenCharacters) {
    struct {
        double d;
        const char* text;
    } cases[] = {
        {60000.05, "60000.1"},  {99999.94, "99999.9"}, {99999.95, "100000"},
        {132743.4, "132743"},   {132743.5, "132744"},  {999999.4, "999999"},
        {999999.5, "1000k"},    {1234567.0, "1235k"},  {60000.0 / 0.001, "60000k"},
        {99999499.0, "99999k"}, {-99999.4, "-99999"},  {-1234.5, "-1234.5"},
        {-9999499.0, "-9999k"},
    };
    for (const auto& c : cases) {
        std::string text = Text(c.d);
        EXPECT_EQ(text, c.text) << c.d;
        EXPECT_LE(text.size(), 7u) << c.d;
    }
    // No exponent for any speed a revolution of 1 to 10^9 us can have, nor any mean of them.
    for (double us = 1; us <= 1e9; us *= 1.37) {
        std::string text = Text(60000.0 / (us / 1000.0));
        EXPECT_EQ(text.find('e'), std::string::npos) << us;
        EXPECT_LE(text.size(), 7u) << us;
    }
}

// Whatever arrives, the text fits in 9 characters: values that no clock yields and no form
// above holds are shown in exponent form, not cut.
TEST(FormatReadout, UnrepresentableValuesStayWithinNineCharacters) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double d;
        const char* text;
    } cases[] = {
        {99999500.0, "1.00e+08"},
        {std::numeric_limits<double>::max(), "1.80e+308"},
        {inf, " inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), " nan"},
        {-1e300, "-1.0e+300"},
        {-0.0, " 0.0"},
        {std::numeric_limits<double>::denorm_min(), " 0.0"},
    };
    for (const auto& c : cases) {
        std::string text = Text(c.d);
        EXPECT_EQ(text, c.text) << c.d;
        EXPECT_LE(text.size(), 9u) << c.d;
    }
}

// Runs measurement steps with the given speeds; returns each step's rewrites as
// "id:text" strings.
std::vector<std::vector<std::string>> Steps(ReadoutStats* pStats, std::vector<double> speeds,
                                            std::int16_t bQuit = 0) {
    std::vector<std::vector<std::string>> steps;
    for (double s : speeds) {
        ReadoutUpdate update;
        UpdateReadoutStats(pStats, s, bQuit, &update);
        std::vector<std::string> texts;
        for (int n = 0; n < update.nTexts; ++n)
            texts.push_back(std::to_string(update.text[n].idControl) + ":" + update.text[n].szText);
        steps.push_back(texts);
    }
    return steps;
}

std::string Avg(const char* t) {
    return std::to_string(IDC_AVERAGE) + ":" + t;
}
std::string Fast(const char* t) {
    return std::to_string(IDC_FASTEST) + ":" + t;
}
std::string Cur(const char* t) {
    return std::to_string(IDC_CURRENT) + ":" + t;
}
using Texts = std::vector<std::string>;

TEST(UpdateReadoutStats, FirstNineStepsWriteOnlyCurrentTenthWritesAllInOrder) {
    ReadoutStats stats = {};
    auto steps = Steps(&stats, std::vector<double>(10, 100.0));
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(steps[n], Texts{Cur("100.0")}) << "revolution " << n + 1;
    EXPECT_EQ(steps[9], (Texts{Avg("100.0"), Fast("100.0"), Cur("100.0")}));
    EXPECT_EQ(stats.nSamples, 0);
    EXPECT_EQ(stats.dSum, 0.0);
    EXPECT_EQ(stats.bAverageShown, 1);

    // An eleventh equal speed does not rewrite the fastest; a faster one does, a slower not.
    EXPECT_EQ(Steps(&stats, {100.0})[0], Texts{Cur("100.0")});
    EXPECT_EQ(Steps(&stats, {150.0})[0], (Texts{Fast("150.0"), Cur("150.0")}));
    EXPECT_EQ(Steps(&stats, {120.0})[0], Texts{Cur("120.0")});
    EXPECT_EQ(stats.dFastest, 150.0);
    EXPECT_EQ(stats.nSamples, 3);
}

TEST(UpdateReadoutStats, FasterRevolutionsBeforeTheTenthNeverCount) {
    ReadoutStats stats = {};
    std::vector<double> speeds(9, 500.0);
    speeds.push_back(100.0);
    auto steps = Steps(&stats, speeds);
    EXPECT_EQ(steps[9], (Texts{Avg("460.0"), Fast("100.0"), Cur("100.0")}));
    EXPECT_EQ(stats.dFastest, 100.0);
}

TEST(UpdateReadoutStats, AverageIsSumTimesOneTenthAndRoundsHalfUp) {
    ReadoutStats stats = {};
    auto steps = Steps(&stats, std::vector<double>(10, 156.25));
    EXPECT_EQ(steps[9], (Texts{Avg("156.3"), Fast("156.3"), Cur("156.3")}));
}

TEST(UpdateReadoutStats, TwentiethRevolutionAveragesElevenToTwentyOnly) {
    ReadoutStats stats = {};
    std::vector<double> speeds(10, 1000.0);
    for (int n = 11; n <= 20; ++n)
        speeds.push_back(n * 10.0); // 110 .. 200, mean 155
    auto steps = Steps(&stats, speeds);
    EXPECT_EQ(steps[19], (Texts{Avg("155.0"), Cur("200.0")}));
    for (int n = 10; n < 19; ++n)
        EXPECT_EQ(steps[n].size(), 1u) << "revolution " << n + 1;
}

TEST(UpdateReadoutStats, RevolutionCutShortChangesNothing) {
    ReadoutStats stats = {};
    Steps(&stats, std::vector<double>(12, 80.0));
    ReadoutStats before = stats;
    auto steps = Steps(&stats, {0.0}, 1);
    EXPECT_TRUE(steps[0].empty());
    EXPECT_EQ(stats.nSamples, before.nSamples);
    EXPECT_EQ(stats.dSum, before.dSum);
    EXPECT_EQ(stats.dFastest, before.dFastest);
    EXPECT_EQ(stats.bAverageShown, before.bAverageShown);
}

} // namespace
