// SPDX-License-Identifier: MIT
// The user's X resources (the server's RESOURCE_MANAGER, else ~/.Xdefaults), read once per
// connection, and the one value the layer takes from them: the screen's resolution.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Reads the resources of a connection just opened and keeps Xft.dpi; false when there are
// none at all (no RESOURCE_MANAGER on the server and no ~/.Xdefaults).
bool readResourceDefaults(Display* dpy);
// Forgets what readResourceDefaults read, after the connection has closed.
void releaseResourceDefaults();
// Xft.dpi as read at open, rounded; 96 when unset or absurd; or what lowerResourceDpi set.
int resourceDpi();
// Takes a resolution no higher than Xft.dpi as read for everything made from now on (fonts,
// dialog units, borders), until the connection closes: one at which the program's window fits
// the screen. Xft.dpi itself sets it back.
void lowerResourceDpi(int dpi);

} // namespace x11
