// SPDX-License-Identifier: MIT
// One runner's revolution timed to the nanosecond. Every runner of the benchmark (the program's
// own drawing path and the reference peers) is a FrameWork, and every one turns through the
// program's own revolution loop, TimeRevolution, whose tick source here is a fine clock that
// also notes where each frame's time goes.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// What a runner does in each step of the revolution loop. The peers have nothing to pump and
// no contexts to open.
class FrameWork {
  public:
    virtual ~FrameWork() = default;
    virtual void pumpMessage() {}
    virtual bool quitting() { return false; } // the program's quit flag, for its own runner
    virtual void openFrame() {}
    virtual void closeFrame() {}
    virtual void drawFrame(std::int16_t phase, std::int16_t i) = 0; // requests issued
    virtual void copyFrame() = 0; // to the window, closed by one round trip
};

// One frame of one revolution, in microseconds.
struct FrameSample {
    int runner = 0;
    long revolution = 0;
    int frame = 0;
    double frameUs = 0;   // the timed stretch: draw and copy, as the program times it
    double issueUs = 0;   // drawing: the requests queued, nothing waited for
    double waitUs = 0;    // copy and the closing round trip: the server finishing the frame
    double untimedUs = 0; // pump, context set-up and release around the timed stretch:
    double pumpUs = 0;    //   the one-message pump and the quit test
    double openUs = 0;    //   opening the frame's contexts
    double closeUs = 0;   //   closing them
};

// A monotonic clock in nanoseconds; tests give a fake one. monotonicNanos is the tools' clock.
using NanoClock = std::uint64_t (*)(void* context);
std::uint64_t monotonicNanos(void* = nullptr);

// Runs one revolution of `work` through TimeRevolution and appends its 20 frames to `out`,
// labelled with runner and revolution. Returns the speed in rpm from the fine clock, or 0 when
// the loop was cut short. `firstCopyEnd`, when given and still 0, takes the clock at the end of
// the first copy (the first frame on screen).
double timeRevolution(FrameWork& work, int runner, long revolution, std::vector<FrameSample>& out,
                      NanoClock clock = monotonicNanos, void* clockContext = nullptr,
                      std::uint64_t* firstCopyEnd = nullptr);

} // namespace bench
