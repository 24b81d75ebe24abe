// SPDX-License-Identifier: MIT
// Windows by their process (see xwindows.h).
#include "xwindows.h"

#include <X11/Xatom.h>

namespace toolkit {
namespace {

long pidProperty(Display* dpy, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data); // 32-bit items come as longs
    if (data)
        XFree(data);
    return pid;
}

Window search(Display* dpy, Window parent, Atom pidAtom, long pid, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned k = 0; k < n && !found; ++k)
        if (pidProperty(dpy, children[k], pidAtom) == pid)
            found = children[k];
    for (unsigned k = 0; k < n && !found && depth > 0; ++k)
        found = search(dpy, children[k], pidAtom, pid, depth - 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

long windowPid(Display* dpy, Window w) {
    // Only looked up: where no client has named the atom, no window carries it.
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    return pidAtom == None ? 0 : pidProperty(dpy, w, pidAtom);
}

Window findWindowOfProcess(Display* dpy, long pid) {
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None || pid <= 0)
        return 0;
    return search(dpy, DefaultRootWindow(dpy), pidAtom, pid, 2); // a frame, maybe a second
}

} // namespace toolkit
