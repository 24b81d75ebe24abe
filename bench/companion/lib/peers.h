// SPDX-License-Identifier: MIT
// The reference peers of the benchmark, each drawing the motor into a pixmap of its own and
// copying it to a window of its own, closed by one round trip, with no window system of the
// project in between:
//   MinimalPeer the cheapest client that makes the same pixels: every request of every frame
//               worked out before the run, so that a frame is only its 13 figures' fills on
//               one GC per colour, the copy and one XSync;
//   XlibPeer    the same requests with the geometry computed per frame, as the program does,
//               through DrawMotorFrame;
//   CairoPeer   the same figures through cairo on an Xlib surface, without antialiasing.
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
    Pixmap buffer() const { return pixmap_; }
    Window window() const { return window_; } // 0 when made without one

  protected:
    explicit Peer(Display* dpy) : dpy_(dpy) {}
    Display* dpy_;
    Window window_ = 0;
    Pixmap pixmap_ = 0;
};

// One GC per colour slot of the drawing tools, on the depth of `drawable`: thin lines leave out
// their end point and copies raise no exposure events, as the project's drawing half sets its
// GCs, so that all draw the same pixels.
using ToolGcs = std::array<GC, 7>;
ToolGcs makeToolGcs(Display* dpy, Drawable drawable);
void freeToolGcs(Display* dpy, ToolGcs& gcs);
// What a plain Xlib peer holds, given back and waited for: its GCs, its pixmap and its window
// (either may be 0).
void freeXlibPeer(Display* dpy, ToolGcs& gcs, Pixmap pixmap, Window window);
// What a peer draws into and shows: when `window` is true a picture window at (x, y) named
// `title` in *outWindow, then a picture-sized pixmap of the default depth in *outPixmap. False,
// and no pixmap, when the window cannot be opened.
bool openPictureTarget(Display* dpy, int x, int y, bool window, const char* title,
                       Window* outWindow, Pixmap* outPixmap);
// The same with the tool GCs made on the pixmap and the pixmap filled black, as the plain Xlib
// peers start.
bool openToolTarget(Display* dpy, int x, int y, bool window, const char* title, Window* outWindow,
                    Pixmap* outPixmap, ToolGcs* outGcs);
// A peer's pixmap and window given back (either may be 0), and waited for.
void freePictureTarget(Display* dpy, Pixmap pixmap, Window window);
// The thin segments of a line `width` pixels wide (at most 8), drawn as one request.
int lineSegments(int width, int x1, int y1, int x2, int y2, XSegment segs[8]);

class MinimalPeer final : public Peer {
  public:
    // As XlibPeer::open; the requests are worked out here for the picture size of now.
    static std::unique_ptr<MinimalPeer> open(Display* dpy, int x, int y, bool window);
    ~MinimalPeer() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;

    // One request of a frame: a box, an arc or a run of segments, on the GC of `slot`.
    struct Request {
        enum Kind : std::uint8_t { Box, Arc, Segments } kind;
        std::uint8_t slot;
        std::uint16_t count; // segments
        union {
            XRectangle box;
            XArc arc;
            std::uint32_t first; // index into segments_
        };
    };

  private:
    explicit MinimalPeer(Display* dpy) : Peer(dpy) {}
    ToolGcs gc_{};
    std::vector<Request> requests_[2][20]; // by phase and frame
    std::vector<XSegment> segments_;
};

class XlibPeer final : public Peer, private MotorCanvas {
  public:
    // A window at (x, y) when window is true; with window false the copy goes nowhere (tests).
    // The picture size is cxPicture x cyPicture. Null when the server refuses.
    static std::unique_ptr<XlibPeer> open(Display* dpy, int x, int y, bool window);
    ~XlibPeer() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;

  private:
    explicit XlibPeer(Display* dpy) : Peer(dpy) {}
    void fillBox(int slot, int l, int t, int r, int b) override;
    void fillEllipse(int slot, int l, int t, int r, int b) override;
    void fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) override;
    void line(int slot, int width, int x1, int y1, int x2, int y2) override;

    ToolGcs gc_{};
};

class CairoPeer final : public Peer, private MotorCanvas {
  public:
    static std::unique_ptr<CairoPeer> open(Display* dpy, int x, int y, bool window);
    ~CairoPeer() override;
    void drawFrame(std::int16_t phase, std::int16_t i) override;
    void copyFrame() override;

  private:
    explicit CairoPeer(Display* dpy) : Peer(dpy) {}
    void fillBox(int slot, int l, int t, int r, int b) override;
    void fillEllipse(int slot, int l, int t, int r, int b) override;
    void fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) override;
    void line(int slot, int width, int x1, int y1, int x2, int y2) override;

    GC copyGc_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::array<cairo_pattern_t*, 7> source_{}; // one per colour slot
};

// Frees what cairo keeps for the life of the process (its caches), so that a leak check at the
// end sees only real leaks. Call once no cairo peer is left and the peers' display is closed.
void releaseCairoCaches();

} // namespace bench
