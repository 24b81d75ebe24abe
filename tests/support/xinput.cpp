// SPDX-License-Identifier: MIT
#include "xinput.h"

#include "monotonic.h"
#include "xpixels.h"
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace testsupport {
namespace {

// Reading a window that has just gone (a window manager's frames come and go while a test looks
// through the tree) is expected and answers "nothing"; its error is not a fault to report. The
// reads here wait for their reply, so the error arrives while the quiet handler is set.
struct QuietErrors {
    // Xlib keeps one error handler for the whole process, not one per display, so the previous one
    // is put back when the scope ends.
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~QuietErrors() { XSetErrorHandler(old); }
};

} // namespace

XClient::XClient(const char* display) {
    dpy_ = XOpenDisplay(display);
}

XClient::~XClient() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

// XQueryTree gives the children in stacking order, bottom first. A window that has gone gives an
// empty list, the same as one without children.
std::vector<Window> XClient::children(Window parent) {
    Window root, par, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    QuietErrors quiet;
    if (XQueryTree(dpy_, parent, &root, &par, &kids, &n)) {
        out.assign(kids, kids + n);
        if (kids)
            XFree(kids);
    }
    return out;
}

std::string XClient::name(Window w) {
    char* text = nullptr;
    std::string out;
    QuietErrors quiet;
    if (XFetchName(dpy_, w, &text) && text) {
        out = text;
        XFree(text);
    }
    return out;
}

// A window manager may wrap a program's window in a frame, so the children of the root's children
// are listed too, after them. `roots` is fixed before the loop, which keeps the search at two
// levels while `out` grows.
std::vector<Window> XClient::topLevels() {
    std::vector<Window> out = children(DefaultRootWindow(dpy_));
    std::size_t roots = out.size();
    for (std::size_t i = 0; i < roots; ++i)
        for (Window inner : children(out[i]))
            out.push_back(inner);
    return out;
}

long XClient::pidOf(Window w) {
    QuietErrors quiet;
    return toolkit::windowPid(dpy_, w);
}

// A pid of 0 accepts a window of any process. The time counted is that of the sleeps alone, and
// with `seconds` at 0 the windows are not looked at even once.
Window XClient::waitForWindow(const std::string& title, double seconds, long pid) {
    for (double waited = 0; waited < seconds; waited += 0.01) {
        for (Window w : topLevels())
            if (name(w) == title && (pid == 0 || pidOf(w) == pid))
                return w;
        toolkit::sleepSeconds(0.01);
    }
    return 0;
}

// Depth first: a child is compared before its own descendants, and those before its next sibling,
// so the first match in that order wins when names repeat.
Window XClient::findChild(Window parent, const std::string& wanted) {
    for (Window w : children(parent)) {
        if (name(w) == wanted)
            return w;
        if (Window inner = findChild(w, wanted))
            return inner;
    }
    return 0;
}

bool XClient::exists(Window w) {
    XWindowAttributes attrs;
    auto old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Status ok = XGetWindowAttributes(dpy_, w, &attrs);
    // Any error still on its way arrives here, before the old handler is back.
    XSync(dpy_, False);
    XSetErrorHandler(old);
    return ok != 0;
}

// Modifiers go down in the order given and come up in reverse, around the key: XK_a with XK_Alt_L
// is Alt down, a down, a up, Alt up. A keysym is reduced to its key, so a shifted character needs
// Shift among the modifiers.
void XClient::key(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
    for (unsigned long m : modifiers)
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, m), True, 0);
    KeyCode code = XKeysymToKeycode(dpy_, keysym);
    XTestFakeKeyEvent(dpy_, code, True, 0);
    XTestFakeKeyEvent(dpy_, code, False, 0);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, *it), False, 0);
    // The sync waits until the server has handled the events, not until the program under test has
    // reacted to them.
    XSync(dpy_, False);
}

void XClient::movePointer(Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    // The fake motion takes positions on the screen: point (2, 2) of a window whose inside starts
    // at (100, 50) becomes (102, 52).
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rx, ry, 0);
    XSync(dpy_, False);
}

// The button events carry no window; they go to whatever lies under the pointer, so the move must
// come first and a window covering `w` would get the click.
void XClient::click(Window w, int x, int y) {
    movePointer(w, x, y);
    XTestFakeButtonEvent(dpy_, 1, True, 0);
    XTestFakeButtonEvent(dpy_, 1, False, 0);
    XSync(dpy_, False);
}

// This is the message a window manager sends for its close button, so the program can close in its
// own way. With an empty event mask the server delivers it to the client that created the window.
void XClient::requestClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XSync(dpy_, False);
}

unsigned long XClient::pixel(Window w, int x, int y) {
    std::vector<unsigned long> p = toolkit::readPixelValues(dpy_, w, x, y, 1, 1);
    // The mask keeps the low 24 bits, 0xFF102030 becoming 0x102030, so the all-ones value for a
    // failed read cannot be mistaken for a pixel.
    return p.empty() ? ~0ul : p[0] & 0xFFFFFF;
}

std::vector<unsigned long> XClient::colors(Window w, int x, int y, int width, int height) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa))
        return {};
    // The window's own colormap turns pixel values into colours, where pixel() returns the raw
    // value.
    return colorsThrough(dpy_, w, wa.colormap, x, y, width, height);
}

void XClient::sync() {
    XSync(dpy_, False);
}

std::vector<unsigned long> colorsThrough(Display* dpy, Drawable d, Colormap cmap, int x, int y,
                                         int width, int height) {
    std::vector<std::uint32_t> rgb =
        toolkit::colorsThrough(dpy, cmap, toolkit::readPixelValues(dpy, d, x, y, width, height));
    return std::vector<unsigned long>(rgb.begin(), rgb.end());
}

// The position is that of the inside of the window, within any border, measured from the root's
// corner.
ScreenBox screenBox(Display* dpy, Window w) {
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, w, &wa);
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, wa.width, wa.height};
}

Window coverWindow(Display* dpy, unsigned long background, unsigned width, unsigned height) {
    XSetWindowAttributes wa{};
    // Override-redirect keeps a window manager from framing or moving the window, so it stays at
    // the screen's corner. It is not mapped here; the caller does that.
    wa.override_redirect = True;
    wa.background_pixel = background;
    return XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &wa);
}

} // namespace testsupport
