// SPDX-License-Identifier: MIT
// Window timers against a real X server: WM_TIMER never before its time, after the posted
// messages, waking a waiting GetMessage; killed, or gone with its window; what SetTimer refuses.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "user_fixture.h"

#include "monotonic.h"
#include "winsys_system.h"

namespace {

constexpr HINSTANCE kInstance = 0x52;

void sleepMs(int ms) {
    toolkit::sleepSeconds(ms / 1000.0);
}

class Timers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "TimerHost";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    HWND window() {
        return CreateWindow("TimerHost", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    }
    // The next WM_TIMER, from a waiting GetMessage; other messages are dispatched.
    static MSG nextTimer() {
        MSG m{};
        while (GetMessage(&m, 0, 0, 0) && m.message != WM_TIMER)
            DispatchMessage(&m);
        return m;
    }
    static bool timerWaiting(HWND hwnd = 0) {
        MSG m;
        return PeekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0;
    }
};

// Only lower bounds of time are checked: a loaded machine may wake the wait late, never early.
TEST_F(Timers, ATimerWakesAWaitingGetMessageNeverEarlyAndYieldsToPostedMessages) {
    HWND h = window();
    ASSERT_NE(h, 0);
    const unsigned long long t0 = PlatformMicroseconds();
    ASSERT_NE(SetTimer(h, 7, 80, nullptr), 0);
    MSG m = nextTimer();
    EXPECT_GE(PlatformMicroseconds() - t0, 80000u) << "before its time";
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(m.wParam, WPARAM(7));

    sleepMs(100); // due again
    PostMessage(h, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_TIMER));

    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(KillTimer(h, 7));
    sleepMs(100);
    EXPECT_FALSE(timerWaiting()) << "a killed timer fired";
    DestroyWindow(h);
}

// A timer set again starts afresh; the queue's filter applies to timers; a window's timers go
// with it; SetTimer refuses what it cannot do.
TEST_F(Timers, ATimerGoesWithItsWindowAndSetTimerRefusesWhatItCannotDo) {
    HWND h = window(), other = window();
    ASSERT_TRUE(SetTimer(h, 1, 10, nullptr));
    ASSERT_TRUE(SetTimer(other, 2, 10, nullptr));
    ASSERT_TRUE(SetTimer(other, 2, 60000, nullptr)); // set again: a new period from now
    sleepMs(30);
    EXPECT_TRUE(timerWaiting(h));
    EXPECT_FALSE(timerWaiting(other)) << "the first period kept, or another window's timer";
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, h, WM_USER, WM_USER, PM_NOREMOVE)) << "outside the filter";
    DestroyWindow(h);
    DestroyWindow(other);
    EXPECT_FALSE(timerWaiting()) << "a destroyed window's timer fired";
    EXPECT_EQ(user::msUntilTimer(0, 0, 0), -1) << "a wait would still end for it";

    EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0) << "a stale window";
    HWND live = window();
    TIMERPROC proc = [](HWND, UINT, UINT, DWORD) {};
    EXPECT_EQ(SetTimer(live, 1, 10, proc), 0) << "a procedure the message cannot carry";
    EXPECT_FALSE(KillTimer(live, 1));
    DestroyWindow(live);
}

} // namespace
