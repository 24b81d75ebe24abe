// SPDX-License-Identifier: MIT
// Reads of the window tree: ancestry (topLevelOf, isDescendant, isEnabledChain), visibility and
// the enabled state, parents, ids and children by id, the client and window rectangles and point
// mapping, from the geometry the layer keeps itself so that no round trip is needed. Nothing
// here changes a window or sends a message. A window's text and words, read and set, are in
// windows.cpp.
#include "user_internal.h"

#include <algorithm>

namespace user {
namespace {

// Screen position of the window's client area.
void clientOrigin(const Wnd* w, int* sx, int* sy) {
    int x = 0, y = 0;
    while (w) {
        x += w->x + w->border;
        y += w->y + w->border;
        w = lookup(w->parent);
    }
    *sx = x;
    *sy = y;
}

} // namespace

HWND topLevelOf(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    while (w && w->parent)
        w = lookup(w->parent);
    return w ? w->self : HWND(0);
}

bool isEnabledChain(HWND hwnd) {
    for (Wnd* w = lookup(hwnd); w; w = lookup(w->parent))
        if (!w->enabled())
            return false;
    return lookup(hwnd) != nullptr;
}

bool isDescendant(HWND ancestor, HWND hwnd) {
    for (Wnd* w = lookup(hwnd); w; w = lookup(w->parent))
        if (w->self == ancestor)
            return true;
    return false;
}

} // namespace user

using namespace user;

BOOL IsWindow(HWND hwnd) {
    return lookup(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return FALSE;
    for (; w; w = lookup(w->parent))
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    return w && w->enabled() ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    return w ? (w->parent ? w->parent : w->owner) : HWND(0);
}

HWND GetDlgItem(HWND dlg, int id) {
    Wnd* w = lookup(dlg);
    if (!w)
        return 0;
    for (HWND h : w->children) {
        Wnd* c = lookup(h);
        if (c && WORD(c->id) == WORD(id))
            return h;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    return w && w->parent ? w->id : 0;
}

void GetClientRect(HWND hwnd, RECT* rect) {
    Wnd* w = lookup(hwnd);
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (w)
        *rect = RECT{0, 0, std::int16_t(w->clientWidth()), std::int16_t(w->clientHeight())};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    Wnd* w = lookup(hwnd);
    if (!rect || !w)
        return;
    int sx = 0, sy = 0;
    clientOrigin(w, &sx, &sy);
    sx -= w->border;
    sy -= w->border;
    *rect = RECT{std::int16_t(sx), std::int16_t(sy), std::int16_t(sx + w->cx),
                 std::int16_t(sy + w->cy)};
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Wnd* w = lookup(hwnd);
    if (!w || !pt)
        return;
    int sx = 0, sy = 0;
    clientOrigin(w, &sx, &sy);
    pt->x = std::int16_t(pt->x + sx);
    pt->y = std::int16_t(pt->y + sy);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Wnd* w = lookup(hwnd);
    if (!w || !pt)
        return;
    int sx = 0, sy = 0;
    clientOrigin(w, &sx, &sy);
    pt->x = std::int16_t(pt->x - sx);
    pt->y = std::int16_t(pt->y - sy);
}
