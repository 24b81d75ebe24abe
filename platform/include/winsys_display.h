// The connection to the X server that carries the window system out.
#pragma once

#include "winsys_types.h"

// Opens the display named (or $DISPLAY when name is null). FALSE, with a message on standard
// error, when no display can be reached.
BOOL PlatformOpenDisplay(const char* name);
// Frees every object of the layer and closes the connection.
void PlatformCloseDisplay();
