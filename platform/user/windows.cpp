// SPDX-License-Identifier: MIT
// Changes to the window tree: creating and destroying windows (one X window each), showing,
// enabling, setting texts and instance words. The reads are in tree.cpp. Start at createWindow
// and DestroyWindow.
#include "gdi/gdi_internal.h"
#include "user_internal.h"

#include "winsys_display.h"
#include "winsys_system.h"
#include "x11/window_driver.h"

#include <algorithm>

namespace user {
namespace {

void sendTopLevelHints(Wnd* w) {
    x11::window::TopLevelHints h{};
    h.title = w->text.c_str();
    h.width = w->cx;
    h.height = w->cy;
    h.x = w->x;
    h.y = w->y;
    h.canMinimize = (w->style & WS_MINIMIZEBOX) != 0;
    Wnd* owner = lookup(w->owner);
    h.transientFor = owner ? owner->xid : 0;
    h.modal = w->modal;
    h.userPlaced = w->userPlace >= 0;
    h.fromRight = h.userPlaced && (w->userPlace & START_RIGHT);
    h.fromBottom = h.userPlaced && (w->userPlace & START_BOTTOM);
    x11::window::setTopLevelHints(w->xid, h);
    const std::uint32_t* argb = nullptr;
    int iw = 0, ih = 0;
    if (w->cls && iconPixels(w->cls->icon, &argb, &iw, &ih))
        x11::window::setIcon(w->xid, argb, iw, ih);
}

void invalidateTree(HWND hwnd) {
    invalidate(hwnd, nullptr, true);
    if (Wnd* w = lookup(hwnd))
        for (HWND child : std::vector<HWND>(w->children))
            invalidateTree(child);
}

// Owned windows, then children; each goes through its own WM_DESTROY first.
void destroyDependents(HWND hwnd) {
    std::vector<HWND> owned;
    for (HWND h : windowsInCreationOrder()) {
        Wnd* o = lookup(h);
        if (o && o->owner == hwnd)
            owned.push_back(h);
    }
    for (HWND h : owned)
        DestroyWindow(h);
    if (Wnd* w = lookup(hwnd))
        for (HWND h : std::vector<HWND>(w->children))
            DestroyWindow(h);
}

// A bordered child's border lies in its parent's pixels: the parent repaints it when the child
// appears or goes.
void invalidateBorder(const Wnd* w) {
    if (!w->border || !w->parent)
        return;
    RECT outer{std::int16_t(w->x), std::int16_t(w->y), std::int16_t(w->x + w->cx),
               std::int16_t(w->y + w->cy)};
    invalidate(w->parent, &outer, true);
}

// Frees what the window holds (its X window, its dialog font, its handle).
void releaseWindow(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (Wnd* parent = lookup(w->parent)) {
        std::erase(parent->children, hwnd);
        if (!parent->destroying)
            invalidateBorder(w);
    }
    forgetWindow(hwnd);
    killTimersOf(hwnd);
    if (w->ownsFont && w->font)
        DeleteObject(w->font);
    gdi::windowGone(w->xid); // a context still open on it must not name it any more
    x11::window::destroyWindow(w->xid, w->xidGone);
    unmapXid(w->xid);
    freeWnd(hwnd);
}

} // namespace

// A control's text is also its X window's name, so that tools outside the program (tests,
// screen readers, a terminal watching the readouts) can read what it shows.
static void publishControlText(const Wnd& w) {
    if (!w.isTopLevel())
        x11::window::setName(w.xid, w.text.c_str());
}

HWND createWindow(const CreateParams& p) {
    const WindowClass* cls = findClass(p.className);
    if (!cls)
        return 0;
    bool child = (p.style & WS_CHILD) != 0;
    Wnd* parent = child ? lookup(p.parent) : nullptr;
    if (child && (!parent || parent->destroying))
        return 0;
    Wnd* w = allocWnd();
    if (!w)
        return 0;
    HWND self = w->self;
    w->cls = cls;
    w->proc = cls->proc;
    w->dlgProc = p.dlgProc;
    w->style = p.style & ~WS_VISIBLE; // becomes visible when shown below
    w->parent = child ? parent->self : HWND(0);
    w->owner = child ? HWND(0) : topLevelOf(p.owner);
    w->id = p.id;
    w->instance = p.instance;
    w->text = p.text ? p.text : "";
    w->x = p.x;
    w->y = p.y;
    w->cx = std::max(p.cx, 0);
    w->cy = std::max(p.cy, 0);
    // The thin border is non-client area in the parent's pixels: the X window is the client
    // area, and the parent's paint draws the border (and may cover it).
    w->border = child && (p.style & WS_BORDER) ? std::max(1, GetSystemMetrics(SM_CXBORDER)) : 0;
    w->extra.assign(std::size_t(cls->cbWndExtra), 0);
    w->isDialog = p.dialog;
    w->font = p.font;
    if (cls->ownSize)
        cls->ownSize(w);
    if (!child && !w->owner)
        placeAsAsked(w);
    w->xid = x11::window::createWindow(parent ? parent->xid : 0, w->x + w->border, w->y + w->border,
                                       w->clientWidth(), w->clientHeight());
    mapXid(w->xid, self);
    if (parent) {
        parent->children.push_back(self);
        publishControlText(*w);
    }

    // WM_CREATE comes with lParam 0: the 32-bit lParam cannot carry a pointer to the
    // creation record.
    if (SendMessage(self, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(self);
        return 0;
    }
    w = lookup(self);
    if (!w)
        return 0;
    if ((p.style & WS_VISIBLE) && !p.deferShow)
        showWindowNow(self, true);
    return self;
}

void showWindowNow(HWND hwnd, bool show, bool iconic) {
    Wnd* w = lookup(hwnd);
    if (!w || bool(w->style & WS_VISIBLE) == show)
        return;
    bool first = !w->shownOnce;
    if (show && first && w->isTopLevel())
        sendTopLevelHints(w);
    w->shownOnce = true;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    // Top-level windows hear of every change of their visibility, before it shows.
    if (w->isTopLevel())
        SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    w = lookup(hwnd);
    if (!w)
        return;
    invalidateBorder(w);
    if (show) {
        invalidateTree(hwnd); // what becomes visible is painted, parents first
        expectVisibility(hwnd);
        if (iconic)
            x11::window::iconifyWindow(w->xid); // maps it iconic when it was not mapped yet
        else
            x11::window::mapWindow(w->xid);
        if (w->isTopLevel())
            setActiveTopLevel(hwnd);
    } else {
        x11::window::unmapWindow(w->xid);
        w->viewable = false;
    }
}

void destroyAllWindows() {
    while (!windowsInCreationOrder().empty()) {
        HWND h = topLevelOf(windowsInCreationOrder().front());
        Wnd* w = lookup(h);
        while (w && w->owner && lookup(w->owner))
            w = lookup(w->owner);
        if (!w || !DestroyWindow(w->self))
            break;
    }
}

} // namespace user

using namespace user;

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int cx,
                  int cy, HWND parent, HMENU idOrMenu, HINSTANCE instance, void*) {
    bool child = (style & WS_CHILD) != 0;
    CreateParams p{.className = className,
                   .text = title,
                   .style = style,
                   .x = x,
                   .y = y,
                   .cx = cx,
                   .cy = cy,
                   .parent = child ? parent : HWND(0),
                   .owner = child ? HWND(0) : parent,
                   .id = child ? int(idOrMenu) : 0,
                   .instance = instance};
    return createWindow(p);
}

BOOL DestroyWindow(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w || w->destroying)
        return FALSE; // gone, or already on its way (a handler inside its own destruction)
    w->destroying = true;
    if (w->isTopLevel() && (w->style & WS_VISIBLE) && !w->xidGone)
        x11::window::unmapWindow(w->xid); // nothing of a dying window stays on the screen
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    destroyDependents(hwnd);
    releaseWindow(hwnd);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmdShow) {
    case SW_HIDE: showWindowNow(hwnd, false); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (w->isTopLevel())
            w->style |= WS_MINIMIZE;
        if (wasVisible && w->isTopLevel())
            x11::window::iconifyWindow(w->xid);
        else
            showWindowNow(hwnd, true, w->isTopLevel());
        break;
    default:
        w->style &= ~WS_MINIMIZE;
        if (wasVisible && w->isTopLevel())
            x11::window::mapWindow(w->xid); // restores an iconified window
        showWindowNow(hwnd, true);
        break;
    }
    return wasVisible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = w->enabled() ? FALSE : TRUE;
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        w->pressed = w->tracking = w->spaceDown = false;
        if (isDescendant(hwnd, GetFocus()))
            SetFocus(0);
    }
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled;
}

void SetWindowText(HWND hwnd, const char* text) {
    Wnd* w = lookup(hwnd);
    if (!w || w->text == (text ? text : ""))
        return; // the same text again shows nothing new: nothing to tell the server
    w->text = text ? text : "";
    if (w->isTopLevel() && w->shownOnce)
        x11::window::setTitle(w->xid, w->text.c_str());
    publishControlText(*w);
    if (w->cls->textChanged)
        w->cls->textChanged(hwnd);
}

void SetDlgItemText(HWND dlg, int id, const char* text) {
    SetWindowText(GetDlgItem(dlg, id), text);
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Wnd* w = lookup(hwnd);
    if (!w || index < 0 || std::size_t(index) + 2 > w->extra.size())
        return 0;
    WORD old = GetWindowWord(hwnd, index);
    w->extra[std::size_t(index)] = BYTE(value & 0xFF);
    w->extra[std::size_t(index) + 1] = BYTE(value >> 8);
    return old;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    return proc;
}
void FreeProcInstance(FARPROC) {}
