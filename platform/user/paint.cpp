// SPDX-License-Identifier: MIT
// Painting: invalid areas (a bounding box per window, InvalidateRect, UpdateWindow), BeginPaint
// and EndPaint, GetDC and ReleaseDC, and the background brushes. Drawing itself belongs to the
// drawing half (gdi_internal.h).
#include "user_internal.h"

#include "gdi/gdi_internal.h"
#include "winsys_system.h"
#include "x11/window_driver.h"

#include <algorithm>

namespace user {

// The rectangle is cut to the client area (null means all of it) and then merged into the one box
// the window keeps. No message is sent here: hasInvalid is what PeekMessage and UpdateWindow look
// at.
void invalidate(HWND hwnd, const RECT* rect, bool erase) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    RECT r{0, 0, std::int16_t(w->clientWidth()), std::int16_t(w->clientHeight())};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    // Nothing visible was hit, so the pending box and its erase request stay as they were.
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // The union can cover pixels nobody invalidated: (0,0)-(10,10) joined with (50,50)-(60,60)
    // becomes (0,0)-(60,60).
    if (w->hasInvalid) {
        r.left = std::min(r.left, w->invalid.left);
        r.top = std::min(r.top, w->invalid.top);
        r.right = std::max(r.right, w->invalid.right);
        r.bottom = std::max(r.bottom, w->invalid.bottom);
    }
    w->invalid = r;
    w->hasInvalid = true;
    // One caller asking for an erase is enough; a later call without it must not cancel it before
    // BeginPaint.
    w->erase = w->erase || erase;
}

// A given brush stays the caller's; only the one made here for a zero handle is deleted by the
// destructor.
BackgroundBrush::BackgroundBrush(HBRUSH given, int sysColor)
    : brush_(given ? given : CreateSolidBrush(GetSysColor(sysColor))), owned_(given == 0) {}

BackgroundBrush::~BackgroundBrush() {
    if (owned_)
        DeleteObject(brush_);
}

BackgroundBrush classBackground(HBRUSH background, int sysColor) {
    // A small value is a system colour index plus one, so that index 0 differs from no brush:
    // COLOR_WINDOW + 1 yields COLOR_WINDOW.
    if (background != 0 && background <= COLOR_BTNHIGHLIGHT + 1)
        return BackgroundBrush(0, background - 1);
    return BackgroundBrush(background, sysColor);
}

// The brush comes back in the low word of the answer; 0 makes BackgroundBrush fall back to its
// system colour.
HBRUSH askColor(HWND to, HDC hdc, HWND from, WORD type) {
    return HBRUSH(LOWORD(DWORD(SendMessage(to, WM_CTLCOLOR, hdc, MAKELONG(from, type)))));
}

// The thin borders of a window's bordered children lie in the window's own pixels: they are
// drawn before its own paint, which may cover them (the panel lays its wells over them).
void paintChildBorders(HWND hwnd, HDC hdc) {
    Wnd* w = lookup(hwnd);
    HBRUSH brush = 0;
    for (HWND h : w ? w->children : std::vector<HWND>{}) {
        const Wnd* c = lookup(h);
        if (!c || !c->border || !(c->style & WS_VISIBLE))
            continue;
        if (!brush)
            brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        auto s = [](int v) { return std::int16_t(v); };
        int b = c->border, l = c->x, t = c->y, r = c->x + c->cx, bottom = c->y + c->cy;
        // The side bands stop short of the top and bottom ones, so no pixel is filled twice: a
        // child at (10,20) sized 100 x 30 with border 1 gets its left band from y 21 to 49.
        const RECT bands[4] = {{s(l), s(t), s(r), s(t + b)},
                               {s(l), s(bottom - b), s(r), s(bottom)},
                               {s(l), s(t + b), s(l + b), s(bottom - b)},
                               {s(r - b), s(t + b), s(r), s(bottom - b)}};
        for (const RECT& band : bands)
            FillRect(hdc, &band, brush);
    }
    if (brush)
        DeleteObject(brush);
}

} // namespace user

using namespace user;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Wnd* w = lookup(hwnd);
    if (!w || !ps)
        return 0;
    RECT paint = w->hasInvalid ? w->invalid : RECT{0, 0, 0, 0};
    bool erase = w->erase;
    // Cleared before any message goes out, so an invalidation made while painting stays pending
    // for another WM_PAINT.
    w->hasInvalid = false; // validated now: what is drawn from here on is up to date
    w->erase = false;
    HDC hdc = w->cls->paintsOffScreen
                  ? gdi::createBufferedContext(w->xid, w->clientWidth(), w->clientHeight())
                  : gdi::createWindowContext(w->xid);
    *ps = PAINTSTRUCT{hdc, FALSE, paint};
    if (!hdc)
        return 0;
    gdi::setClipRect(hdc, &paint);
    // fErase tells the painter that the background is still to be erased: the window procedure
    // answered 0.
    if (erase)
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
    paintChildBorders(hwnd, hdc);
    return hdc;
}

// The area was already validated in BeginPaint, so only the context is left to give back.
void EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc && gdi::isWindowContext(ps->hdc))
        gdi::releaseWindowContext(ps->hdc);
}

HDC GetDC(HWND hwnd) {
    if (hwnd == 0)
        return gdi::createWindowContext(x11::window::rootWindow());
    Wnd* w = lookup(hwnd);
    return w ? gdi::createWindowContext(w->xid) : HDC(0);
}

int ReleaseDC(HWND, HDC hdc) {
    if (!hdc || !gdi::isWindowContext(hdc))
        return 0;
    gdi::releaseWindowContext(hdc);
    return 1;
}

// Without a window, the same rectangle is applied to each window in that window's own client
// coordinates.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        std::vector<HWND> all = windowsInCreationOrder();
        for (HWND h : all)
            invalidate(h, rect, erase != 0);
        return;
    }
    invalidate(hwnd, rect, erase != 0);
}

// The paint message goes straight to the window procedure, ahead of whatever is queued.
void UpdateWindow(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (w && w->hasInvalid && IsWindowVisible(hwnd))
        SendMessage(hwnd, WM_PAINT, 0, 0);
}
