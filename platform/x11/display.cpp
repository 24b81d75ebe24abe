// SPDX-License-Identifier: MIT
// The connection to the X server: opening and closing it, the colour mapping of the visual,
// and the error handlers. Start here when tracing what the layer asks of the server.
#include "display.h"

#include "winsys_display.h"
#include "x11/colormap.h"
#include "x11/resource_defaults.h"

#include <X11/Xft/Xft.h>

#include <algorithm>
#include <array>
#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
bool g_allocating = false; // colours come from the default colormap (every class but TrueColor)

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

// Requests whose possible error the layer expects and does not wait for (a focus request to a
// window that may just have gone), known by their serials; their errors are dropped.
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

std::unordered_set<Window> g_windows; // made by the layer and not destroyed by it
// Windows the layer has asked to destroy, with that request's serial, until their DestroyNotify
// comes: one that comes with an earlier serial tells of another client's destruction.
std::unordered_map<Window, unsigned long> g_destroying;
std::unordered_set<Window> g_lost; // the layer's windows that another client destroyed
// Lost windows the layer has let go of, with the serial of its next request at that moment:
// once the server has got that far, every error about them has been read.
std::vector<std::pair<Window, unsigned long>> g_released;

void forgetReleased() {
    unsigned long done = XLastKnownRequestProcessed(g_display);
    std::erase_if(g_released, [done](const std::pair<Window, unsigned long>& r) {
        if (r.second > done + 1)
            return false;
        g_lost.erase(r.first);
        g_windows.erase(r.first);
        return true;
    });
}
bool g_lostWindow = false; // the server said one of them is gone
int g_badPicture = -1;     // Render's BadPicture error code, -1 without Render

// One kind of error (code and request) and how often it came. The first is reported at once,
// then the count at each power of ten and at the end: a fault that repeats on every frame
// shows as a few lines, never as a flood.
struct ErrorKind {
    int code, request, minor;
    long count;
};
std::vector<ErrorKind> g_errorKinds;

void reportCount(Display* dpy, const ErrorKind& k, const char* when) {
    char text[128];
    XGetErrorText(dpy, k.code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d) %s %ld times\n",
                 program_invocation_short_name, text, k.request, k.minor, when, k.count);
}

bool isPowerOfTen(long n) {
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

void reportError(Display* dpy, const XErrorEvent& ev) {
    for (ErrorKind& k : g_errorKinds) {
        if (k.code != ev.error_code || k.request != ev.request_code || k.minor != ev.minor_code)
            continue;
        if (isPowerOfTen(++k.count))
            reportCount(dpy, k, "has now come");
        return;
    }
    g_errorKinds.push_back({ev.error_code, ev.request_code, ev.minor_code, 1});
    char text[128];
    XGetErrorText(dpy, ev.error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d, resource 0x%lx)\n",
                 program_invocation_short_name, text, ev.request_code, ev.minor_code,
                 ev.resourceid);
}

// Errors the layer provokes on purpose (inside trapErrors) are recorded. A window of the layer's
// that the server says does not exist was destroyed by another client; the layer learns of it
// from its DestroyNotify, which may still wait in the queue. From then on a Render picture that
// does not exist is taken for the text picture of such a window (the server freed it with the
// window; the layer cannot tell its pictures' windows apart). Any other error is a fault of
// the layer, reported, and the program goes on as the interface promises (a failed call is
// silent to its caller).
int onError(Display* dpy, XErrorEvent* ev) {
    if (ignored(ev->serial))
        return 0;
    if (g_trapping) {
        if (!g_trappedError)
            g_trappedError = ev->error_code;
        return 0;
    }
    bool noSuchWindow = ev->error_code == BadWindow || ev->error_code == BadDrawable;
    Window w = Window(ev->resourceid);
    if (noSuchWindow && (g_windows.count(w) || g_lost.count(w))) {
        g_lostWindow = true;
        return 0;
    }
    if (g_lostWindow && ev->error_code == g_badPicture)
        return 0;
    reportError(dpy, *ev);
    return 0;
}

// The connection is gone (server killed or network lost): nothing can be drawn or received any
// more, so end at once with a clear message instead of spinning on a dead socket.
int onIoError(Display*) {
    std::fprintf(stderr, "%s: the connection to the X server was lost\n",
                 program_invocation_short_name);
    std::_Exit(3);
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
    int length = std::snprintf(g_noAnswer, sizeof g_noAnswer,
                               "%s: the X display \"%s\" did not answer\n",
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

void ignoreErrorOf(unsigned long serial) {
    g_ignored[g_nextIgnored] = serial;
    g_nextIgnored = (g_nextIgnored + 1) % g_ignored.size();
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

bool noteDestroyed(Window w, unsigned long serial) {
    auto asked = g_destroying.find(w);
    bool askedByLayer = asked != g_destroying.end();
    bool byLayer = askedByLayer && serial >= asked->second;
    if (askedByLayer)
        g_destroying.erase(asked);
    if (byLayer || (!askedByLayer && !g_windows.count(w)))
        return false; // the layer's own destruction, or not a window of the layer's
    g_lost.insert(w);
    g_lostWindow = true;
    return g_windows.count(w) != 0; // still in the layer's books
}

bool lostElsewhere(Window w) {
    return g_lost.count(w) != 0;
}

void noteReleased(Window w) {
    g_released.emplace_back(w, NextRequest(g_display));
    forgetReleased();
}

void noteWindow(Window w, bool alive) {
    forgetReleased();
    if (alive) {
        g_windows.insert(w);
    } else {
        g_windows.erase(w);
        g_destroying[w] = NextRequest(g_display);
    }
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
    if (vis->c_class == PseudoColor || vis->c_class == GrayScale || vis->c_class == DirectColor)
        drawTextWithCoreRequests(dpy);
    g_red = layoutOf(vis->red_mask);
    g_green = layoutOf(vis->green_mask);
    g_blue = layoutOf(vis->blue_mask);
    int opcode = 0, firstEvent = 0, firstError = 0;
    constexpr int kBadPicture = 1; // Render's errors: BadPictFormat, BadPicture, ...
    g_badPicture = XQueryExtension(dpy, "RENDER", &opcode, &firstEvent, &firstError)
                       ? firstError + kBadPicture
                       : -1;
    watchDestroys(dpy);
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onIoError);
    readResourceDefaults(dpy);
    g_display = dpy;
    return true;
}

void close() {
    if (!g_display)
        return;
    XSync(g_display, False); // errors still on their way are counted too
    for (const ErrorKind& k : g_errorKinds)
        if (k.count > 1 && !isPowerOfTen(k.count))
            reportCount(g_display, k, "came");
    g_errorKinds.clear();
    g_windows.clear();
    g_destroying.clear();
    g_lost.clear();
    g_released.clear();
    g_lostWindow = false;
    cmap::forget();
    XCloseDisplay(g_display);
    g_display = nullptr;
    releaseResourceDefaults();
    // Closing the display has made Xft release its fonts; fontconfig's own caches would
    // otherwise stay allocated to the end and show up in every leak check.
    FcFini();
}

} // namespace x11
