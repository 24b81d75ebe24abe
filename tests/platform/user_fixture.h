// SPDX-License-Identifier: MIT
// Helpers shared by the window-half tests: pumping the queue the way a program's loop does,
// real keys and clicks through XTEST, a second X connection acting as the window manager, and
// reading pixels and properties back from the server.
#pragma once

#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "user/user_internal.h"
#include "winsys.h"
#include "winsys_testing.h"
#include "x11/display.h"

#include "pixels.h" // after winsys_testing.h, since it brings in Xlib

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace fixture {

// A class for dialogs made from a template with a procedure of their own (its windows carry the
// dialog's extra bytes); nothing else set.
inline WNDCLASS dialogClass(HINSTANCE instance, WNDPROC proc, const char* name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    return wc;
}

// The X window behind a window of the layer.
inline Window xidOf(HWND hwnd) {
    user::Wnd* w = user::lookup(hwnd);
    return w ? Window(w->xid) : Window(0);
}

// Takes every waiting message as a program's main loop does, until the server has nothing
// more for us. Returns true if WM_QUIT was taken.
inline bool pump(HWND dlg = 0) {
    bool quit = false;
    for (int round = 0; round < 3; ++round) {
        XSync(x11::display(), False);
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                continue;
            }
            if (dlg && IsDialogMessage(dlg, &m))
                continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    return quit;
}

inline KeyCode keycode(KeySym sym) {
    return XKeysymToKeycode(x11::display(), sym);
}

// Presses the modifiers, taps the key, releases the modifiers, and waits for the server.
inline void tap(KeySym key, std::initializer_list<KeySym> mods = {}) {
    Display* dpy = x11::display();
    for (KeySym m : mods)
        XTestFakeKeyEvent(dpy, keycode(m), True, 0);
    XTestFakeKeyEvent(dpy, keycode(key), True, 0);
    XTestFakeKeyEvent(dpy, keycode(key), False, 0);
    for (KeySym m : mods)
        XTestFakeKeyEvent(dpy, keycode(m), False, 0);
    XSync(dpy, False);
}

// Clicks the left button at a point of the screen.
inline void clickAt(int x, int y) {
    Display* dpy = x11::display();
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XSync(dpy, False);
}

// Clicks the middle of a window of the layer.
inline void clickOn(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The frame's close button, sent as a window manager sends it: from another connection.
inline void sendCloseRequest(HWND top) {
    Display* wm = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(wm, nullptr);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xidOf(top);
    ev.xclient.message_type = XInternAtom(wm, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(wm, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(wm, xidOf(top), False, NoEventMask, &ev);
    XSync(wm, False);
    XCloseDisplay(wm);
    XSync(x11::display(), False);
}

// The colour of one pixel of the screen as 0x00BBGGRR, read from the root window.
inline COLORREF screenPixel(int x, int y) {
    std::vector<COLORREF> p = testpixels::readPixels(x11::rootWindow(), x, y, 1, 1);
    return p.empty() ? 0xFFFFFFFF : p[0];
}

// The colours of a rectangle of the screen, row by row, read in one request.
inline std::vector<COLORREF> screenPixels(int x, int y, int width, int height) {
    return testpixels::readPixels(x11::rootWindow(), x, y, width, height);
}

// The atoms of a property of type ATOM, or the one window of a WINDOW property.
inline std::vector<long> longProperty(Window w, const char* name) {
    Display* dpy = x11::display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        auto values = reinterpret_cast<long*>(data);
        out.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return out;
}

inline std::string stringProperty(Window w, const char* name) {
    Display* dpy = x11::display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return out;
}

inline long atom(const char* name) {
    return long(XInternAtom(x11::display(), name, False));
}

} // namespace fixture
