// SPDX-License-Identifier: MIT
// The minimal peer (see peers.h). Opening it runs DrawMotorFrame once for every frame of both
// phases on a canvas that only writes the requests down; a frame of the run then replays its
// list, one Xlib call per request, with nothing computed.
#include "peers.h"
#include "xwindow.h"

#include "torvane.h"

namespace bench {
namespace {

using Request = MinimalPeer::Request;

// Each call on this canvas appends one Request to the list of a single frame, while line segments
// go to a store that all frames share. Both are held by reference and must outlive the canvas.
class RecordingCanvas final : public MotorCanvas {
  public:
    RecordingCanvas(std::vector<Request>& out, std::vector<XSegment>& segments)
        : out_(out), segments_(segments) {}
    void fillBox(int slot, int l, int t, int r, int b) override {
        Request q = start(Request::Box, slot);
        // The right and bottom edges are exclusive, so l = 10 and r = 30 give a width of 20. The
        // unsigned casts rely on r > l and b > t, which fill() in motor_canvas.cpp ensures by
        // dropping empty figures.
        q.box = {short(l), short(t), std::uint16_t(r - l), std::uint16_t(b - t)};
        out_.push_back(q);
    }
    void fillEllipse(int slot, int l, int t, int r, int b) override {
        // A full turn is 360 * 64 = 23040, which still fits the short that fillPie stores it in.
        fillPie(slot, l, t, r, b, ArcAngles{0, 360 * 64});
    }
    void fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) override {
        Request q = start(Request::Arc, slot);
        q.arc = {short(l),           short(t),          std::uint16_t(r - l), std::uint16_t(b - t),
                 short(wedge.start), short(wedge.sweep)};
        out_.push_back(q);
    }
    void line(int slot, int width, int x1, int y1, int x2, int y2) override {
        XSegment segs[8];
        int n = lineSegments(width, x1, y1, x2, y2, segs);
        Request q = start(Request::Segments, slot);
        // An index, not a pointer, because the vector may reallocate as later lines are added.
        // With 12 segments stored, a line of 3 gets first = 12 and count = 3, and the next starts
        // at 15.
        q.first = std::uint32_t(segments_.size());
        q.count = std::uint16_t(n);
        segments_.insert(segments_.end(), segs, segs + n);
        out_.push_back(q);
    }

  private:
    static Request start(Request::Kind kind, int slot) {
        Request q{};
        q.kind = kind;
        q.slot = std::uint8_t(slot);
        return q;
    }
    std::vector<Request>& out_;
    std::vector<XSegment>& segments_;
};

} // namespace

// The drawing tools must exist before this call, since drawMotorOn finds the slots by their
// handles.
std::unique_ptr<MinimalPeer> MinimalPeer::open(Display* dpy, int x, int y, bool window) {
    std::unique_ptr<MinimalPeer> p(new MinimalPeer(dpy));
    if (!openToolTarget(dpy, x, y, window, "torvane-bench: minimal", &p->window_, &p->pixmap_,
                        &p->gc_))
        return nullptr;
    for (std::int16_t phase = 0; phase < 2; ++phase)
        for (std::int16_t i = 0; i < 20; ++i) {
            RecordingCanvas canvas(p->requests_[phase][i], p->segments_);
            drawMotorOn(canvas, phase, i);
        }
    XSync(dpy, False);
    return p;
}

MinimalPeer::~MinimalPeer() {
    freeXlibPeer(dpy_, gc_, pixmap_, window_);
}

void MinimalPeer::drawFrame(std::int16_t phase, std::int16_t i) {
    // Any nonzero phase selects the second set; i must be 0 to 19 and is not checked. List order
    // matters, as the brush fill covers part of the pen fill before it.
    for (const Request& q : requests_[phase ? 1 : 0][i]) {
        GC gc = gc_[q.slot];
        switch (q.kind) {
        case Request::Box:
            XFillRectangle(dpy_, pixmap_, gc, q.box.x, q.box.y, q.box.width, q.box.height);
            break;
        case Request::Arc:
            XFillArc(dpy_, pixmap_, gc, q.arc.x, q.arc.y, q.arc.width, q.arc.height, q.arc.angle1,
                     q.arc.angle2);
            break;
        case Request::Segments:
            XDrawSegments(dpy_, pixmap_, gc, &segments_[q.first], q.count);
            break;
        }
    }
}

void MinimalPeer::copyFrame() {
    if (window_)
        XCopyArea(dpy_, pixmap_, window_, gc_[BLACK], 0, 0, unsigned(cxPicture),
                  unsigned(cyPicture), 0, 0);
    // Xlib buffers requests, so this waits until the server has processed the frame, with or
    // without a window.
    XSync(dpy_, False);
}

} // namespace bench
