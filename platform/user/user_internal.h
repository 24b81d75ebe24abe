// SPDX-License-Identifier: MIT
// What the files of the window half share: the window record and the internal calls between
// them, each section naming the file that holds it. Not part of the public face.
#pragma once

#include "winsys_gdi.h"
#include "winsys_user.h"
#include "x11/xid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace user {

struct Wnd;

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    void (*textChanged)(HWND) = nullptr; // the layer's own controls repaint their new text
    void (*ownSize)(Wnd*) = nullptr;     // sets the size of a control sized by its content
    bool paintsOffScreen = false; // paints reach the window in one copy (a readout's new text
                                  // is never seen half drawn)
};

// One window. Positions are the outer rectangle relative to the parent's client area, or to the
// screen for a top-level window, whose X window is its client area.
struct Wnd {
    HWND self = 0;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DLGPROC dlgProc = nullptr;
    DWORD style = 0;
    HWND parent = 0; // 0 for top-level windows
    HWND owner = 0;
    int id = 0;
    HINSTANCE instance = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    int border = 0; // 1 with WS_BORDER on a child: the non-client frame X draws
    x11::Id xid = 0;
    bool shownOnce = false;
    bool destroying = false;
    bool viewable = false; // the X window is mapped (top-level windows)
    bool xidGone = false;  // another client destroyed the X window (or its top-level one)
    int imposedCx = 0, imposedCy = 0; // a size from outside, already asked back (top-level)
    int userPlace = -1; // top-level: the START_* edges of the place the user gave it; -1: none
    std::vector<BYTE> extra;
    bool hasInvalid = false;
    bool erase = false;
    RECT invalid{};
    // How much of the X window the screen shows (children; queue.cpp).
    unsigned unobscuredSince = 0;        // 0 while part of it is hidden, else the stamp of the
                                         // moment it was last seen whole
    bool visibilityUntold = true;        // shown by the layer, and the server has not told since
    unsigned long visibilityAskedAt = 0; // while untold: the last request sent when first asked
    std::vector<HWND> children;          // in creation order, which is the dialog's tab order
    HWND lastFocus = 0;                  // top-level windows: where the focus was inside it
    // Dialogs.
    bool isDialog = false;
    HFONT font = 0;
    bool ownsFont = false;
    bool modal = false;
    bool ended = false;
    int result = 0;
    // Controls.
    HFONT ctlFont = 0;
    bool pressed = false;   // a button held down by the mouse or Space
    bool tracking = false;  // the mouse went down on the button and is not up yet
    bool spaceDown = false; // Space went down on the button while it had the focus

    bool isTopLevel() const { return parent == 0; }
    bool enabled() const { return !(style & WS_DISABLED); }
    int clientWidth() const { return cx - 2 * border > 0 ? cx - 2 * border : 0; }
    int clientHeight() const { return cy - 2 * border > 0 ? cy - 2 * border : 0; }
};

// The handle table (window_table.cpp). lookup() returns null for 0, stale and foreign handles; a
// record lives until destroyWnd() frees it. Never keep a Wnd* across a call that may run a window
// procedure: look the handle up again afterwards.
Wnd* lookup(HWND hwnd);
Wnd* allocWnd();
void freeWnd(HWND hwnd);
HWND windowOfXid(x11::Id xid);
void mapXid(x11::Id xid, HWND hwnd);
void unmapXid(x11::Id xid);
const std::vector<HWND>& windowsInCreationOrder();

// Classes (class_table.cpp; names matched without regard to case). addClass is false when the
// name is taken. The standard classes are added when the layer starts.
const WindowClass* findClass(const char* name);
bool addClass(const WindowClass& c);
void registerStandardClasses();
extern const char* const kDialogClass;

// Internal window creation (windows.cpp) with every field the dialog manager needs. 0 on failure.
struct CreateParams {
    const char* className = nullptr;
    const char* text = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // pixels
    HWND parent = 0;                  // WS_CHILD windows
    HWND owner = 0;                   // top-level windows
    int id = 0;
    HINSTANCE instance = 0;
    bool dialog = false;
    DLGPROC dlgProc = nullptr;
    HFONT font = 0;
    bool deferShow = false; // do not show at the end even with WS_VISIBLE (the caller shows)
};
HWND createWindow(const CreateParams& p);
// Shows or hides: WM_SHOWWINDOW to a top-level window, then the X map (iconic on request).
void showWindowNow(HWND hwnd, bool show, bool iconic = false);
void destroyAllWindows(); // owners before what they own, when the display closes

// Loss (loss.cpp).
// Another client has destroyed the X window of `hwnd` (and with it those of its children).
// noteDestroyedElsewhere, as the event is read, marks them gone and queues a message of the
// layer's own; when that message is dispatched, closeDestroyedWindow closes the window's
// top-level window as the program's own close would. Going through the queue, the close comes
// as the one message a caller takes, like any close request, never behind the caller's back
// inside a read.
void noteDestroyedElsewhere(HWND hwnd);
void closeDestroyedWindow(HWND hwnd);
inline constexpr UINT kMsgDestroyedElsewhere = 0x03F0; // in the system's range, never a program's

// Reads of the tree (tree.cpp).
HWND topLevelOf(HWND hwnd);
bool isEnabledChain(HWND hwnd); // the window and all its ancestors are enabled
bool isDescendant(HWND ancestor, HWND hwnd);

// Focus and activation (focus.cpp).
void setActiveTopLevel(HWND top); // the top-level window that holds the layer's focus
void forgetWindow(HWND hwnd);     // drops the focus and activation of a dying window
// A click or the window manager asks to activate `top`; done by applyRequestedActivation once
// the waiting events have been read, since activation sends messages.
void requestActivation(HWND top);
void applyRequestedActivation();

void invalidate(HWND hwnd, const RECT* rect, bool erase); // paint.cpp

// Painting (paint.cpp). The brush a background is painted with: the one given, or where that
// is 0 a new solid brush of a system colour, deleted when this goes.
class BackgroundBrush {
  public:
    BackgroundBrush(HBRUSH given, int sysColor);
    BackgroundBrush(const BackgroundBrush&) = delete;
    BackgroundBrush& operator=(const BackgroundBrush&) = delete;
    ~BackgroundBrush();
    HBRUSH get() const { return brush_; }

  private:
    HBRUSH brush_;
    bool owned_;
};
// A class background as stored (a brush, or a system colour index plus one); `sysColor` where
// the class has none.
BackgroundBrush classBackground(HBRUSH background, int sysColor);
// The answer of `to` to WM_CTLCOLOR for `from` of `type`: a brush, or 0 for the default.
HBRUSH askColor(HWND to, HDC hdc, HWND from, WORD type);

// Timers (timers.cpp). takeTimer: a WM_TIMER for a timer due now that matches the filter (as
// PeekMessage's), starting its next period when `remove`. msUntilTimer: milliseconds until the
// next such timer falls due, 0 when one is due, -1 when there is none.
bool takeTimer(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove);
int msUntilTimer(HWND hwnd, UINT first, UINT last);
void killTimersOf(HWND hwnd);

bool keyShiftDown(); // queue.cpp: Shift as of the last key message removed from the queue
// queue.cpp: the window and what it holds are being shown: the server will tell how much of
// them it shows.
void expectVisibility(HWND hwnd);

// Signals (signals.cpp). True once after a termination signal, with the window it should close, as
// soon as that window is enabled; until then the modal box that keeps it disabled is asked to end
// (WM_PLATFORMENDBOX).
bool takeCloseSignal(HWND* target);

// Own size (own_size.cpp). A top-level window's X window has been configured to width x height:
// a size the layer did not ask for is asked back, once for each size imposed.
void keepOwnSize(HWND hwnd, int width, int height);
// A child's X window is at x, y in its parent with width x height: a place or size the layer did
// not ask for is asked back.
void keepOwnPlace(HWND hwnd, int x, int y, int width, int height);
// Paints the part of an exposed area of a top-level window that lies beyond its layout (while
// it has a size imposed from outside) in the window's background.
void paintBeyondLayout(HWND hwnd, const RECT& exposed);
// Before a window without owner is laid out: where `extentAt` (the right and bottom edge of the
// window on the screen, laid out at the resolution in force) lies beyond the screen, the
// resolution is lowered to the largest at which the window fits, with one line saying so.
void fitResolutionToScreen(POINT (*extentAt)(const void* layout), const void* layout);
// The largest resolution from 24 dpi up to `highest` (where a layout does not fit) at which
// `fits` holds; 24 when it holds at none.
int largestFittingDpi(int highest, const std::function<bool(int dpi)>& fits);

// The user's place for the main window (start_options.cpp): the first top-level window without
// owner, its size known, takes it into x and y and userPlace.
void placeAsAsked(Wnd* w);

// Dialog manager (dialog.cpp).
LRESULT dialogDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends `to` the WM_COMMAND of a click on the control `control` whose id is `id` (a button
// clicked, or a dialog key that stands for one).
void sendClicked(HWND to, int id, HWND control);

// Controls (controls.cpp): window procedures of the standard classes.
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
bool isPushButton(const Wnd* w); // a button control of push or default push style; false for null
void controlTextChanged(HWND hwnd);
void staticOwnSize(Wnd* w); // an icon static takes its icon's size, before its X window exists
// The brush a control paints its background with: its parent's answer to WM_CTLCOLOR, or a
// brush of the default colour.
BackgroundBrush controlColor(HWND hwnd, HDC hdc, WORD type, int defaultColor);

// Resources (resources.cpp).
const void* findResource(HINSTANCE instance, WORD type, const char* name, DWORD* size);
// The pixels of a loaded icon, rows top down as 0xAARRGGBB; false for an unknown handle.
bool iconPixels(HICON icon, const std::uint32_t** argb, int* width, int* height);

} // namespace user
