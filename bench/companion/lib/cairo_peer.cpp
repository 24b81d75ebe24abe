// SPDX-License-Identifier: MIT
// The cairo peer (see peers.h): the motor's figures as cairo paths on an Xlib surface over a
// pixmap, antialiasing off so that every pixel is one colour as in the other two, and the
// copy to the window made with XCopyArea and closed by XSync exactly like the raw peer's.
#include "peers.h"
#include "xwindow.h"

#include "torvane.h"

#include <cairo-xlib.h>
#include <cairo.h>

#include <cstdlib>
#include <numbers>

namespace bench {
namespace {

constexpr double kRadiansPer64th = std::numbers::pi / (180.0 * 64.0);

} // namespace

std::unique_ptr<CairoPeer> CairoPeer::open(Display* dpy, int x, int y, bool window) {
    std::unique_ptr<CairoPeer> p(new CairoPeer(dpy));
    if (!openPictureTarget(dpy, x, y, window, "torvane-bench: cairo", &p->window_, &p->pixmap_))
        return nullptr;
    int screen = DefaultScreen(dpy);
    XGCValues v{};
    v.foreground = BlackPixel(dpy, screen);
    v.graphics_exposures = False;
    p->copyGc_ = XCreateGC(dpy, p->pixmap_, GCForeground | GCGraphicsExposures, &v);
    XFillRectangle(dpy, p->pixmap_, p->copyGc_, 0, 0, unsigned(cxPicture), unsigned(cyPicture));
    p->surface_ = cairo_xlib_surface_create(dpy, p->pixmap_, DefaultVisual(dpy, screen), cxPicture,
                                            cyPicture);
    p->cr_ = cairo_create(p->surface_);
    if (cairo_status(p->cr_) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_set_antialias(p->cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(p->cr_, CAIRO_LINE_CAP_BUTT);
    for (int n = 0; n < NUM_TOOLS; ++n) {
        COLORREF c = rgbTool[n];
        p->source_[std::size_t(n)] = cairo_pattern_create_rgb(
            GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    }
    XSync(dpy, False);
    return p;
}

CairoPeer::~CairoPeer() {
    for (cairo_pattern_t* s : source_)
        if (s)
            cairo_pattern_destroy(s);
    if (cr_)
        cairo_destroy(cr_);
    if (surface_)
        cairo_surface_destroy(surface_);
    if (copyGc_)
        XFreeGC(dpy_, copyGc_);
    freePictureTarget(dpy_, pixmap_, window_);
}

void CairoPeer::drawFrame(std::int16_t phase, std::int16_t i) {
    drawMotorOn(*this, phase, i);
}

void CairoPeer::copyFrame() {
    cairo_surface_flush(surface_); // everything cairo holds back goes out first
    if (window_)
        XCopyArea(dpy_, pixmap_, window_, copyGc_, 0, 0, unsigned(cxPicture), unsigned(cyPicture),
                  0, 0);
    XSync(dpy_, False);
}

void CairoPeer::fillBox(int slot, int l, int t, int r, int b) {
    cairo_set_source(cr_, source_[std::size_t(slot)]);
    cairo_rectangle(cr_, l, t, r - l, b - t);
    cairo_fill(cr_);
}

void CairoPeer::fillEllipse(int slot, int l, int t, int r, int b) {
    fillPie(slot, l, t, r, b, ArcAngles{0, 360 * 64});
}

void CairoPeer::fillPie(int slot, int l, int t, int r, int b, ArcAngles wedge) {
    // On a unit circle scaled to the box, the ellipse's skewed angles are plain angles; X
    // turns counterclockwise with y upwards, which is cairo's negative direction.
    cairo_set_source(cr_, source_[std::size_t(slot)]);
    cairo_save(cr_);
    cairo_translate(cr_, (l + r) / 2.0, (t + b) / 2.0);
    cairo_scale(cr_, (r - l) / 2.0, (b - t) / 2.0);
    double a0 = -wedge.start * kRadiansPer64th;
    double a1 = -(wedge.start + wedge.sweep) * kRadiansPer64th;
    if (wedge.sweep < 360 * 64)
        cairo_move_to(cr_, 0, 0);
    cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
    cairo_close_path(cr_);
    cairo_restore(cr_);
    cairo_fill(cr_);
}

void releaseCairoCaches() {
    cairo_debug_reset_static_data();
}

void CairoPeer::line(int slot, int width, int x1, int y1, int x2, int y2) {
    // The same band of pixels as `width` thin lines: pixel (x, y) is the square from (x, y) to
    // (x+1, y+1), so the band's centre lies half a pixel plus its own offset from the line.
    bool acrossMore = std::abs(x2 - x1) >= std::abs(y2 - y1);
    double centre = 0.5 + (-((width - 1) / 2) + width / 2) / 2.0;
    double cx = acrossMore ? 0.5 : centre, cy = acrossMore ? centre : 0.5;
    cairo_set_source(cr_, source_[std::size_t(slot)]);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x1 + cx, y1 + cy);
    cairo_line_to(cr_, x2 + cx, y2 + cy);
    cairo_stroke(cr_);
}

} // namespace bench
