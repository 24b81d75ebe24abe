// SPDX-License-Identifier: MIT
#include "x11/resource_defaults.h"

#include <X11/Xresource.h>
#include <cmath>
#include <cstdlib>

namespace x11 {
namespace {

int g_dpi = 96;     // in force
int g_readDpi = 96; // as read from the resources

} // namespace

// A resolution outside 24 to 960 dpi is taken for a mistake: 96 then, as when none is set, so
// that borders, fonts and dialog units all follow one reading.
bool readResourceDefaults(Display* dpy) {
    const char* value = XGetDefault(dpy, "Xft", "dpi");
    double dpi = value ? std::atof(value) : 0.0;
    g_dpi = g_readDpi = dpi >= 24 && dpi <= 960 ? int(std::lround(dpi)) : 96;
    return XrmGetDatabase(dpy) != nullptr;
}

void releaseResourceDefaults() {
    g_dpi = g_readDpi = 96;
}

int resourceDpi() {
    return g_dpi;
}

void lowerResourceDpi(int dpi) {
    if (dpi >= 1 && dpi <= g_readDpi)
        g_dpi = dpi;
}

} // namespace x11
