// SPDX-License-Identifier: MIT
// X events into the plain records of window_driver.h: one translator per X event type in a
// table (ReparentNotify and ConfigureNotify both become a top-level client area's screen
// position; a child's ConfigureNotify its place in its parent), the keysym to virtual-key
// mapping, auto-repeat detection, and focus requests with the FocusIn events they cause. Start at
// nextEvent.
#include "x11/window_driver.h"

#include "winsys_user.h"
#include "x11/atoms.h"
#include "x11/display.h"
#include "x11/requests.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <cstring>

namespace x11::window {
namespace {

// Virtual-key codes of the keys the layer knows, by their unshifted keysym.
unsigned virtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return unsigned('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return unsigned('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return unsigned('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return unsigned(VK_F1 + (sym - XK_F1));
    switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    default: return 0;
    }
}

bool isLatinLetter(KeySym sym) {
    return (sym >= XK_a && sym <= XK_z) || (sym >= XK_A && sym <= XK_Z);
}

// The letter of the US layout at each place of the three letter rows, by XKB key name (AD01 is
// the first key of the top letter row).
unsigned letterAtPlace(const char name[XkbKeyNameLength]) {
    static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const char kRowNames[] = {'D', 'C', 'B'};
    if (name[0] != 'A' || name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9')
        return 0;
    int column = (name[2] - '0') * 10 + (name[3] - '0') - 1;
    for (int row = 0; row < 3; ++row)
        if (name[1] == kRowNames[row] && column >= 0 && column < int(std::strlen(kRows[row])))
            return unsigned(kRows[row][column]);
    return 0;
}

// The key names of the keyboard map, read once per map (MappingNotify drops them).
XkbDescPtr g_keyNames = nullptr;
Display* g_keyNamesOf = nullptr;

void forgetKeyNames() {
    if (g_keyNames)
        XkbFreeKeyboard(g_keyNames, 0, True);
    g_keyNames = nullptr;
    g_keyNamesOf = nullptr;
}

unsigned letterAtPlaceOf(Display* dpy, KeyCode code) {
    if (g_keyNamesOf != dpy) {
        forgetKeyNames();
        g_keyNamesOf = dpy;
        XkbDescPtr kb = XkbGetMap(dpy, 0, XkbUseCoreKbd);
        if (kb && XkbGetNames(dpy, XkbKeyNamesMask, kb) == Success)
            g_keyNames = kb;
        else if (kb)
            XkbFreeKeyboard(kb, 0, True);
    }
    if (!g_keyNames || !g_keyNames->names || !g_keyNames->names->keys ||
        code < g_keyNames->min_key_code || code > g_keyNames->max_key_code)
        return 0;
    return letterAtPlace(g_keyNames->names->keys[code].name);
}

// The virtual key of a key press. The active group's symbol comes first, so that a Latin
// layout's own letters win (Alt+A is the A of the layout in use). Where the active group has no
// key the layer knows (a Cyrillic or Greek layout), a Latin letter that another group of the map
// gives the key stands in, and failing that the US layout's letter at the key's place: mnemonics
// and dialog keys then work whatever layout is active.
unsigned virtualKeyOfKey(Display* dpy, KeyCode code, unsigned state) {
    // The active group's first level, where a key with fewer groups wraps the group as XKB does.
    constexpr unsigned kGroupBits = 3u << 13;
    KeySym active = NoSymbol;
    unsigned consumed = 0;
    XkbLookupKeySym(dpy, code, state & kGroupBits, &consumed, &active);
    if (unsigned vk = virtualKeyOf(active))
        return vk;
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        KeySym sym = XkbKeycodeToKeysym(dpy, code, group, 0);
        if (isLatinLetter(sym))
            return virtualKeyOf(sym);
    }
    return letterAtPlaceOf(dpy, code);
}

unsigned modsOf(unsigned state) {
    return ((state & ShiftMask) ? MOD_SHIFT : 0u) | ((state & ControlMask) ? MOD_CONTROL : 0u) |
           ((state & Mod1Mask) ? MOD_ALT : 0u);
}

// Keys held down, to tell an auto-repeated press (no release in between, once detectable
// auto-repeat is on) from a new one.
std::array<bool, 256> g_keyDown{};
Display* g_repeatSetFor = nullptr;

bool translateKey(XEvent& ev, Event* out) {
    XKeyEvent& k = ev.xkey;
    bool press = ev.type == KeyPress;
    if (press && g_repeatSetFor != k.display) {
        // Asked at the first press, well before the server's first repeat of it: a round trip
        // that nothing needs before a key is pressed.
        g_repeatSetFor = k.display;
        Bool supported = False;
        XkbSetDetectableAutoRepeat(k.display, True, &supported);
    }
    out->kind = press ? EventKind::KeyDown : EventKind::KeyUp;
    out->window = Id(k.window);
    out->keycode = k.keycode & 0xFF;
    out->mods = modsOf(k.state);
    out->time = std::uint32_t(k.time);
    out->vk = virtualKeyOfKey(k.display, KeyCode(k.keycode), k.state);
    char text[8] = {};
    KeySym typed = NoSymbol;
    XKeyEvent plain = k;
    plain.state &= ~unsigned(Mod1Mask | ControlMask); // the character as typed without Alt
    int n = XLookupString(&plain, text, sizeof text, &typed, nullptr);
    out->ch = n == 1 ? unsigned(static_cast<unsigned char>(text[0])) : 0u;
    out->repeat = press && g_keyDown[out->keycode];
    g_keyDown[out->keycode] = press;
    return true;
}

bool translateButton(XEvent& ev, Event* out) {
    XButtonEvent& b = ev.xbutton;
    if (b.button < 1 || b.button > 3)
        return false; // wheel steps: nothing in this layer uses them
    out->kind = ev.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
    out->window = Id(b.window);
    out->button = b.button;
    out->x = b.x;
    out->y = b.y;
    out->rootX = b.x_root;
    out->rootY = b.y_root;
    out->mods = modsOf(b.state);
    out->time = std::uint32_t(b.time);
    return true;
}

bool translateMotion(XEvent& ev, Event* out) {
    // Only the latest position matters: take over the motion of the same window that follows at
    // once, but none from behind a button or key event, which must keep its place.
    Display* dpy = ev.xmotion.display;
    XEvent next;
    while (XEventsQueued(dpy, QueuedAlready) > 0) {
        XPeekEvent(dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window)
            break;
        XNextEvent(dpy, &ev);
    }
    XMotionEvent& m = ev.xmotion;
    out->kind = EventKind::Motion;
    out->window = Id(m.window);
    out->x = m.x;
    out->y = m.y;
    out->rootX = m.x_root;
    out->rootY = m.y_root;
    out->mods = modsOf(m.state);
    out->time = std::uint32_t(m.time);
    return true;
}

bool translateExpose(XEvent& ev, Event* out) {
    XExposeEvent& e = ev.xexpose;
    out->kind = EventKind::Exposure;
    out->window = Id(e.window);
    out->x = e.x;
    out->y = e.y;
    out->width = e.width;
    out->height = e.height;
    return true;
}

bool translateClientMessage(XEvent& ev, Event* out) {
    XClientMessageEvent& c = ev.xclient;
    const Atoms& a = atoms();
    if (c.message_type != a.wmProtocols || c.format != 32 || Atom(c.data.l[0]) != a.wmDeleteWindow)
        return false;
    out->kind = EventKind::CloseRequest;
    out->window = Id(c.window);
    return true;
}

bool translateEnter(XEvent& ev, Event*) {
    pointerEntered(Id(ev.xcrossing.window));
    return false;
}

bool translateMap(XEvent& ev, Event* out) {
    if (ev.xany.send_event)
        return false; // only the server tells whether a window is mapped
    out->kind = ev.type == MapNotify ? EventKind::Mapped : EventKind::Unmapped;
    out->window = Id(ev.type == MapNotify ? ev.xmap.window : ev.xunmap.window);
    // Children select StructureNotify too: a child's own map is reported for the child.
    return true;
}

// Where the client area of a top-level window is on the screen, asked of the server. The window
// may be gone by the time its queued event is read (a destroyed About box): the error that
// brings is expected and the event is dropped.
struct RootPosition {
    Window window;
    int x = 0, y = 0;
    Bool found = False;
};

bool askRootPosition(Window window, Event* out) {
    RootPosition at{window};
    trapErrors(
        [](void* arg) {
            auto* p = static_cast<RootPosition*>(arg);
            Window child;
            p->found = XTranslateCoordinates(display(), p->window, x11::rootWindow(), 0, 0, &p->x,
                                             &p->y, &child);
        },
        &at);
    if (!at.found)
        return false;
    out->kind = EventKind::Moved;
    out->window = Id(window);
    out->x = at.x;
    out->y = at.y;
    return true;
}

// A child's real configure says where it is in its parent's client area, which is all the
// window half needs; a sent one says nothing.
bool translateChildConfigure(const XConfigureEvent& c, Event* out) {
    if (c.send_event)
        return false;
    out->kind = EventKind::ChildMoved;
    out->window = Id(c.window);
    out->x = c.x;
    out->y = c.y;
    out->width = c.width;
    out->height = c.height;
    return true;
}

// A real configure is relative to the parent, which is a frame once a window manager has
// reparented the window: the server is asked where the client area is. A configure another
// client sent (a window manager's notice of a move, or anyone's) says nothing the layer takes
// on trust: it only has the server asked for the place, and its size is not used.
bool translateConfigure(XEvent& ev, Event* out) {
    XConfigureEvent& c = ev.xconfigure;
    if (isChildWindow(Id(c.window)))
        return translateChildConfigure(c, out);
    if (!askRootPosition(c.window, out))
        return false;
    if (!c.send_event) {
        out->width = c.width;
        out->height = c.height;
    }
    return true;
}

// Taken into a window manager's frame (or given back to the root): the client area's screen
// position changes without a configure of the window itself.
bool translateReparent(XEvent& ev, Event* out) {
    return !ev.xreparent.send_event && askRootPosition(ev.xreparent.window, out);
}

// The serial of the layer's latest focus request: a FocusIn the server produced before it is
// stale and must not undo it.
unsigned long g_focusRequest = 0;

bool translateFocusIn(XEvent& ev, Event* out) {
    XFocusChangeEvent& f = ev.xfocus;
    if (f.detail == NotifyPointer || f.detail == NotifyInferior || f.serial < g_focusRequest)
        return false;
    out->kind = EventKind::Focused;
    out->window = Id(f.window);
    return true;
}

// StructureNotify reports each window's own destruction. The layer forgets its windows before
// it destroys them, so one it still knows went by another client's hand. One that another
// client sent is no news of anything.
bool translateDestroy(XEvent& ev, Event* out) {
    const XDestroyWindowEvent& d = ev.xdestroywindow;
    if (d.send_event || d.event != d.window || !noteDestroyed(d.window, d.serial))
        return false;
    out->kind = EventKind::Destroyed;
    out->window = Id(d.window);
    return true;
}

// How much of a child the screen shows, as the server sees it: covered by another window, cut
// by its parent or the screen's edge, or not. Only the server's own word counts.
bool translateVisibility(XEvent& ev, Event* out) {
    if (ev.xvisibility.send_event)
        return false;
    out->kind = EventKind::Visibility;
    out->window = Id(ev.xvisibility.window);
    out->unobscured = ev.xvisibility.state == VisibilityUnobscured;
    out->serial = ev.xvisibility.serial;
    return true;
}

// The keyboard map changed (another layout): Xlib's copy of it is read again, and so are the
// key names.
bool translateMapping(XEvent& ev, Event*) {
    XRefreshKeyboardMapping(&ev.xmapping);
    forgetKeyNames();
    return false;
}

using Translator = bool (*)(XEvent&, Event*);

// One translator per X event type; the rest are of no interest.
const std::array<Translator, LASTEvent> kTranslators = [] {
    std::array<Translator, LASTEvent> t{};
    t[KeyPress] = translateKey;
    t[KeyRelease] = translateKey;
    t[ButtonPress] = translateButton;
    t[ButtonRelease] = translateButton;
    t[MotionNotify] = translateMotion;
    t[Expose] = translateExpose;
    t[ClientMessage] = translateClientMessage;
    t[MapNotify] = translateMap;
    t[UnmapNotify] = translateMap;
    t[ConfigureNotify] = translateConfigure;
    t[ReparentNotify] = translateReparent;
    t[FocusIn] = translateFocusIn;
    t[EnterNotify] = translateEnter;
    t[DestroyNotify] = translateDestroy;
    t[MappingNotify] = translateMapping;
    t[VisibilityNotify] = translateVisibility;
    return t;
}();

} // namespace

// The window may not be viewable yet (a window manager holds its map back): the error that
// brings is expected and dropped when it comes, without waiting for it, and the focus follows
// once the map is reported.
void focusWindow(Id window) {
    g_focusRequest = XNextRequest(display());
    ignoreErrorOf(g_focusRequest);
    XSetInputFocus(display(), Window(window), RevertToParent, CurrentTime);
}

namespace {

// Events waiting, read from the connection when that can find any. Right after a round trip
// everything the server sent before answering it has been read, so looking at the connection
// again (a system call) finds only what came in the microseconds since; that is left to the
// next round trip or, when none comes, to every eighth look. (A frame's round trip leaves what
// it read in xcb's queue, where Xlib's queue does not show it: it waits for the same looks;
// readWaiting takes it over at once where the caller needs it.)
int eventsWaiting(Display* dpy) {
    static unsigned looks = 0;
    bool answered = !requests::unanswered(dpy);
    if (answered && ++looks % 8 != 0)
        return XEventsQueued(dpy, QueuedAlready);
    return XPending(dpy);
}

} // namespace

void readWaiting() {
    if (display())
        requests::readWaiting();
}

unsigned long lastRequestSent() {
    Display* dpy = display();
    return dpy ? NextRequest(dpy) - 1 : 0;
}

bool nextEvent(Event* out) {
    Display* dpy = display();
    if (!dpy)
        return false;
    while (eventsWaiting(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type < 0 || ev.type >= LASTEvent || !kTranslators[std::size_t(ev.type)])
            continue;
        *out = Event{};
        if (kTranslators[std::size_t(ev.type)](ev, out))
            return true;
    }
    return false;
}

} // namespace x11::window
