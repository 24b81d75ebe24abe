// The program's own runner: its main window built from its own template by the window system
// of the project, its drawing tools and frame buffer made by its own functions, and each frame
// drawn, copied, opened and closed with the very calls its revolution makes.
#pragma once

#include "frame_work.h"

#include "torvane.h"
#include "winsys.h"

#include <memory>
#include <string>

namespace bench {

class OursRunner final : public FrameWork {
  public:
    // Registers the class and makes the main window; the layer's display must be open. Null,
    // with the reason in *error, when the window cannot be made.
    static std::unique_ptr<OursRunner> open(std::string* error);
    ~OursRunner() override; // destroys the window: frame buffer and tools go with it

    // The frame steps of the program's revolution, with the same calls in the same order.
    void pumpMessage() override;
    bool quitting() override;
    void openFrame() override;
    void closeFrame() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;

    // Removes every waiting message, as the program's main loop does before it measures.
    void pumpAll();
    // The program's measurement step, unchanged: RunRevolution on the millisecond counter,
    // then the statistics and the three readouts.
    void measureStep();
    // The program's RunRevolution with the tick counter counting microseconds: its speed in rpm.
    double runRevolutionMicroTicks();
    // The text of a readout control (IDC_CURRENT, IDC_AVERAGE, IDC_FASTEST).
    std::string readout(int id) const;
    int width() const;
    int height() const;

  private:
    OursRunner() = default;
    HWND hwndMain_ = 0;
    GdiRevolution rev_{}; // the program's own frame operations, bound to hwndMain_
    RevolutionOps ops_{};
};

} // namespace bench
