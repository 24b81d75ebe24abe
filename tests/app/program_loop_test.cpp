// SPDX-License-Identifier: MIT
// The program's own WinMain and MainWndProc, run inside this test on the test server with a
// counting tick source, so that a close request can be put exactly where it is to arrive: before
// the first revolution, in the pump before any frame of a revolution, between two revolutions,
// and while the About box is open. Also a short soak of the whole main loop with input mixed in.
// Every run ends with WinMain returning 0 and the layer's objects back where they were.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

// The layer's headers before any X header: Xlib's Font would otherwise clash with
// TestingObjectKind::Font.
#include "resources.h"
#include "torvane.h"
#include "winsys_testing.h"

#include "display_env.h"
#include "main_window.h"
#include "watch.h"
#include "x11/display.h"
#include "xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr int kTicksPerRevolution = 40; // two readings of the counter per frame

// The tick counter: the n-th reading of a frame returns n, so every timed stretch lasts 1 ms;
// the hook runs first. The counter also dates every message: a reading made while no frame
// holds its two contexts returns the count so far and is not counted. Time that passes while
// the process is stopped is added to every later reading.
int nTicks = 0;
int nStoppedMs = 0;
int nContextsAtRest = 0;
std::function<void(int)> onTick;
DWORD CountingTicks() {
    if (TestingLiveObjects(TestingObjectKind::DC) < nContextsAtRest + 2)
        return DWORD(nTicks + nStoppedMs);
    int n = nTicks++;
    if (onTick)
        onTick(n);
    return DWORD(n + nStoppedMs);
}

// Stops this process for real (SIGSTOP) and has a child continue it (SIGCONT) a little later;
// the counter then reads `ms` further on, as a clock would after that long a stop.
void StopAndContinue(int ms) {
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        usleep(200000);
        kill(parent, SIGCONT);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    raise(SIGSTOP);
    waitpid(child, nullptr, 0);
    nStoppedMs += ms;
}

// The class "Torvane" is registered here before WinMain tries to, with a procedure that hands
// everything to MainWndProc and lets a test act at the first show, the moment CreateDialog ends.
// The objects the main window deletes while it handles WM_DESTROY are listed in order.
HWND hwndMain = 0;
std::function<void()> onFirstShow;
bool bInMainDestroy = false;
std::vector<HGDIOBJ> deletedAtDestroy;
void NoteDelete(HGDIOBJ obj) {
    if (bInMainDestroy)
        deletedAtDestroy.push_back(obj);
}
LRESULT ObservedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE)
        hwndMain = hwnd;
    bInMainDestroy = msg == WM_DESTROY && hwnd == hwndMain;
    LRESULT result = MainWndProc(hwnd, msg, wParam, lParam);
    bInMainDestroy = false;
    if (msg == WM_SHOWWINDOW && wParam && onFirstShow) {
        auto hook = std::move(onFirstShow);
        onFirstShow = nullptr;
        hook();
    }
    return result;
}

struct LiveCounts {
    std::array<int, 5> gdi;
    int windows;
    bool operator==(const LiveCounts&) const = default;
};
LiveCounts Live() {
    return {
        {TestingLiveObjects(TestingObjectKind::Brush), TestingLiveObjects(TestingObjectKind::Pen),
         TestingLiveObjects(TestingObjectKind::Bitmap), TestingLiveObjects(TestingObjectKind::Font),
         TestingLiveObjects(TestingObjectKind::DC)},
        TestingLiveWindows()};
}
std::string Describe(const LiveCounts& c) {
    return "brushes " + std::to_string(c.gdi[0]) + ", pens " + std::to_string(c.gdi[1]) +
           ", bitmaps " + std::to_string(c.gdi[2]) + ", fonts " + std::to_string(c.gdi[3]) +
           ", contexts " + std::to_string(c.gdi[4]) + ", windows " +
           std::to_string(TestingLiveWindows());
}

// The X window behind the main window: the top-level window of ours named by its title.
Window MainXid(testsupport::XClient& x) {
    return x.waitForWindow(testsupport::kTitle, 5, long(getpid()));
}

class ProgramLoop : public testing::Test {
  public:
    static void SetUpTestSuite() {
        SetResourceTable(kInstance, g_Resources, g_nResources);
        WNDCLASS wc;
        FillMainClass(&wc, kInstance);
        wc.lpfnWndProc = ObservedProc; // the program's procedure, watched
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        rsStats = {};
        bPhase = 1;
        nTicks = 0;
        nStoppedMs = 0;
        hwndMain = 0;
        before = Live();
        nContextsAtRest = TestingLiveObjects(TestingObjectKind::DC);
        TestingSetTickSource(CountingTicks);
    }
    void TearDown() override {
        TestingSetTickSource(nullptr);
        onTick = nullptr;
        onFirstShow = nullptr;
        EXPECT_EQ(Live(), before) << "left behind: " << Describe(Live());
    }
    // As the start-up code runs it: the signals are caught from before the window exists, so a
    // signal that the previous run's close has served does not count as a second one here.
    int Run() {
        PlatformCloseOnSignals(0);
        return WinMain(kInstance, 0, "", SW_SHOWNORMAL);
    }

    // Sends the X events `send` makes through a second connection, then waits until all of
    // them have reached the program's connection (a marker message sent last has arrived), so
    // that the next pump is sure to find them.
    void Deliver(const std::function<void(Display*, Window)>& send) {
        Display* dpy = x.display();
        Window main = MainXid(x);
        send(dpy, main);
        XEvent mark{};
        mark.xclient.type = ClientMessage;
        mark.xclient.window = main;
        mark.xclient.message_type = XInternAtom(dpy, "TORVANE_TEST_MARK", False);
        mark.xclient.format = 32;
        XSendEvent(dpy, main, False, NoEventMask, &mark);
        XSync(dpy, False);
        Atom atom = mark.xclient.message_type;
        XEvent ev;
        XPeekIfEvent(
            x11::display(), &ev,
            [](Display*, XEvent* e, XPointer arg) -> int {
                return e->type == ClientMessage &&
                       e->xclient.message_type == *reinterpret_cast<Atom*>(arg);
            },
            reinterpret_cast<XPointer>(&atom));
    }

    LiveCounts before{};
    testsupport::XClient x;
};

// The main window's objects are released in one order: the frame buffer, then the drawing tools
// (the brushes, then the pens, each in table order), then the panel's brush. Each is deleted
// once and nothing else is.
TEST_F(ProgramLoop, DestroyReleasesTheFrameBufferTheToolsAndThePanelBrushInOrder) {
    deletedAtDestroy.clear();
    TestingObserveDeletes(NoteDelete);
    onTick = [](int n) {
        if (n == kTicksPerRevolution + 1) // the frame buffer has been drawn into and shown
            raise(SIGINT);
    };
    EXPECT_EQ(Run(), 0);
    TestingObserveDeletes(nullptr);
    std::vector<HGDIOBJ> want{hbmFrame};
    want.insert(want.end(), std::begin(dtTools.hbr), std::end(dtTools.hbr));
    want.insert(want.end(), std::begin(dtTools.hpen), std::end(dtTools.hpen));
    want.push_back(hbrPanel);
    EXPECT_EQ(deletedAtDestroy, want);
    std::vector<HGDIOBJ> distinct = want;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end())
        << "two of the objects had one handle";
    EXPECT_NE(distinct.front(), 0) << "an object was never made";
}

// Each way a close request reaches the program: the frame's close button, Ctrl+C, SIGTERM.
const std::pair<const char*, std::function<void(ProgramLoop*)>> kCloseRequests[] = {
    {"frame close button",
     [](ProgramLoop* t) {
         t->x.requestClose(MainXid(t->x));
         XEvent ev;
         XPeekIfEvent(
             x11::display(), &ev,
             [](Display*, XEvent* e, XPointer) -> int { return e->type == ClientMessage; },
             nullptr);
     }},
    {"SIGINT", [](ProgramLoop*) { raise(SIGINT); }},
    {"SIGTERM", [](ProgramLoop*) { raise(SIGTERM); }},
};

TEST_F(ProgramLoop, CloseBeforeTheFirstRevolutionDrawsNothing) {
    for (const auto& [source, request] : kCloseRequests) {
        SCOPED_TRACE(source);
        nTicks = 0;
        onFirstShow = [&, request = request] { request(this); };
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(nTicks, 0) << "a frame was timed";
        EXPECT_EQ(Live(), before) << Describe(Live());
    }
}

// A close request that arrives while frame f - 1 is drawn is handled in the pump before frame
// f: the revolution stops there, counts nothing and changes no readout. One that arrives during
// the last frame is handled by the main loop between two revolutions.
TEST_F(ProgramLoop, CloseInThePumpOfEveryFrameAndBetweenRevolutions) {
    constexpr int kRevolution = 2; // the third: two have completed before it
    for (const auto& [source, request] : kCloseRequests) {
        for (int f = 1; f <= 20; ++f) {
            SCOPED_TRACE(std::string(source) + ", frame " + std::to_string(f));
            rsStats = {};
            nTicks = 0;
            int nArrival = kRevolution * kTicksPerRevolution + 2 * (f - 1) + 1; // t1 of f - 1
            onTick = [&, request = request, nArrival](int n) {
                if (n == nArrival)
                    request(this);
            };
            EXPECT_EQ(Run(), 0);
            if (f < 20) {
                EXPECT_EQ(nTicks, kRevolution * kTicksPerRevolution + 2 * f) << "frames drawn";
                EXPECT_EQ(rsStats.nSamples, kRevolution);
                EXPECT_EQ(rsStats.dCurrent, 0.0);
            } else {
                EXPECT_EQ(nTicks, (kRevolution + 1) * kTicksPerRevolution);
                EXPECT_EQ(rsStats.nSamples, kRevolution + 1);
                EXPECT_EQ(rsStats.dCurrent, 60000.0 / 20);
            }
            EXPECT_EQ(Live(), before) << Describe(Live());
            onTick = nullptr;
        }
    }
}

// Alt+A opens the About box in the pump of a revolution; the close requests that come while it
// is open find the main window disabled and are dropped; "OK" (Enter) lets the revolution go on.
TEST_F(ProgramLoop, CloseRequestsWhileTheAboutBoxIsOpenAreIgnored) {
    constexpr int kOpenAt = 1 * kTicksPerRevolution + 11; // during frame 5 of the second
    constexpr int kCloseAt = 4 * kTicksPerRevolution + 1; // during frame 0 of the fifth
    onTick = [&](int n) {
        if (n == kOpenAt)
            Deliver([](Display* dpy, Window main) {
                KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), a = XKeysymToKeycode(dpy, XK_a);
                XTestFakeKeyEvent(dpy, alt, True, 0);
                XTestFakeKeyEvent(dpy, a, True, 0);
                XTestFakeKeyEvent(dpy, a, False, 0);
                XTestFakeKeyEvent(dpy, alt, False, 0);
                XSync(dpy, False);
                testsupport::XClient other;
                for (int k = 0; k < 5; ++k)
                    other.requestClose(main);
                KeyCode enter = XKeysymToKeycode(dpy, XK_Return);
                XTestFakeKeyEvent(dpy, enter, True, 0);
                XTestFakeKeyEvent(dpy, enter, False, 0);
            });
        if (n == kCloseAt)
            raise(SIGINT);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(nTicks, 4 * kTicksPerRevolution + 2) << "the close came early or not at all";
    EXPECT_EQ(rsStats.nSamples, 4);
}

// A short soak of the real main loop: revolutions by the thousand with Tab, Esc, clicks on the
// picture and About/OK cycles mixed in. After the last revolution the layer's objects and the
// program's X resources are what they were once every readout had shown a figure and the pointer
// had come onto the window (the eleventh revolution: each window has then drawn its text, for
// which it keeps a target, and the arrow cursor is made).
TEST_F(ProgramLoop, ThousandsOfRevolutionsLeaveNothingBehind) {
    constexpr int kRevolutions = 2000, kSteady = 11;
    LiveCounts afterFirst{}, afterLast{};
    std::map<std::string, int> xFirst, xLast;
    int nMixed = 0;
    onTick = [&](int n) {
        int revolution = n / kTicksPerRevolution, tick = n % kTicksPerRevolution;
        if (tick == kTicksPerRevolution - 1 &&
            (revolution == kSteady || revolution == kRevolutions)) {
            // The same moment of a revolution: in the timed stretch of its last frame.
            (revolution == kSteady ? afterFirst : afterLast) = Live();
            (revolution == kSteady ? xFirst : xLast) =
                testsupport::clientResources(x.display(), MainXid(x));
        }
        if (revolution == kRevolutions && tick == kTicksPerRevolution - 1)
            raise(SIGINT);
        if (revolution == 2 && tick == 21)
            Deliver([&](Display* dpy, Window) {
                POINT pt{2, 2};
                ClientToScreen(hwndMain, &pt);
                XTestFakeMotionEvent(dpy, DefaultScreen(dpy), pt.x, pt.y, 0);
            });
        if (revolution % 50 == 25 && tick == 21 && revolution < kRevolutions - 10) {
            ++nMixed;
            Deliver([&](Display* dpy, Window) {
                auto tap = [dpy](KeySym sym, KeySym mod = 0) {
                    if (mod)
                        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, mod), True, 0);
                    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), True, 0);
                    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), False, 0);
                    if (mod)
                        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, mod), False, 0);
                };
                tap(XK_Tab);
                tap(XK_Escape);
                tap(XK_a, XK_Alt_L);
                tap(XK_Return);
                HWND picture = GetDlgItem(hwndMain, IDC_PICTURE);
                POINT pt{20, 20};
                ClientToScreen(picture, &pt);
                XTestFakeMotionEvent(dpy, DefaultScreen(dpy), pt.x, pt.y, 0);
                XTestFakeButtonEvent(dpy, 1, True, 0);
                XTestFakeButtonEvent(dpy, 1, False, 0);
            });
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(nTicks, (kRevolutions + 1) * kTicksPerRevolution) << "revolutions run";
    EXPECT_EQ(afterLast, afterFirst) << "first: " << Describe(afterFirst);
    EXPECT_FALSE(xFirst.empty());
    EXPECT_EQ(xLast, xFirst) << testsupport::describe(xFirst);
    EXPECT_GT(nMixed, 30);
}

// Three stops of 3 s, each inside a frame's timed stretch (between its t0 and t1) of a
// different revolution: those revolutions are dropped, so every readout keeps showing the
// 3000.0 rpm of the others (20 frames of 1 ms), the Average of every run of ten included, and
// the counts go on as if the stopped revolutions had not run.
TEST_F(ProgramLoop, ARevolutionWithAStopInItIsNotCounted) {
    constexpr int kStopIn[] = {12, 13, 27}; // revolutions, each stopped in its frame 5
    constexpr int kCloseIn = 40;            // cut short in its first frame
    std::vector<std::string> shown;
    onTick = [&](int n) {
        int revolution = n / kTicksPerRevolution, tick = n % kTicksPerRevolution;
        if (tick == 0 && revolution > 0)
            for (int id : {IDC_AVERAGE, IDC_FASTEST, IDC_CURRENT}) {
                char text[32] = "";
                GetWindowText(GetDlgItem(hwndMain, id), text, sizeof text);
                if (text[0])
                    shown.push_back(text);
            }
        for (int stopped : kStopIn)
            if (revolution == stopped && tick == 2 * 5 + 1)
                StopAndContinue(3000);
        if (revolution == kCloseIn && tick == 1)
            raise(SIGINT);
    };
    EXPECT_EQ(Run(), 0);
    constexpr int kCounted = kCloseIn - 3;
    EXPECT_EQ(rsStats.nSamples, kCounted % 10);
    EXPECT_EQ(rsStats.dFastest, 3000.0);
    EXPECT_EQ(rsStats.dSum, 3000.0 * (kCounted % 10));
    ASSERT_FALSE(shown.empty());
    for (const std::string& text : shown)
        EXPECT_EQ(text, "3000.0");
}

} // namespace
