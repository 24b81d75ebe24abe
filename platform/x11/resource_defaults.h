// SPDX-License-Identifier: MIT
// The user's X resources (the server's RESOURCE_MANAGER, else ~/.Xdefaults), read once per
// connection, and the one value the layer takes from them: the screen's resolution.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Reads the resources of a connection just opened and keeps Xft.dpi.
void readResourceDefaults(Display* dpy);
// Forgets what readResourceDefaults read, after the connection has closed.
void releaseResourceDefaults();
// Xft.dpi as read at open, rounded; 96 when unset or absurd.
int resourceDpi();

} // namespace x11
