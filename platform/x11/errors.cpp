// SPDX-License-Identifier: MIT
// X errors: the handlers installed when the connection opens, the errors the layer expects and
// drops (a request whose failure is harmless, known by its serial; errors caught on purpose
// inside trapErrors; errors about a window of the layer's that another client destroyed, and
// then about Render pictures that went with it), and the report of every other error, which is
// a fault of the layer: the first of a kind at once, then counts.
#include "display.h"

#include <algorithm>
#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace x11 {
namespace {

Display* g_watched = nullptr; // the connection whose errors are watched
int g_trappedError = 0;
bool g_trapping = false;

// Requests whose possible error the layer expects and does not wait for (a focus request to a
// window that may just have gone), known by their serials; their errors are dropped. A serial
// stays until its error comes or the server has answered past it: errors arrive in the order of
// their requests, so by then the error, had there been one, has been read.
std::vector<unsigned long> g_ignored;

bool ignored(unsigned long serial) {
    auto found = std::find(g_ignored.begin(), g_ignored.end(), serial);
    if (found == g_ignored.end())
        return false;
    g_ignored.erase(found);
    return true;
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
    unsigned long done = XLastKnownRequestProcessed(g_watched);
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

} // namespace

void ignoreErrorOf(unsigned long serial) {
    unsigned long done = XLastKnownRequestProcessed(g_watched);
    std::erase_if(g_ignored, [done](unsigned long s) { return s <= done; });
    g_ignored.push_back(serial);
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
    g_released.emplace_back(w, XNextRequest(g_watched));
    forgetReleased();
}

void noteWindow(Window w, bool alive) {
    forgetReleased();
    if (alive) {
        g_windows.insert(w);
    } else {
        g_windows.erase(w);
        g_destroying[w] = XNextRequest(g_watched);
    }
}

int trapErrors(void (*fn)(void*), void* arg) {
    XSync(g_watched, False);
    g_trapping = true;
    g_trappedError = 0;
    fn(arg);
    XSync(g_watched, False);
    g_trapping = false;
    return g_trappedError;
}

void watchErrors(Display* dpy) {
    int opcode = 0, firstEvent = 0, firstError = 0;
    constexpr int kBadPicture = 1; // Render's errors: BadPictFormat, BadPicture, ...
    g_badPicture = XQueryExtension(dpy, "RENDER", &opcode, &firstEvent, &firstError)
                       ? firstError + kBadPicture
                       : -1;
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onIoError);
    g_watched = dpy;
}

void endErrorWatch() {
    XSync(g_watched, False); // errors still on their way are counted too
    for (const ErrorKind& k : g_errorKinds)
        if (k.count > 1 && !isPowerOfTen(k.count))
            reportCount(g_watched, k, "came");
    g_errorKinds.clear();
    g_windows.clear();
    g_destroying.clear();
    g_lost.clear();
    g_released.clear();
    g_ignored.clear();
    g_lostWindow = false;
    g_watched = nullptr;
}

} // namespace x11
