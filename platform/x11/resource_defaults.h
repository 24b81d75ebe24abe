// SPDX-License-Identifier: MIT
// The user's X resources (the server's RESOURCE_MANAGER, else ~/.Xdefaults) with the lines of
// the command line over them, read once per connection, and the one value the layer takes from
// them: the screen's resolution. No X type here: the window half hands the lines over and fits
// the resolution to the screen. (Reading them as a connection opens: display.h.)
#pragma once

namespace x11 {

// Keeps a resource line of the command line (a string that lives as long as the process), to be
// merged over the user's resources of every connection opened from now on.
void addResourceLine(const char* line);
// Xft.dpi as read at open, rounded; 96 when unset or absurd; or what useResourceDpi set.
int resourceDpi();
// Takes a resolution from 1 up to Xft.dpi as read for everything made from now on (fonts,
// dialog units, borders), until the connection closes: one at which the program's window fits
// the screen, or Xft.dpi itself again. Other values change nothing.
void useResourceDpi(int dpi);

} // namespace x11
