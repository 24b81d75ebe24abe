// SPDX-License-Identifier: MIT
// Windows and the queue against a real X server: classes, the window tree and its X windows,
// stale handles, the order of messages (destroy, posted before paint before quit) and
// painting clipped to the invalid area.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "user_fixture.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace {

constexpr HINSTANCE kInstance = 0x51;

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
};
std::vector<Logged> g_log;
// During a window's WM_DESTROY: were its children and owned windows still there?
std::vector<std::pair<HWND, bool>> g_othersAliveAtDestroy;
std::vector<HWND> g_watch;
constexpr COLORREF kNoPaint = 0xFFFFFFFF; // the handler leaves the erased background
COLORREF g_paintColor = kNoPaint;
bool g_destroyOnClose = false;

LRESULT recorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_log.push_back({hwnd, msg, wParam});
    switch (msg) {
    case WM_DESTROY: {
        bool all = std::all_of(g_watch.begin(), g_watch.end(), [](HWND h) { return IsWindow(h); });
        g_othersAliveAtDestroy.push_back({hwnd, all});
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        if (g_paintColor != kNoPaint) {
            HBRUSH b = CreateSolidBrush(g_paintColor);
            FillRect(hdc, &r, b); // the context clips this to the invalid area
            DeleteObject(b);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (g_destroyOnClose) {
            DestroyWindow(hwnd);
            // The default handling after the window is gone must find nothing to touch.
            return DefWindowProc(hwnd, msg, wParam, lParam) + DefDlgProc(hwnd, msg, wParam, lParam);
        }
        break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = recorderProc;
        wc.cbWndExtra = 6;
        wc.hInstance = kInstance;
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        wc.lpszClassName = "Recorder";
        static bool registered = RegisterClass(&wc); // once for both suites of this fixture
        ASSERT_TRUE(registered);
    }
    void SetUp() override {
        g_log.clear();
        g_othersAliveAtDestroy.clear();
        g_watch.clear();
        g_destroyOnClose = false;
        g_paintColor = kNoPaint;
        baseline_ = TestingLiveWindows();
    }
    void TearDown() override {
        for (HWND h : made_)
            DestroyWindow(h);
        fixture::pump();
        EXPECT_EQ(TestingLiveWindows(), baseline_);
    }
    HWND top(int x, int y, int cx, int cy, HWND owner = 0) {
        HWND h =
            CreateWindow("recorder", "test", WS_POPUP, x, y, cx, cy, owner, 0, kInstance, nullptr);
        made_.push_back(h);
        return h;
    }
    HWND child(HWND parent, int id, int x, int y, int cx, int cy, DWORD extra = 0) {
        return CreateWindow("RECORDER", "", WS_CHILD | WS_VISIBLE | extra, x, y, cx, cy, parent,
                            HMENU(id), kInstance, nullptr);
    }
    std::vector<UINT> messagesOf(HWND h) const {
        std::vector<UINT> out;
        for (const Logged& l : g_log)
            if (l.hwnd == h)
                out.push_back(l.msg);
        return out;
    }
    int baseline_ = 0;
    std::vector<HWND> made_;
};

TEST_F(Windows, ClassesMatchWithoutCaseAndCarryExtraBytes) {
    WNDCLASS again{};
    again.lpfnWndProc = recorderProc;
    again.lpszClassName = "RECORDER";
    EXPECT_FALSE(RegisterClass(&again)); // the same name in other letters
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr), 0);

    HWND h = top(10, 10, 50, 40);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), kInstance);
    EXPECT_EQ(GetWindowWord(h, 4), 0);
    EXPECT_EQ(SetWindowWord(h, 4, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(h, 4), 0xBEEF);
    EXPECT_EQ(SetWindowWord(h, 5, 1), 0); // past the six extra bytes
    EXPECT_EQ(messagesOf(h).front(), WM_CREATE);
}

TEST_F(Windows, TreeGeometryMatchesTheXWindows) {
    HWND t = top(100, 50, 200, 120);
    HWND plain = child(t, 7, 10, 20, 60, 30);
    HWND framed = child(t, 8, 80, 20, 60, 30, WS_BORDER);
    EXPECT_EQ(GetDlgItem(t, 8), framed);
    EXPECT_EQ(GetDlgCtrlID(plain), 7);
    EXPECT_EQ(GetParent(framed), t);

    RECT rc;
    GetClientRect(framed, &rc); // the border is outside the client area
    EXPECT_EQ(rc.right, 58);
    EXPECT_EQ(rc.bottom, 28);
    GetWindowRect(framed, &rc);
    EXPECT_EQ(rc.left, 180);
    EXPECT_EQ(rc.top, 70);
    EXPECT_EQ(rc.right, 240);

    ShowWindow(t, SW_SHOW);
    fixture::pump();
    Display* dpy = x11::display();
    for (HWND h : {t, plain, framed}) {
        POINT p{3, 4};
        ClientToScreen(h, &p);
        int sx = 0, sy = 0;
        Window c;
        XTranslateCoordinates(dpy, fixture::xidOf(h), x11::rootWindow(), 3, 4, &sx, &sy, &c);
        EXPECT_EQ(p.x, sx);
        EXPECT_EQ(p.y, sy);
        ScreenToClient(h, &p);
        EXPECT_EQ(p.x, 3);
        EXPECT_EQ(p.y, 4);
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, fixture::xidOf(t), &root, &parent, &kids, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(kids[0], fixture::xidOf(plain));
    EXPECT_EQ(kids[1], fixture::xidOf(framed));
    XFree(kids);
}

TEST_F(Windows, StaleZeroAndForeignHandlesAreRefusedEverywhere) {
    HWND h = top(0, 0, 30, 30);
    HWND c = child(h, 3, 0, 0, 5, 5);
    ASSERT_TRUE(DestroyWindow(h));
    made_.clear();
    EXPECT_FALSE(IsWindow(c));
    HDC foreign = GetDC(0); // a handle of the drawing half
    for (HWND bad : {h, c, HWND(0), HWND(foreign)}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(bad == 0 ? foreign : bad, WM_USER, 0, 0));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(EnableWindow(bad, FALSE));
        EXPECT_FALSE(IsWindowEnabled(bad));
        EXPECT_EQ(SetFocus(bad), 0);
        EXPECT_EQ(GetDlgItem(bad, 3), 0);
        EXPECT_EQ(GetWindowWord(bad, GWW_HINSTANCE), 0);
        EXPECT_EQ(GetDC(bad == 0 ? foreign : bad), 0);
        SetWindowText(bad, "x");
        char buf[8] = "keep";
        EXPECT_EQ(GetWindowText(bad, buf, sizeof buf), 0);
        RECT r{1, 2, 3, 4};
        GetClientRect(bad, &r);
        EXPECT_EQ(r.right, 0);
        POINT p{5, 6};
        ClientToScreen(bad, &p);
        EXPECT_EQ(p.x, 5);
    }
    ReleaseDC(0, foreign);
    // A new window may reuse the slot, but never the handle.
    HWND again = top(0, 0, 30, 30);
    EXPECT_NE(again, h);
    EXPECT_FALSE(IsWindow(h));
    // Over many generations of every slot, no window handle looks like a drawing handle.
    for (int i = 0; i < 1024 * 33; ++i) { // every slot through all its generations
        HWND t = CreateWindow("recorder", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr);
        ASSERT_EQ(t & 0x8000, 0);
        DestroyWindow(t);
    }
}

TEST_F(Windows, DestroyRunsWmDestroyFirstThenChildrenAndOwnedWindows) {
    HWND owner = top(0, 0, 100, 100);
    HWND kid = child(owner, 1, 0, 0, 10, 10);
    HWND grandkid = child(kid, 2, 0, 0, 5, 5);
    HWND owned = top(20, 20, 40, 40, owner);
    g_watch = {owner, kid, grandkid, owned};
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(owner));
    made_.clear();
    std::vector<HWND> order;
    for (const Logged& l : g_log)
        if (l.msg == WM_DESTROY)
            order.push_back(l.hwnd);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], owner);
    ASSERT_FALSE(g_othersAliveAtDestroy.empty());
    EXPECT_TRUE(g_othersAliveAtDestroy[0].second); // all four alive during the owner's WM_DESTROY
    EXPECT_LT(std::find(order.begin(), order.end(), kid),
              std::find(order.begin(), order.end(), grandkid));
    for (HWND h : g_watch)
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, DestroyFromInsideItsOwnCloseHandler) {
    HWND h = top(0, 0, 40, 40);
    child(h, 1, 0, 0, 10, 10);
    g_destroyOnClose = true;
    EXPECT_EQ(SendMessage(h, WM_CLOSE, 0, 0), 0);
    made_.clear();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_CLOSE, 0, 0), 0); // gone: nothing runs
}

TEST_F(Windows, PostedBeforePaintBeforeQuitAndEmptyReturnsAtOnce) {
    HWND h = top(300, 300, 40, 30);
    ShowWindow(h, SW_SHOW);
    fixture::pump();
    MSG m;
    ASSERT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)); // empty: returns, does not wait

    InvalidateRect(h, nullptr, TRUE);
    PostQuitMessage(7);
    PostMessage(h, WM_USER + 1, 1, 0);
    PostMessage(h, WM_USER + 2, 2, 0);
    std::vector<UINT> seen;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        seen.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 7);
            EXPECT_EQ(m.hwnd, 0);
            break;
        }
        DispatchMessage(&m);
    }
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_QUIT}));
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)); // the quit message is taken once

    // PM_NOREMOVE looks without taking.
    PostMessage(h, WM_USER + 3, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3);
}

TEST_F(Windows, FirstShowSendsShowWindowAndSendMessageIsSynchronous) {
    HWND h = top(0, 0, 20, 20);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(h));
    std::vector<UINT> m = messagesOf(h);
    ASSERT_NE(std::find(m.begin(), m.end(), WM_SHOWWINDOW), m.end());
    g_log.clear();
    SendMessage(h, WM_USER + 9, 42, 0);
    ASSERT_EQ(g_log.size(), 1u); // the handler has run when SendMessage returns
    EXPECT_EQ(g_log[0].wParam, 42);
}

// The type of an X window's property, and its bytes; None when the window has no such property.
Atom propertyType(Display* dpy, Window w, Atom property, std::string* value = nullptr) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return None;
    if (value && data)
        value->assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return type;
}

// A control's text is its X window's WM_NAME, written once for each change and not at all for
// the text it already has; Latin-1 text goes as STRING, UTF-8 beyond ASCII as UTF8_STRING. A
// top-level window's title also goes to _NET_WM_NAME, for window managers that read that one.
TEST_F(Windows, AControlsTextIsItsWindowNameWrittenOncePerChange) {
    Display* dpy = x11::display();
    Display* watcher = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(watcher, nullptr);
    HWND parent = top(0, 0, 60, 30);
    HWND c = child(parent, 7, 0, 0, 20, 10);
    Window xc = fixture::xidOf(c);
    XSync(dpy, False); // the window exists on the server before the watcher asks about it
    XSelectInput(watcher, xc, PropertyChangeMask);
    XSync(watcher, False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    struct Case {
        const char* text;
        Atom type;
    } cases[] = {{"88.8", XA_STRING},
                 {"caf\xe9", XA_STRING},           // Latin-1
                 {"caf\xc3\xa9", utf8},            // UTF-8
                 {"\xc0\xa9 overlong", XA_STRING}, // not UTF-8: taken for Latin-1
                 {"", XA_STRING}};
    for (const Case& k : cases) {
        SetWindowText(c, k.text);
        SetWindowText(c, k.text); // the same again: nothing to tell
        XSync(dpy, False);
        std::string value;
        EXPECT_EQ(propertyType(dpy, xc, XA_WM_NAME, &value), k.type) << k.text;
        EXPECT_EQ(value, k.text);
    }
    EXPECT_EQ(propertyType(dpy, xc, netName), Atom(None)) << "a control has no window manager";
    XSync(watcher, False);
    int writes = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(watcher, xc, PropertyNotify, &ev))
        writes += ev.xproperty.atom == XA_WM_NAME ? 1 : 0;
    EXPECT_EQ(writes, int(std::size(cases)));
    XCloseDisplay(watcher);

    ShowWindow(parent, SW_SHOW);
    SetWindowText(parent, "Panel");
    XSync(dpy, False);
    std::string title, netTitle;
    propertyType(dpy, fixture::xidOf(parent), XA_WM_NAME, &title);
    propertyType(dpy, fixture::xidOf(parent), netName, &netTitle);
    EXPECT_EQ(title, "Panel");
    EXPECT_EQ(netTitle, "Panel");
}

TEST_F(Windows, PaintIsClippedToTheInvalidAreaAndErasesWithTheClassBrush) {
    HWND h = top(400, 100, 60, 40);
    ShowWindow(h, SW_SHOW);
    fixture::pump();
    EXPECT_EQ(fixture::screenPixel(430, 120), GetSysColor(COLOR_WINDOW)); // the class brush

    g_paintColor = RGB(255, 0, 0);
    InvalidateRect(h, nullptr, FALSE);
    fixture::pump();
    EXPECT_EQ(fixture::screenPixel(400, 100), RGB(255, 0, 0));
    EXPECT_EQ(fixture::screenPixel(459, 139), RGB(255, 0, 0));

    g_paintColor = RGB(0, 0, 255);
    RECT small{10, 10, 20, 15};
    InvalidateRect(h, &small, FALSE);
    fixture::pump();
    EXPECT_EQ(fixture::screenPixel(410, 110), RGB(0, 0, 255));
    EXPECT_EQ(fixture::screenPixel(419, 114), RGB(0, 0, 255));
    EXPECT_EQ(fixture::screenPixel(420, 110), RGB(255, 0, 0)); // outside: untouched
    EXPECT_EQ(fixture::screenPixel(409, 110), RGB(255, 0, 0));
    EXPECT_EQ(fixture::screenPixel(410, 115), RGB(255, 0, 0));

    // GetDC draws at once, unclipped.
    HDC hdc = GetDC(h);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, 60, 40};
    FillRect(hdc, &all, green);
    DeleteObject(green);
    EXPECT_EQ(ReleaseDC(h, hdc), 1);
    EXPECT_EQ(fixture::screenPixel(430, 130), RGB(0, 255, 0));
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), 0);
}

} // namespace

namespace {

TEST_F(Windows, MinimizeAsksTheWindowManagerToIconify) {
    // A second connection listens on the root window as a window manager does.
    Display* wm = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(wm, nullptr);
    XSelectInput(wm, DefaultRootWindow(wm), SubstructureNotifyMask);
    XSync(wm, False);
    HWND h = top(0, 0, 30, 30);
    ShowWindow(h, SW_SHOW);
    fixture::pump();
    ShowWindow(h, SW_MINIMIZE);
    XSync(x11::display(), False);
    XSync(wm, False);
    bool asked = false;
    Atom changeState = XInternAtom(wm, "WM_CHANGE_STATE", False);
    while (XPending(wm)) {
        XEvent ev;
        XNextEvent(wm, &ev);
        asked = asked ||
                (ev.type == ClientMessage && ev.xclient.message_type == changeState &&
                 ev.xclient.window == fixture::xidOf(h) && ev.xclient.data.l[0] == IconicState);
    }
    XCloseDisplay(wm);
    EXPECT_TRUE(asked);
}

TEST_F(Windows, TheLastShownWindowKeepsTheFocusAgainstEarlierFocusEvents) {
    HWND a = top(0, 200, 30, 30);
    HWND b = top(50, 200, 30, 30);
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW); // a's focus event is still on its way
    fixture::pump();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    Window focus;
    int revert;
    XGetInputFocus(x11::display(), &focus, &revert);
    EXPECT_EQ(focus, fixture::xidOf(b));
}

TEST_F(Windows, MovesAndReparentingByTheWindowManagerAreTracked) {
    HWND h = top(10, 10, 40, 30);
    HWND c = child(h, 1, 5, 6, 10, 10);
    ShowWindow(h, SW_SHOW);
    fixture::pump();
    Display* wm = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(wm, nullptr);
    auto notice = [&](int x, int y) {
        XEvent ev{};
        ev.xconfigure.type = ConfigureNotify;
        ev.xconfigure.event = ev.xconfigure.window = fixture::xidOf(h);
        ev.xconfigure.x = x;
        ev.xconfigure.y = y;
        ev.xconfigure.width = 40;
        ev.xconfigure.height = 30;
        XSendEvent(wm, fixture::xidOf(h), False, StructureNotifyMask, &ev);
        XSync(wm, False);
        fixture::pump();
    };

    // Taken into a frame, with no configure of the window itself: only the reparenting tells
    // where the client area went.
    Window root = DefaultRootWindow(wm);
    Window frame = XCreateSimpleWindow(wm, root, 300, 100, 60, 60, 0, 0, 0);
    XMapWindow(wm, frame);
    XReparentWindow(wm, fixture::xidOf(h), frame, 4, 22);
    XSync(wm, False);
    fixture::pump();
    POINT p{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 300 + 4 + 5);
    EXPECT_EQ(p.y, 100 + 22 + 6);

    // A window manager that moved the frame tells the client with a configure it sends: that
    // has the server asked where the window is now. A sent configure that lies moves nothing.
    XMoveWindow(wm, frame, 200, 120);
    notice(200 + 4, 120 + 22);
    p = POINT{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 200 + 4 + 5);
    EXPECT_EQ(p.y, 120 + 22 + 6);
    notice(-6524, 19476);
    p = POINT{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 200 + 4 + 5);
    EXPECT_EQ(p.y, 120 + 22 + 6);

    // Given back to the root.
    XReparentWindow(wm, fixture::xidOf(h), root, 7, 8);
    XDestroyWindow(wm, frame);
    XCloseDisplay(wm);
    fixture::pump();
    p = POINT{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 7 + 5);
    EXPECT_EQ(p.y, 8 + 6);
}

using WindowsDeathTest = Windows;

TEST_F(WindowsDeathTest, ALostConnectionEndsAWaitingLoopWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "fast");
    top(0, 0, 10, 10);
    EXPECT_EXIT(
        {
            close(ConnectionNumber(x11::display())); // in the child only: the socket is gone
            MSG m;
            GetMessage(&m, 0, 0, 0);
        },
        ::testing::ExitedWithCode(3), "connection to the X server was lost");
}

} // namespace
