// SPDX-License-Identifier: MIT
// The run's totals and its printed record: the pooled speed over all timed ticks, the share at
// the clock's floor, the CPU samples, the share of the time the picture was seen whole, the
// readout texts without their padding, the fixed order of the fields, the header with its quoted
// strings, and the limits that end a run.
#include <gtest/gtest.h>

#include "torvane.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Totals reset with `scale` ticks a millisecond, then one revolution of each of `times` ticks,
// all seen whole.
RunTotals Counted(double scale, const std::vector<unsigned long long>& times) {
    RunTotals t;
    ResetRunTotals(&t, scale);
    for (unsigned long long ticks : times)
        CountRevolution(&t, ticks, TRUE);
    return t;
}

std::string Record(const RunTotals& t, const char* kind, double elapsed) {
    char line[320];
    FormatRecord(&t, kind, elapsed, line, sizeof line);
    return line;
}

TEST(RunRecord, BeforeAnyRevolutionEveryFigureIsEmpty) {
    RunTotals t = Counted(1.0, {});
    EXPECT_EQ(Record(t, "tick", 0.0),
              "tick elapsed=0.000 current=- average=- fastest=- pooled=0.0 floor=0.000 "
              "revolutions=0 cpu=- server_cpu=- shared=- visible=-\n");
}

// Milliseconds: three revolutions of 0, 1 and 4 ms; two at the floor, 60000 x 3 / 5 pooled.
// The readouts keep their texts without the leading padding of the "%4.1f" rule.
TEST(RunRecord, MillisecondRunPoolsAllTimedTime) {
    RunTotals t = Counted(1.0, {0, 1, 4});
    NoteReadout(&t, IDC_CURRENT, " 9.5");
    NoteReadout(&t, IDC_AVERAGE, "60000.0");
    NoteReadout(&t, IDC_FASTEST, "15000.0");
    NoteReadout(&t, IDC_PICTURE, "ignored");
    NoteCpus(&t, 3, 3);
    NoteCpus(&t, 2, 3);
    NoteCpus(&t, 3, 3);
    NoteCpus(&t, 3, 3);
    EXPECT_DOUBLE_EQ(PooledSpeed(&t), 36000.0);
    EXPECT_EQ(Record(t, "end", 12.3456),
              "end elapsed=12.346 current=9.5 average=60000.0 fastest=15000.0 pooled=36000.0 "
              "floor=0.667 revolutions=3 cpu=3 server_cpu=3 shared=0.750 visible=1.000\n");
}

// Microseconds: 1371 revolutions of 731 us each; the server's CPU unknown (a remote display).
TEST(RunRecord, MicrosecondRunAndAnUnknownServer) {
    RunTotals t = Counted(1000.0, std::vector<unsigned long long>(1371, 731));
    NoteCpus(&t, 5, -1);
    EXPECT_NEAR(PooledSpeed(&t), 60000.0 / 0.731, 1e-6);
    EXPECT_EQ(Record(t, "tick", 1.0),
              "tick elapsed=1.000 current=- average=- fastest=- pooled=82079.3 floor=0.000 "
              "revolutions=1371 cpu=5 server_cpu=- shared=- visible=1.000\n");
}

// The share seen whole weighs each revolution by its timed time; while no revolution has timed
// a tick, each counts alike.
TEST(RunRecord, SeenWholeShareOfTheTimedTime) {
    struct Case {
        std::vector<std::pair<unsigned long long, BOOL>> revolutions; // ticks, seen whole
        double dShare;
    } cases[] = {
        {{{300, TRUE}, {100, FALSE}}, 0.75},
        {{{0, TRUE}, {5, FALSE}, {0, TRUE}}, 0.0}, // the seen ones timed nothing
        {{{0, TRUE}, {0, FALSE}, {0, TRUE}, {0, TRUE}}, 0.75},
        {{{7, FALSE}}, 0.0},
    };
    for (const Case& c : cases) {
        RunTotals t = Counted(1.0, {});
        for (auto [ticks, seen] : c.revolutions)
            CountRevolution(&t, ticks, seen);
        EXPECT_DOUBLE_EQ(SeenWholeShare(&t), c.dShare) << c.revolutions.size();
    }
    RunTotals none = Counted(1.0, {});
    EXPECT_EQ(SeenWholeShare(&none), -1.0);
}

// The header names what was measured; its strings come quoted, with the quote, the backslash
// and every byte outside printable ASCII escaped, so that the line holds no control byte and
// splits at its spaces only.
TEST(RunRecord, HeaderQuotesItsStrings) {
    PLATFORMSERVERINFO info = {":5", "The X.Org Foundation", 12101007, 1024, 768, 24};
    char line[RECORD_HEADER_SIZE];
    FormatHeader("1.1", 1000.0, &info, line, sizeof line);
    EXPECT_STREQ(line, "header version=1.1 clock=us display=\":5\" vendor=\"The X.Org Foundation\" "
                       "release=12101007 screen=1024x768 depth=24\n");
    PLATFORMSERVERINFO odd = {"host:0", "a \"b\" c\\d\n\x1b\xe9", 0, 160, 120, 8};
    FormatHeader("1.1", 1.0, &odd, line, sizeof line);
    EXPECT_STREQ(line, "header version=1.1 clock=ms display=\"host:0\" "
                       "vendor=\"a \\\"b\\\" c\\\\d\\x0A\\x1B\\xE9\" release=0 screen=160x120 "
                       "depth=8\n");
    // The longest strings the record of the server holds fit the line, escaped all through.
    PLATFORMSERVERINFO longest = {};
    std::memset(longest.szDisplay, 0x01, sizeof longest.szDisplay);
    std::memset(longest.szVendor, '"', sizeof longest.szVendor); // no terminator at all
    FormatHeader("1.1", 1.0, &longest, line, sizeof line);
    std::string text = line;
    EXPECT_EQ(text.back(), '\n') << "cut short";
    EXPECT_EQ(text.find("\\x01\""), text.find(" vendor=") - 5);
}

// Revolutions that all took no measurable time read the cap, not an infinite speed.
TEST(RunRecord, AllAtTheFloorPoolsToTheCap) {
    RunTotals t = Counted(1.0, {0, 0});
    EXPECT_DOUBLE_EQ(PooledSpeed(&t), 120000.0);
    EXPECT_NE(Record(t, "tick", 0.5).find(" floor=1.000 "), std::string::npos);
}

TEST(RunRecord, LimitsEndTheRunAtTheFirstOneReached) {
    struct Case {
        long lLimitRevolutions;
        double dLimitSeconds;
        long lRevolutions;
        double dElapsed;
        BOOL bReached;
    } cases[] = {
        {0, 0.0, 1000000, 1e6, FALSE}, // no limit
        {10, 0.0, 9, 100.0, FALSE},    {10, 0.0, 10, 0.1, TRUE}, {0, 2.5, 1, 2.499, FALSE},
        {0, 2.5, 1, 2.5, TRUE},        {10, 2.5, 3, 2.6, TRUE},  {10, 2.5, 10, 0.2, TRUE},
    };
    for (const Case& c : cases) {
        RunTotals t = Counted(1.0, std::vector<unsigned long long>(std::size_t(c.lRevolutions), 5));
        RunLimits limits{1, c.lLimitRevolutions, c.dLimitSeconds};
        EXPECT_EQ(LimitReached(&limits, &t, c.dElapsed), c.bReached)
            << c.lLimitRevolutions << " " << c.dLimitSeconds << " " << c.lRevolutions << " "
            << c.dElapsed;
    }
}

} // namespace
