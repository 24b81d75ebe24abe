// SPDX-License-Identifier: MIT
// Interning the atoms of atoms.h.
#include "x11/atoms.h"

#include "x11/display.h"

namespace x11 {
namespace {
// Static storage starts every atom at 0 (None) and owner at null, so with no connection open
// atoms() finds the owners equal and returns these zeros without a request.
Atoms g_atoms;
} // namespace

const Atoms& atoms() {
    Display* dpy = display();
    if (g_atoms.owner != dpy) {
        // The order must follow the Atoms fields after owner, since they are filled by position:
        // a[0] goes to wmProtocols, a[11] to typeNormal.
        static const char* const kNames[] = {"WM_PROTOCOLS",
                                             "WM_DELETE_WINDOW",
                                             "_NET_WM_NAME",
                                             "UTF8_STRING",
                                             "_NET_WM_PID",
                                             "_NET_WM_ICON",
                                             "_MOTIF_WM_HINTS",
                                             "_NET_WM_STATE",
                                             "_NET_WM_STATE_MODAL",
                                             "_NET_WM_WINDOW_TYPE",
                                             "_NET_WM_WINDOW_TYPE_DIALOG",
                                             "_NET_WM_WINDOW_TYPE_NORMAL"};
        constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);
        Atom a[kCount] = {};
        // False makes the server create names it does not know yet, instead of returning None for
        // them.
        XInternAtoms(dpy, const_cast<char**>(kNames), kCount, False, a);
        g_atoms =
            Atoms{dpy, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]};
    }
    return g_atoms;
}

} // namespace x11
