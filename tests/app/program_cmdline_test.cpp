// SPDX-License-Identifier: MIT
// The built program's command line from outside: the display given as an option is the one it
// opens, whatever $DISPLAY says; the X options place the window (-geometry), set resources
// (-xrm) and show in WM_COMMAND as the X tools read them; --help and --version answer without
// any display; a bad argument is refused before anything is opened.
#include "app_fixture.h"

#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const std::string kBogusDisplay = ":9999";

TEST(CommandLine, TheDisplayOptionWinsOverDisplay) {
    const std::string ours = testsupport::displayName();
    struct Case {
        std::vector<std::string> args;
        std::string environment; // DISPLAY, "" for unset
    } cases[] = {
        {{"-display", ours}, ""},
        {{"--display", ours}, kBogusDisplay},
        {{"--display=" + ours}, kBogusDisplay},
    };
    testsupport::XClient x(ours.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testsupport::Process p(argv, c.environment);
        EXPECT_NE(x.waitForWindow(app::kTitle, 10, p.pid()), 0u) << p.errorOutput();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(10), 0) << p.errorOutput();
    }
}

TEST(CommandLine, QuestionsAndMistakesNeedNoDisplay) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* outputStart; // the start of what it writes on stdout
        const char* errorStart;  // the start of what it writes on stderr
    } cases[] = {
        {{"--help"}, 0, "Usage: torvane ", ""},
        {{"-help"}, 0, "Usage: torvane ", ""},
        {{"--version"}, 0, "torvane 1.", ""},
        {{"-version"}, 0, "torvane 1.", ""},
        {{"--bogus"}, 2, "", "torvane: unknown option '--bogus'\nUsage: torvane "},
        {{"-display"}, 2, "", "torvane: a display name must follow '-display'\nUsage: torvane "},
        {{"-geometry", "300x200+0+0"},
         2,
         "",
         "torvane: the window's size is fixed: -geometry takes a place +X+Y or -X-Y, not "
         "'300x200+0+0'\n"},
        {{"-geometry", "+0+99999999999"},
         2,
         "",
         "torvane: -geometry takes a place +X+Y or -X-Y (0 to 32767), not '+0+99999999999'\n"},
        {{"-xrm"}, 2, "", "torvane: a resource must follow '-xrm'\n"},
        {{"-xrm", "Xft.dpi"}, 2, "", "torvane: -xrm takes a resource as 'NAME: VALUE'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testsupport::Process p(argv, kBogusDisplay, {}, {}, true);
        EXPECT_EQ(p.wait(10), c.exitCode);
        std::string out(4096, '\0');
        ssize_t got = read(p.outputFd(), out.data(), out.size());
        out.resize(got > 0 ? std::size_t(got) : 0);
        EXPECT_TRUE(*c.outputStart ? out.rfind(c.outputStart, 0) == 0 : out.empty()) << out;
        std::string err = p.errorOutput();
        if (*c.errorStart)
            EXPECT_EQ(err.rfind(c.errorStart, 0), 0u) << err;
        else
            EXPECT_EQ(err, "");
    }
}

// An answer with standard output closed is not written: the descriptor the program opens in
// its place leads nowhere, and the program says so and ends with 1.
TEST(CommandLine, AnAnswerWithStandardOutputClosedFails) {
    for (const char* question : {"--help", "--version"}) {
        SCOPED_TRACE(question);
        testsupport::Process p({TORVANE_EXE, question}, kBogusDisplay, {}, {1});
        EXPECT_EQ(p.wait(10), 1);
        EXPECT_EQ(p.errorOutput(), "torvane: cannot write the answer\n");
    }
}

// -geometry from each edge, read from outside: where the server has the main window, and what
// its size hints tell a window manager (the user's place, the gravity of its corner).
TEST(XOptions, GeometryPlacesTheWindowFromTheEdgesItNames) {
    testsupport::XClient x;
    Display* dpy = x.display();
    const int screenWidth = DisplayWidth(dpy, DefaultScreen(dpy)),
              screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
    struct Case {
        const char* geometry;
        bool fromRight, fromBottom; // the edges the distances below are from
        int dx, dy;
        int gravity;
    } cases[] = {
        {"+100+50", false, false, 100, 50, NorthWestGravity},
        {"-0-0", true, true, 0, 0, SouthEastGravity},
        {"-10+20", true, false, 10, 20, NorthEastGravity},
        {"+0-5", false, true, 0, 5, SouthWestGravity},
        {"+30000+30000", true, true, 0, 0, NorthWestGravity}, // moved onto the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        testsupport::Process p({TORVANE_EXE, "-geometry", c.geometry}, testsupport::displayName());
        Window main = x.waitForWindow(app::kTitle, 10, p.pid());
        ASSERT_NE(main, 0u) << p.errorOutput();
        testsupport::ScreenBox box = testsupport::screenBox(dpy, main);
        EXPECT_EQ(c.fromRight ? screenWidth - (box.x + box.width) : box.x, c.dx);
        EXPECT_EQ(c.fromBottom ? screenHeight - (box.y + box.height) : box.y, c.dy);
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(dpy, main, &hints, &supplied));
        EXPECT_TRUE(hints.flags & USPosition);
        EXPECT_FALSE(hints.flags & PPosition);
        EXPECT_TRUE(hints.flags & PWinGravity);
        EXPECT_EQ(hints.win_gravity, c.gravity);
        EXPECT_EQ(hints.min_width, box.width) << "the size is no longer fixed";
        EXPECT_EQ(hints.max_width, box.width);
        x.requestClose(main);
        EXPECT_EQ(p.wait(10), 0) << p.errorOutput();
    }
}

// The main window's size, which follows Xft.dpi, from -xrm and from the server's resources
// (RESOURCE_MANAGER, as xrdb sets it): the command line gives what the server's resources give,
// and wins over them.
TEST(XOptions, XrmSetsAResourceWithoutXrdb) {
    testsupport::XClient x;
    Display* dpy = x.display();
    Window root = DefaultRootWindow(dpy);
    auto setServerResources = [&](const std::string& text) {
        if (text.empty())
            XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
        else
            XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.c_str()), int(text.size()));
        XSync(dpy, False);
    };
    auto sizeWith = [&](const std::string& serverResources,
                        const std::vector<std::string>& options) {
        setServerResources(serverResources);
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        testsupport::Process p(argv, testsupport::displayName());
        Window main = x.waitForWindow(app::kTitle, 10, p.pid());
        testsupport::ScreenBox box{};
        if (main) {
            box = testsupport::screenBox(dpy, main);
            x.requestClose(main);
        }
        EXPECT_EQ(p.wait(10), 0) << p.errorOutput();
        setServerResources("");
        return std::make_pair(box.width, box.height);
    };
    auto plain = sizeWith("", {});
    auto byServer = sizeWith("Xft.dpi:\t144\n", {});
    auto byOption = sizeWith("", {"-xrm", "Xft.dpi: 144"});
    auto overServer =
        sizeWith("Xft.dpi:\t72\n", {"-xrm", "*background: red", "-xrm", "Xft.dpi: 144"});
    std::printf("96 dpi: %d x %d; 144 dpi: %d x %d\n", plain.first, plain.second, byOption.first,
                byOption.second);
    EXPECT_GT(byServer.first, plain.first * 5 / 4) << "the server's Xft.dpi changed nothing";
    EXPECT_EQ(byOption, byServer);
    EXPECT_EQ(overServer, byServer);
}

// WM_COMMAND holds the command line as the program got it, and xlsclients lists the program by
// it.
TEST(XOptions, WmCommandListsTheProgram) {
    testsupport::XClient x;
    Display* dpy = x.display();
    const std::vector<std::string> argv{TORVANE_EXE, "--clock=us", "-geometry", "+7+9"};
    testsupport::Process p(argv, testsupport::displayName());
    Window main = x.waitForWindow(app::kTitle, 10, p.pid());
    ASSERT_NE(main, 0u) << p.errorOutput();
    char** got = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetCommand(dpy, main, &got, &count));
    std::vector<std::string> command(got, got + count);
    XFreeStringList(got);
    EXPECT_EQ(command, argv);

    std::string listing;
    std::string shell = "xlsclients -l -display " + testsupport::displayName();
    if (std::FILE* in = popen(shell.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, in))
            listing += buffer;
        EXPECT_EQ(pclose(in), 0);
    }
    EXPECT_NE(listing.find("Command:  " TORVANE_EXE " --clock=us -geometry +7+9\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Instance/Class:  torvane/Torvane"), std::string::npos) << listing;
    x.requestClose(main);
    EXPECT_EQ(p.wait(10), 0) << p.errorOutput();
}

} // namespace
