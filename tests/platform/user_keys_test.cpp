// SPDX-License-Identifier: MIT
// The key state (GetKeyState) with real keys through XTEST: which keys are held and which are
// toggled, as of the key message the window is handling, not as the keyboard is at that moment.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "user_fixture.h"

#include <X11/XKBlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 0x53;

// The keys whose state is read at every key message.
constexpr int kWatched[] = {VK_SHIFT, VK_CONTROL, VK_MENU, 'A', 'B'};

struct KeySeen {
    UINT msg;
    WPARAM vk;
    std::vector<short> state; // GetKeyState of each watched key, in kWatched's order
};
std::vector<KeySeen> g_seen;

LRESULT keyLogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
        KeySeen seen{msg, wParam, {}};
        for (int vk : kWatched)
            seen.state.push_back(GetKeyState(vk));
        g_seen.push_back(seen);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool held(short state) {
    return state < 0;
}
bool toggled(short state) {
    return (state & 1) != 0;
}

std::size_t indexOf(int vk) {
    for (std::size_t i = 0; i < std::size(kWatched); ++i)
        if (kWatched[i] == vk)
            return i;
    return std::size(kWatched);
}

class KeyState : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = keyLogProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "KeyLog";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        window_ =
            CreateWindow("KeyLog", "keys", WS_POPUP, 10, 10, 80, 60, 0, 0, kInstance, nullptr);
        ASSERT_TRUE(IsWindow(window_));
        ShowWindow(window_, SW_SHOW);
        SetFocus(window_);
        fixture::pump();
        ASSERT_EQ(GetFocus(), window_);
        g_seen.clear();
    }
    void TearDown() override {
        DestroyWindow(window_);
        fixture::pump();
    }
    static void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(x11::display(), fixture::keycode(sym), down ? True : False, 0);
    }
    // Whether `vk` was held at each key message, as "KEY down: held" or "KEY up: up" lines.
    static std::vector<std::string> heldAt(int vk) {
        std::vector<std::string> out;
        for (const KeySeen& s : g_seen) {
            bool down = s.msg == WM_KEYDOWN || s.msg == WM_SYSKEYDOWN;
            out.push_back(std::to_string(s.vk) + (down ? " down: " : " up: ") +
                          (held(s.state[indexOf(vk)]) ? "held" : "up"));
        }
        return out;
    }
    // Whether `vk` was toggled at each key message.
    static std::vector<bool> toggledAt(int vk) {
        std::vector<bool> out;
        for (const KeySeen& s : g_seen)
            out.push_back(toggled(s.state[indexOf(vk)]));
        return out;
    }
    HWND window_ = 0;
};

// A modifier and a letter, each held from its own key-down message to its key-up: the modifier
// is already held when its own press is handled and no longer when its release is.
TEST_F(KeyState, AKeyIsHeldFromItsPressToItsRelease) {
    const std::pair<KeySym, int> kModifiers[] = {
        {XK_Shift_L, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Alt_L, VK_MENU}};
    for (auto [sym, vk] : kModifiers) {
        SCOPED_TRACE(vk);
        g_seen.clear();
        key(sym, true);
        key(XK_b, true);
        key(XK_b, false);
        key(sym, false);
        XSync(x11::display(), False);
        fixture::pump();
        const std::string m = std::to_string(vk), b = std::to_string('B');
        EXPECT_EQ(heldAt(vk), (std::vector<std::string>{m + " down: held", b + " down: held",
                                                        b + " up: held", m + " up: up"}));
        EXPECT_EQ(heldAt('B'), (std::vector<std::string>{m + " down: up", b + " down: held",
                                                         b + " up: up", m + " up: up"}));
        EXPECT_FALSE(held(GetKeyState(vk))) << "after the last message";
    }
}

// With both Shift keys down, letting go of one leaves Shift held.
TEST_F(KeyState, ShiftStaysHeldWhileTheOtherShiftKeyIs) {
    key(XK_Shift_L, true);
    key(XK_Shift_R, true);
    key(XK_Shift_R, false);
    XSync(x11::display(), False);
    fixture::pump();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_TRUE(held(GetKeyState(VK_SHIFT)));
    key(XK_Shift_L, false);
    XSync(x11::display(), False);
    fixture::pump();
    EXPECT_FALSE(held(GetKeyState(VK_SHIFT)));
}

// A key toggles at each press, not at the presses auto-repeat makes while it is held, nor at
// its release. The server repeats a held key within moments here, and the test waits for it.
TEST_F(KeyState, EachPressTogglesTheKey) {
    Display* dpy = x11::display();
    Bool detectable = False; // repeats come as presses alone, as the layer asks once it sees keys
    XkbSetDetectableAutoRepeat(dpy, True, &detectable);
    unsigned delay = 0, interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval));
    XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, 20, 20);
    bool was = toggled(GetKeyState('A'));
    key(XK_a, true);
    XSync(dpy, False);
    auto presses = [] {
        return std::count_if(g_seen.begin(), g_seen.end(),
                             [](const KeySeen& k) { return k.msg == WM_KEYDOWN; });
    };
    for (int waited = 0; waited < 1000 && presses() < 3; ++waited) {
        usleep(10000);
        fixture::pump();
    }
    key(XK_a, false);
    XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, delay, interval);
    key(XK_a, true);
    key(XK_a, false);
    XSync(dpy, False);
    fixture::pump();
    ASSERT_GE(presses(), 4) << "the held key did not repeat";

    std::vector<bool> seen = toggledAt('A'), want(seen.size(), !was);
    want[want.size() - 2] = want[want.size() - 1] = was; // the second press and its release
    EXPECT_EQ(seen, want);
    EXPECT_EQ(toggledAt('B'), std::vector<bool>(seen.size(), toggled(GetKeyState('B'))))
        << "another key toggled";
}

// The state is that of the message being handled: a key pressed since, still in the queue, is
// not held yet, and one released since is still held.
TEST_F(KeyState, AKeyWaitingInTheQueueDoesNotCountYet) {
    key(XK_Shift_L, true);
    XSync(x11::display(), False);
    EXPECT_FALSE(held(GetKeyState(VK_SHIFT)));
    fixture::pump();
    EXPECT_TRUE(held(GetKeyState(VK_SHIFT)));
    key(XK_Shift_L, false);
    XSync(x11::display(), False);
    EXPECT_TRUE(held(GetKeyState(VK_SHIFT)));
    fixture::pump();
    EXPECT_FALSE(held(GetKeyState(VK_SHIFT)));
}

// Caps Lock on is not Shift held, and a key outside the 256 virtual keys reads neither held nor
// toggled.
TEST_F(KeyState, CapsLockIsNoShiftAndUnknownKeysReadNothing) {
    auto tapLock = [] {
        key(XK_Caps_Lock, true);
        key(XK_Caps_Lock, false);
    };
    tapLock();
    key(XK_b, true);
    key(XK_b, false);
    tapLock();
    XSync(x11::display(), False);
    fixture::pump();
    std::vector<std::string> shift = heldAt(VK_SHIFT);
    EXPECT_NE(std::find(shift.begin(), shift.end(), "66 down: up"), shift.end())
        << testing::PrintToString(shift);
    for (int vk : {-1, 256, 0x1FF, 0x7FFFFFFF})
        EXPECT_EQ(GetKeyState(vk), 0) << vk;
}

} // namespace
