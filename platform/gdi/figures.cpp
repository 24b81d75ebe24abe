// SPDX-License-Identifier: MIT
// The primitives: Rectangle, Ellipse, Pie, MoveTo and LineTo, FillRect, BitBlt, GetPixel.
//
// Figures keep the pen inside their box whatever the pen's style: a figure with a pen of width
// w is its box filled in the pen's colour, then the box inset by w on every side filled in the
// brush's colour (one fill when both colours agree). Ellipses and pies do the same with X arcs
// inscribed in the two boxes (X puts pixel centres on the integer grid: an arc in the box
// x..x+w covers the pixels x..x+w-1, reaching its left and top edge only where the box's
// size is even). Each pie angle is the direction of its radial point taken on the ellipse's
// own scale. A figure with the null pen is its box in the brush; with the hollow brush only
// the outline is drawn (for a pie, its arc without the two radii).
//
// Lines are X thin lines, which leave out their end point. A line w pixels wide is w thin
// lines side by side: for a line that runs more across than down, the copies lie on the rows
// y - (w-1)/2 .. y + w/2 (a 2-pixel line: its own row and the one below); for a steeper line,
// on the columns x - (w-1)/2 .. x + w/2 (its own column and the one to the right). Every copy
// leaves out its own end point, so the end point row or column of the line stays unpainted.
// A tie (as steep as it is wide) counts as running across.
#include "gdi/geometry.h"
#include "gdi/state.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {
namespace {

enum class Shape { Rect, Ellipse, Pie };

struct Figure {
    Shape shape;
    long long left, top, right, bottom;
    long long xs = 0, ys = 0, xe = 0, ye = 0; // the pie's radial points
};

// Fills the figure, inset on every side, in `color`.
void fillShape(Dc& dc, COLORREF color, const Figure& f, long long inset) {
    long long l = f.left + inset, t = f.top + inset, r = f.right - inset, b = f.bottom - inset;
    XBox box;
    if (f.shape == Shape::Rect) {
        if (!rectangleBox(l, t, r, b, &box))
            return;
        x11::draw::fillRectangles(dc.drawable, gcFor(dc, color).gc, &box, 1);
        return;
    }
    if (!arcBox(l, t, r, b, &box))
        return;
    ArcAngles a{0, kFullCircle};
    if (f.shape == Shape::Pie)
        a = pieAngles(box, f.xs, f.ys, f.xe, f.ye);
    x11::draw::fillArc(dc.drawable, gcFor(dc, color).gc, box, a.start, a.sweep);
}

// The outline alone, for the hollow brush.
void outlineShape(Dc& dc, const Figure& f, int w) {
    long long l = f.left, t = f.top, r = f.right, b = f.bottom;
    if (2LL * w >= r - l || 2LL * w >= b - t) {
        fillShape(dc, dc.penValue.color, f, 0); // the outline covers the whole figure
        return;
    }
    if (f.shape == Shape::Rect) {
        XBox strips[4];
        int n = 0;
        n += rectangleBox(l, t, r, t + w, &strips[n]);         // top
        n += rectangleBox(l, b - w, r, b, &strips[n]);         // bottom
        n += rectangleBox(l, t + w, l + w, b - w, &strips[n]); // left
        n += rectangleBox(r - w, t + w, r, b - w, &strips[n]); // right
        x11::draw::fillRectangles(dc.drawable, gcFor(dc, dc.penValue.color).gc, strips, n);
        return;
    }
    // A wide X arc is centred on its path: put the path w/2 inside the box so that the whole
    // width stays inside. A thin arc touches its box's right and bottom edges, hence the -1.
    XBox box;
    long long half = w / 2;
    if (!arcBox(l + half, t + half, r - half - (w == 1), b - half - (w == 1), &box))
        return;
    ArcAngles a{0, kFullCircle};
    if (f.shape == Shape::Pie)
        a = pieAngles(box, f.xs, f.ys, f.xe, f.ye);
    GcState& gc = gcFor(dc, dc.penValue.color);
    setLineWidth(gc, w == 1 ? 0 : w);
    x11::draw::drawArc(dc.drawable, gc.gc, box, a.start, a.sweep);
}

BOOL drawFigure(HDC hdc, const Figure& f) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !hasDrawable(*dc))
        return FALSE;
    if (f.right <= f.left || f.bottom <= f.top)
        return TRUE; // an empty or inverted box draws nothing
    const Pen& pen = dc->penValue;
    const Brush& brush = dc->brushValue;
    bool outlined = pen.style != PS_NULL;
    if (!outlined) {
        if (!brush.hollow)
            fillShape(*dc, brush.color, f, 0);
    } else if (brush.hollow) {
        outlineShape(*dc, f, pen.width);
    } else {
        fillShape(*dc, pen.color, f, 0);
        if (brush.color != pen.color)
            fillShape(*dc, brush.color, f, pen.width);
    }
    return TRUE;
}

void drawLine(Dc& dc, long long x1, long long y1, long long x2, long long y2) {
    const Pen& pen = dc.penValue;
    if (pen.style == PS_NULL)
        return;
    bool acrossMore = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    XSegment segs[16];
    int n = 0;
    for (int k = 0; k < pen.width && k < 16; ++k) {
        int off = k - (pen.width - 1) / 2;
        n += lineSegment(x1, y1, x2, y2, acrossMore ? 0 : off, acrossMore ? off : 0, &segs[n]);
    }
    if (n == 0)
        return;
    GcState& gc = gcFor(dc, pen.color);
    setLineWidth(gc, 0);
    x11::draw::drawSegments(dc.drawable, gc.gc, segs, n);
}

// Cuts a copy to what X can carry: both corners at 0 or more, both far edges at 32767 or
// less. Pixels outside those bounds lie in no drawable, so what lands is unchanged.
bool clipCopy(long long& xTo, long long& yTo, long long& w, long long& h, long long& xFrom,
              long long& yFrom) {
    auto cutLow = [](long long& a, long long& b, long long& size) {
        long long d = std::max({0LL, -a, -b});
        a += d, b += d, size -= d;
    };
    cutLow(xTo, xFrom, w);
    cutLow(yTo, yFrom, h);
    w = std::min({w, 32767 - xTo, 32767 - xFrom});
    h = std::min({h, 32767 - yTo, 32767 - yFrom});
    return w > 0 && h > 0;
}

} // namespace
} // namespace gdi

using namespace gdi;

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return drawFigure(hdc, Figure{Shape::Rect, left, top, right, bottom});
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return drawFigure(hdc, Figure{Shape::Ellipse, left, top, right, bottom});
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
    return drawFigure(hdc,
                      Figure{Shape::Pie, left, top, right, bottom, xStart, yStart, xEnd, yEnd});
}

DWORD MoveTo(HDC hdc, int x, int y) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return 0;
    DWORD old = DWORD(MAKELONG(WORD(dc->x), WORD(dc->y)));
    dc->x = x;
    dc->y = y;
    return old;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !hasDrawable(*dc))
        return FALSE;
    drawLine(*dc, dc->x, dc->y, x, y);
    dc->x = x;
    dc->y = y;
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* dc = lookup<Dc>(hdc);
    Brush* b = lookup<Brush>(brush);
    if (!dc || !b || !rect || !hasDrawable(*dc))
        return 0;
    XBox box;
    if (!b->hollow && rectangleBox(rect->left, rect->top, rect->right, rect->bottom, &box)) {
        x11::draw::fillRectangles(dc->drawable, gcFor(*dc, b->color).gc, &box, 1);
    }
    return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    Dc* to = lookup<Dc>(dest);
    Dc* from = lookup<Dc>(src);
    if (rop != SRCCOPY || !to || !from || !from->drawable || !hasDrawable(*to))
        return FALSE;
    bool sameDepth = from->depth == to->depth;
    if (!sameDepth && from->depth != 1)
        return FALSE; // colour to monochrome is not offered
    long long xTo = x, yTo = y, w = width, h = height, xFrom = xSrc, yFrom = ySrc;
    if (clipCopy(xTo, yTo, w, h, xFrom, yFrom)) {
        if (sameDepth) {
            x11::draw::copyArea(from->drawable, to->drawable, anyGc(*to).gc, int(xFrom), int(yFrom),
                                int(w), int(h), int(xTo), int(yTo));
        } else {
            // White bits take the background colour and black ones the text colour, as icons
            // and text expect.
            GcState& gc = gcFor(*to, to->bkColor);
            setBackground(*to, gc, to->textColor);
            x11::draw::copyPlane(from->drawable, to->drawable, gc.gc, int(xFrom), int(yFrom),
                                 int(w), int(h), int(xTo), int(yTo));
        }
    }
    if (to->window)
        waitForServer();
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    constexpr COLORREF kInvalid = 0xFFFFFFFF;
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !dc->drawable || x < 0 || y < 0 || x >= dc->width || y >= dc->height)
        return kInvalid;
    std::uint32_t pixel = 0;
    if (!x11::draw::readPixel(dc->drawable, x, y, &pixel))
        return kInvalid;
    return x11::draw::colorOf(pixel, dc->depth);
}
