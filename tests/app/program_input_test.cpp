// SPDX-License-Identifier: MIT
// The program under a flood of input: thousands of real keys and clicks queued at once while the
// motor turns, synthetic events that another client sends, rapid About/OK cycles, and close
// requests while the About box holds the main window disabled. The program keeps measuring,
// ends through its orderly close with status 0, and holds the same X resources as before.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <map>
#include <random>
#include <string>

namespace {

using app::Program;

// Starts the program and counts its X resources once it measures.
void startAndCount(Program& program, std::map<std::string, int>* resources) {
    ASSERT_TRUE(program.start());
    *resources = program.quietResources();
    ASSERT_FALSE(resources->empty());
}

// The program ends through its orderly close: status 0 and nothing on standard error.
void expectEndedInOrder(testsupport::Process& process) {
    EXPECT_EQ(process.wait(10), 0);
    EXPECT_EQ(process.errorOutput(), "") << "the program reported errors";
}

// The middle of a control, in its own coordinates.
void middleOf(Display* dpy, Window w, int* x, int* y) {
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, w, &wa);
    *x = wa.width / 2;
    *y = wa.height / 2;
}

TEST(Storms, ThousandsOfKeysAndClicksQueuedAtOnce) {
    Program program;
    std::map<std::string, int> before;
    ASSERT_NO_FATAL_FAILURE(startAndCount(program, &before));
    Display* dpy = program.x().display();

    // Keys that neither open the About box nor end the program, whichever button has the focus.
    const KeySym keys[] = {XK_Tab, XK_q, XK_z, XK_1, XK_Escape, XK_Left, XK_Right, XK_F1, XK_b};
    // Clicks on everything but the two buttons.
    const app::Control targets[] = {app::PICTURE, app::FASTEST, app::AVERAGE, app::CURRENT};
    std::mt19937 rng(8);
    int nKeys = 0, nClicks = 0;
    for (int n = 0; n < 3000; ++n) {
        if (n % 4 == 3) {
            Window w = program.control(targets[rng() % std::size(targets)]);
            int x, y, rx, ry;
            Window child;
            middleOf(dpy, w, &x, &y);
            XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
            XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, 0);
            XTestFakeButtonEvent(dpy, 1, True, 0);
            XTestFakeButtonEvent(dpy, 1, False, 0);
            ++nClicks;
        } else {
            bool shift = rng() % 3 == 0;
            KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
            KeyCode code = XKeysymToKeycode(dpy, keys[rng() % std::size(keys)]);
            if (shift)
                XTestFakeKeyEvent(dpy, shiftCode, True, 0);
            XTestFakeKeyEvent(dpy, code, True, 0);
            XTestFakeKeyEvent(dpy, code, False, 0);
            if (shift)
                XTestFakeKeyEvent(dpy, shiftCode, False, 0);
            ++nKeys;
        }
    }
    XSync(dpy, False);
    RecordProperty("keys", nKeys);
    RecordProperty("clicks", nClicks);

    // The flood is worked off one message per frame and the rest between revolutions; then the
    // measurement goes on as before.
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 100, 60));
    EXPECT_TRUE(program.process().running());
    EXPECT_EQ(program.quietResources(), before) << testsupport::describe(before);
    program.x().requestClose(program.mainWindow());
    expectEndedInOrder(program.process());
}

// Events another client makes up with XSendEvent: keys with any modifiers (all but those that
// would end the program or open the About box), any mouse button at any position, on every
// window of the program. Nothing breaks; then a made-up click on "Exit" ends it in order.
TEST(Storms, SyntheticEventsFromAnotherClient) {
    Program program;
    std::map<std::string, int> before;
    ASSERT_NO_FATAL_FAILURE(startAndCount(program, &before));
    Display* dpy = program.x().display();

    std::vector<Window> windows = {program.mainWindow()};
    for (app::Control c : {app::PICTURE, app::FASTEST, app::AVERAGE, app::CURRENT})
        windows.push_back(program.control(c));
    const KeySym closing[] = {XK_x, XK_X, XK_a, XK_A, XK_space, XK_Return, XK_KP_Enter, XK_F4};
    auto isClosing = [&](KeyCode code) {
        for (KeySym sym : closing)
            if (XKeysymToKeycode(dpy, sym) == code)
                return true;
        return false;
    };
    std::mt19937 rng(88);
    int nSent = 0;
    for (int n = 0; n < 4000; ++n) {
        Window w = windows[rng() % windows.size()];
        XEvent ev{};
        if (rng() % 2) {
            KeyCode code = KeyCode(8 + rng() % 248);
            if (isClosing(code))
                continue;
            ev.xkey.type = (rng() % 2) ? KeyPress : KeyRelease;
            ev.xkey.keycode = code;
            ev.xkey.state = rng() & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod4Mask);
        } else {
            ev.xbutton.type = (rng() % 2) ? ButtonPress : ButtonRelease;
            ev.xbutton.button = 1 + rng() % 5;
            ev.xbutton.state = rng() & (ShiftMask | Button1Mask);
        }
        // Key and button events share their leading fields.
        ev.xkey.display = dpy;
        ev.xkey.window = w;
        ev.xkey.root = DefaultRootWindow(dpy);
        ev.xkey.x = int(rng() % 70000) - 35000;
        ev.xkey.y = int(rng() % 70000) - 35000;
        ev.xkey.same_screen = True;
        XSendEvent(dpy, w, False, NoEventMask, &ev);
        ++nSent;
    }
    XSync(dpy, False);
    RecordProperty("synthetic", nSent);
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 100, 60));
    EXPECT_EQ(program.quietResources(), before) << testsupport::describe(before);

    Window exitButton = program.control(app::EXIT);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = dpy;
        ev.xbutton.window = exitButton;
        ev.xbutton.root = DefaultRootWindow(dpy);
        ev.xbutton.button = 1;
        ev.xbutton.x = 10;
        ev.xbutton.y = 10;
        ev.xbutton.same_screen = True;
        XSendEvent(dpy, exitButton, False, NoEventMask, &ev);
    }
    XSync(dpy, False);
    expectEndedInOrder(program.process());
}

// Alt+A and Enter, hundreds of times, all queued before the first box has opened.
TEST(Storms, RapidAboutAndOkCycles) {
    Program program;
    std::map<std::string, int> before;
    ASSERT_NO_FATAL_FAILURE(startAndCount(program, &before));
    Display* dpy = program.x().display();
    KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), a = XKeysymToKeycode(dpy, XK_a),
            enter = XKeysymToKeycode(dpy, XK_Return);
    constexpr int kCycles = 300;
    for (int n = 0; n < kCycles; ++n) {
        XTestFakeKeyEvent(dpy, alt, True, 0);
        XTestFakeKeyEvent(dpy, a, True, 0);
        XTestFakeKeyEvent(dpy, a, False, 0);
        XTestFakeKeyEvent(dpy, alt, False, 0);
        XTestFakeKeyEvent(dpy, enter, True, 0);
        XTestFakeKeyEvent(dpy, enter, False, 0);
    }
    XSync(dpy, False);
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 50, 60));
    EXPECT_EQ(program.aboutBox(), Window(0)) << "an About box stayed open";
    EXPECT_EQ(program.quietResources(), before) << testsupport::describe(before);
    program.x().key(XK_x, {XK_Alt_L});
    expectEndedInOrder(program.process());
}

// While the About box is open the main window is disabled: its frame's close button and Alt+F4
// do nothing, and neither does the revolution that waits in its pump. After "OK" they work.
TEST(Storms, CloseRequestsWhileTheAboutBoxIsOpenAreIgnored) {
    Program program;
    ASSERT_TRUE(program.start());
    program.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(program.waitForAbout(true));
    for (int n = 0; n < 50; ++n)
        program.x().requestClose(program.mainWindow());
    program.x().key(XK_F4, {XK_Alt_L});
    // The record goes on once a second with the box open; its count must not grow.
    EXPECT_TRUE(program.stoodStillFor(2.5)) << "the motor turned behind the About box";
    EXPECT_TRUE(program.process().running());
    EXPECT_TRUE(program.x().exists(program.mainWindow()));
    EXPECT_NE(program.aboutBox(), Window(0));
    program.x().key(XK_Return);
    ASSERT_TRUE(program.waitForAbout(false));
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 10));
    program.x().requestClose(program.mainWindow());
    expectEndedInOrder(program.process());
}

// Close requests from every side at once, and as soon as the window exists (before or around
// its first revolution): the first closes the program in order, the rest find nothing to close.
TEST(Storms, CloseRequestsFromEverySideAtOnce) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        testsupport::Process process({TORVANE_EXE}, testsupport::displayName());
        testsupport::XClient x;
        Window main = x.waitForWindow(app::kTitle, 10, process.pid());
        ASSERT_NE(main, Window(0));
        if (run % 2) { // besides the frame's close button: Alt+X, Alt+F4 and Ctrl+C
            x.key(XK_x, {XK_Alt_L});
            x.key(XK_F4, {XK_Alt_L});
            process.signal(SIGINT);
        }
        for (int n = 0; n < 100 && process.running(); ++n)
            x.requestClose(main);
        expectEndedInOrder(process);
    }
}

} // namespace
