// SPDX-License-Identifier: MIT
// PlatformOpenDisplay and PlatformCloseDisplay: the order in which the halves of the layer start
// and end around the X connection.
#include "lifecycle.h"
#include "winsys_display.h"

BOOL PlatformOpenDisplay(const char* name) {
    if (!x11::startup(name))
        return FALSE;
    gdi::startup();
    user::startup();
    return TRUE;
}

void PlatformCloseDisplay() {
    user::shutdown();
    gdi::shutdown();
    x11::shutdown();
}
