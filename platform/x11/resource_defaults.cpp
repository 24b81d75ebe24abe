// SPDX-License-Identifier: MIT
#include "x11/resource_defaults.h"

#include "x11/display.h"

#include <X11/Xresource.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace x11 {
namespace {

int g_dpi = 96;                   // in force
int g_readDpi = 96;               // as read from the resources
std::vector<const char*> g_lines; // from the command line, in order

} // namespace

void addResourceLine(const char* line) {
    if (line)
        g_lines.push_back(line);
}

// The command line's lines go over what was read, before Xft reads anything, so that its fonts
// follow them too. Where the connection has no resource database and there are no such lines,
// none is made: an empty one would load the locale's tables, and the caller gives Xft no
// settings instead, so that nothing looks for the resource files again. A resolution outside 24
// to 960 dpi is taken for a mistake: 96 then, as when none is set, so that borders, fonts and
// dialog units all follow one reading.
bool readResourceDefaults(Display* dpy) {
    const char* value = XGetDefault(dpy, "Xft", "dpi");
    // A database read from the user's resources takes the lines where it is: setting it again
    // would free it, since XGetDefault has marked it as the connection's own to free. Where
    // there was none, the one set here keeps that mark, and the connection frees it with its own.
    if (!g_lines.empty()) {
        XrmDatabase db = XrmGetDatabase(dpy);
        bool none = !db;
        if (none)
            db = XrmGetStringDatabase("");
        for (const char* line : g_lines)
            XrmPutLineResource(&db, line);
        if (none)
            XrmSetDatabase(dpy, db);
        value = XGetDefault(dpy, "Xft", "dpi");
    }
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

void useResourceDpi(int dpi) {
    if (dpi >= 1 && dpi <= g_readDpi)
        g_dpi = dpi;
}

} // namespace x11
