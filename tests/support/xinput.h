// SPDX-License-Identifier: MIT
// Driving and reading a program from outside, as a person and a window manager would: real
// key presses and clicks through XTEST, close requests as ClientMessages, window lookups by
// name. Uses a connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace testsupport {

class XClient {
  public:
    explicit XClient(const char* display = nullptr); // $DISPLAY when null
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    Display* display() const { return dpy_; }

    // The windows a person sees as top-level: the root's children and, under a reparenting
    // window manager, the clients inside its frames (the frames' children).
    std::vector<Window> topLevels();
    // The top-level window whose WM_NAME is `title` (of the process `pid` when non-zero), waited
    // for up to `seconds`; 0 when none appears.
    Window waitForWindow(const std::string& title, double seconds, long pid = 0);
    // A child (at any depth) of `parent` whose WM_NAME is `name`; 0 when none.
    Window findChild(Window parent, const std::string& name);
    std::vector<Window> children(Window parent);
    std::string name(Window w); // WM_NAME, empty when none
    long pidOf(Window w);       // _NET_WM_PID, 0 when none
    bool exists(Window w);

    // Presses and releases a key (an X keysym) with modifier keysyms held around it.
    void key(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
    // Moves the pointer to (x, y) in `w`.
    void movePointer(Window w, int x, int y);
    // Moves the pointer to (x, y) in `w` and clicks the left button there.
    void click(Window w, int x, int y);
    // Sends WM_DELETE_WINDOW to `w` as a window manager does for the frame's close button.
    void requestClose(Window w);
    // Reads one pixel of `w` as 0xRRGGBB (a TrueColor visual's bits as they are).
    unsigned long pixel(Window w, int x, int y);
    // The colours of a rectangle of `w` as 0xRRGGBB, row by row, through the window's colormap:
    // right for every visual class. Empty when the area cannot be read.
    std::vector<unsigned long> colors(Window w, int x, int y, int width, int height);
    void sync();

  private:
    Display* dpy_ = nullptr;
};

// The colours of a rectangle of `d` as 0xRRGGBB, row by row, through `cmap`. Empty when the
// area cannot be read.
std::vector<unsigned long> colorsThrough(Display* dpy, Drawable d, Colormap cmap, int x, int y,
                                         int width, int height);

// Where a window lies on the screen: its top-left corner in root coordinates and its size.
struct ScreenBox {
    int x, y, width, height;
};
ScreenBox screenBox(Display* dpy, Window w);

// A window at the root's top-left corner, width x height, filled with `background`, that no
// window manager handles (override-redirect): what another client lays over the program's
// windows. Not mapped yet.
Window coverWindow(Display* dpy, unsigned long background, unsigned width, unsigned height);

} // namespace testsupport
