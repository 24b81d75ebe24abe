// SPDX-License-Identifier: MIT
// The program's own main window and About box, run in this process on the private server, so
// that the layer's live object counts show what each opening and closing leaves behind.
#include <gtest/gtest.h>

#include "aboutdlg.h"
#include "resources.h"
#include "torvane.h"
#include "winsys_display.h"
#include "winsys_testing.h"
#include "x11/display.h"

#include <X11/extensions/XRes.h>

#include <cstring>
#include <map>
#include <string>

namespace {

const HINSTANCE kInstance = 1;

// What the closer saw inside the About box's modal loop.
struct Seen {
    int openings = 0;
    int versionRight = 0;
    int ownerDisabled = 0;
} g_seen;

// A second connection, when set: the closer destroys the box from there instead of pressing
// "OK", as another client that closes windows by force would.
Display* g_otherClient = nullptr;

// The About box is the newest top-level window of the program's title (the last made among the
// root's children, which come in stacking order, bottom first).
void destroyNewestBox() {
    // The other client sees only what the server has been sent: the program's connection may
    // still hold the box's requests, as the layer flushes only when it has to.
    XSync(x11::display(), False);
    Window root, parent, *kids = nullptr, box = 0;
    unsigned n = 0;
    XQueryTree(g_otherClient, XDefaultRootWindow(g_otherClient), &root, &parent, &kids, &n);
    for (unsigned i = n; i-- > 0 && !box;) {
        char* name = nullptr;
        if (XFetchName(g_otherClient, kids[i], &name) && name &&
            std::strcmp(name, "Torvane for Windows") == 0)
            box = kids[i];
        XFree(name);
    }
    XFree(kids);
    XDestroyWindow(g_otherClient, box);
    XSync(g_otherClient, False);
}

// A helper window whose posted message arrives inside the box's own loop: it reads the box
// from outside and then presses "OK" for it.
LRESULT CloserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_USER)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    HWND box = GetActiveWindow();
    HWND main = HWND(wParam);
    char text[16] = "";
    GetWindowText(GetDlgItem(box, IDC_VERSION), text, sizeof text);
    ++g_seen.openings;
    g_seen.versionRight += std::strcmp(text, "1.1") == 0;
    g_seen.ownerDisabled += !IsWindowEnabled(main);
    if (g_otherClient)
        destroyNewestBox();
    else
        PostMessage(box, WM_COMMAND, IDOK, 0);
    return 0;
}

// The server's count of this client's resources by type (windows, pixmaps, GCs, ...).
std::map<std::string, int> serverResources() {
    Display* dpy = x11::display();
    Pixmap probe = XCreatePixmap(dpy, XDefaultRootWindow(dpy), 1, 1, 1); // names our client
    int n = 0;
    XResType* types = nullptr;
    std::map<std::string, int> out;
    if (XResQueryClientResources(dpy, probe, &n, &types)) {
        for (int i = 0; i < n; ++i) {
            char* name = XGetAtomName(dpy, types[i].resource_type);
            out[name ? name : "?"] = int(types[i].count);
            XFree(name);
        }
        XFree(types);
    }
    XFreePixmap(dpy, probe);
    return out;
}

void pumpAll() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The resource table, the program's main class and the closer's class; false when a class was
// registered already.
bool RegisterMainAndCloser() {
    SetResourceTable(kInstance, g_Resources, g_nResources);
    WNDCLASS wc;
    FillMainClass(&wc, kInstance);
    bool mainNew = RegisterClass(&wc) != 0;
    WNDCLASS closer{0, CloserProc, 0, 0, kInstance, 0, 0, 0, nullptr, "TestCloser"};
    bool closerNew = RegisterClass(&closer) != 0;
    return mainNew && closerNew;
}

// Opens the About box `times` times through the main window's button command, each time with a
// note to the closer to end it, and handles what is left in the queue.
void OpenAboutTimes(HWND hwndMain, HWND hwndCloser, int times) {
    for (int i = 0; i < times; ++i) {
        PostMessage(hwndCloser, WM_USER, WPARAM(hwndMain), 0);
        SendMessage(hwndMain, WM_COMMAND, IDC_ABOUT, 0);
    }
    pumpAll();
}

struct Counts {
    int brushes, pens, bitmaps, fonts, dcs, windows;
    static Counts now() {
        return {TestingLiveObjects(TestingObjectKind::Brush),
                TestingLiveObjects(TestingObjectKind::Pen),
                TestingLiveObjects(TestingObjectKind::Bitmap),
                TestingLiveObjects(TestingObjectKind::Font),
                TestingLiveObjects(TestingObjectKind::DC),
                TestingLiveWindows()};
    }
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "brushes " << c.brushes << ", pens " << c.pens << ", bitmaps " << c.bitmaps << ", fonts "
        << c.fonts << ", DCs " << c.dcs << ", windows " << c.windows;
}

// After the openings: no About brush, the owner enabled again, and the layer's objects and
// the server's resources as they were before.
void ExpectAllAsBefore(HWND hwndMain, const Counts& before,
                       const std::map<std::string, int>& resourcesBefore) {
    EXPECT_EQ(hbrAbout, 0);
    EXPECT_TRUE(IsWindowEnabled(hwndMain));
    EXPECT_EQ(Counts::now(), before);
    EXPECT_EQ(serverResources(), resourcesBefore);
}

} // namespace

TEST(AboutCycles, AThousandOpeningsLeaveNothingBehind) {
    ASSERT_TRUE(RegisterMainAndCloser());

    const Counts empty = Counts::now();
    HWND hwndMain = CreateDialog(kInstance, "Torvane", 0, nullptr);
    ASSERT_NE(hwndMain, 0);
    HWND hwndCloser =
        CreateWindow("TestCloser", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr);
    ASSERT_NE(hwndCloser, 0);
    pumpAll();
    MeasureStep(hwndMain); // a revolution first, so its contexts have come and gone once
    pumpAll();
    const Counts before = Counts::now();
    const auto resourcesBefore = serverResources();
    ASSERT_GT(resourcesBefore.count("WINDOW"), 0u);

    const int kOpenings = 1000;
    OpenAboutTimes(hwndMain, hwndCloser, kOpenings);
    EXPECT_EQ(g_seen.openings, kOpenings);
    EXPECT_EQ(g_seen.versionRight, kOpenings);
    EXPECT_EQ(g_seen.ownerDisabled, kOpenings);
    ExpectAllAsBefore(hwndMain, before, resourcesBefore);

    // The close handling deletes the program's own objects: back to what there was before.
    DestroyWindow(hwndCloser);
    SendMessage(hwndMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(bQuitting, 1);
    EXPECT_FALSE(IsWindow(hwndMain));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(Counts::now(), empty);
}

// The box destroyed by another client ends as its "OK" would: the loop returns, the owner is
// enabled again, and the box's brush goes with it.
TEST(AboutCycles, BoxesDestroyedByAnotherClientLeaveNothingBehind) {
    RegisterMainAndCloser(); // the classes may be there from the test above
    g_otherClient = XOpenDisplay(nullptr);
    ASSERT_NE(g_otherClient, nullptr);
    HWND hwndMain = CreateDialog(kInstance, "Torvane", 0, nullptr);
    ASSERT_NE(hwndMain, 0);
    HWND hwndCloser =
        CreateWindow("TestCloser", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr);
    pumpAll();
    const Counts before = Counts::now();
    const auto resourcesBefore = serverResources();

    g_seen = Seen{};
    const int kOpenings = 50;
    OpenAboutTimes(hwndMain, hwndCloser, kOpenings);
    EXPECT_EQ(g_seen.openings, kOpenings);
    ExpectAllAsBefore(hwndMain, before, resourcesBefore);

    DestroyWindow(hwndCloser);
    SendMessage(hwndMain, WM_CLOSE, 0, 0);
    pumpAll();
    XCloseDisplay(g_otherClient);
    g_otherClient = nullptr;
}

// The main window destroyed by another client goes through the program's own close: the quit
// flag first, then everything the window and the program held, then the quit message; and the
// layer remembers that nobody asked for it.
TEST(AboutCycles, TheMainWindowDestroyedByAnotherClientReleasesEverything) {
    SetResourceTable(kInstance, g_Resources, g_nResources);
    WNDCLASS wc;
    FillMainClass(&wc, kInstance);
    RegisterClass(&wc); // the class may be there from the tests above
    const Counts empty = Counts::now();
    g_otherClient = XOpenDisplay(nullptr);
    ASSERT_NE(g_otherClient, nullptr);
    HWND hwndMain = CreateDialog(kInstance, "Torvane", 0, nullptr);
    ASSERT_NE(hwndMain, 0);
    ShowWindow(hwndMain, SW_SHOWNORMAL);
    pumpAll();
    MeasureStep(hwndMain);
    EXPECT_FALSE(PlatformLostWindow());

    destroyNewestBox(); // the newest window of the program's title is the main window now
    XCloseDisplay(g_otherClient);
    g_otherClient = nullptr;
    MSG msg{};
    for (int i = 0; i < 400 && msg.message != WM_QUIT; ++i) {
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            XSync(x11::display(), False);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(bQuitting, 1);
    EXPECT_FALSE(IsWindow(hwndMain));
    EXPECT_TRUE(PlatformLostWindow());
    EXPECT_EQ(Counts::now(), empty);
}

// A limit of the run that falls while the About box is open: the record's timer comes inside
// the box's own loop, the box ends as its "OK" ends it (its brush freed) and goes before the
// main window, whose close follows from the queue. The run's clock starts here, once for this
// process, so this stays the only test that starts it.
TEST(AboutCycles, ALimitFallingWhileTheBoxIsOpenEndsTheBoxThenTheWindow) {
    SetResourceTable(kInstance, g_Resources, g_nResources);
    WNDCLASS wc;
    FillMainClass(&wc, kInstance);
    RegisterClass(&wc); // the class may be there from the tests above
    const Counts empty = Counts::now();
    HWND hwndMain = CreateDialog(kInstance, "Torvane", 0, nullptr);
    ASSERT_NE(hwndMain, 0);
    pumpAll();

    const double kSeconds = 0.3;
    rlLimits = RunLimits{0, 0, kSeconds};
    const unsigned long long qwStart = PlatformMicroseconds();
    StartRecording(hwndMain);
    SendMessage(hwndMain, WM_COMMAND, IDC_ABOUT, 0); // returns once the box has ended
    const double dOpen = double(PlatformMicroseconds() - qwStart) / 1e6;
    EXPECT_GE(dOpen, kSeconds) << "the box ended before the limit";
    EXPECT_EQ(hbrAbout, 0) << "the box did not end through its OK";
    EXPECT_EQ(hwndAbout, 0);
    EXPECT_TRUE(IsWindow(hwndMain)) << "the main window went before the box";
    EXPECT_TRUE(IsWindowEnabled(hwndMain));

    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(bQuitting, 1);
    EXPECT_FALSE(IsWindow(hwndMain));
    EXPECT_EQ(Counts::now(), empty);
    rlLimits = RunLimits{};
}
