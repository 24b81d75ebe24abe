// The connection to the X server: opening and closing it, the colour mapping of the visual,
// and the error handlers. Start here when tracing what the layer asks of the server.
#include "display.h"

#include "winsys_display.h"
#include "x11/resource_defaults.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>

namespace x11 {
namespace {

Display* g_display = nullptr;
int g_trappedError = 0;
bool g_trapping = false;

// Masks and shifts of the TrueColor visual, found once at open.
struct ChannelLayout {
    unsigned long mask;
    int shift;
    int bits;
};
ChannelLayout g_red{}, g_green{}, g_blue{};

ChannelLayout layoutOf(unsigned long mask) {
    ChannelLayout c{mask, 0, 0};
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

unsigned long place(const ChannelLayout& c, unsigned value8) {
    unsigned long v = c.bits >= 8 ? (unsigned long)value8 << (c.bits - 8) : value8 >> (8 - c.bits);
    return (v << c.shift) & c.mask;
}

// Errors the layer provokes on purpose (inside trapErrors) are recorded; any other error is a
// fault of the layer, reported once on standard error, and the program goes on as the
// interface promises (a failed call is silent to its caller).
std::array<unsigned long, 8> g_ignored{}; // serials of requests whose errors are expected
std::size_t g_nextIgnored = 0;

bool ignored(unsigned long serial) {
    for (unsigned long& s : g_ignored)
        if (s && s == serial) {
            s = 0;
            return true;
        }
    return false;
}

int onError(Display* dpy, XErrorEvent* ev) {
    if (ignored(ev->serial))
        return 0;
    if (g_trapping) {
        if (!g_trappedError)
            g_trappedError = ev->error_code;
        return 0;
    }
    char text[128];
    XGetErrorText(dpy, ev->error_code, text, sizeof text);
    std::fprintf(stderr, "torvane: X error: %s (request %d.%d, resource 0x%lx)\n", text,
                 ev->request_code, ev->minor_code, ev->resourceid);
    return 0;
}

// The connection is gone (server killed or network lost): nothing can be drawn or received any
// more, so end at once with a clear message instead of spinning on a dead socket.
int onIoError(Display*) {
    std::fprintf(stderr, "torvane: the connection to the X server was lost\n");
    std::_Exit(3);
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
    unsigned r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    return place(g_red, r) | place(g_green, g) | place(g_blue, b);
}

void ignoreErrorOf(unsigned long serial) {
    g_ignored[g_nextIgnored] = serial;
    g_nextIgnored = (g_nextIgnored + 1) % g_ignored.size();
}

int trapErrors(void (*fn)(void*), void* arg) {
    XSync(g_display, False);
    g_trapping = true;
    g_trappedError = 0;
    fn(arg);
    XSync(g_display, False);
    g_trapping = false;
    return g_trappedError;
}

bool open(const char* name) {
    if (g_display)
        return true;
    Display* dpy = XOpenDisplay(name);
    if (!dpy) {
        const char* shown = name ? name : std::getenv("DISPLAY");
        std::fprintf(stderr, "torvane: cannot open the X display \"%s\"\n",
                     shown && *shown ? shown : "(DISPLAY is not set)");
        return false;
    }
    Visual* vis = XDefaultVisual(dpy, XDefaultScreen(dpy));
    if (vis->c_class != TrueColor && vis->c_class != DirectColor) {
        std::fprintf(stderr, "torvane: the X display has no true-colour visual\n");
        XCloseDisplay(dpy);
        return false;
    }
    g_red = layoutOf(vis->red_mask);
    g_green = layoutOf(vis->green_mask);
    g_blue = layoutOf(vis->blue_mask);
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onIoError);
    readResourceDefaults(dpy);
    g_display = dpy;
    return true;
}

void close() {
    if (!g_display)
        return;
    XCloseDisplay(g_display);
    g_display = nullptr;
    releaseResourceDefaults();
    // Closing the display has made Xft release its fonts; fontconfig's own caches would
    // otherwise stay allocated to the end and show up in every leak check.
    FcFini();
}

} // namespace x11
