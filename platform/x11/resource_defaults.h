// SPDX-License-Identifier: MIT
// The user's X resources (the server's RESOURCE_MANAGER, else ~/.Xdefaults) with the lines of
// the command line over them, read once per connection, and the one value the layer takes from
// them: the screen's resolution.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Keeps a resource line of the command line (a string that lives as long as the process), to be
// merged over the user's resources of every connection opened from now on.
void addResourceLine(const char* line);
// Reads the resources of a connection just opened, merges the command line's lines over them,
// and keeps Xft.dpi; false when there are none at all (no RESOURCE_MANAGER on the server, no
// ~/.Xdefaults and no lines of the command line).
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
