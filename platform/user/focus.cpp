// SPDX-License-Identifier: MIT
// The layer's keyboard focus and the active top-level window: SetFocus, GetFocus,
// GetActiveWindow, the activation a click or the window manager asks for, and what a dying
// window leaves behind. The X input focus follows the active window.
#include "user_internal.h"

#include "x11/window_driver.h"

namespace user {
namespace {

HWND g_focus = 0;
HWND g_active = 0;
HWND g_pendingActivate = 0;

} // namespace

void setActiveTopLevel(HWND top) {
    Wnd* t = lookup(top);
    if (!t || !t->isTopLevel()) {
        g_active = 0;
        return;
    }
    g_active = top;
    if (t->style & WS_VISIBLE)
        x11::window::focusWindow(t->xid); // not yet viewable: again when the map arrives
    if (!isDescendant(top, g_focus)) {
        Wnd* last = lookup(t->lastFocus);
        SetFocus(last && isDescendant(top, last->self) && isEnabledChain(last->self) ? last->self
                                                                                     : top);
    }
}

void forgetWindow(HWND hwnd) {
    if (isDescendant(hwnd, g_focus))
        g_focus = 0;
    if (g_pendingActivate == hwnd)
        g_pendingActivate = 0;
    if (g_active == hwnd) {
        g_active = 0;
        Wnd* w = lookup(hwnd);
        Wnd* owner = w ? lookup(w->owner) : nullptr;
        if (owner && owner->enabled() && !owner->destroying && (owner->style & WS_VISIBLE))
            setActiveTopLevel(owner->self);
    }
}

void requestActivation(HWND top) {
    if (top != g_active)
        g_pendingActivate = top;
}

void applyRequestedActivation() {
    if (HWND top = g_pendingActivate) {
        g_pendingActivate = 0;
        if (lookup(top) && top != g_active)
            setActiveTopLevel(top);
    }
}

} // namespace user

using namespace user;

HWND SetFocus(HWND hwnd) {
    if (hwnd && (!lookup(hwnd) || !isEnabledChain(hwnd)))
        return 0;
    HWND old = g_focus;
    if (old == hwnd)
        return old;
    g_focus = hwnd;
    if (hwnd) {
        HWND top = topLevelOf(hwnd);
        Wnd* t = lookup(top);
        if (hwnd != top)
            t->lastFocus = hwnd;
        if (g_active != top) {
            g_active = top;
            if (t->style & WS_VISIBLE)
                x11::window::focusWindow(t->xid);
        }
    }
    if (lookup(old))
        SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && g_focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetFocus() {
    return lookup(g_focus) ? g_focus : HWND(0);
}

HWND GetActiveWindow() {
    return lookup(g_active) ? g_active : HWND(0);
}
