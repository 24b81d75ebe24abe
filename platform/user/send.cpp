// SPDX-License-Identifier: MIT
// SendMessage: a message handed straight to the window procedure of a live window.
#include "user_internal.h"

using namespace user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    if (!w || !w->proc)
        return 0;
    WNDPROC proc = w->proc;
    return proc(hwnd, msg, wParam, lParam);
}
