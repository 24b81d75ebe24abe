// SPDX-License-Identifier: MIT
// Every DestroyNotify is noted as Xlib reads it off the connection, before it waits in the event
// queue: the errors of requests that reached the server after another client destroyed one of
// the layer's windows come later in the same stream, so they find that window known lost
// already and are not reported. Apart from display.cpp, because Xlib's internal header that
// declares the hook clashes with the layer's public types.
#include "x11/display.h"

#include <X11/Xlibint.h>

namespace x11 {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent g_convert = nullptr;

Bool onDestroyRead(Display* dpy, XEvent* out, xEvent* wire) {
    Bool keep = g_convert(dpy, out, wire);
    const XDestroyWindowEvent& d = out->xdestroywindow;
    if (out->type == DestroyNotify && !d.send_event && d.event == d.window)
        noteDestroyed(d.window, d.serial);
    return keep;
}

} // namespace

void watchDestroys(Display* dpy) {
    g_convert = XESetWireToEvent(dpy, DestroyNotify, onDestroyRead);
}

} // namespace x11
