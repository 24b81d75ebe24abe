// SPDX-License-Identifier: MIT
// The built program on the private X server, driven from outside with real input: its window,
// its turning readouts, the panel's frames, and every way of ending it, which must go through
// the orderly close and exit 0.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "main_window.h"
#include "monotonic.h"
#include "process.h"
#include "watch.h"
#include "xinput.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <string>

namespace {

using enum testsupport::Control;
using testsupport::Control;
using testsupport::kControls;
using testsupport::kTitle;
using toolkit::sleepSeconds;

// The program with its record on a pipe, so that its revolutions can be counted: on a fast
// display every revolution may read 60000.0, and the readouts' texts then stay as they are.
struct Running {
    testsupport::Process process{
        {TORVANE_EXE, "--print"}, testsupport::displayName(), {}, {}, true};
    testsupport::XClient x;
    testsupport::RecordedRevolutions record{process.outputFd()};
    Window main = 0;

    Running() { main = x.waitForWindow(kTitle, 10, process.pid()); }

    Window control(Control c) {
        auto kids = x.children(main);
        return size_t(c) < kids.size() ? kids[size_t(c)] : 0;
    }
    std::string text(Control c) { return x.name(control(c)); }

    // Waits until `c` shows a non-empty text.
    bool waitForText(Control c, double seconds) {
        for (double t = 0; t < seconds; t += 0.01, sleepSeconds(0.01))
            if (!text(c).empty())
                return true;
        return false;
    }

    // Waits until `n` revolutions have ended after this call, as the record counts them: the
    // program is measuring, and input sent before has been taken from its queue (each
    // revolution pumps it before every frame).
    bool waitForRevolutions(long n, double seconds) {
        long count = record.next(seconds);
        return count >= 0 && record.waitFor(count + n, seconds) >= count + n;
    }

    // Where a control lies in the main window's client area (inside its border).
    XRectangle inside(Control c) {
        Window root;
        int x0, y0;
        unsigned w, h, border, depth;
        XGetGeometry(x.display(), control(c), &root, &x0, &y0, &w, &h, &border, &depth);
        return XRectangle{short(x0 + int(border)), short(y0 + int(border)), (unsigned short)w,
                          (unsigned short)h};
    }

    void clickCentre(Window w) {
        XWindowAttributes a;
        XGetWindowAttributes(x.display(), w, &a);
        x.click(w, a.width / 2, a.height / 2);
    }

    // The About box: the program's other top-level window, transient for the main window.
    Window waitForAbout(double seconds) {
        for (double t = 0; t < seconds; t += 0.01, sleepSeconds(0.01))
            for (Window w : x.children(DefaultRootWindow(x.display()))) {
                Window owner = 0;
                if (w != main && XGetTransientForHint(x.display(), w, &owner) && owner == main)
                    return w;
            }
        return 0;
    }
};

} // namespace

TEST(Program, OpensItsWindowAndTheReadoutsTurn) {
    Running run;
    ASSERT_NE(run.main, 0u) << run.process.errorOutput();
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(run.x.display(), run.main, &hint));
    EXPECT_STREQ(hint.res_class, "Torvane");
    XFree(hint.res_name);
    XFree(hint.res_class);

    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(run.x.display(), run.main, &size, &supplied));
    EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
    EXPECT_EQ(size.min_width, size.max_width);
    EXPECT_EQ(size.min_height, size.max_height);

    EXPECT_EQ(run.x.children(run.main).size(), kControls);
    EXPECT_EQ(run.text(ABOUT), "&About...");
    EXPECT_EQ(run.text(EXIT), "E&xit");
    // The average and the fastest appear with the tenth revolution.
    ASSERT_TRUE(run.waitForText(CURRENT, 5));
    ASSERT_TRUE(run.waitForText(AVERAGE, 5));
    ASSERT_TRUE(run.waitForText(FASTEST, 5));
    for (Control c : {CURRENT, AVERAGE, FASTEST}) {
        std::string t = run.text(c);
        EXPECT_GE(t.size(), 4u) << t;
        EXPECT_LE(t.size(), 9u) << t;
        EXPECT_GT(std::stod(t), 0.0) << t;
    }
    run.x.requestClose(run.main);
    EXPECT_EQ(run.process.wait(5), 0);
}

TEST(Program, PanelShowsItsRaisedEdgeAndTheSunkenWellOfThePicture) {
    Running run;
    ASSERT_NE(run.main, 0u);
    ASSERT_TRUE(run.waitForText(CURRENT, 5)); // painted and measuring
    XWindowAttributes a;
    XGetWindowAttributes(run.x.display(), run.main, &a);
    const unsigned long white = 0xFFFFFF, shadow = 0x808080;
    // Two rings along the client area's edge: light top-left, dark bottom-right.
    EXPECT_EQ(run.x.pixel(run.main, 0, 0), white);
    EXPECT_EQ(run.x.pixel(run.main, 1, a.height / 2), white);
    EXPECT_EQ(run.x.pixel(run.main, a.width - 1, a.height / 2), shadow);
    EXPECT_EQ(run.x.pixel(run.main, a.width / 2, a.height - 2), shadow);
    EXPECT_EQ(run.x.pixel(run.main, a.width - 1, a.height - 1), shadow);
    // Two sunken rings around the picture: shadow above and left, white below and right.
    XRectangle p = run.inside(PICTURE);
    EXPECT_EQ(run.x.pixel(run.main, p.x - 1, p.y + 5), shadow);
    EXPECT_EQ(run.x.pixel(run.main, p.x + 5, p.y - 2), shadow);
    EXPECT_EQ(run.x.pixel(run.main, p.x + p.width, p.y + 5), white);
    EXPECT_EQ(run.x.pixel(run.main, p.x + 5, p.y + p.height + 1), white);
    // Outside the frames the panel is button face.
    EXPECT_EQ(run.x.pixel(run.main, p.x - 3, p.y + 5), 0xC0C0C0u);
    run.x.requestClose(run.main);
    EXPECT_EQ(run.process.wait(5), 0);
}

// Every way of ending the program ends it through the orderly close with exit code 0.
TEST(Program, EveryCloseRequestEndsItWithExitCodeZero) {
    struct Case {
        const char* what;
        std::function<void(Running&)> act;
    };
    const Case cases[] = {
        {"Alt+X", [](Running& r) { r.x.key(XK_x, {XK_Alt_L}); }},
        {"X alone while a button has the focus", [](Running& r) { r.x.key(XK_x); }},
        {"a click on Exit", [](Running& r) { r.clickCentre(r.control(EXIT)); }},
        {"the frame's close button", [](Running& r) { r.x.requestClose(r.main); }},
        {"Alt+F4", [](Running& r) { r.x.key(XK_F4, {XK_Alt_L}); }},
        {"Space on Exit after Tab",
         [](Running& r) {
             r.x.key(XK_Tab);
             r.x.key(XK_space);
         }},
        {"SIGINT", [](Running& r) { r.process.signal(SIGINT); }},
        {"SIGTERM", [](Running& r) { r.process.signal(SIGTERM); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Running run;
        ASSERT_NE(run.main, 0u) << run.process.errorOutput();
        ASSERT_TRUE(run.waitForText(CURRENT, 5));
        c.act(run);
        EXPECT_EQ(run.process.wait(5), 0) << run.process.errorOutput();
        EXPECT_FALSE(run.x.exists(run.main));
    }
}

TEST(Program, EscapeAndOtherKeysLeaveItRunning) {
    Running run;
    ASSERT_NE(run.main, 0u);
    run.x.key(XK_Escape); // IDCANCEL, which the default dialog handling leaves alone
    run.x.key(XK_q, {XK_Alt_L});
    run.x.key(XK_Tab, {XK_Shift_L});
    EXPECT_TRUE(run.waitForRevolutions(3, 10));
    EXPECT_TRUE(run.process.running());
    EXPECT_TRUE(run.x.exists(run.main));
    run.x.key(XK_x, {XK_Alt_L});
    EXPECT_EQ(run.process.wait(5), 0);
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    testsupport::Process process({TORVANE_EXE}, "");
    int code = process.wait(5);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "did not end";
    EXPECT_NE(process.errorOutput().find("display"), std::string::npos) << process.errorOutput();
}

TEST(Program, TwoInstancesMeasureOnTheirOwn) {
    Running first;
    ASSERT_NE(first.main, 0u);
    Running second;
    ASSERT_NE(second.main, 0u);
    EXPECT_NE(first.main, second.main);
    ASSERT_TRUE(second.waitForText(CURRENT, 5));
    first.x.requestClose(first.main);
    EXPECT_EQ(first.process.wait(5), 0);
    // The second keeps turning: its record goes on counting revolutions.
    EXPECT_TRUE(second.waitForRevolutions(3, 10));
    EXPECT_TRUE(second.process.running());
    second.x.requestClose(second.main);
    EXPECT_EQ(second.process.wait(5), 0);
}

TEST(AboutBox, OpensWithTheVersionAndClosesOnlyThroughOk) {
    Running run;
    ASSERT_NE(run.main, 0u);
    ASSERT_TRUE(run.waitForText(AVERAGE, 5));

    run.x.key(XK_a, {XK_Alt_L});
    Window box = run.waitForAbout(5);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(run.x.name(box), kTitle);
    EXPECT_NE(run.x.findChild(box, "1.1"), 0u);
    EXPECT_EQ(run.x.findChild(box, "00.00"), 0u);
    EXPECT_NE(run.x.findChild(box, "Torvane Version"), 0u);

    // Esc, the box's own close button and a close request to the disabled main window are all
    // swallowed; meanwhile no revolution runs, so the readouts keep their values.
    std::string current = run.text(CURRENT), average = run.text(AVERAGE);
    run.x.key(XK_Escape);
    run.x.requestClose(box);
    run.x.requestClose(run.main);
    run.x.key(XK_x, {XK_Alt_L});
    sleepSeconds(0.4);
    EXPECT_TRUE(run.x.exists(box));
    EXPECT_TRUE(run.process.running());
    EXPECT_EQ(run.text(CURRENT), current);
    EXPECT_EQ(run.text(AVERAGE), average);

    run.x.key(XK_Return);
    for (int i = 0; i < 200 && run.x.exists(box); ++i)
        sleepSeconds(0.01);
    EXPECT_FALSE(run.x.exists(box));

    // Opened with a click, closed with a click on "OK".
    run.clickCentre(run.control(ABOUT));
    box = run.waitForAbout(5);
    ASSERT_NE(box, 0u);
    Window ok = run.x.findChild(box, "OK");
    ASSERT_NE(ok, 0u);
    run.clickCentre(ok);
    for (int i = 0; i < 200 && run.x.exists(box); ++i)
        sleepSeconds(0.01);
    EXPECT_FALSE(run.x.exists(box));

    run.x.key(XK_x, {XK_Alt_L});
    EXPECT_EQ(run.process.wait(5), 0);
}
