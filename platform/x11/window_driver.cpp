// SPDX-License-Identifier: MIT
// The X side of windows: creating and mapping X windows, the window-manager properties of
// top-level windows (ICCCM and EWMH), and waiting on the connection. Event translation lives in
// window_events.cpp. Start at createWindow.
#include "x11/window_driver.h"

#include "x11/atoms.h"
#include "x11/display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <cctype>
#include <cerrno> // program_invocation_short_name
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace x11::window {
namespace {

Cursor g_arrow = 0;
Display* g_arrowOwner = nullptr;
int g_wakeFd = -1;                     // see wakeOn
std::unordered_set<Window> g_children; // the child windows made and not yet destroyed
// The program's command line for WM_COMMAND; Xlib takes it as writable strings, and only reads.
std::vector<char*> g_command;
const char* g_className = nullptr; // WM_CLASS as the program gave it (see putClassHint)
const char* g_classClass = nullptr;

Cursor arrowCursor() {
    if (g_arrowOwner != display()) {
        g_arrowOwner = display();
        g_arrow = XCreateFontCursor(display(), XC_left_ptr);
    }
    return g_arrow;
}

unsigned clampSize(int v) {
    return v < 1 ? 1u : v > 0xFFFF ? 0xFFFFu : unsigned(v);
}

// Top-level windows take keys, focus, structure changes and the pointer's entry (their cursor);
// children what is drawn or clicked in them, so keys propagate to their top-level window, their
// structure changes, so that their destruction by another client is heard of, and whether
// anything hides part of them (a picture that is covered shows less than is drawn).
constexpr long kTopLevelEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                                 FocusChangeMask | EnterWindowMask;
constexpr long kChildEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | StructureNotifyMask | VisibilityChangeMask;

// WM_CLASS: the name and class the program gave (setClassHint), so that a desktop entry's
// StartupWMClass and the user's X resources find the program under a copy's name too; else the
// executable's name and that name capitalised, as X programs do. Xlib takes writable strings.
void putClassHint(Window w) {
    std::string name = g_className ? g_className : program_invocation_short_name;
    std::string cls = g_classClass ? g_classClass : name;
    if (!g_classClass && !cls.empty())
        cls[0] = char(std::toupper(static_cast<unsigned char>(cls[0])));
    XClassHint hint{name.data(), cls.data()};
    XSetClassHint(display(), w, &hint);
}

void setAtomProperty(Window w, Atom property, const Atom* values, int count) {
    XChangeProperty(display(), w, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
}

} // namespace

Id createWindow(Id parent, int x, int y, int width, int height) {
    Display* dpy = display();
    bool topLevel = parent == 0;
    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;  // the server never clears: no flicker before WM_PAINT
    attrs.border_pixel = pixelOf(0); // unseen at width 0, but a window of another depth needs one
    attrs.event_mask = topLevel ? kTopLevelEvents : kChildEvents;
    attrs.colormap = colormap();
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWColormap;
    Window w =
        XCreateWindow(dpy, topLevel ? x11::rootWindow() : Window(parent), x, y, clampSize(width),
                      clampSize(height), 0, depth(), InputOutput, visual(), mask, &attrs);
    if (topLevel) {
        Atom del = atoms().wmDeleteWindow;
        XSetWMProtocols(dpy, w, &del, 1);
        putClassHint(w);
    } else {
        g_children.insert(w);
    }
    noteWindow(w, true);
    return Id(w);
}

// A window another client destroyed stays known as the layer's until the server has got past
// the requests sent so far: their errors may still be on their way, and are not faults.
void destroyWindow(Id window, bool alreadyGone) {
    g_children.erase(Window(window));
    if (alreadyGone) {
        noteReleased(Window(window));
        return;
    }
    noteWindow(Window(window), false);
    XDestroyWindow(display(), Window(window));
}

bool destroyedElsewhere(Id window) {
    XSync(display(), False); // every notice sent before the answer is read, and noted as read
    return lostElsewhere(Window(window));
}

void mapWindow(Id window) {
    XMapWindow(display(), Window(window));
}
void unmapWindow(Id window) {
    XUnmapWindow(display(), Window(window));
}

void iconifyWindow(Id window) {
    XWindowAttributes wa;
    if (XGetWindowAttributes(display(), Window(window), &wa) && wa.map_state == IsUnmapped) {
        XWMHints hints{};
        hints.flags = StateHint | InputHint;
        hints.input = True;
        hints.initial_state = IconicState;
        XSetWMHints(display(), Window(window), &hints);
        XMapWindow(display(), Window(window));
        return;
    }
    XIconifyWindow(display(), Window(window), screen());
}

// The arrow is given to a top-level window when the pointer first comes in, not when the window
// is made: making it asks the server about its cursor extensions, round trips that nothing needs
// before then. The entry may be read after the window is gone (a closed About box): the error
// that brings is expected.
void pointerEntered(Id window) {
    Cursor arrow = arrowCursor();
    ignoreErrorOf(XNextRequest(display()));
    XDefineCursor(display(), Window(window), arrow);
}

void moveResizeWindow(Id window, int x, int y, int width, int height) {
    XMoveResizeWindow(display(), Window(window), x, y, clampSize(width), clampSize(height));
}

void resizeWindow(Id window, int width, int height) {
    XResizeWindow(display(), Window(window), clampSize(width), clampSize(height));
}

void setTitle(Id window, const char* utf8) {
    Display* dpy = display();
    const char* text = utf8 ? utf8 : "";
    XChangeProperty(dpy, Window(window), atoms().netWmName, atoms().utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    XStoreName(dpy, Window(window), text);
}

namespace {

// Well-formed UTF-8 with at least one character beyond ASCII (overlong forms and surrogates
// are not UTF-8, so such bytes are taken for Latin-1).
bool isUtf8BeyondAscii(const unsigned char* s) {
    bool beyond = false;
    while (*s) {
        unsigned c = *s++;
        if (c < 0x80)
            continue;
        int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || c == 0xC0 || c == 0xC1 || c > 0xF4)
            return false;
        unsigned long code = c & (0x3Fu >> more);
        for (int i = 0; i < more; ++i, ++s) {
            if ((*s & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*s & 0x3Fu);
        }
        static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        beyond = true;
    }
    return beyond;
}

} // namespace

void setName(Id window, const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
    Atom type = isUtf8BeyondAscii(bytes) ? atoms().utf8String : XA_STRING;
    XChangeProperty(display(), Window(window), XA_WM_NAME, type, 8, PropModeReplace, bytes,
                    int(std::strlen(reinterpret_cast<const char*>(bytes))));
}

void setTopLevelHints(Id id, const TopLevelHints& h) {
    Display* dpy = display();
    Window w = Window(id);
    const Atoms& a = atoms();
    setTitle(id, h.title);

    XSizeHints size{};
    // The place is the program's own choice (PPosition), which a window manager may overrule;
    // USPosition would claim the user asked for it and stack every instance on the same spot.
    // Where the user did ask (-geometry) it is USPosition, with the gravity of the corner the
    // place counts from, so that a manager puts that corner of its frame there.
    size.flags = (h.userPlaced ? USPosition | PWinGravity : PPosition) | PMinSize | PMaxSize;
    size.win_gravity = h.fromRight ? (h.fromBottom ? SouthEastGravity : NorthEastGravity)
                                   : (h.fromBottom ? SouthWestGravity : NorthWestGravity);
    size.x = h.x;
    size.y = h.y;
    size.min_width = size.max_width = int(clampSize(h.width));
    size.min_height = size.max_height = int(clampSize(h.height));
    XSetWMNormalHints(dpy, w, &size);

    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(dpy, w, &wm);

    // Motif hints: flags = functions given; move and close always, minimise on request, never
    // resize or maximise (the window's size is fixed by its template).
    constexpr long kFunctions = 1, kFuncMove = 4, kFuncMinimize = 8, kFuncClose = 32;
    long motif[5] = {kFunctions, kFuncMove | kFuncClose | (h.canMinimize ? kFuncMinimize : 0), 0, 0,
                     0};
    XChangeProperty(dpy, w, a.motifHints, a.motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);

    long pid = long(getpid());
    XChangeProperty(dpy, w, a.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8,
                              std::strlen(host)};
        XSetWMClientMachine(dpy, w, &machine);
    }

    if (!h.transientFor && !g_command.empty())
        XSetCommand(dpy, w, g_command.data(), int(g_command.size()));

    Atom type = h.transientFor ? a.typeDialog : a.typeNormal;
    setAtomProperty(w, a.netWmWindowType, &type, 1);
    if (h.transientFor)
        XSetTransientForHint(dpy, w, Window(h.transientFor));
    if (h.modal)
        setAtomProperty(w, a.netWmState, &a.netWmStateModal, 1);
    else
        XDeleteProperty(dpy, w, a.netWmState);
}

void setIcon(Id window, const std::uint32_t* argb, int width, int height) {
    if (!argb || width <= 0 || height <= 0)
        return;
    // Format 32 properties travel as longs in Xlib, whatever the size of long.
    std::vector<long> data;
    data.reserve(std::size_t(width) * std::size_t(height) + 2);
    data.push_back(width);
    data.push_back(height);
    for (int i = 0; i < width * height; ++i)
        data.push_back(long(argb[i]));
    XChangeProperty(display(), Window(window), atoms().netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

Id rootWindow() {
    return display() ? Id(x11::rootWindow()) : 0;
}

bool isChildWindow(Id window) {
    return g_children.count(Window(window)) != 0;
}

void setCommand(int argc, const char* const* argv) {
    g_command.clear();
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        g_command.push_back(const_cast<char*>(argv[i]));
}

void setClassHint(const char* name, const char* className) {
    g_className = name;
    g_classClass = className;
}

void wakeOn(int fd) {
    g_wakeFd = fd;
}

void waitForEvents(int timeoutMs) {
    Display* dpy = display();
    if (XPending(dpy) > 0)
        return;
    pollfd pfd[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {g_wakeFd, POLLIN, 0}};
    poll(pfd, g_wakeFd >= 0 ? 2 : 1, timeoutMs);
    // A signal that cuts the wait short returns too, so that the queue looks at what it asks
    // for (a close request) at once; one that came just before the wait began has made the
    // wake descriptor readable. A hung-up connection is noticed by the next XPending,
    // whose I/O error handler ends the process; nothing here loops on a dead socket.
}

} // namespace x11::window
