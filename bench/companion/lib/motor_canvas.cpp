// SPDX-License-Identifier: MIT
// The peers' drawing surface (see motor_canvas.h). DrawingSurface entries are plain function
// pointers without a context, so the canvas of the frame in progress is kept here.
#include "motor_canvas.h"

#include "gdi/geometry.h"
#include "torvane.h"

#include <cstdint>

namespace bench {
namespace {

struct ActiveFrame {
    MotorCanvas* canvas = nullptr;
    int brush = -1; // colour slot of the selected brush, -1 for none
    int pen = -1;
    int x = 0, y = 0; // current position
};
ActiveFrame g_frame;

// The wedge of a pie inscribed in the box (x, y, w, h) from the ray through (xs, ys)
// counterclockwise to the ray through (xe, ye): the window system's own rule, which measures
// the rays on the ellipse's skewed scale as X arcs do, so that a peer's pie is the program's.
ArcAngles pieWedge(int x, int y, int w, int h, long long xs, long long ys, long long xe,
                   long long ye) {
    const gdi::XBox box{std::int16_t(x), std::int16_t(y), std::uint16_t(w), std::uint16_t(h)};
    gdi::ArcAngles a = gdi::pieAngles(box, xs, ys, xe, ye);
    return {a.start, a.sweep};
}

HGDIOBJ selectObject(HDC, HGDIOBJ h) {
    HGDIOBJ old = 0;
    for (int n = 0; n < NUM_TOOLS; ++n) {
        if (h == dtTools.hbr[n]) {
            old = g_frame.brush >= 0 ? dtTools.hbr[g_frame.brush] : 0;
            g_frame.brush = n;
        } else if (h == dtTools.hpen[n]) {
            old = g_frame.pen >= 0 ? dtTools.hpen[g_frame.pen] : 0;
            g_frame.pen = n;
        }
    }
    return old;
}

enum class Shape { Box, Ellipse, Pie };

void fill(Shape shape, int slot, int l, int t, int r, int b, long long xs, long long ys,
          long long xe, long long ye) {
    if (r <= l || b <= t)
        return;
    MotorCanvas& c = *g_frame.canvas;
    switch (shape) {
    case Shape::Box: c.fillBox(slot, l, t, r, b); break;
    case Shape::Ellipse: c.fillEllipse(slot, l, t, r, b); break;
    case Shape::Pie: c.fillPie(slot, l, t, r, b, pieWedge(l, t, r - l, b - t, xs, ys, xe, ye));
    }
}

BOOL figure(Shape shape, int l, int t, int r, int b, long long xs = 0, long long ys = 0,
            long long xe = 0, long long ye = 0) {
    if (g_frame.pen < 0 || g_frame.brush < 0)
        return FALSE;
    fill(shape, g_frame.pen, l, t, r, b, xs, ys, xe, ye);
    if (rgbTool[g_frame.brush] != rgbTool[g_frame.pen]) {
        int w = nToolPenWidth[g_frame.pen];
        fill(shape, g_frame.brush, l + w, t + w, r - w, b - w, xs, ys, xe, ye);
    }
    return TRUE;
}

BOOL rectangle(HDC, int l, int t, int r, int b) {
    return figure(Shape::Box, l, t, r, b);
}
BOOL ellipse(HDC, int l, int t, int r, int b) {
    return figure(Shape::Ellipse, l, t, r, b);
}
BOOL pie(HDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return figure(Shape::Pie, l, t, r, b, xs, ys, xe, ye);
}

DWORD moveTo(HDC, int x, int y) {
    DWORD old = DWORD(MAKELONG(WORD(g_frame.x), WORD(g_frame.y)));
    g_frame.x = x;
    g_frame.y = y;
    return old;
}

BOOL lineTo(HDC, int x, int y) {
    if (g_frame.pen >= 0)
        g_frame.canvas->line(g_frame.pen, nToolPenWidth[g_frame.pen], g_frame.x, g_frame.y, x, y);
    g_frame.x = x;
    g_frame.y = y;
    return TRUE;
}

} // namespace

void drawMotorOn(MotorCanvas& canvas, std::int16_t phase, std::int16_t i) {
    g_frame = ActiveFrame{&canvas};
    const DrawingSurface surface = {1, selectObject, rectangle, ellipse, pie, moveTo, lineTo};
    DrawMotorFrame(&surface, phase, i);
    g_frame.canvas = nullptr;
}

} // namespace bench
