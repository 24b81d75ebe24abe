// SPDX-License-Identifier: MIT
// A window of a tree whose X window another client destroyed: marked gone as the event is read,
// and closed as the program's own close would close it when the layer's own message for it is
// dispatched. PlatformLostWindow says whether that happened to an unowned window.
#include "gdi/gdi_internal.h"
#include "user_internal.h"

#include "winsys_display.h"
#include "x11/window_driver.h"

#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <cstdio>
#include <string>
#include <vector>

namespace user {
namespace {

bool g_lostWindow = false;

void markGone(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    w->xidGone = true;
    gdi::windowGone(w->xid);
    for (HWND child : w->children)
        markGone(child);
}

} // namespace

// The loss of any X window of a tree is the loss of its top-level window: the message goes to
// the window that was lost, so that the close can name it.
void noteDestroyedElsewhere(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w || w->destroying || w->xidGone)
        return;
    markGone(hwnd);
    PostMessage(hwnd, kMsgDestroyedElsewhere, 0, 0);
}

namespace {

// What the line about a loss calls the window: the top-level window by its title, a control
// by its text (or its class and id when it has none) and the window it belongs to. The
// outermost window known gone is named, since a top-level window takes its children with it.
std::string lostWindowName(HWND lost) {
    Wnd* w = lookup(lost);
    while (w && w->parent && lookup(w->parent) && lookup(w->parent)->xidGone)
        w = lookup(w->parent);
    Wnd* top = lookup(topLevelOf(lost));
    if (!w || !top || w == top)
        return "the window \"" + (top ? top->text : std::string()) + "\"";
    std::string control = w->text.empty()
                              ? "the " + w->cls->name + " control " + std::to_string(w->id)
                              : "the control \"" + w->text + "\"";
    return control + " of the window \"" + top->text + "\"";
}

} // namespace

// The close request comes first, so that the window's own close handling runs as it would for
// the frame's close button (the program's quit flag, its order of release); a modal box is asked
// to end instead (WM_PLATFORMENDBOX), since a box may refuse to close. A window that does not
// go on it is then destroyed all the same, since (part of) its tree is gone. An unowned
// window's loss ends a program that nobody asked to end: that is said, and remembered for the
// exit status.
void closeDestroyedWindow(HWND lost) {
    HWND hwnd = topLevelOf(lost);
    Wnd* w = lookup(hwnd);
    if (!w || w->destroying || (w->isDialog && w->modal && w->ended))
        return;
    // The notices of one destruction come one window at a time, children first: the rest of
    // the tree is asked about, so that what is gone is named and not destroyed again.
    if (!w->xidGone && x11::window::destroyedElsewhere(w->xid))
        markGone(hwnd);
    else
        for (HWND child : std::vector<HWND>(w->children))
            if (Wnd* c = lookup(child); c && !c->xidGone && x11::window::destroyedElsewhere(c->xid))
                markGone(child);
    if (!w->owner) {
        g_lostWindow = true;
        std::fprintf(stderr, "%s: %s was destroyed by another X client\n",
                     program_invocation_short_name, lostWindowName(lost).c_str());
    }
    bool modalBox = w->isDialog && w->modal;
    if (modalBox) // it ends by its own rules; its loop then takes it down
        SendMessage(hwnd, WM_PLATFORMENDBOX, 0, 0);
    else
        SendMessage(hwnd, WM_CLOSE, 0, 0);
    w = lookup(hwnd);
    if (w && !(modalBox && w->ended))
        DestroyWindow(hwnd);
}
} // namespace user

BOOL PlatformLostWindow() {
    return user::g_lostWindow ? TRUE : FALSE;
}
