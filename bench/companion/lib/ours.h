// SPDX-License-Identifier: MIT
// The program's own runner: its main window built from its own template by the window system
// of the project, and the program's loop run as the program runs it: the main loop empties the
// queue, then MeasureStep turns one revolution (RunRevolution, with its one-message pump and
// its contexts) and rewrites the readouts. Only the tick counter is watched: every reading the
// revolution takes is noted to the nanosecond, and handed on as the millisecond count the
// program would have read.
#pragma once

#include "frame_work.h"

#include "torvane.h"
#include "winsys.h"

#include <memory>
#include <string>
#include <vector>

namespace bench {

// One turn of the program's loop, in microseconds.
struct LoopSample {
    long revolution = 0;
    double loopUs = 0;    // from the main loop's pump to the end of MeasureStep
    double timedUs = 0;   // the 20 timed stretches
    double pumpUs = 0;    // the main loop emptying the queue
    double betweenUs = 0; // inside the revolution, outside the timed stretches: the
                          // one-message pumps and the contexts
    double afterUs = 0;   // from the last timed stretch to the end: the readout step
    double untimedShare() const { return loopUs > 0 ? (loopUs - timedUs) / loopUs : 0; }
};

class OursRunner {
  public:
    // Registers the class and makes the main window; the layer's display must be open. Null,
    // with the reason in *error, when the window cannot be made.
    static std::unique_ptr<OursRunner> open(std::string* error);
    ~OursRunner(); // destroys the window: frame buffer and tools go with it

    // One turn of the program's loop. Its 20 frames are appended to `frames` as runner
    // `runner`, the loop's times to `loops`. False when the turn did not read the tick counter
    // exactly twice a frame (a close request cut it short): nothing is appended then.
    // firstCopyEnd, when given, takes the clock at the end of the first timed stretch, and
    // atFirstFrame, when given, is called right then (outside the turn's figures: a start-up
    // turn is not counted).
    using Hook = void (*)(void* context);
    bool turn(int runner, long revolution, std::vector<FrameSample>& frames,
              std::vector<LoopSample>& loops, std::uint64_t* firstCopyEnd = nullptr,
              Hook atFirstFrame = nullptr, void* context = nullptr);

    // Removes every waiting message, as the program's main loop does before it measures.
    void pumpAll();
    bool quitting() const;
    // The text of a readout control (IDC_CURRENT, IDC_AVERAGE, IDC_FASTEST).
    std::string readout(int id) const;
    // The main window's place and size on the screen.
    RECT windowRect() const;

  private:
    OursRunner() = default;
    HWND hwndMain_ = 0;
};

} // namespace bench
