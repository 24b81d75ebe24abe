// SPDX-License-Identifier: MIT
// The drawing entries of the driver (draw_driver.h) except fonts and text (fonts.cpp): pixmaps,
// GCs, colours, the core drawing requests and completion. Each entry is one Xlib call or a few;
// state lives in platform/gdi.
#include "x11/draw_driver.h"

#include "x11/display.h"
#include "x11/registry.h"
#include "x11/requests.h"
#include "x11/resource_defaults.h"

#include <X11/Xutil.h>
#include <cmath>
#include <cstdlib>

namespace x11::draw {
namespace {

Registry<GC, 8> g_gcs; // the drawing half keeps a pool of 16

// nullptr for an id that names no GC (one that could not be made): every entry then sends
// nothing rather than hand Xlib a null GC.
GC gcOf(Id gc) {
    return g_gcs.get(gc);
}

struct PixmapRequest {
    int width, height, depth;
    Pixmap result;
};

void makePixmap(void* arg) {
    auto* req = static_cast<PixmapRequest*>(arg);
    req->result = XCreatePixmap(display(), rootWindow(), unsigned(req->width),
                                unsigned(req->height), unsigned(req->depth));
}

struct PixelRequest {
    Drawable drawable;
    int x, y;
    XImage* image;
};

void getPixelImage(void* arg) {
    auto* req = static_cast<PixelRequest*>(arg);
    req->image = XGetImage(display(), req->drawable, req->x, req->y, 1, 1, AllPlanes, ZPixmap);
}

} // namespace

// The screen's values read 0 (the dpi 96) while no display is open, so that system metrics
// asked for before the display opens do no harm.
int screenDepth() {
    return display() ? depth() : 0;
}
int screenWidth() {
    return display() ? XDisplayWidth(display(), screen()) : 0;
}
int screenHeight() {
    return display() ? XDisplayHeight(display(), screen()) : 0;
}

int screenDpi() {
    return display() ? resourceDpi() : 96;
}

std::uint32_t pixelOf(std::uint32_t colorref, int depthOf) {
    if (depthOf == 1) {
        // A 1-bit bitmap holds black (0) and white (1); a colour goes to the nearer of the two.
        unsigned r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
        return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 1u : 0u;
    }
    return std::uint32_t(x11::pixelOf(colorref));
}

std::uint32_t colorOf(std::uint32_t pixel, int depthOf) {
    if (depthOf == 1)
        return pixel ? 0xFFFFFFu : 0u;
    return std::uint32_t(x11::colorOf(pixel));
}

// Whether the server can make a pixmap is known only from its answer, a round trip; that is
// asked only where a refusal is to be expected. A depth the screen does not offer is refused
// here without asking, and only a pixmap of more than 16 MiB is made under an error trap: a
// server that cannot hold a smaller one is out of memory for everything else as well.
Id createPixmap(int width, int height, int depthOf) {
    int count = 0;
    int* depths = XListDepths(display(), screen(), &count);
    bool offered = depthOf == 1;
    for (int i = 0; i < count && !offered; ++i)
        offered = depths[i] == depthOf;
    if (depths)
        XFree(depths);
    if (!offered || width <= 0 || height <= 0)
        return 0;
    PixmapRequest req{width, height, depthOf, 0};
    constexpr double kCheckedBytes = 16.0 * 1024 * 1024;
    if (double(width) * double(height) * (depthOf > 16 ? 4 : depthOf > 8 ? 2 : 1) <= kCheckedBytes)
        makePixmap(&req);
    else if (trapErrors(makePixmap, &req) != 0)
        return 0; // the server could not hold it (BadAlloc)
    return Id(req.result);
}

void freePixmap(Id pixmap) {
    XFreePixmap(display(), pixmap);
}

Id createGc(Id drawable) {
    XGCValues values{};
    values.graphics_exposures = False; // copies must not queue NoExpose events
    values.cap_style = CapNotLast;     // a line leaves out its end point
    values.line_width = 0;
    values.fill_style = FillSolid;
    values.arc_mode = ArcPieSlice;
    GC gc = XCreateGC(display(), drawable,
                      GCGraphicsExposures | GCCapStyle | GCLineWidth | GCFillStyle | GCArcMode,
                      &values);
    if (!gc)
        return 0;
    Id id = g_gcs.add(gc);
    if (!id)
        XFreeGC(display(), gc);
    return id;
}

void freeGc(Id gc) {
    if (GC g = g_gcs.take(gc))
        XFreeGC(display(), g);
}

void setForeground(Id gc, std::uint32_t pixel) {
    GC g = gcOf(gc);
    if (!g)
        return;
    XSetForeground(display(), g, pixel);
}
void setBackground(Id gc, std::uint32_t pixel) {
    GC g = gcOf(gc);
    if (!g)
        return;
    XSetBackground(display(), g, pixel);
}

void setLineWidth(Id gc, int width) {
    GC g = gcOf(gc);
    if (!g)
        return;
    XSetLineAttributes(display(), g, unsigned(width), LineSolid, CapNotLast, JoinMiter);
}

void setClip(Id gc, const Box* clip) {
    GC g = gcOf(gc);
    if (!g)
        return;
    if (!clip) {
        XSetClipMask(display(), g, None);
        return;
    }
    XRectangle r{clip->x, clip->y, clip->width, clip->height};
    XSetClipRectangles(display(), g, 0, 0, &r, 1, Unsorted);
}

void fillRectangles(Id drawable, Id gc, const Box* boxes, int count) {
    GC g = gcOf(gc);
    if (!g)
        return;
    // One rectangle at a time: consecutive rectangles of one GC and drawable are joined into a
    // single request, which a figure drawn in one colour after another often is.
    for (int i = 0; i < count; ++i)
        requests::fillRectangle(drawable, g, boxes[i].x, boxes[i].y, boxes[i].width,
                                boxes[i].height);
}

void fillArc(Id drawable, Id gc, const Box& box, int start, int sweep) {
    GC g = gcOf(gc);
    if (!g)
        return;
    requests::fillArc(drawable, g, box.x, box.y, box.width, box.height, std::int16_t(start),
                      std::int16_t(sweep));
}

void drawArc(Id drawable, Id gc, const Box& box, int start, int sweep) {
    GC g = gcOf(gc);
    if (!g)
        return;
    XDrawArc(display(), drawable, g, box.x, box.y, box.width, box.height, start, sweep);
}

void drawSegments(Id drawable, Id gc, const Segment* segments, int count) {
    GC g = gcOf(gc);
    if (!g)
        return;
    // Lines one at a time for the same reason: they are joined into one segment request.
    for (int i = 0; i < count; ++i)
        requests::segment(drawable, g, segments[i].x1, segments[i].y1, segments[i].x2,
                          segments[i].y2);
}

void copyArea(Id from, Id to, Id gc, int xFrom, int yFrom, int width, int height, int xTo,
              int yTo) {
    GC g = gcOf(gc);
    if (!g)
        return;
    requests::copyArea(from, to, g, std::int16_t(xFrom), std::int16_t(yFrom), std::uint16_t(width),
                       std::uint16_t(height), std::int16_t(xTo), std::int16_t(yTo));
}

void copyPlane(Id from, Id to, Id gc, int xFrom, int yFrom, int width, int height, int xTo,
               int yTo) {
    GC g = gcOf(gc);
    if (!g)
        return;
    XCopyPlane(display(), from, to, g, xFrom, yFrom, unsigned(width), unsigned(height), xTo, yTo,
               1);
}

bool readPixel(Id drawable, int x, int y, std::uint32_t* pixel) {
    PixelRequest req{drawable, x, y, nullptr};
    // A point outside the drawable (or a window not on screen) is a BadMatch: expected here.
    if (trapErrors(getPixelImage, &req) != 0 || !req.image)
        return false;
    *pixel = std::uint32_t(XGetPixel(req.image, 0, 0));
    XDestroyImage(req.image);
    return true;
}

// A round trip is owed only while some request has gone out since the server last answered:
// releasing a window's context right after a copy that already waited for the server costs
// nothing more. Either way the socket is taken for the drawing requests afterwards, so that
// the first of them does not wait for Xlib to hand it over: a frame's contexts are opened
// with this call, before its timing starts.
void sync() {
    Display* dpy = display();
    if (requests::unanswered(dpy))
        requests::roundTrip();
    else
        requests::hold();
}

// Xlib's flush also reads what the server has sent (a system call even when nothing has), so
// it is left out where no request has been made since the server last answered: closing a
// frame's contexts right after its round trip costs nothing.
void flush() {
    Display* dpy = display();
    if (!requests::unanswered(dpy))
        return;
    if (requests::holding())
        requests::send();
    else
        XFlush(dpy);
}

} // namespace x11::draw
