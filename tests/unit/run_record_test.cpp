// SPDX-License-Identifier: MIT
// The run's totals and its printed record: the pooled speed over all timed ticks, the share at
// the clock's floor, the CPU samples, the readout texts without their padding, the fixed order
// of the fields, and the limits that end a run.
#include <gtest/gtest.h>

#include "torvane.h"

#include <string>
#include <vector>

namespace {

// Totals reset with `scale` ticks a millisecond, then one revolution of each of `times` ticks.
RunTotals Counted(double scale, const std::vector<unsigned long long>& times) {
    RunTotals t;
    ResetRunTotals(&t, scale);
    for (unsigned long long ticks : times)
        CountRevolution(&t, ticks);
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
              "revolutions=0 cpu=- server_cpu=- shared=-\n");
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
              "floor=0.667 revolutions=3 cpu=3 server_cpu=3 shared=0.750\n");
}

// Microseconds: 1371 revolutions of 731 us each; the server's CPU unknown (a remote display).
TEST(RunRecord, MicrosecondRunAndAnUnknownServer) {
    RunTotals t = Counted(1000.0, std::vector<unsigned long long>(1371, 731));
    NoteCpus(&t, 5, -1);
    EXPECT_NEAR(PooledSpeed(&t), 60000.0 / 0.731, 1e-6);
    EXPECT_EQ(Record(t, "tick", 1.0),
              "tick elapsed=1.000 current=- average=- fastest=- pooled=82079.3 floor=0.000 "
              "revolutions=1371 cpu=5 server_cpu=- shared=-\n");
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
