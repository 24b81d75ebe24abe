// The companion benchmark's pure pieces: the summary statistics (nearest-rank p95, even and odd
// medians), the JSON writer (nesting, escapes, numbers that read back exactly, no infinities),
// the command line (good and bad arguments) and the rotating round schedule.
#include <gtest/gtest.h>

#include "json.h"
#include "options.h"
#include "schedule.h"
#include "stats.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace bench;

// The rows hold unsorted samples, so the order of the input must not matter to the result. No
// samples at all gives zeros throughout instead of a division by zero. For {4, 1, 3, 2} the median
// is the mean of the middle two, (2 + 3) / 2 = 2.5, and the p95 rank is ceil(0.95 * 4) = 4, the
// largest value.
TEST(BenchStats, SummariesOfKnownSamples) {
    struct Case {
        std::vector<double> samples;
        double mean, median, p95, min, max;
    } cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{7}, 7, 7, 7, 7, 7},
        {{3, 1, 2}, 2, 2, 3, 1, 3},
        {{4, 1, 3, 2}, 2.5, 2.5, 4, 1, 4},
        // 20 samples 1..20 in reverse: rank ceil(0.95 * 20) = 19 is the value 19, not 20.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         10.5,
         10.5,
         19,
         1,
         20},
    };
    for (const Case& c : cases) {
        Summary s = summarize(c.samples);
        // Each row has a different number of samples, so the count alone tells which row failed.
        SCOPED_TRACE(testing::Message() << c.samples.size() << " samples");
        EXPECT_EQ(s.count, c.samples.size());
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.p95, c.p95);
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
}

// The samples are 1 to 100, so each value equals its own rank: ceil(0.95 * 100) = 95. With 101
// samples the rank is ceil(95.95) = 96, and the huge value at rank 101 leaves the result alone.
TEST(BenchStats, P95OfAHundredIgnoresTheFiveSlowest) {
    std::vector<double> v(100);
    std::iota(v.begin(), v.end(), 1.0);
    EXPECT_DOUBLE_EQ(summarize(v).p95, 95.0);
    v.push_back(1e9); // one outlier more moves the rank to 96
    EXPECT_DOUBLE_EQ(summarize(v).p95, 96.0);
}

// A zero divisor gives 0, which keeps infinity out of the result.
TEST(BenchStats, RatioOfNothingIsNothing) {
    EXPECT_DOUBLE_EQ(ratio(3, 2), 1.5);
    EXPECT_DOUBLE_EQ(ratio(3, 0), 0);
}

// Members come out in call order without spaces. The member after the empty object checks that the
// comma is still written once a nested object without members has closed.
TEST(BenchJson, NestedObjectsInOrder) {
    JsonWriter j;
    j.beginObject()
        .string("name", "ours")
        .integer("n", -3)
        .beginObject("frame")
        .number("mean", 1.5)
        .boolean("ok", true)
        .endObject()
        .beginObject("empty")
        .endObject()
        .boolean("last", false)
        .endObject();
    EXPECT_EQ(j.str(), R"({"name":"ours","n":-3,"frame":{"mean":1.5,"ok":true},"empty":{},)"
                       R"("last":false})");
}

TEST(BenchJson, StringsAreEscaped) {
    EXPECT_EQ(jsonQuote("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")");
    EXPECT_EQ(jsonQuote(":0.0 \xc3\xa9"), "\":0.0 \xc3\xa9\""); // UTF-8 passes unchanged
}

// The comparison is EXPECT_EQ because EXPECT_DOUBLE_EQ would accept a neighbouring double, and so
// miss a digit lost in writing.
TEST(BenchJson, NumbersReadBackExactlyAndNonFiniteIsNull) {
    for (double v : {0.1, 1.0 / 3.0, 123456.789, 1e-300, -2.5e17}) {
        JsonWriter j;
        j.beginObject().number("v", v).endObject();
        std::string text = j.str();
        // Skips the five characters before the number and drops the closing brace: {"v":0.1} has 9
        // characters, so 3 are taken from position 5.
        std::string digits = text.substr(5, text.size() - 6); // {"v": ... }
        EXPECT_EQ(std::strtod(digits.c_str(), nullptr), v) << text;
    }
    JsonWriter j;
    j.beginObject()
        .number("inf", std::numeric_limits<double>::infinity())
        .number("nan", std::nan(""))
        .endObject();
    EXPECT_EQ(j.str(), R"({"inf":null,"nan":null})");
}

// Puts a program name in front, as main's argv has one. No null pointer follows the last argument
// here, so the parser has to stop at the count.
ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "torvane-bench");
    return parseOptions(int(args.size()), args.data());
}

TEST(BenchOptions, GoodArguments) {
    ParseResult none = parse({});
    // ASSERT, because the lines below dereference the options, which are empty after a refusal.
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->json);
    EXPECT_EQ(none.options->revolutions, 300);
    // 0 is what remains when no time is given; typed as an argument, it is refused (see the bad
    // arguments below).
    EXPECT_EQ(none.options->seconds, 0);

    ParseResult all =
        parse({"--json", "--revolutions", "12", "--seconds", "2.5", "--samples", "s.csv"});
    ASSERT_TRUE(all.options) << all.error;
    EXPECT_TRUE(all.options->json);
    EXPECT_EQ(all.options->revolutions, 12);
    EXPECT_DOUBLE_EQ(all.options->seconds, 2.5);
    EXPECT_EQ(all.options->samplesPath, "s.csv");

    // A time bound alone lifts the default revolution count.
    ParseResult timed = parse({"--seconds", "1"});
    ASSERT_TRUE(timed.options);
    EXPECT_EQ(timed.options->revolutions, 1'000'000);
}

TEST(BenchOptions, BadArgumentsAreRefusedWithAReason) {
    // Covers missing and empty values, numbers out of range, trailing characters, an unknown
    // option and a bare word. "nan" needs its own row since every ordered comparison with it is
    // false, so a test for values of 0 or less would let it through.
    const std::vector<std::vector<const char*>> bad = {
        {"--revolutions"},
        {"--revolutions", "0"},
        {"--revolutions", "-5"},
        {"--revolutions", "12x"},
        {"--revolutions", ""},
        {"--revolutions", "1000001"},
        {"--revolutions", "1e3"},
        {"--seconds"},
        {"--seconds", "0"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--seconds", "1s"},
        {"--samples"},
        {"--samples", ""},
        {"--frobnicate"},
        {"json"},
    };
    for (const auto& args : bad) {
        ParseResult r = parse(args);
        std::string shown;
        for (const char* a : args)
            shown += std::string(a) + " ";
        EXPECT_FALSE(r.options) << shown;
        EXPECT_FALSE(r.error.empty()) << shown;
    }
    EXPECT_NE(parse({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
}

// Three runners, four rounds and no time bound (0). Round r starts at runner r % 3, so the fourth
// repeats the first. The empty round that ends the loop is not counted as done.
TEST(BenchSchedule, EveryRunnerOncePerRoundAndTheFirstRotates) {
    Schedule s(3, 4, 0);
    std::vector<std::vector<std::size_t>> rounds;
    for (auto r = s.nextRound(0); !r.empty(); r = s.nextRound(0))
        rounds.push_back(r);
    std::vector<std::vector<std::size_t>> expected = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
    EXPECT_EQ(rounds, expected);
    EXPECT_EQ(s.roundsDone(), 4);
}

// The bound itself is already too late: a round may start at 1.4 s but not at 1.5 s, which leaves
// 2 rounds done of the 100 allowed.
TEST(BenchSchedule, TheTimeBoundEndsTheRunBeforeTheRoundBound) {
    Schedule s(2, 100, 1.5);
    EXPECT_FALSE(s.nextRound(0.0).empty());
    EXPECT_FALSE(s.nextRound(1.4).empty());
    EXPECT_TRUE(s.nextRound(1.5).empty());
    EXPECT_EQ(s.roundsDone(), 2);
    EXPECT_TRUE(Schedule(0, 5, 0).nextRound(0).empty()); // nothing to run
}

} // namespace
