// SPDX-License-Identifier: MIT
// The message queue: X events become messages (keys and mouse to the window that takes them,
// exposure to invalid areas, the frame's close request to WM_SYSCOMMAND), and PeekMessage hands
// out posted messages first, then input, then WM_PAINT, then WM_TIMER, then WM_QUIT. Also
// DispatchMessage, TranslateMessage and the key state, and how much of each child the screen
// shows (PlatformUnobscuredSince), and SendMessage, which passes the queue by; the focus and
// activation are in focus.cpp. Start at PeekMessage.
#include "user_internal.h"

#include "x11/window_driver.h"

#include "winsys_system.h"

#include <array>
#include <deque>

namespace user {
namespace {

struct QueuedMsg {
    MSG msg;
    unsigned mods = 0;    // modifiers held when the input happened
    unsigned ch = 0;      // the character a key types, for TranslateMessage
    bool toFocus = false; // a key: msg.hwnd is the top-level window X gave it to, the target
                          // is the focus at the moment the message is taken (routeKey)
};

std::deque<QueuedMsg> g_posted;
std::deque<QueuedMsg> g_input;
bool g_quit = false;
int g_quitCode = 0;

// Key state as of the last message removed from the queue, as the dialog manager reads it.
unsigned g_mods = 0;
std::array<bool, 256> g_scanDown{};          // keys held, by scan code (the X keycode)
std::array<unsigned char, 256> g_vkOfScan{}; // the virtual key each of them was pressed as
std::array<bool, 256> g_vkToggled{};         // flipped at each press of the virtual key
std::array<unsigned char, 256> g_charOfScan{};
POINT g_cursor{};

// Messages are dated by the tick counter, so that they follow whatever source it reads.
DWORD now() {
    return GetTickCount();
}

MSG makeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{hwnd, message, wParam, lParam, now(), g_cursor};
}

void pushInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned mods,
               unsigned ch = 0) {
    g_input.push_back({makeMsg(hwnd, message, wParam, lParam), mods, ch});
}

WPARAM mouseKeys(unsigned mods, bool leftDown) {
    return WPARAM((leftDown ? MK_LBUTTON : 0) | ((mods & x11::window::MOD_SHIFT) ? MK_SHIFT : 0) |
                  ((mods & x11::window::MOD_CONTROL) ? MK_CONTROL : 0));
}

bool g_leftDown = false;

// Keys are queued for the window that holds the layer's focus when they are taken from the
// queue, so that keys typed ahead follow the focus. X chose the window of the event when
// the key was pressed, and the focus may have moved since: the Enter typed right after the
// Alt+A that opens a modal box belongs to that box, not to the owner it has disabled meanwhile.
// Only top-level windows of the layer select keys, so a key for an X window that is no longer
// known was delivered to one that has gone since (the box that the key before it ended): it is
// queued all the same, without a window, and goes to the focus as well.
void onKey(const x11::window::Event& ev) {
    if (ev.vk == 0 && ev.ch == 0)
        return;
    HWND top = topLevelOf(windowOfXid(ev.window));
    bool down = ev.kind == x11::window::EventKind::KeyDown;
    bool alt = (ev.mods & x11::window::MOD_ALT) || (down && ev.vk == VK_MENU);
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lParam = 1u | (DWORD(ev.keycode & 0xFF) << 16) | (alt ? 1u << 29 : 0u);
    if (!down)
        lParam |= (1u << 30) | (1u << 31);
    else if (ev.repeat)
        lParam |= 1u << 30;
    pushInput(top, message, WPARAM(ev.vk), LPARAM(lParam), ev.mods, ev.ch);
    g_input.back().toFocus = true;
}

// The window a queued key goes to now: the focus, or without one the top-level window X gave
// it to. False when that window is gone or disabled (the key is dropped).
bool routeKey(QueuedMsg& q) {
    HWND focus = GetFocus();
    HWND target = focus ? focus : q.msg.hwnd;
    if (!isEnabledChain(target))
        return false;
    q.msg.hwnd = target;
    q.toFocus = false;
    return true;
}

void onButton(const x11::window::Event& ev) {
    HWND hwnd = windowOfXid(ev.window);
    if (ev.button != 1 || !hwnd)
        return;
    bool down = ev.kind == x11::window::EventKind::ButtonDown;
    g_leftDown = down;
    g_cursor = POINT{std::int16_t(ev.rootX), std::int16_t(ev.rootY)};
    if (!isEnabledChain(hwnd))
        return;
    HWND top = topLevelOf(hwnd);
    if (down)
        requestActivation(top); // a click activates its top-level window
    pushInput(hwnd, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, mouseKeys(ev.mods, down),
              MAKELONG(WORD(ev.x), WORD(ev.y)), ev.mods);
}

void onMotion(const x11::window::Event& ev) {
    HWND hwnd = windowOfXid(ev.window);
    g_cursor = POINT{std::int16_t(ev.rootX), std::int16_t(ev.rootY)};
    if (!hwnd || !isEnabledChain(hwnd))
        return;
    LPARAM pos = MAKELONG(WORD(ev.x), WORD(ev.y));
    // Only the latest position of a run of moves matters.
    if (!g_input.empty() && g_input.back().msg.message == WM_MOUSEMOVE &&
        g_input.back().msg.hwnd == hwnd) {
        g_input.back().msg.lParam = pos;
        return;
    }
    pushInput(hwnd, WM_MOUSEMOVE, mouseKeys(ev.mods, g_leftDown), pos, ev.mods);
}

// The frame's close button, or a termination signal; a disabled window (the owner of a modal
// dialog) ignores it.
void requestClose(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (w && w->isTopLevel() && w->enabled())
        pushInput(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0);
}

// Whether all of a child is on the screen, as the server has told. Each time it is seen whole
// again it gets a new stamp, so that a reader can tell it was whole throughout a stretch.
unsigned g_lastSeenWhole = 0; // the latest stamp handed out

unsigned newStamp() {
    if (++g_lastSeenWhole == 0)
        ++g_lastSeenWhole; // 0 means hidden: skipped when the count wraps
    return g_lastSeenWhole;
}

// The server tells how much of a window it shows as it carries out the window's map. A window
// asked about before that word has been read was given a stamp on trust (see
// PlatformUnobscuredSince); the word keeps it only when the window was whole before the server
// carried out anything sent after the question (the event's serial says how far it had come).
void noteVisibility(HWND hwnd, bool unobscured, unsigned long serial) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    if (w->visibilityUntold) {
        bool kept = unobscured && w->visibilityAskedAt != 0 && serial <= w->visibilityAskedAt;
        w->visibilityUntold = false;
        w->visibilityAskedAt = 0;
        if (kept)
            return;
        w->unobscuredSince = 0;
    }
    if ((w->unobscuredSince != 0) != unobscured)
        w->unobscuredSince = unobscured ? newStamp() : 0;
}

// An unmapped window and what it holds are hidden: the server says nothing of windows that
// stop being viewable, only of those that become viewable again.
void noteHidden(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    w->unobscuredSince = 0;
    w->visibilityUntold = false;
    w->visibilityAskedAt = 0;
    for (HWND child : w->children)
        noteHidden(child);
}

void onEvent(const x11::window::Event& ev) {
    HWND hwnd = windowOfXid(ev.window);
    Wnd* w = lookup(hwnd);
    switch (ev.kind) {
    case x11::window::EventKind::Exposure: {
        RECT r{std::int16_t(ev.x), std::int16_t(ev.y), std::int16_t(ev.x + ev.width),
               std::int16_t(ev.y + ev.height)};
        invalidate(hwnd, &r, true);
        if (w && w->isTopLevel())
            paintBeyondLayout(hwnd, r);
        break;
    }
    case x11::window::EventKind::KeyDown:
    case x11::window::EventKind::KeyUp: onKey(ev); break;
    case x11::window::EventKind::ButtonDown:
    case x11::window::EventKind::ButtonUp: onButton(ev); break;
    case x11::window::EventKind::Motion: onMotion(ev); break;
    case x11::window::EventKind::CloseRequest: requestClose(hwnd); break;
    case x11::window::EventKind::Mapped:
        if (w && w->isTopLevel()) {
            w->viewable = true;
            if (hwnd == GetActiveWindow())
                x11::window::focusWindow(w->xid);
        }
        break;
    case x11::window::EventKind::Unmapped:
        if (w)
            w->viewable = false;
        noteHidden(hwnd);
        break;
    case x11::window::EventKind::Visibility: noteVisibility(hwnd, ev.unobscured, ev.serial); break;
    case x11::window::EventKind::Moved:
        if (w && w->isTopLevel()) {
            w->x = ev.x;
            w->y = ev.y;
            if (ev.width > 0 && ev.height > 0)
                keepOwnSize(hwnd, ev.width, ev.height);
        }
        break;
    case x11::window::EventKind::ChildMoved:
        keepOwnPlace(hwnd, ev.x, ev.y, ev.width, ev.height);
        break;
    case x11::window::EventKind::Focused:
        if (w && w->isTopLevel() && w->enabled())
            requestActivation(hwnd);
        break;
    case x11::window::EventKind::Destroyed: noteDestroyedElsewhere(hwnd); break;
    case x11::window::EventKind::Nothing: break;
    }
}

// Reads every waiting X event without blocking; activation changes, which send messages, are
// applied once the reading is done.
void readEvents() {
    x11::window::Event ev;
    while (x11::window::nextEvent(&ev))
        onEvent(ev);
    HWND signalled = 0;
    if (takeCloseSignal(&signalled))
        requestClose(signalled);
    applyRequestedActivation();
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && m.hwnd != hwnd && !isDescendant(hwnd, m.hwnd))
        return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

bool vkHeld(unsigned vk) {
    for (std::size_t scan = 0; scan < g_scanDown.size(); ++scan)
        if (g_scanDown[scan] && g_vkOfScan[scan] == vk)
            return true;
    return false;
}

unsigned modifierOf(unsigned vk) {
    switch (vk) {
    case VK_SHIFT: return x11::window::MOD_SHIFT;
    case VK_CONTROL: return x11::window::MOD_CONTROL;
    case VK_MENU: return x11::window::MOD_ALT;
    default: return 0;
    }
}

// A key message's modifiers are those held before it, as X reports them: the message's own
// modifier key counts from its press and stops at its release, unless its twin (the other Shift
// key) is still held. A key toggles at its press, not at the presses auto-repeat makes.
void noteKey(const QueuedMsg& q) {
    const MSG& m = q.msg;
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool repeat = down && (DWORD(m.lParam) & (1u << 30));
    unsigned vk = unsigned(m.wParam & 0xFF), scan = (DWORD(m.lParam) >> 16) & 0xFF;
    g_scanDown[scan] = down;
    g_vkOfScan[scan] = static_cast<unsigned char>(vk);
    if (down && !repeat)
        g_vkToggled[vk] = !g_vkToggled[vk];
    if (down)
        g_charOfScan[scan] = static_cast<unsigned char>(q.ch);
    g_mods = q.mods;
    if (unsigned mod = modifierOf(vk))
        g_mods = down || vkHeld(vk) ? g_mods | mod : g_mods & ~mod;
}

void noteRemoved(const QueuedMsg& q) {
    const MSG& m = q.msg;
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) {
        noteKey(q);
    } else if (m.message >= WM_MOUSEMOVE && m.message <= WM_LBUTTONUP) {
        g_mods = q.mods;
    }
}

bool take(std::deque<QueuedMsg>& queue, MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->toFocus && !routeKey(*it)) {
            it = queue.erase(it);
            continue;
        }
        if (!matches(it->msg, hwnd, first, last)) {
            ++it;
            continue;
        }
        *msg = it->msg;
        if (remove) {
            QueuedMsg q = *it;
            queue.erase(it);
            noteRemoved(q);
        }
        return true;
    }
    return false;
}

bool findPaint(MSG* msg, HWND hwnd, UINT first, UINT last) {
    for (HWND h : windowsInCreationOrder()) {
        Wnd* w = lookup(h);
        if (!w || !w->hasInvalid || !IsWindowVisible(h))
            continue;
        MSG m = makeMsg(h, WM_PAINT, 0, 0);
        if (!matches(m, hwnd, first, last))
            continue;
        *msg = m;
        return true;
    }
    return false;
}

// The character a key types when the X event did not say (a message made by the program).
unsigned charOfVirtualKey(WPARAM vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return shift ? vk : vk + ('a' - 'A');
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE ||
        vk == VK_TAB || vk == VK_BACK)
        return vk;
    return 0;
}

} // namespace

bool keyShiftDown() {
    return (g_mods & x11::window::MOD_SHIFT) != 0;
}

void expectVisibility(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    w->unobscuredSince = 0;
    w->visibilityUntold = true;
    w->visibilityAskedAt = 0;
    for (HWND child : w->children)
        expectVisibility(child);
}

} // namespace user

using namespace user;

// Asked first after a show, before the server's word on it has been read, the answer is a stamp
// given on trust, which that word keeps or takes back (noteVisibility): on a server without a
// window manager the word is on its way, and reading it costs no wait. Asked again with still
// no word, the question waits for the server (one round trip); a window it still says nothing
// of is not on the screen yet (a window manager holds its map back) and is hidden until told.
UINT PlatformUnobscuredSince(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return 0;
    if (w->visibilityUntold && w->visibilityAskedAt == 0) {
        w->visibilityAskedAt = x11::window::lastRequestSent();
        w->unobscuredSince = newStamp();
    } else if (w->visibilityUntold) {
        GdiFlush(); // the server has answered everything sent
        x11::window::readWaiting(); // the word may wait where the frame's round trip read it
        readEvents();
        if (!(w = lookup(hwnd)))
            return 0;
        if (w->visibilityUntold)
            noteHidden(hwnd);
    }
    return w->unobscuredSince;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (!msg)
        return FALSE;
    readEvents();
    bool rm = (remove & PM_REMOVE) != 0;
    if (take(g_posted, msg, hwnd, first, last, rm) || take(g_input, msg, hwnd, first, last, rm))
        return TRUE;
    if (findPaint(msg, hwnd, first, last))
        return TRUE; // stays until the window is validated
    if (takeTimer(msg, hwnd, first, last, rm))
        return TRUE;
    // The quit message is only made when there is one: the clock is read for its time alone.
    if (!g_quit || hwnd != 0)
        return FALSE;
    MSG quit = MSG{0, WM_QUIT, WPARAM(g_quitCode), 0, now(), g_cursor};
    if (matches(quit, 0, first, last)) {
        *msg = quit;
        if (rm)
            g_quit = false;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (!msg)
        return FALSE;
    while (!PeekMessage(msg, hwnd, first, last, PM_REMOVE))
        x11::window::waitForEvents(msUntilTimer(hwnd, first, last));
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    unsigned ch = g_charOfScan[(DWORD(msg->lParam) >> 16) & 0xFF];
    if (ch == 0)
        ch = charOfVirtualKey(msg->wParam, keyShiftDown());
    if (ch == 0)
        return FALSE;
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    g_posted.push_front({makeMsg(msg->hwnd, message, WPARAM(ch), msg->lParam), g_mods, ch});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == kMsgDestroyedElsewhere) {
        closeDestroyedWindow(msg->hwnd);
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A sent message goes straight to the window procedure of a live window, past the queue.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    if (!w || !w->proc)
        return 0;
    WNDPROC proc = w->proc;
    return proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !lookup(hwnd))
        return FALSE;
    g_posted.push_back({makeMsg(hwnd, msg, wParam, lParam), g_mods, 0});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    g_quit = true;
    g_quitCode = exitCode;
}

short GetKeyState(int vk) {
    if (vk < 0 || vk > 0xFF)
        return 0;
    unsigned mod = modifierOf(unsigned(vk));
    bool down = mod ? (g_mods & mod) != 0 : vkHeld(unsigned(vk));
    return short((down ? 0x8000u : 0u) | (g_vkToggled[std::size_t(vk)] ? 1u : 0u));
}
