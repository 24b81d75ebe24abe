// SPDX-License-Identifier: MIT
// Finding a program's windows from outside by the process that made them: the _NET_WM_PID
// property a client sets on its top-level windows.
#pragma once

#include <X11/Xlib.h>

namespace toolkit {

// The process id in the _NET_WM_PID of `w`; 0 when it has none. Reading a window that is gone
// is an error of the server's, which goes to the connection's error handler: a caller looking
// through windows that come and go installs a quiet one around the call.
long windowPid(Display* dpy, Window w);

// The top-level window whose _NET_WM_PID is `pid`, looked for among the root's children and,
// under a reparenting window manager, two levels of frames below them; 0 when there is none.
// Read on `dpy`, any connection to the same server.
Window findWindowOfProcess(Display* dpy, long pid);

} // namespace toolkit
