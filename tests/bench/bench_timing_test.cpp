// SPDX-License-Identifier: MIT
// The finely timed revolution over a scripted runner and a fake nanosecond clock that each step
// advances by its own amount: the frame's timed stretch, its split into issuing and waiting, the
// untimed pump and context work, the speed, the first copy's clock, and a quit in the pump.
#include <gtest/gtest.h>

#include "frame_work.h"
#include "torvane.h"

#include <vector>

namespace {

using namespace bench;

struct FakeClock {
    std::uint64_t ns = 1'000'000;
};

std::uint64_t readClock(void* c) {
    return static_cast<FakeClock*>(c)->ns;
}

// Every step moves the clock by its own distinct amount (in ns), so that a step counted in the
// wrong bucket shows.
class ScriptedWork : public FrameWork {
  public:
    explicit ScriptedWork(FakeClock& c) : clock(c) {}
    void pumpMessage() override {
        clock.ns += 1000;
        if (++pumps == quitAtPump)
            quit = true;
    }
    bool quitting() override { return quit; }
    void openFrame() override { clock.ns += 20'000; }
    void closeFrame() override { clock.ns += 300'000; }
    void drawFrame(std::int16_t, std::int16_t i) override {
        clock.ns += 4000 + std::uint64_t(i) * 100; // later frames draw a little longer
        frames.push_back(i);
    }
    void copyFrame() override { clock.ns += 50'000; }

    FakeClock& clock;
    int pumps = 0, quitAtPump = -1;
    bool quit = false;
    std::vector<int> frames;
};

TEST(BenchTiming, EachStepsTimeLandsInItsOwnFigure) {
    FakeClock clock;
    ScriptedWork work(clock);
    std::vector<FrameSample> out;
    std::uint64_t firstCopy = 0;
    double rpm = timeRevolution(work, 2, 7, out, readClock, &clock, &firstCopy);

    ASSERT_EQ(out.size(), 20u);
    double timedUs = 0;
    for (int i = 0; i < 20; ++i) {
        const FrameSample& s = out[std::size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.runner, 2);
        EXPECT_EQ(s.revolution, 7);
        EXPECT_EQ(s.frame, i);
        EXPECT_DOUBLE_EQ(s.issueUs, 4.0 + i * 0.1);
        EXPECT_DOUBLE_EQ(s.waitUs, 50.0);
        EXPECT_DOUBLE_EQ(s.frameUs, 54.0 + i * 0.1);
        EXPECT_DOUBLE_EQ(s.pumpUs, 1.0);
        EXPECT_DOUBLE_EQ(s.openUs, 20.0);
        EXPECT_DOUBLE_EQ(s.closeUs, 300.0);
        EXPECT_DOUBLE_EQ(s.untimedUs, 321.0);
        timedUs += s.frameUs;
    }
    // 20 frames of 54.0 .. 55.9 us: 1099 us, i.e. 60e6 / 1099 rpm; the pump and the contexts,
    // 321 us a frame, do not count.
    EXPECT_DOUBLE_EQ(timedUs, 1099.0);
    EXPECT_NEAR(rpm, 60e6 / 1099.0, 1e-6);
    // The first copy ends after one pump, one open, one draw and one copy.
    EXPECT_EQ(firstCopy, 1'000'000u + 1000 + 20'000 + 4000 + 50'000);
}

TEST(BenchTiming, AQuitInThePumpStopsTheRevolutionWithoutASpeed) {
    FakeClock clock;
    ScriptedWork work(clock);
    work.quitAtPump = 8; // the pump before frame 7
    std::vector<FrameSample> out;
    EXPECT_EQ(timeRevolution(work, 0, 0, out, readClock, &clock), 0.0);
    EXPECT_EQ(work.frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(out.size(), 7u); // the frames that ran are still recorded
}

TEST(BenchTiming, TheFirstCopyClockIsTakenOnce) {
    FakeClock clock;
    ScriptedWork work(clock);
    std::vector<FrameSample> out;
    std::uint64_t firstCopy = 0;
    timeRevolution(work, 0, 0, out, readClock, &clock, &firstCopy);
    std::uint64_t taken = firstCopy;
    timeRevolution(work, 0, 1, out, readClock, &clock, &firstCopy);
    EXPECT_EQ(firstCopy, taken);
    EXPECT_EQ(out.size(), 40u);
}

} // namespace
