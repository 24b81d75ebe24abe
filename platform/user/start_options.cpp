// SPDX-License-Identifier: MIT
// What the user asked of the window system on the command line, before the display opens: the
// main window's place (-geometry), kept until the first top-level window without owner is made,
// which takes it; resource lines (-xrm), which the connection merges when it opens; and the
// command itself, for the main window's WM_COMMAND.
#include "user_internal.h"

#include "winsys_display.h"
#include "winsys_system.h"
#include "x11/resource_defaults.h"
#include "x11/window_driver.h"

#include <algorithm>

namespace user {
namespace {

struct StartPlace {
    bool asked = false;
    int x = 0, y = 0;
    UINT edges = 0; // START_RIGHT, START_BOTTOM
};
StartPlace g_place;

} // namespace

// An offset from the right or bottom edge puts the window's own edge there. A place that would
// leave part of the window off the screen is moved in, as far as the window fits.
void placeAsAsked(Wnd* w) {
    if (!g_place.asked)
        return;
    g_place.asked = false;
    int right = GetSystemMetrics(SM_CXSCREEN) - w->cx,
        bottom = GetSystemMetrics(SM_CYSCREEN) - w->cy;
    int x = g_place.edges & START_RIGHT ? right - g_place.x : g_place.x;
    int y = g_place.edges & START_BOTTOM ? bottom - g_place.y : g_place.y;
    w->x = std::max(0, std::min(x, right));
    w->y = std::max(0, std::min(y, bottom));
    w->userPlace = g_place.edges;
}

} // namespace user

void PlatformSetStartPosition(int x, int y, UINT flags) {
    user::g_place = user::StartPlace{true, x, y, UINT(flags & (START_RIGHT | START_BOTTOM))};
}

void PlatformAddResource(const char* line) {
    x11::addResourceLine(line);
}

void PlatformSetCommand(int argc, const char* const* argv) {
    x11::window::setCommand(argc, argv);
}
