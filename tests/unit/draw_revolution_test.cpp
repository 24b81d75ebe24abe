// SPDX-License-Identifier: MIT
// The timed revolution over scripted operations: a fake clock that the operations advance, a
// queue of waiting messages and a quit flag that a pumped message can set. Checks the order of
// the operations, the phase, which time is counted, the counter's wrap, the stop on quitting and
// the speed of a revolution too fast for the counter.
#include <gtest/gtest.h>

#include "torvane.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct FakeWorld {
    DWORD dwClock = 0;
    DWORD dwPumpMs = 0;      // time that passes in every pump (a handler running)
    DWORD dwContextMs = 0;   // time that passes opening and closing contexts
    DWORD dwDrawMs[20] = {}; // time that passes drawing frame i
    int nWaiting = 0;        // messages in the queue
    int nRemoved = 0;        // messages the pump took
    int nQuitAtPump = -1;    // the pump of this frame handles a close request
    int nPumps = 0;
    bool bQuit = false;
    std::vector<std::string> log;
};

void Pump(void* p) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("pump");
    w->dwClock += w->dwPumpMs;
    if (w->nWaiting > 0) {
        --w->nWaiting;
        ++w->nRemoved;
    }
    if (w->nPumps++ == w->nQuitAtPump)
        w->bQuit = true;
}
BOOL IsQuitting(void* p) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("quit?");
    return w->bQuit;
}
void Open(void* p) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("open");
    w->dwClock += w->dwContextMs;
}
void Close(void* p) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("close");
    w->dwClock += w->dwContextMs;
}
DWORD Ticks(void* p) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("tick");
    return w->dwClock;
}
void Draw(void* p, std::int16_t phase, std::int16_t i) {
    FakeWorld* w = static_cast<FakeWorld*>(p);
    w->log.push_back("draw " + std::to_string(phase) + " " + std::to_string(i));
    w->dwClock += w->dwDrawMs[i];
}
void Copy(void* p) {
    static_cast<FakeWorld*>(p)->log.push_back("copy");
}

double Revolve(FakeWorld* w) {
    RevolutionOps ops = {w, Pump, IsQuitting, Open, Close, Ticks, Draw, Copy};
    return TimeRevolution(&ops);
}

class TimeRevolutionTest : public testing::Test {
  protected:
    void SetUp() override { bPhase = 1; }
};

TEST_F(TimeRevolutionTest, EachFramePumpsTestsOpensTimesDrawAndCopyThenCloses) {
    FakeWorld w;
    std::fill(std::begin(w.dwDrawMs), std::end(w.dwDrawMs), 30);
    EXPECT_DOUBLE_EQ(Revolve(&w), 100.0); // 600 ms
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        for (std::string op : {"pump", "quit?", "open", "tick"})
            expected.push_back(op);
        expected.push_back("draw 0 " + std::to_string(i));
        for (std::string op : {"copy", "tick", "close"})
            expected.push_back(op);
    }
    EXPECT_EQ(w.log, expected);
}

TEST_F(TimeRevolutionTest, PhaseFlipsBeforeTheFirstFrameOfEveryCall) {
    for (int phase : {0, 1, 0}) {
        FakeWorld w;
        Revolve(&w);
        EXPECT_EQ(w.log[4], "draw " + std::to_string(phase) + " 0");
        EXPECT_EQ(w.log[4 + 19 * 8], "draw " + std::to_string(phase) + " 19");
    }
}

// Only drawing and copying count: a minute spent in the pump (the About box open) and the
// making of contexts change nothing.
TEST_F(TimeRevolutionTest, CountsOnlyTheDrawingAndTheCopy) {
    FakeWorld w;
    w.dwPumpMs = 60000;
    w.dwContextMs = 7;
    w.dwDrawMs[3] = 55;
    w.dwDrawMs[12] = 55;
    EXPECT_DOUBLE_EQ(Revolve(&w), 60000.0 / 110); // 545.4545...
}

TEST_F(TimeRevolutionTest, CounterWrappingInsideAFrameCountsTheTrueInterval) {
    FakeWorld w;
    w.dwClock = 4294967290u;
    w.dwDrawMs[0] = 12; // t0 = 4294967290, t1 = 6
    EXPECT_DOUBLE_EQ(Revolve(&w), 5000.0);
}

TEST_F(TimeRevolutionTest, SpeedFromTheElapsedMilliseconds) {
    struct {
        DWORD dwElapsed;
        double dSpeed;
    } cases[] = {{1000, 60.0}, {384, 156.25}, {1, 60000.0}, {4294967295u, 60000.0 / 4294967295.0}};
    for (const auto& c : cases) {
        FakeWorld w;
        w.dwDrawMs[19] = c.dwElapsed;
        EXPECT_DOUBLE_EQ(Revolve(&w), c.dSpeed) << c.dwElapsed;
    }
}

// A revolution the counter never saw advance is counted as 1 ms: a finite speed, the highest a
// completed revolution can show.
TEST_F(TimeRevolutionTest, RevolutionWithinOneTickCountsAsOneMillisecond) {
    FakeWorld w;
    w.dwPumpMs = 5;
    EXPECT_EQ(Revolve(&w), 60000.0);
}

// A close request handled in the pump before frame 7: frames 0 to 6 were drawn and copied,
// nothing after, and no further message is taken, so the quit message stays for the main loop.
TEST_F(TimeRevolutionTest, QuitFoundAfterThePumpStopsAtOnce) {
    FakeWorld w;
    w.nWaiting = 100;
    w.nQuitAtPump = 7;
    std::fill(std::begin(w.dwDrawMs), std::end(w.dwDrawMs), 10);
    EXPECT_EQ(Revolve(&w), 0.0);
    EXPECT_EQ(w.nRemoved, 8);
    std::vector<std::string> tail(w.log.end() - 2, w.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pump", "quit?"}));
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "copy"), 7);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "open"), 7);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "close"), 7);
    EXPECT_EQ(w.log[w.log.size() - 6], "draw 0 6");
    EXPECT_EQ(bPhase, 0); // a cut revolution has flipped the phase too
}

} // namespace

// With the microsecond clock the same loop counts microseconds: the speed is 60000 over the
// timed milliseconds as a fraction, the sum of a long revolution goes past 2^32 without
// wrapping, and a revolution within one tick reads the cap of 60000 x 1000.
TEST_F(TimeRevolutionTest, FineTicksGiveFractionalMilliseconds) {
    struct Case {
        DWORD dwStartUs, dwDrawUs;
        double dSpeed;
        unsigned long long qwElapsed;
    } cases[] = {
        {0, 50, 60000.0, 1000},                             // 1 ms a revolution
        {0, 37, 60000.0 / 0.74, 740},                       // 81081.08...
        {4294967290u, 37, 60000.0 / 0.74, 740},             // a frame across the wrap
        {0, 0, 60000.0 * 1000, 0},                          // nothing measurable
        {0, 300000000, 60000.0 / 6000000.0, 6000000000ull}, // 100 minutes
    };
    for (const Case& c : cases) {
        FakeWorld w;
        w.dwClock = c.dwStartUs;
        std::fill(std::begin(w.dwDrawMs), std::end(w.dwDrawMs), c.dwDrawUs);
        RevolutionOps ops = {&w, Pump, IsQuitting, Open, Close, Ticks, Draw, Copy};
        unsigned long long qwElapsed = 99;
        EXPECT_DOUBLE_EQ(TimeRevolutionIn(&ops, 1000.0, &qwElapsed), c.dSpeed) << c.dwDrawUs;
        EXPECT_EQ(qwElapsed, c.qwElapsed);
    }
}

TEST_F(TimeRevolutionTest, ACutShortRevolutionReportsNoTicks) {
    FakeWorld w;
    std::fill(std::begin(w.dwDrawMs), std::end(w.dwDrawMs), 5);
    w.nQuitAtPump = 3;
    RevolutionOps ops = {&w, Pump, IsQuitting, Open, Close, Ticks, Draw, Copy};
    unsigned long long qwElapsed = 99;
    EXPECT_EQ(TimeRevolutionIn(&ops, 1000.0, &qwElapsed), 0.0);
    EXPECT_EQ(qwElapsed, 0u);
}
