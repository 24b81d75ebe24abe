// SPDX-License-Identifier: MIT
// Termination signals while the About box is open: the box ends first, as its "OK" ends it,
// then the main window closes, and the program exits 0 with nothing on standard error and no
// window left. A second signal during that close ends the program at once, also with 0.
#include "app_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

// The order in which the program's two windows leave the screen, seen by another client.
class UnmapOrder {
  public:
    UnmapOrder(Display* dpy, Window main, Window box) : dpy_(dpy), main_(main), box_(box) {
        XSelectInput(dpy_, main_, StructureNotifyMask);
        XSelectInput(dpy_, box_, StructureNotifyMask);
        XSync(dpy_, False);
    }
    // The windows in the order their UnmapNotify or DestroyNotify came, each once.
    std::vector<Window> read(double seconds) {
        std::vector<Window> order;
        for (double waited = 0; waited < seconds && order.size() < 2; waited += 0.01) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                Window w = ev.type == UnmapNotify     ? ev.xunmap.window
                           : ev.type == DestroyNotify ? ev.xdestroywindow.window
                                                      : 0;
                if ((w == main_ || w == box_) &&
                    std::find(order.begin(), order.end(), w) == order.end())
                    order.push_back(w);
            }
            app::sleepFor(0.01);
        }
        return order;
    }

  private:
    Display* dpy_;
    Window main_, box_;
};

TEST(Signals, WithTheAboutBoxOpenTheBoxEndsFirstThenTheProgramExitsZero) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        app::Program program;
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        program.x().key(XK_a, {XK_Alt_L});
        ASSERT_TRUE(program.waitForAbout(true));
        Window main = program.mainWindow(), box = program.aboutBox();
        UnmapOrder order(program.x().display(), main, box);
        program.process().signal(sig);
        EXPECT_EQ(program.process().wait(10), 0);
        EXPECT_EQ(order.read(5), (std::vector<Window>{box, main})) << "box first, then main";
        EXPECT_EQ(program.process().errorOutput(), "");
        EXPECT_FALSE(program.x().exists(main));
        EXPECT_FALSE(program.x().exists(box));
    }
}

// Ctrl+C pressed twice: the second comes while the first is still ending the box or closing
// the main window, or after; whichever way, the program ends with 0 and leaves nothing.
TEST(Signals, ASecondSignalRightAfterTheFirstStillEndsWithZero) {
    for (double gap : {0.0, 0.001, 0.01, 0.05}) {
        SCOPED_TRACE(gap);
        app::Program program;
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        program.x().key(XK_a, {XK_Alt_L});
        ASSERT_TRUE(program.waitForAbout(true));
        Window main = program.mainWindow(), box = program.aboutBox();
        program.process().signal(SIGINT);
        app::sleepFor(gap);
        program.process().signal(SIGINT);
        EXPECT_EQ(program.process().wait(10), 0);
        EXPECT_EQ(program.process().errorOutput(), "");
        EXPECT_FALSE(program.x().exists(main));
        EXPECT_FALSE(program.x().exists(box));
    }
}

} // namespace
