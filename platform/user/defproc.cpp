// SPDX-License-Identifier: MIT
// DefWindowProc: the defaults of every window procedure. It paints and erases with the class
// brush, turns the frame's close request and Alt+F4 into WM_SYSCOMMAND close and that into
// WM_CLOSE (except on a disabled window), and destroys the window on WM_CLOSE.
#include "user_internal.h"

#include "winsys_system.h"

namespace user {
namespace {

LRESULT eraseWithClassBrush(HWND hwnd, HDC hdc) {
    Wnd* w = lookup(hwnd);
    if (!w || !w->cls->background)
        return 0;
    BackgroundBrush brush = classBackground(w->cls->background, COLOR_WINDOW);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, brush.get());
    return 1;
}

} // namespace
} // namespace user

using namespace user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return eraseWithClassBrush(hwnd, HDC(wParam));
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && isEnabledChain(hwnd))
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, as its frame's close button does.
        if (wParam == VK_F4) {
            HWND top = topLevelOf(hwnd);
            if (isEnabledChain(top))
                SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    default: return 0;
    }
}
