// SPDX-License-Identifier: MIT
// The raw Xlib peer (see peers.h): the motor's X requests made straight from the geometry of
// each frame as DrawMotorFrame computes it. Every fill is one request on a GC that already
// holds its colour; nothing is asked of the server per frame but the drawing, the copy and the
// closing XSync.
#include "peers.h"
#include "xwindow.h"

#include "torvane.h"

#include <algorithm>
#include <cstdlib>

namespace bench {

// Draws the motor into a pixmap with plain Xlib requests and copies it to a window when there is
// one. open makes the target in a fixed order (window, pixmap, GCs, black background), and the
// destructor releases it through the same free functions that others can call with bare handles.
// For each frame drawFrame hands the peer to drawMotorOn, the fill and line methods draw into the
// pixmap, and copyFrame shows the result and waits for the server.
static_assert(NUM_TOOLS == 7, "one GC per colour slot of the drawing tools");

std::unique_ptr<XlibPeer> XlibPeer::open(Display* dpy, int x, int y, bool window) {
    std::unique_ptr<XlibPeer> p(new XlibPeer(dpy));
    if (!openToolTarget(dpy, x, y, window, "torvane-bench: Xlib", &p->window_, &p->pixmap_,
                        &p->gc_))
        return nullptr;
    // Has the server finish the setup requests now, so that their cost does not fall into the
    // first frame.
    XSync(dpy, False);
    return p;
}

bool openPictureTarget(Display* dpy, int x, int y, bool window, const char* title,
                       Window* outWindow, Pixmap* outPixmap) {
    // When no window is wanted *outWindow is not written, so the caller's value stands.
    if (window && !(*outWindow = openPictureWindow(dpy, x, y, cxPicture, cyPicture, title)))
        return false;
    // The window inherits its depth from the root; the pixmap takes the same default depth because
    // XCopyArea fails between different depths.
    int screen = DefaultScreen(dpy);
    *outPixmap = XCreatePixmap(dpy, RootWindow(dpy, screen), unsigned(cxPicture),
                               unsigned(cyPicture), unsigned(DefaultDepth(dpy, screen)));
    return true;
}

bool openToolTarget(Display* dpy, int x, int y, bool window, const char* title, Window* outWindow,
                    Pixmap* outPixmap, ToolGcs* outGcs) {
    if (!openPictureTarget(dpy, x, y, window, title, outWindow, outPixmap))
        return false;
    *outGcs = makeToolGcs(dpy, *outPixmap);
    // A new pixmap's contents are undefined until something is drawn.
    XFillRectangle(dpy, *outPixmap, (*outGcs)[BLACK], 0, 0, unsigned(cxPicture),
                   unsigned(cyPicture));
    return true;
}

ToolGcs makeToolGcs(Display* dpy, Drawable drawable) {
    ToolGcs gcs{};
    for (int n = 0; n < NUM_TOOLS; ++n) {
        XGCValues v{};
        v.foreground = allocPixel(dpy, rgbTool[n]);
        // On the thin lines of these GCs (width 0 by default) this leaves out the end point: a
        // line from x = 10 to 14 covers 10 to 13.
        v.cap_style = CapNotLast;
        // Otherwise the server would answer copies made with this GC with exposure events.
        v.graphics_exposures = False;
        gcs[std::size_t(n)] =
            XCreateGC(dpy, drawable, GCForeground | GCCapStyle | GCGraphicsExposures, &v);
    }
    return gcs;
}

void freeToolGcs(Display* dpy, ToolGcs& gcs) {
    for (GC& gc : gcs)
        if (gc) {
            XFreeGC(dpy, gc);
            // Cleared so that a second call skips it instead of freeing it twice.
            gc = nullptr;
        }
}

void freePictureTarget(Display* dpy, Pixmap pixmap, Window window) {
    if (pixmap)
        XFreePixmap(dpy, pixmap);
    if (window)
        XDestroyWindow(dpy, window);
    // Any error from the frees reaches the error handler before this returns.
    XSync(dpy, False);
}

void freeXlibPeer(Display* dpy, ToolGcs& gcs, Pixmap pixmap, Window window) {
    freeToolGcs(dpy, gcs);
    freePictureTarget(dpy, pixmap, window);
}

XlibPeer::~XlibPeer() {
    freeXlibPeer(dpy_, gc_, pixmap_, window_);
}

void XlibPeer::drawFrame(std::int16_t phase, std::int16_t i) {
    drawMotorOn(*this, phase, i);
}

void XlibPeer::copyFrame() {
    if (window_)
        XCopyArea(dpy_, pixmap_, window_, gc_[BLACK], 0, 0, unsigned(cxPicture),
                  unsigned(cyPicture), 0, 0);
    // Done without a window too, so that a frame's time includes the server's drawing and not just
    // the queueing of requests.
    XSync(dpy_, False);
}

void XlibPeer::fillBox(int slot, int l, int t, int r, int b) {
    // r and b lie just outside the box: l = 10, r = 14 fills columns 10 to 13. They must not be
    // less than l and t, since a negative difference becomes a huge unsigned size.
    XFillRectangle(dpy_, pixmap_, gc_[std::size_t(slot)], l, t, unsigned(r - l), unsigned(b - t));
}

// X counts angles in 64ths of a degree, so a sweep of 360 * 64 is the full ellipse.
void XlibPeer::fillEllipse(int slot, int l, int t, int r, int b) {
    XFillArc(dpy_, pixmap_, gc_[std::size_t(slot)], l, t, unsigned(r - l), unsigned(b - t), 0,
             360 * 64);
}

void XlibPeer::fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) {
    // The angles go out unchanged, so they must already be in 64ths of a degree. The GCs keep the
    // default arc mode, which fills to the centre as a pie slice.
    XFillArc(dpy_, pixmap_, gc_[std::size_t(slot)], l, t, unsigned(r - l), unsigned(b - t),
             wedge.start, wedge.sweep);
}

int lineSegments(int width, int x1, int y1, int x2, int y2, XSegment segs[8]) {
    // A wide line is `width` thin lines side by side.
    bool acrossMore = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // segs has eight places, so a greater width is drawn as 8; a width of 0 gives no segments.
    int n = std::min(width, 8);
    for (int k = 0; k < n; ++k) {
        // Centres the copies on the line: width 3 gives offsets -1, 0, 1, and width 4 gives -1, 0,
        // 1, 2. They shift in y for a line at least as wide as it is high, otherwise in x.
        short off = short(k - (width - 1) / 2);
        short dx = acrossMore ? 0 : off, dy = acrossMore ? off : 0;
        segs[k] = {short(x1 + dx), short(y1 + dy), short(x2 + dx), short(y2 + dy)};
    }
    return n;
}

void XlibPeer::line(int slot, int width, int x1, int y1, int x2, int y2) {
    XSegment segs[8];
    int n = lineSegments(width, x1, y1, x2, y2, segs);
    XDrawSegments(dpy_, pixmap_, gc_[std::size_t(slot)], segs, n);
}

} // namespace bench
