// SPDX-License-Identifier: MIT
// The program among careless parents and unfriendly neighbours: standard descriptors closed at
// start, a connection lost while it writes, other clients that destroy or resize its windows,
// and keyboard layouts without Latin letters.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"
#include "xrelay.h"
#include "xvfb.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::linesOf;

using testsupport::ScreenBox;
using testsupport::screenBox;

namespace {

using app::Program;

// Started with standard error (or all three standard descriptors) closed and a reason to write
// on it at once (fontconfig cannot read its configuration): the program still shows its window
// and measures, and a termination signal still ends it in order.
TEST(Hostile, ClosedStandardDescriptorsDoNotReachTheConnection) {
    for (const std::vector<int>& closed : {std::vector<int>{2}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE(closed.size() == 1 ? "stderr closed" : "0, 1 and 2 closed");
        Program program(testsupport::displayName(), {"FONTCONFIG_FILE=/nonexistent.conf"}, closed);
        ASSERT_TRUE(program.start()) << "no window or no measurement";
        program.process().signal(SIGTERM);
        EXPECT_EQ(program.process().wait(5), 0);
    }
}

} // namespace

// The connection breaks while the motor turns: the program's next write meets a socket that
// takes nothing more (the relay between it and the server has stopped reading). That write, not
// only a read, must lead to the message and the status of a lost connection, not to a silent
// death by SIGPIPE.
TEST(Hostile, AConnectionBrokenAtAWriteIsReportedLikeAnyOtherLoss) {
    testsupport::XRelay relay(testsupport::displayName());
    ASSERT_FALSE(relay.display().empty()) << "no free display number for the relay";
    testsupport::Process program({TORVANE_EXE}, relay.display());
    testsupport::XClient x(testsupport::displayName().c_str());
    ASSERT_NE(x.waitForWindow(app::kTitle, 10, program.pid()), 0u);
    app::sleepFor(0.3);
    relay.stopReading();
    EXPECT_EQ(program.wait(5), 3);
    EXPECT_NE(program.errorOutput().find("connection to the X server was lost"), std::string::npos)
        << program.errorOutput();
}

// Another client destroys the main window, as a tool that closes windows by force does, while
// the motor turns or while the About box is open: the program ends at once through its own
// close, says in one line what happened, and fails, since nobody asked it to close.
TEST(Hostile, TheMainWindowDestroyedByAnotherClientEndsTheProgram) {
    for (bool aboutOpen : {false, true}) {
        SCOPED_TRACE(aboutOpen ? "About box open" : "motor turning");
        Program program;
        ASSERT_TRUE(program.start());
        if (aboutOpen) {
            program.x().key(XK_a, {XK_Alt_L});
            ASSERT_TRUE(program.waitForAbout(true));
        }
        testsupport::XClient other(testsupport::displayName().c_str());
        XDestroyWindow(other.display(), program.mainWindow());
        other.sync();
        EXPECT_EQ(program.process().wait(5), 4);
        std::vector<std::string> lines = linesOf(program.process().errorOutput());
        ASSERT_EQ(lines.size(), 1u) << program.process().errorOutput();
        EXPECT_NE(lines[0].find("destroyed by another X client"), std::string::npos) << lines[0];
        EXPECT_FALSE(program.aboutBox()) << "the About box outlived its owner";
    }
}

// Another client destroys the About box, or a window inside it (its OK button, its first
// control): the box ends as its "OK" would end it, the meter turns on, the box opens again, and
// the program ends normally, having reported nothing.
TEST(Hostile, TheAboutBoxOrAWindowInItDestroyedByAnotherClientEndsTheBoxOnly) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    enum Target { BOX, OK_BUTTON, FIRST_CONTROL };
    for (Target target : {BOX, OK_BUTTON, FIRST_CONTROL, BOX}) {
        SCOPED_TRACE(target == BOX ? "the box" : target == OK_BUTTON ? "its OK" : "a control");
        program.x().key(XK_a, {XK_Alt_L});
        ASSERT_TRUE(program.waitForAbout(true));
        Window box = program.aboutBox();
        std::vector<Window> inside = other.children(box);
        ASSERT_FALSE(inside.empty());
        Window ok = other.findChild(box, "OK");
        ASSERT_NE(ok, 0u);
        XDestroyWindow(other.display(), target == BOX         ? box
                                        : target == OK_BUTTON ? ok
                                                              : inside.front());
        other.sync();
        ASSERT_TRUE(program.waitForAbout(false)) << "the box stayed open";
        ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 10)) << "the meter stopped";
    }
    program.x().key(XK_x, {XK_Alt_L});
    EXPECT_EQ(program.process().wait(5), 0);
    EXPECT_EQ(program.process().errorOutput(), "");
}

// Another client destroys one window inside the main window (the picture, a readout, a
// button) while the motor turns or while the About box is open: that is the loss of the main
// window, said in one line that names what was lost, with the orderly close and status 4, and
// no X error about the lost window reported as the program's own.
TEST(Hostile, AWindowInsideTheMainWindowDestroyedByAnotherClientEndsTheProgram) {
    struct Case {
        app::Control control;
        const char* named; // a part of the line that names it
        bool aboutOpen;
    };
    for (const Case& c :
         {Case{app::PICTURE, "static control", false}, Case{app::CURRENT, "control \"", false},
          Case{app::EXIT, "control \"E&xit\"", false},
          Case{app::PICTURE, "static control", true}}) {
        SCOPED_TRACE("control " + std::to_string(int(c.control)) +
                     (c.aboutOpen ? ", About box open" : ""));
        Program program;
        ASSERT_TRUE(program.start());
        if (c.aboutOpen) {
            program.x().key(XK_a, {XK_Alt_L});
            ASSERT_TRUE(program.waitForAbout(true));
        }
        testsupport::XClient other(testsupport::displayName().c_str());
        XDestroyWindow(other.display(), program.control(c.control));
        other.sync();
        EXPECT_EQ(program.process().wait(5), 4);
        std::vector<std::string> lines = linesOf(program.process().errorOutput());
        ASSERT_EQ(lines.size(), 1u) << program.process().errorOutput();
        EXPECT_NE(lines[0].find("destroyed by another X client"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(app::kTitle), std::string::npos) << lines[0];
        EXPECT_FALSE(other.exists(program.mainWindow())) << "the main window stayed";
    }
}

// Sends `w` a structure event of `type` as another client can (XSendEvent): send_event set.
void sendStructureEvent(Display* dpy, Window w, int type, int x = 0, int y = 0, int width = 0,
                        int height = 0) {
    XEvent ev{};
    if (type == ConfigureNotify) {
        ev.xconfigure.type = ConfigureNotify;
        ev.xconfigure.event = ev.xconfigure.window = w;
        ev.xconfigure.x = x;
        ev.xconfigure.y = y;
        ev.xconfigure.width = width;
        ev.xconfigure.height = height;
    } else {
        ev.xdestroywindow.type = type;
        ev.xdestroywindow.event = ev.xdestroywindow.window = w;
    }
    XSendEvent(dpy, w, False, StructureNotifyMask, &ev);
    XSync(dpy, False);
}

bool whollyOnScreen(Display* dpy, const ScreenBox& p) {
    return p.x >= 0 && p.y >= 0 && p.x + p.width <= DisplayWidth(dpy, DefaultScreen(dpy)) &&
           p.y + p.height <= DisplayHeight(dpy, DefaultScreen(dpy));
}

// Opens the About box with Alt+A and checks that it lies wholly on the screen; `box` is where.
void openAboutWhollyOnScreen(Program& program, Display* dpy, ScreenBox* box) {
    program.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(program.waitForAbout(true));
    *box = screenBox(dpy, program.aboutBox());
    EXPECT_TRUE(whollyOnScreen(dpy, *box)) << "About box at " << box->x << ", " << box->y;
}

// Destroy notices that another client sends for the main window and for a window inside it
// tell nothing: the program measures on, keeps its windows, reports nothing, and ends normally.
TEST(Hostile, DestroyNoticesSentByAnotherClientAreNotBelieved) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    sendStructureEvent(other.display(), program.mainWindow(), DestroyNotify);
    sendStructureEvent(other.display(), program.control(app::PICTURE), DestroyNotify);
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 10)) << "the meter stopped";
    EXPECT_EQ(program.process().wait(0.2), -1) << "it ended";
    EXPECT_TRUE(other.exists(program.mainWindow()));
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(5), 0);
    EXPECT_EQ(program.process().errorOutput(), "");
}

// A configure notice another client sends for the main window, with a place far off every
// screen and a size it does not have, moves and sizes nothing: the main window keeps its size
// and the About box opens where the main window really is, wholly on the screen, and answers
// its keys.
TEST(Hostile, AConfigureNoticeSentByAnotherClientMovesNothing) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    Display* dpy = other.display();
    Window main = program.mainWindow();
    const ScreenBox before = screenBox(dpy, main);
    sendStructureEvent(dpy, main, ConfigureNotify, -6524, 19476, 3000, 2000);
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 3));
    ScreenBox box;
    ASSERT_NO_FATAL_FAILURE(openAboutWhollyOnScreen(program, dpy, &box));
    EXPECT_GE(box.x, before.x) << "not over the main window";
    EXPECT_GE(box.y, before.y) << "not over the main window";
    program.x().key(XK_Return);
    EXPECT_TRUE(program.waitForAbout(false)) << "the box did not take its keys";
    ScreenBox after = screenBox(dpy, main);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
    EXPECT_EQ(program.process().errorOutput(), "");
}

// With the main window moved by another client to where the About box would not fit below
// and right of it, and to where its own top left lies off the screen, the box still opens
// wholly on the screen.
TEST(Hostile, TheAboutBoxOpensWhollyOnTheScreenWhereverItsOwnerIs) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    Display* dpy = other.display();
    Window main = program.mainWindow();
    const int width = DisplayWidth(dpy, DefaultScreen(dpy)),
              height = DisplayHeight(dpy, DefaultScreen(dpy));
    for (ScreenBox to : {ScreenBox{width - 40, height - 30, 0, 0}, ScreenBox{-200, -150, 0, 0}}) {
        SCOPED_TRACE("main window at " + std::to_string(to.x) + ", " + std::to_string(to.y));
        XMoveWindow(dpy, main, to.x, to.y);
        other.sync();
        app::sleepFor(0.1);
        ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 2));
        ScreenBox box;
        ASSERT_NO_FATAL_FAILURE(openAboutWhollyOnScreen(program, dpy, &box));
        program.x().key(XK_Return);
        ASSERT_TRUE(program.waitForAbout(false));
    }
    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
}

// Presses the key `code` with Alt held, by key code: a layout without Latin letters has no
// keysym XK_a to look a key code up by.
void altKey(Display* dpy, KeyCode code) {
    KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
    XTestFakeKeyEvent(dpy, alt, True, 0);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    XTestFakeKeyEvent(dpy, alt, False, 0);
    XSync(dpy, False);
}

// With a Cyrillic layout active, Alt and the key at the place of A opens the About box and Alt
// and the key at the place of X ends the program: alone (the map has no Latin letter at all),
// first of two with the Latin one second, and second of two with the Latin one active; and set
// while the program runs.
TEST(Hostile, MnemonicsWorkWithALayoutWithoutLatinLetters) {
    struct Case {
        const char* layouts;
        int group; // the group made active
        bool whileRunning;
    };
    for (const Case& c : {Case{"ru", 0, false}, Case{"ru,us", 0, false}, Case{"us,ru", 1, false},
                          Case{"ru", 0, true}}) {
        SCOPED_TRACE(std::string(c.layouts) + ", group " + std::to_string(c.group) +
                     (c.whileRunning ? ", set while running" : ""));
        testsupport::Xvfb server;
        ASSERT_FALSE(server.display().empty()) << server.error();
        testsupport::XClient x(server.display().c_str());
        KeyCode keyA = XKeysymToKeycode(x.display(), XK_a),
                keyX = XKeysymToKeycode(x.display(), XK_x);
        auto setLayout = [&] {
            std::string command =
                "setxkbmap -display " + server.display() + " -layout " + c.layouts;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            XkbLockGroup(x.display(), XkbUseCoreKbd, unsigned(c.group));
            x.sync();
        };
        if (!c.whileRunning)
            setLayout();
        Program program(server.display());
        ASSERT_TRUE(program.start());
        if (c.whileRunning) {
            program.x().key(XK_a, {XK_Alt_L}); // the Latin map first read
            ASSERT_TRUE(program.waitForAbout(true));
            program.x().key(XK_Return);
            ASSERT_TRUE(program.waitForAbout(false));
            setLayout();
            app::sleepFor(0.2); // the new map's notice reaches the program
        }
        altKey(x.display(), keyA);
        ASSERT_TRUE(program.waitForAbout(true)) << "Alt and the key of A did not open the box";
        x.key(XK_Return);
        ASSERT_TRUE(program.waitForAbout(false));
        ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 2)); // the focus is back
        altKey(x.display(), keyX);
        EXPECT_EQ(program.process().wait(5), 0) << "Alt and the key of X did not end it";
    }
}

// The size of a window as the server has it.
struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
Size sizeOf(Display* dpy, Window w) {
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, w, &wa);
    return {wa.width, wa.height};
}

bool waitForSize(Display* dpy, Window w, Size size, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.01) {
        if (sizeOf(dpy, w) == size)
            return true;
        app::sleepFor(0.01);
    }
    return false;
}

// Another client resizes the main window, with no window manager in between: the program asks
// for its own size again and has it back, and goes on measuring.
TEST(Hostile, AResizeFromAnotherClientIsAskedBack) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    Window main = program.mainWindow();
    const Size own = sizeOf(other.display(), main);
    for (Size imposed : {Size{500, 400}, Size{100, 60}}) {
        XResizeWindow(other.display(), main, unsigned(imposed.width), unsigned(imposed.height));
        other.sync();
        EXPECT_TRUE(waitForSize(other.display(), main, own, 3))
            << "still " << sizeOf(other.display(), main).width << " x "
            << sizeOf(other.display(), main).height;
    }
    EXPECT_TRUE(program.revolutionsAfter(program.revolutions(), 10));
    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
}

// A window manager that refuses the program's own size keeps a larger one imposed (this test
// client, taking the root's redirection, answers each request with the size it gave): the
// program asks back once, not in a loop, and paints the area beyond its layout in the panel's
// colour instead of leaving what lay beneath.
TEST(Hostile, AnImposedSizeIsAskedBackOnceAndPaintedWhole) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient manager(testsupport::displayName().c_str());
    Display* dpy = manager.display();
    Window main = program.mainWindow();
    const Size own = sizeOf(dpy, main);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
    const Size imposed{own.width + 120, own.height + 90};
    XResizeWindow(dpy, main, unsigned(imposed.width), unsigned(imposed.height));
    manager.sync();

    int requests = 0;
    for (double waited = 0; waited < 1.0; waited += 0.01) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != ConfigureRequest || ev.xconfigurerequest.window != main)
                continue;
            ++requests;
            XEvent notice{};
            notice.xconfigure.type = ConfigureNotify;
            notice.xconfigure.event = notice.xconfigure.window = main;
            notice.xconfigure.width = imposed.width;
            notice.xconfigure.height = imposed.height;
            XSendEvent(dpy, main, False, StructureNotifyMask, &notice);
            XFlush(dpy);
        }
        app::sleepFor(0.01);
    }
    EXPECT_EQ(requests, 1) << "the program and the manager traded requests";
    ASSERT_EQ(sizeOf(dpy, main), imposed);
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 5));
    const unsigned long face = 0xC0C0C0;
    EXPECT_EQ(manager.pixel(main, own.width + 60, own.height / 2), face) << "right of the layout";
    EXPECT_EQ(manager.pixel(main, own.width / 2, own.height + 45), face) << "below the layout";
    EXPECT_EQ(manager.pixel(main, imposed.width - 1, imposed.height - 1), face) << "the corner";

    XSelectInput(dpy, DefaultRootWindow(dpy), 0);
    manager.sync();
    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
}

// Under a window manager that passes a client's resize through to the window (twm), another
// client's resize is undone the same way: the program's own request back goes through too.
TEST(Hostile, UnderAManagerThatPassesResizesThroughTheSizeComesBack) {
    testsupport::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    // Left to itself twm has the user place each new window, holding the server grabbed until
    // a click; told to take the program's own place, it places nothing. Its fonts are the
    // server's own, which every server has.
    std::string twmrc = testing::TempDir() + "torvane-twmrc";
    std::ofstream(twmrc) << "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\n"
                         << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                         << "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    testsupport::Process twm({"/usr/bin/twm", "-f", twmrc}, server.display());
    Program program(server.display());
    ASSERT_TRUE(program.start());
    testsupport::XClient other(server.display().c_str());
    Display* dpy = other.display();
    Window main = program.mainWindow();
    auto framed = [&] {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, main, &root, &parent, &kids, &n))
            return false;
        XFree(kids);
        return parent != root;
    };
    bool isFramed = false;
    for (double waited = 0; waited < 10 && !(isFramed = framed()); waited += 0.02)
        app::sleepFor(0.02);
    ASSERT_TRUE(isFramed) << "twm did not frame the window: " << twm.errorOutput();
    const Size own = sizeOf(dpy, main);
    XResizeWindow(dpy, main, 500, 400);
    other.sync();
    EXPECT_TRUE(waitForSize(dpy, main, own, 3))
        << "still " << sizeOf(dpy, main).width << " x " << sizeOf(dpy, main).height;
    program.x().requestClose(main);
    EXPECT_EQ(program.process().wait(5), 0);
}

// A display name whose screen number the server does not have, given with -display or in
// DISPLAY, negative, wrapped to 32 bits, or one past the server's count: a clear line naming
// the display and status 1, never a crash.
TEST(Hostile, AScreenNumberTheServerDoesNotHaveIsRefused) {
    const std::string server = testsupport::displayName();
    const std::string base = server.substr(0, server.find('.', server.find(':')));
    struct Case {
        std::string name;
        bool onCommandLine;
    };
    for (const Case& c : {Case{base + ".-1", true}, Case{base + ".4294967295", false},
                          Case{base + ".-1", false}, Case{base + ".1", true}}) {
        SCOPED_TRACE(c.name + (c.onCommandLine ? " with -display" : " in DISPLAY"));
        std::vector<std::string> argv{TORVANE_EXE};
        if (c.onCommandLine)
            argv.insert(argv.end(), {"-display", c.name});
        testsupport::Process program(argv, c.onCommandLine ? server : c.name);
        EXPECT_EQ(program.wait(5), 1);
        std::vector<std::string> lines = linesOf(program.errorOutput());
        ASSERT_EQ(lines.size(), 1u) << program.errorOutput();
        EXPECT_NE(lines[0].find("\"" + c.name + "\""), std::string::npos) << lines[0];
    }
}

namespace {

// The program run with `options`, its standard output (the record) in a file of its own.
class RecordedRun {
  public:
    explicit RecordedRun(const std::vector<std::string>& options) {
        char name[] = "/tmp/torvane-hostile-record-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
        std::vector<std::string> argv{"/bin/sh", "-c",  "out=$1; shift; exec \"$@\" >\"$out\"",
                                      "sh",      path_, TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        process_ = std::make_unique<testsupport::Process>(argv, testsupport::displayName());
    }
    ~RecordedRun() { unlink(path_.c_str()); }
    testsupport::Process& process() { return *process_; }
    // The record's lines of one kind ("tick", "end"), as written so far.
    std::vector<std::string> lines(const std::string& kind) const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(kind + " ", 0) == 0)
                out.push_back(line);
        return out;
    }

  private:
    std::string path_;
    std::unique_ptr<testsupport::Process> process_;
};

// The number after " name=" in a record line; -1 when the field is not there.
double recordField(const std::string& line, const std::string& name) {
    std::size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + name.size() + 2);
}

// The CPU time a process has used, user and system, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2)); // after the command name
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) // fields 14 and 15: utime, stime
        if (n >= 14)
            ticks += std::atof(field.c_str());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Alt+A for `main`: pressed through XTEST as a person would, or sent by another client as key
// events of its own making (XSendEvent), which an unattended run may get from anyone.
void altA(testsupport::XClient& x, Window main, bool sent) {
    if (!sent) {
        x.key(XK_a, {XK_Alt_L});
        return;
    }
    Display* dpy = x.display();
    for (int type : {KeyPress, KeyRelease}) {
        XEvent ev{};
        ev.xkey.type = type;
        ev.xkey.display = dpy;
        ev.xkey.window = main;
        ev.xkey.root = DefaultRootWindow(dpy);
        ev.xkey.state = Mod1Mask;
        ev.xkey.keycode = XKeysymToKeycode(dpy, XK_a);
        ev.xkey.same_screen = True;
        XSendEvent(dpy, main, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    x.sync();
}

// A second viewable top-level window of the program's title (the About box), waited for.
Window waitForBox(testsupport::XClient& x, Window main, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.01) {
        for (Window w : x.topLevels()) {
            XWindowAttributes wa{};
            if (w != main && x.name(w) == app::kTitle &&
                XGetWindowAttributes(x.display(), w, &wa) && wa.map_state == IsViewable)
                return w;
        }
        app::sleepFor(0.01);
    }
    return 0;
}

} // namespace

// A timed run with the About box open, opened by a person's Alt+A or by one another client
// sent, ends on time all the same: the box ends, the window closes, status 0, and the tick
// lines go on once a second while nothing is measured. The box's loop sleeps meanwhile: the
// program uses next to no CPU time. The end may come later than the limit only by the time
// the program takes to wake and close, which is far below the second allowed here; without
// the record's timer the run never ends while the box is open.
TEST(Hostile, ATimedRunEndsOnTimeWhileTheAboutBoxIsOpen) {
    const double kSeconds = 2;
    for (bool sent : {false, true}) {
        SCOPED_TRACE(sent ? "Alt+A sent by another client" : "Alt+A pressed");
        RecordedRun run({"--print", "--seconds", "2"});
        testsupport::XClient x(testsupport::displayName().c_str());
        Window main = x.waitForWindow(app::kTitle, 10, run.process().pid());
        ASSERT_NE(main, 0u);
        std::vector<Window> controls = x.children(main);
        ASSERT_EQ(controls.size(), 12u);
        for (double waited = 0; waited < 10 && x.name(controls[app::CURRENT]).empty();
             waited += 0.01)
            app::sleepFor(0.01); // the first revolution: the window is shown and takes keys
        altA(x, main, sent);
        ASSERT_NE(waitForBox(x, main, 5), 0u) << "Alt+A did not open the About box";
        const std::size_t ticksBefore = run.lines("tick").size();
        const double cpuBefore = cpuSeconds(run.process().pid());
        app::sleepFor(0.5);
        const double cpuUsed = cpuSeconds(run.process().pid()) - cpuBefore;

        ASSERT_EQ(run.process().wait(10), 0) << "the limit did not end the run";
        EXPECT_EQ(run.process().errorOutput(), "");
        EXPECT_LT(cpuUsed, 0.1) << "the box's loop spun";
        std::vector<std::string> ticks = run.lines("tick"), end = run.lines("end");
        ASSERT_EQ(end.size(), 1u);
        const double elapsed = recordField(end[0], "elapsed");
        EXPECT_GE(elapsed, kSeconds);
        EXPECT_LT(elapsed, kSeconds + 1) << end[0];
        ASSERT_GT(ticks.size(), ticksBefore) << "no tick line while the box was open";
        for (std::size_t i = ticksBefore; i < ticks.size(); ++i)
            EXPECT_EQ(recordField(ticks[i], "revolutions"), recordField(end[0], "revolutions"))
                << "measured while the box was open: " << ticks[i];
        EXPECT_FALSE(x.exists(main));
    }
}

namespace {

// A window's place in its parent and its size, as the server has them.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};
Geometry geometryOf(Display* dpy, Window w) {
    Window root;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth);
    return {x, y, int(width), int(height)};
}

// The main window's pixels that show nothing that changes as the motor turns: everything but
// the picture and the insides of the three readouts, which are set to 0.
std::vector<unsigned long> stillPanel(Program& program, testsupport::XClient& x) {
    Display* dpy = x.display();
    Geometry main = geometryOf(dpy, program.mainWindow());
    std::vector<unsigned long> pixels =
        x.colors(program.mainWindow(), 0, 0, main.width, main.height);
    if (pixels.size() != std::size_t(main.width) * std::size_t(main.height))
        return {};
    for (app::Control c : {app::PICTURE, app::FASTEST, app::AVERAGE, app::CURRENT}) {
        Geometry g = geometryOf(dpy, program.control(c));
        for (int row = std::max(g.y, 0); row < std::min(g.y + g.height, main.height); ++row)
            for (int col = std::max(g.x, 0); col < std::min(g.x + g.width, main.width); ++col)
                pixels[std::size_t(row) * std::size_t(main.width) + std::size_t(col)] = 0;
    }
    return pixels;
}

} // namespace

// Another client moves and resizes a readout, or a button, over the panel: the control is soon
// back at its own place and size, and the panel looks as it did before, its wells, labels and
// buttons all painted again where the control lay meanwhile.
TEST(Hostile, AControlMovedOrResizedByAnotherClientIsAskedBack) {
    Program program;
    ASSERT_TRUE(program.start());
    testsupport::XClient other(testsupport::displayName().c_str());
    Display* dpy = other.display();
    const std::vector<unsigned long> before = stillPanel(program, other);
    ASSERT_FALSE(before.empty());
    for (app::Control c : {app::CURRENT, app::EXIT, app::ABOUT}) {
        SCOPED_TRACE(c == app::CURRENT ? "a readout" : c == app::EXIT ? "Exit" : "About");
        Window control = program.control(c);
        const Geometry own = geometryOf(dpy, control);
        XMoveResizeWindow(dpy, control, own.x / 3, own.y / 2, unsigned(own.width * 2),
                          unsigned(own.height + 20));
        other.sync();
        bool back = false;
        for (double waited = 0; waited < 3 && !(back = geometryOf(dpy, control) == own);
             waited += 0.01)
            app::sleepFor(0.01);
        Geometry now = geometryOf(dpy, control);
        EXPECT_TRUE(back) << "at " << now.x << ", " << now.y << ", " << now.width << " x "
                          << now.height;
        std::size_t differ = before.size();
        for (double waited = 0; waited < 3 && differ > 0; waited += 0.02) {
            std::vector<unsigned long> after = stillPanel(program, other);
            differ = after.size() == before.size() ? 0 : before.size();
            for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
                differ += after[i] != before[i];
            if (differ > 0)
                app::sleepFor(0.02);
        }
        EXPECT_EQ(differ, 0u) << "pixels of the panel unlike before";
    }
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 3)) << "the meter stopped";
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(5), 0);
    EXPECT_EQ(program.process().errorOutput(), "");
}

// Where the main window fits the screen only at a lowered resolution (Xft.dpi 960 on 1024 x
// 768, or a screen of 160 x 120 at 96 dpi), the About box, wider than the main window, fits
// as well: it opens wholly on the screen, shows its version, ends on Enter, and adds no line to
// the one about the main window.
TEST(Hostile, TheAboutBoxFitsAScreenTheMainWindowWasFittedTo) {
    struct Case {
        const char* screen;
        int dpi; // Xft.dpi, 0 for none
    };
    for (const Case& c : {Case{"1024x768x24", 960}, Case{"160x120x24", 0}}) {
        SCOPED_TRACE(std::string(c.screen) + " at " + std::to_string(c.dpi ? c.dpi : 96) + " dpi");
        testsupport::Xvfb server(c.screen);
        ASSERT_FALSE(server.display().empty()) << server.error();
        testsupport::XClient x(server.display().c_str());
        if (c.dpi) {
            std::string db = "Xft.dpi:\t" + std::to_string(c.dpi) + "\n";
            XChangeProperty(x.display(), DefaultRootWindow(x.display()), XA_RESOURCE_MANAGER,
                            XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(db.data()), int(db.size()));
            x.sync();
        }
        Program program(server.display());
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        ScreenBox box;
        ASSERT_NO_FATAL_FAILURE(openAboutWhollyOnScreen(program, x.display(), &box));
        EXPECT_NE(x.findChild(program.aboutBox(), "1.1"), 0u) << "no version shown";
        program.x().key(XK_Return);
        EXPECT_TRUE(program.waitForAbout(false));
        program.x().requestClose(program.mainWindow());
        EXPECT_EQ(program.process().wait(5), 0);
        EXPECT_EQ(linesOf(program.process().errorOutput()).size(), 1u)
            << program.process().errorOutput();
    }
}
