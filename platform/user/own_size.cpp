// SPDX-License-Identifier: MIT
// A window keeps the place and size its layout gave it. Another client's resize of a top-level
// window, or a window manager that passes one through, is answered by asking for the window's
// own size again; a size imposed all the same (a manager that refuses) is asked back only once,
// so that the two never trade requests in a loop. Meanwhile the area beyond the layout shows
// the window's background instead of whatever lay beneath. A control moved or resized by
// another client is asked back to its own place and size in the same way.
#include "user_internal.h"

#include "winsys_system.h"
#include "x11/draw_driver.h"
#include "x11/resource_defaults.h"
#include "x11/window_driver.h"

#include <algorithm>
#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <cstdio>
#include <functional>

namespace user {
namespace {

// The background a window's area beyond its layout is painted in: a dialog's answer to its
// colour request, or its class brush.
BackgroundBrush backgroundOf(HWND hwnd, HDC hdc) {
    Wnd* w = lookup(hwnd);
    if (w->isDialog)
        return BackgroundBrush(askColor(hwnd, hdc, hwnd, CTLCOLOR_DLG), COLOR_WINDOW);
    return classBackground(w->cls->background, COLOR_WINDOW);
}

} // namespace

// A layout grows with the resolution (fonts, dialog units and borders all follow it), so the
// largest resolution at which one fits is found by halving the range between the smallest one
// taken (24 dpi) and `highest`, at which it does not fit.
int largestFittingDpi(int highest, const std::function<bool(int dpi)>& fits) {
    constexpr int kSmallest = 24;
    int low = std::min(kSmallest, highest), high = highest; // fits at low (or low is the
                                                            // smallest), not at high
    while (high - low > 1) {
        int mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

// At the smallest resolution the window is used as it comes out.
void fitResolutionToScreen(POINT (*extentAt)(const void* layout), const void* layout) {
    const int screenCx = x11::draw::screenWidth(), screenCy = x11::draw::screenHeight();
    const int set = x11::draw::screenDpi();
    auto fits = [&](POINT extent) { return extent.x <= screenCx && extent.y <= screenCy; };
    POINT wanted = extentAt(layout);
    if (screenCx <= 0 || screenCy <= 0 || fits(wanted))
        return;
    int low = largestFittingDpi(set, [&](int dpi) {
        x11::lowerResourceDpi(dpi);
        bool ok = fits(extentAt(layout));
        x11::lowerResourceDpi(set);
        return ok;
    });
    x11::lowerResourceDpi(low);
    std::fprintf(stderr,
                 "%s: at %d dpi the window would be %d x %d, larger than the screen (%d x "
                 "%d): it is laid out at %d dpi instead\n",
                 program_invocation_short_name, set, int(wanted.x), int(wanted.y), screenCx,
                 screenCy, low);
}

void keepOwnSize(HWND hwnd, int width, int height) {
    Wnd* w = lookup(hwnd);
    if (!w || w->xidGone)
        return;
    if (width == w->clientWidth() && height == w->clientHeight()) {
        w->imposedCx = w->imposedCy = 0;
        return;
    }
    if (width == w->imposedCx && height == w->imposedCy)
        return; // asked back once already: the manager insists
    w->imposedCx = width;
    w->imposedCy = height;
    x11::window::resizeWindow(w->xid, w->clientWidth(), w->clientHeight());
}

// The server tells only of a change, so the layer's own request back is answered by no notice
// (the X window of an empty client area is 1 x 1), and a client that redirects the dialog's
// children and keeps its own geometry makes none either: nothing here can trade requests.
void keepOwnPlace(HWND hwnd, int x, int y, int width, int height) {
    Wnd* w = lookup(hwnd);
    if (!w || w->xidGone || w->isTopLevel())
        return;
    const int ownX = w->x + w->border, ownY = w->y + w->border;
    const int ownCx = std::max(w->clientWidth(), 1), ownCy = std::max(w->clientHeight(), 1);
    if (x != ownX || y != ownY || width != ownCx || height != ownCy)
        x11::window::moveResizeWindow(w->xid, ownX, ownY, ownCx, ownCy);
}

void paintBeyondLayout(HWND hwnd, const RECT& exposed) {
    Wnd* w = lookup(hwnd);
    if (!w || w->xidGone || !IsWindowVisible(hwnd))
        return;
    int cx = w->clientWidth(), cy = w->clientHeight();
    if (exposed.right <= cx && exposed.bottom <= cy)
        return;
    HDC hdc = GetDC(hwnd);
    BackgroundBrush brush = backgroundOf(hwnd, hdc);
    // Right of the layout, full height of the area; below it, the width of the layout.
    RECT right{std::int16_t(std::max<int>(exposed.left, cx)), exposed.top, exposed.right,
               exposed.bottom};
    RECT below{exposed.left, std::int16_t(std::max<int>(exposed.top, cy)),
               std::int16_t(std::min<int>(exposed.right, cx)), exposed.bottom};
    for (const RECT& r : {right, below})
        if (r.left < r.right && r.top < r.bottom)
            FillRect(hdc, &r, brush.get());
    ReleaseDC(hwnd, hdc);
}

} // namespace user
