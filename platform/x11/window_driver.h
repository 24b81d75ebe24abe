// SPDX-License-Identifier: MIT
// The contract between the window half (platform/user) and X: one X window per window, the
// window-manager hints, and X events translated into plain records. The window half keeps all
// state and validates every handle; this driver only carries out what it is told.
#pragma once

#include "x11/xid.h"

#include <cstdint>

namespace x11::window {

// What a top-level window tells the window manager.
struct TopLevelHints {
    const char* title; // UTF-8; _NET_WM_NAME and WM_NAME
    int width, height; // fixed size: WM_NORMAL_HINTS min = max
    int x, y;          // wanted position of the client area on the screen
    bool canMinimize;  // _MOTIF_WM_HINTS: minimise among the functions
    Id transientFor;   // WM_TRANSIENT_FOR and a dialog window type when not 0
    bool modal;        // _NET_WM_STATE_MODAL
    bool userPlaced;   // x, y is the user's choice (USPosition), not the program's (PPosition)
    bool fromRight, fromBottom; // the edges the user's place counts from: the window's gravity
};

// One X event in the terms the window half needs. (The names avoid Xlib's macros: None,
// Expose, FocusIn.)
enum class EventKind {
    Nothing,
    Exposure,     // x, y, width, height: an area of `window` to repaint
    KeyDown,      // vk, ch, keycode, mods; repeat: an auto-repeated press
    KeyUp,        // vk, ch, keycode, mods
    ButtonDown,   // button, x, y (window), rootX, rootY, mods
    ButtonUp,     // as ButtonDown
    Motion,       // x, y, rootX, rootY, mods
    CloseRequest, // the frame asks a top-level window to close (WM_DELETE_WINDOW)
    Mapped,       // `window` became viewable (MapNotify)
    Unmapped,     // `window` was unmapped (iconified by the window manager, or hidden)
    Moved,        // x, y: a top-level window's client area moved on the screen; width, height:
                  // the size it has now (0 when the event does not tell)
    ChildMoved,   // x, y (relative to the parent), width, height: a child window's place and
                  // size as the server has them now
    Focused,      // the X input focus arrived at a top-level window
    Destroyed,    // another client destroyed the top-level `window` (and with it its children)
    Visibility,   // unobscured: whether all of the child `window` is on the screen, uncovered
};

inline constexpr unsigned MOD_SHIFT = 1;
inline constexpr unsigned MOD_CONTROL = 2;
inline constexpr unsigned MOD_ALT = 4;

struct Event {
    EventKind kind = EventKind::Nothing;
    Id window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int rootX = 0, rootY = 0;
    unsigned vk = 0;      // virtual-key code (0 for keys the layer does not know)
    unsigned ch = 0;      // the Latin-1 character the key types with the modifiers held, or 0
    unsigned keycode = 0; // the X key code, 8..255
    unsigned mods = 0;    // MOD_* held when the event happened
    unsigned button = 0;  // 1 = left, 2 = middle, 3 = right
    bool repeat = false;
    bool unobscured = false;
    unsigned long serial = 0; // Visibility: the last of our requests the server had carried out
    std::uint32_t time = 0;   // server time in milliseconds
};

// Creates an X window without a border: a top-level one (parent 0) at screen position x, y, or
// a child of `parent`. Never cleared by the server (no background).
Id createWindow(Id parent, int x, int y, int width, int height);
// Destroys the X window and its subwindows. For a window that is gone already (another client
// destroyed it or its parent), it only forgets it.
void destroyWindow(Id window, bool alreadyGone = false);
// Whether another client has destroyed the X window, as far as the server has told up to now
// (a round trip): for a destruction whose notices have not all been read yet.
bool destroyedElsewhere(Id window);
// Makes the window mapped / unmapped.
void mapWindow(Id window);
void unmapWindow(Id window);
// Asks the window manager to iconify a top-level window (ICCCM WM_CHANGE_STATE); an unmapped
// window starts iconic instead.
void iconifyWindow(Id window);
// Moves and resizes (sizes below 1 become 1).
void moveResizeWindow(Id window, int x, int y, int width, int height);
// Resizes only, leaving the place to the window manager.
void resizeWindow(Id window, int width, int height);
// Sets every window-manager property of a top-level window; call before the first map. A window
// without owner also gets WM_COMMAND, when the command has been given (PlatformSetCommand).
void setTopLevelHints(Id window, const TopLevelHints& hints);
// Replaces the title of a top-level window (_NET_WM_NAME and WM_NAME, for window managers of
// either kind).
void setTitle(Id window, const char* utf8);
// Names a child window (WM_NAME only): STRING for Latin-1 text, UTF8_STRING for UTF-8 text
// beyond ASCII.
void setName(Id window, const char* text);
// The icon as _NET_WM_ICON: width*height pixels 0xAARRGGBB, rows top down.
void setIcon(Id window, const std::uint32_t* argb, int width, int height);
// Gives the X input focus to a top-level window; quietly nothing while it is not viewable.
void focusWindow(Id window);
// The pointer has come into a top-level window: it shows the arrow there (event reading calls
// this; the window half need not).
void pointerEntered(Id window);

// The root window; 0 while no display is open. (The screen's size and resolution are the drawing half's: draw_driver.h.)
Id rootWindow();
// Whether `window` is a child window made by createWindow and not destroyed since (event
// reading asks this; the window half need not).
bool isChildWindow(Id window);
// Keeps the program's command line (strings that live as long as the process) for WM_COMMAND.
void setCommand(int argc, const char* const* argv);
// Keeps the name and class of WM_CLASS for top-level windows made from now on (strings that
// live as long as the process); null: the executable's name, and that name capitalised.
void setClassHint(const char* name, const char* className);

// The serial number of the latest request made (0 while none has been).
unsigned long lastRequestSent();
// Reads waiting events without blocking; true and one event in `out` when there was one.
// Events of no interest are consumed and skipped.
bool nextEvent(Event* out);
// Reads what the server has sent so far, without waiting, so that the next nextEvent finds
// every event that came before the last round trip's answer.
void readWaiting();
// Sends what is buffered and waits (poll on the connection, no spinning) until the server has
// something for us, the descriptor given to wakeOn is readable, or timeoutMs passes (-1: no
// limit).
void waitForEvents(int timeoutMs);
// A descriptor that also ends the wait when readable (-1: none); the caller drains it.
void wakeOn(int fd);

} // namespace x11::window
