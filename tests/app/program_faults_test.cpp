// SPDX-License-Identifier: MIT
// The program under faults: no display, a server that dies while the motor turns, a display
// without fonts, and a window that is minimised, covered or unmapped.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"
#include "monotonic.h"
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

using app::Program;

// A DISPLAY that names no server (the unset one is Program.WithoutADisplayItSaysSoAndFails).
TEST(Faults, ADisplayThatDoesNotAnswerIsReportedAndFails) {
    testsupport::Process p({TORVANE_EXE}, ":999");
    int code = p.wait(10);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "still running without a display";
    EXPECT_NE(p.errorOutput().find("cannot open the X display \":999\""), std::string::npos)
        << p.errorOutput();
}

// With the limit of open files reached before the connection is made (descriptors 0-2 and the
// program's own wake-up pipe take all five), the message names that cause.
TEST(Faults, NoDescriptorLeftForTheConnectionIsNamedAsTheCause) {
    // A sanitizer's leak check at exit needs descriptors of its own, and the limit leaves none.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string noLeakCheck =
        std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
    testsupport::Process p({"/bin/sh", "-c",
                            "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 5; exec \"$0\"",
                            TORVANE_EXE},
                           testsupport::displayName(), {noLeakCheck});
    EXPECT_EQ(p.wait(10), 1);
    EXPECT_EQ(p.errorOutput(), "torvane: cannot open the X display \"" +
                                   testsupport::displayName() +
                                   "\": no file descriptor is free for the connection (" +
                                   std::strerror(EMFILE) + ")\n");
}

// An Xft.dpi at which the window would be larger than the screen (960 dpi on 1024 x 768) is
// lowered to the largest resolution at which it fits, with one line saying so: the whole window
// is on the screen, filling it in one direction, and its Exit button ends the program.
TEST(Faults, AResolutionTooLargeForTheScreenIsLoweredUntilTheWindowFits) {
    testsupport::Xvfb server("1024x768x24");
    ASSERT_FALSE(server.display().empty()) << server.error();
    {
        testsupport::XClient x(server.display().c_str());
        std::string db = "Xft.dpi:\t960\n";
        XChangeProperty(x.display(), DefaultRootWindow(x.display()), XA_RESOURCE_MANAGER, XA_STRING,
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(db.data()),
                        int(db.size()));
        XSync(x.display(), False);
    }
    Program program(server.display());
    ASSERT_TRUE(program.start()) << program.process().errorOutput();
    Display* dpy = program.x().display();
    auto onScreen = [dpy](Window w, XRectangle* r) {
        XWindowAttributes wa{};
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(dpy, w, &wa) ||
            !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
            return false;
        *r = XRectangle{short(x), short(y), (unsigned short)wa.width, (unsigned short)wa.height};
        return x >= 0 && y >= 0 && x + wa.width <= 1024 && y + wa.height <= 768;
    };
    XRectangle main{}, exit{};
    EXPECT_TRUE(onScreen(program.mainWindow(), &main))
        << main.x << "," << main.y << " " << main.width << " x " << main.height;
    EXPECT_TRUE(onScreen(program.control(app::EXIT), &exit))
        << exit.x << "," << exit.y << " " << exit.width << " x " << exit.height;
    EXPECT_TRUE(main.width > 1024 * 9 / 10 || main.height > 768 * 9 / 10)
        << "lowered further than needed: " << main.width << " x " << main.height;
    std::string err = program.process().errorOutput();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("torvane: at 960 dpi the window would be ", 0), 0u) << err;
    EXPECT_NE(err.find("larger than the screen (1024 x 768)"), std::string::npos) << err;

    program.x().click(program.control(app::EXIT), exit.width / 2, exit.height / 2);
    EXPECT_EQ(program.process().wait(10), 0);
}

// The server goes away in the middle of the measurement, or while the About box's modal loop
// waits for input: the program notices at its next request or wake-up, says so and ends with a
// failure status within a second.
TEST(Faults, ServerKilledWhileTheMotorTurnsEndsTheProgramAtOnce) {
    for (bool aboutOpen : {false, true}) {
        SCOPED_TRACE(aboutOpen ? "About box open" : "motor turning");
        testsupport::Xvfb other;
        ASSERT_FALSE(other.display().empty()) << other.error();
        auto program = std::make_unique<Program>(other.display());
        ASSERT_TRUE(program->start());
        ASSERT_TRUE(program->revolutionsAfter(program->revolutions(), 5));
        if (aboutOpen) {
            program->x().key(XK_a, {XK_Alt_L});
            ASSERT_TRUE(program->waitForAbout(true));
        }
        testsupport::Process* proc = &program->process();
        program->disconnect(); // ours goes first, so that only the program sees the server die
        double t0 = toolkit::monotonicSeconds();
        ::kill(other.pid(), SIGKILL);
        int code = proc->wait(5);
        double took = toolkit::monotonicSeconds() - t0;
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "the program did not end after its server died";
        EXPECT_LT(took, 1.0);
        EXPECT_NE(proc->errorOutput().find("connection to the X server was lost"),
                  std::string::npos)
            << proc->errorOutput();
    }
}

// With fontconfig finding no font at all, the program still opens its window and measures,
// laid out in the classic system font's cell, and says on standard error why it shows no text.
TEST(Faults, ADisplayWithoutFontsStillMeasuresAndSaysWhy) {
    std::string conf = testing::TempDir() + "torvane-no-fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    Program program(testsupport::displayName(), {"FONTCONFIG_FILE=" + conf});
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(program.revolutionsAfter(program.revolutions(), 20));
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(10), 0);
    EXPECT_NE(program.process().errorOutput().find("no font"), std::string::npos)
        << program.process().errorOutput();
    std::remove(conf.c_str());
}

// What a window manager does to a window it minimises is to unmap it; a window covered by
// another gets exposures when it is uncovered. Neither stops the measurement, and afterwards the
// panel and the motor show again.
TEST(Faults, MinimisedCoveredOrUnmappedTheMotorKeepsTurning) {
    Program program;
    ASSERT_TRUE(program.start());
    Display* dpy = program.x().display();
    Window main = program.mainWindow();
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(dpy, main, &wa));

    // Minimised: the program's own request, then the unmap a window manager would do.
    XIconifyWindow(dpy, main, DefaultScreen(dpy));
    XUnmapWindow(dpy, main);
    XSync(dpy, False);
    long before = program.revolutions();
    EXPECT_TRUE(program.revolutionsAfter(before, 200)) << "no measurement while unmapped";
    app::sleepSeconds(1.5);
    EXPECT_GT(program.revolutions(), before + 200);
    XMapWindow(dpy, main);
    XSync(dpy, False);

    // Covered by a window of another client, and uncovered.
    Window cover = testsupport::coverWindow(dpy, WhitePixel(dpy, DefaultScreen(dpy)), 1024, 768);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    before = program.revolutions();
    EXPECT_TRUE(program.revolutionsAfter(before, 200)) << "no measurement while covered";
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(program.revolutionsAfter(program.revolutions(), 50));
    app::sleepSeconds(0.2);

    // The panel's button face and the motor's crimson fins are on the screen again.
    EXPECT_EQ(program.x().pixel(main, 3, wa.height / 2), 0xC0C0C0u) << "panel not repainted";
    Window picture = program.control(app::PICTURE);
    XWindowAttributes pa;
    ASSERT_TRUE(XGetWindowAttributes(dpy, picture, &pa));
    EXPECT_EQ(program.x().pixel(picture, pa.width * 37 / 100, pa.height * 31 / 100), 0xC00040u)
        << "no motor frame after the cover went";

    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
    EXPECT_EQ(program.process().errorOutput(), "") << "the program reported errors";
}

} // namespace
