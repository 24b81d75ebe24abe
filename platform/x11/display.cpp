// SPDX-License-Identifier: MIT
// The connection to the X server: opening and closing it and the colour mapping of the visual;
// its errors are watched by errors.cpp. Start here when tracing what the layer asks of the
// server.
#include "display.h"

#include "winsys_display.h"
#include "x11/colormap.h"
#include "x11/requests.h"
#include "x11/resource_defaults.h"

#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace x11 {
namespace {

Display* g_display = nullptr;

// Masks and shifts of the TrueColor visual, found once at open.
using cmap::ChannelLayout;
ChannelLayout g_red{}, g_green{}, g_blue{};
bool g_allocating = false; // colours come from the default colormap (every class but TrueColor)

unsigned long place(const ChannelLayout& c, unsigned value8) {
    unsigned long v = c.bits >= 8 ? (unsigned long)value8 << (c.bits - 8) : value8 >> (8 - c.bits);
    return (v << c.shift) & c.mask;
}

// Render blends text into a picture of a colormapped visual through a table of that colormap's
// colours which does not follow the cells allocated later, so around glyphs it writes black
// where the panel's colour is; on a DirectColor visual it computes pixels as if each channel's
// table were a ramp, which the default colormap's tables are not. Xft's core drawing reads the
// pixels back and writes whole pixels of the text's colour instead.
void drawTextWithCoreRequests(Display* dpy) {
    FcPattern* defaults = FcPatternCreate();
    FcPatternAddBool(defaults, XFT_RENDER, FcFalse);
    XftDefaultSet(dpy, defaults); // Xft owns the pattern from here on
}

// Xft looks its settings up in the resources once per connection, some 29 of them; while the
// connection has no resource database at all, each look-up searches for the resource files
// anew. Without resources Xft's settings are none: given that directly, it looks up nothing.
// (An empty resource database would stop the searches too, but making one loads the locale's
// tables, which costs more than the searches.)
void giveXftNoSettings(Display* dpy) {
    XftDefaultSet(dpy, FcPatternCreate());
}

// What a termination signal says while the connection is being made: the display's name,
// written by the handler as it stands.
char g_noAnswer[160];
std::size_t g_noAnswerLength = 0;

void onSignalWhileConnecting(int) {
    [[maybe_unused]] ssize_t n = write(2, g_noAnswer, g_noAnswerLength);
    _exit(1);
}

// Is the descriptor limit what stopped the connection? Nothing of the attempt is open any
// more, so a descriptor that cannot be had now could not be had for the socket either.
bool outOfDescriptors(int failure) {
    if (failure == EMFILE || failure == ENFILE)
        return true;
    int probe = fcntl(2, F_DUPFD_CLOEXEC, 0);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

// XOpenDisplay, which may wait without end: on a server that takes the connection and never
// answers, or on an authority file that is a pipe nobody writes to. Until it returns, SIGINT and
// SIGTERM end the process with status 1 and say which display did not answer; the program's
// own handling of them (a close request for its window) takes over again afterwards.
Display* connect(const char* name) {
    const char* shown = name ? name : std::getenv("DISPLAY");
    shown = shown && *shown ? shown : "(DISPLAY is not set)";
    int length =
        std::snprintf(g_noAnswer, sizeof g_noAnswer, "%s: the X display \"%s\" did not answer\n",
                      program_invocation_short_name, shown);
    g_noAnswerLength = std::min(std::size_t(std::max(length, 0)), sizeof g_noAnswer - 1);
    struct sigaction quit {};
    quit.sa_handler = onSignalWhileConnecting;
    sigemptyset(&quit.sa_mask);
    sigaddset(&quit.sa_mask, SIGINT);
    sigaddset(&quit.sa_mask, SIGTERM);
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &quit, &oldInt);
    sigaction(SIGTERM, &quit, &oldTerm);
    errno = 0;
    Display* dpy = XOpenDisplay(name);
    int failure = errno;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (dpy)
        return dpy;
    if (outOfDescriptors(failure))
        std::fprintf(stderr,
                     "%s: cannot open the X display \"%s\": no file descriptor is free for "
                     "the connection (%s)\n",
                     program_invocation_short_name, shown, std::strerror(EMFILE));
    else
        std::fprintf(stderr, "%s: cannot open the X display \"%s\"\n",
                     program_invocation_short_name, shown);
    return nullptr;
}

// Xlib takes the screen number of the display's name as it comes (":0.-1" gives -1) and checks
// it only against the top: every later use of the default screen would read outside the
// server's list of screens.
bool screenExists(Display* dpy, const char* name) {
    int n = XDefaultScreen(dpy), count = XScreenCount(dpy);
    if (n >= 0 && n < count)
        return true;
    const char* shown = name ? name : std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "%s: the X display \"%s\" names a screen the server does not have (it "
                 "has %d, numbered from 0)\n",
                 program_invocation_short_name, shown ? shown : "", count);
    return false;
}

} // namespace

Display* display() {
    return g_display;
}
int screen() {
    return XDefaultScreen(g_display);
}
Window rootWindow() {
    return XRootWindow(g_display, screen());
}
Visual* visual() {
    return XDefaultVisual(g_display, screen());
}
int depth() {
    return XDefaultDepth(g_display, screen());
}
Colormap colormap() {
    return XDefaultColormap(g_display, screen());
}

unsigned long pixelOf(unsigned long colorref) {
    if (g_allocating)
        return cmap::pixelOf(g_display, colormap(), visual(), colorref);
    unsigned r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    return place(g_red, r) | place(g_green, g) | place(g_blue, b);
}

unsigned long colorOf(unsigned long pixel) {
    if (g_allocating)
        return cmap::colorOf(g_display, colormap(), pixel);
    auto channel = [pixel](const ChannelLayout& c) {
        unsigned long v = (pixel & c.mask) >> c.shift;
        return c.bits >= 8 ? v >> (c.bits - 8) : c.bits ? v * 255 / ((1UL << c.bits) - 1) : 0;
    };
    return channel(g_red) | channel(g_green) << 8 | channel(g_blue) << 16;
}

bool startup(const char* name) {
    if (g_display)
        return true;
    Display* dpy = connect(name);
    if (!dpy)
        return false;
    if (!screenExists(dpy, name)) {
        XCloseDisplay(dpy);
        return false;
    }
    // A TrueColor visual computes its pixels from the colour. Every other class gets its
    // colours allocated from the default colormap, the one that is installed on the screen
    // without a window manager (and that a window manager installs for windows that use it):
    // a colormap of the program's own would show only once someone installs it.
    Visual* vis = XDefaultVisual(dpy, XDefaultScreen(dpy));
    g_allocating = vis->c_class != TrueColor;
    bool resources = readResourceDefaults(dpy);
    if (vis->c_class == PseudoColor || vis->c_class == GrayScale || vis->c_class == DirectColor)
        drawTextWithCoreRequests(dpy);
    else if (!resources)
        giveXftNoSettings(dpy);
    g_red = cmap::channelLayout(vis->red_mask);
    g_green = cmap::channelLayout(vis->green_mask);
    g_blue = cmap::channelLayout(vis->blue_mask);
    watchDestroys(dpy);
    watchErrors(dpy);
    g_display = dpy;
    return true;
}

void shutdown() {
    if (!g_display)
        return;
    endErrorWatch();
    cmap::forget();
    XCloseDisplay(g_display);
    g_display = nullptr;
    requests::forget();
    releaseResourceDefaults();
    // Closing the display has made Xft release its fonts; fontconfig's own caches would
    // otherwise stay allocated to the end and show up in every leak check.
    draw::forgetFontMatches();
    FcFini();
}

} // namespace x11
