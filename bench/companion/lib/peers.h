// The two reference peers of the benchmark, each drawing the motor into a pixmap of its own and
// copying it to a window of its own, closed by one round trip, with no window system of the
// project in between:
//   XlibPeer  the fewest X core requests: one GC per colour made up front, XFillRectangle,
//             XFillArc and XDrawSegments;
//   CairoPeer the same figures through cairo on an Xlib surface, without antialiasing.
#pragma once

#include "frame_work.h"
#include "motor_canvas.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace bench {

// A reference peer: a runner whose frame buffer is a pixmap of its own connection.
class Peer : public FrameWork {
  public:
    virtual Pixmap buffer() const = 0;
    virtual Window window() const = 0; // 0 when made without one
};

class XlibPeer final : public Peer, private MotorCanvas {
  public:
    // A window at (x, y) when window is true; with window false the copy goes nowhere (tests).
    // The picture size is cxPicture x cyPicture. Null when the server refuses.
    static std::unique_ptr<XlibPeer> open(Display* dpy, int x, int y, bool window);
    ~XlibPeer() override;
    // Before each frame, outside the timed stretch, send one request that wants no reply. The
    // program's frames get such a send from releasing their contexts; on a server that sleeps
    // between requests it wakes the server before the frame, which the frame then finds awake.
    void wakeBeforeFrame(bool on) { wake_ = on; }
    void pumpMessage() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;
    Pixmap buffer() const override { return pixmap_; }
    Window window() const override { return window_; }

  private:
    explicit XlibPeer(Display* dpy) : dpy_(dpy) {}
    void fillBox(int slot, int l, int t, int r, int b) override;
    void fillEllipse(int slot, int l, int t, int r, int b) override;
    void fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) override;
    void line(int slot, int width, int x1, int y1, int x2, int y2) override;

    Display* dpy_;
    Window window_ = 0;
    Pixmap pixmap_ = 0;
    std::array<GC, 7> gc_{}; // one per colour slot of the drawing tools
    bool wake_ = false;
};

class CairoPeer final : public Peer, private MotorCanvas {
  public:
    static std::unique_ptr<CairoPeer> open(Display* dpy, int x, int y, bool window);
    ~CairoPeer() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;
    Pixmap buffer() const override { return pixmap_; }
    Window window() const override { return window_; }

  private:
    explicit CairoPeer(Display* dpy) : dpy_(dpy) {}
    void fillBox(int slot, int l, int t, int r, int b) override;
    void fillEllipse(int slot, int l, int t, int r, int b) override;
    void fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) override;
    void line(int slot, int width, int x1, int y1, int x2, int y2) override;

    Display* dpy_;
    Window window_ = 0;
    Pixmap pixmap_ = 0;
    GC copyGc_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::array<cairo_pattern_t*, 7> source_{}; // one per colour slot
};

// Frees what cairo keeps for the life of the process (its caches), so that a leak check at the
// end sees only real leaks. Call once no cairo peer is left and the peers' display is closed.
void releaseCairoCaches();

} // namespace bench
