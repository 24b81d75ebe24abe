// SPDX-License-Identifier: MIT
// The built program on the display servers people run it on besides Xvfb: it opens its window,
// its readouts turn, and a close request from another client (as a window manager sends it)
// ends it with exit code 0 and nothing on standard error. A server that is not installed is
// skipped; one that is installed and does not start is a failure.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "display_servers.h"
#include "main_window.h"
#include "monotonic.h"
#include "process.h"
#include "watch.h"
#include "xinput.h"

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using enum testsupport::Control;
using testsupport::kControls;
using testsupport::kTitle;

struct System {
    const char* name;
    std::vector<std::string> programs; // what must be installed
    std::function<std::string(displays::ServerGroup&, const displays::TempDir&)> start;
};

const System kSystems[] = {
    {"Xephyr",
     {"Xephyr"},
     [](displays::ServerGroup& g, const displays::TempDir& dir) {
         return displays::startXephyr(g, testsupport::displayName(), dir);
     }},
    {"Xvnc", {"Xvnc"}, displays::startXvnc},
    {"XvncWithViewer",
     {"Xvnc", "vncviewer"},
     [](displays::ServerGroup& g, const displays::TempDir& dir) {
         return displays::startXvncWithViewer(g, testsupport::displayName(), dir);
     }},
    {"XwaylandInWeston", {"weston", "Xwayland"}, displays::startXwayland},
};

// Failure messages name the system rather than print its bytes.
void PrintTo(const System& system, std::ostream* out) {
    *out << system.name;
}

class ProgramOn : public testing::TestWithParam<System> {};

bool numberAbove0(const std::string& text) {
    return !text.empty() && std::stod(text) > 0;
}

TEST_P(ProgramOn, OpensTurnsAndClosesCleanly) {
    const System& system = GetParam();
    for (const auto& program : system.programs)
        if (!displays::installed(program))
            GTEST_SKIP() << program << " is not installed";
    displays::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    displays::ServerGroup servers;
    std::string display = system.start(servers, dir);
    ASSERT_FALSE(display.empty()) << servers.error();

    testsupport::Process program({TORVANE_EXE, "--print"}, display, {}, {}, true);
    testsupport::XClient x(display.c_str());
    ASSERT_NE(x.display(), nullptr);
    Window main = x.waitForWindow(kTitle, 30, program.pid());
    ASSERT_NE(main, 0u) << program.errorOutput();
    std::vector<Window> controls = x.children(main);
    ASSERT_EQ(controls.size(), kControls);

    // Three revolutions counted in the program's record prove it measuring; the Average and
    // Fastest readouts come up with the tenth revolution.
    testsupport::RecordedRevolutions record(program.outputFd());
    EXPECT_GE(record.waitFor(3, 30), 3) << program.errorOutput();
    for (double waited = 0; waited < 30 && x.name(controls[FASTEST]).empty(); waited += 0.01)
        toolkit::sleepSeconds(0.01);
    EXPECT_TRUE(numberAbove0(x.name(controls[CURRENT]))) << x.name(controls[CURRENT]);
    EXPECT_TRUE(numberAbove0(x.name(controls[AVERAGE]))) << x.name(controls[AVERAGE]);
    EXPECT_TRUE(numberAbove0(x.name(controls[FASTEST]))) << x.name(controls[FASTEST]);

    x.requestClose(main);
    EXPECT_EQ(program.wait(15), 0) << program.errorOutput();
    EXPECT_EQ(program.errorOutput(), "");
    EXPECT_FALSE(x.exists(main));
}

// Weston makes the display's listening socket and hands it to the Xwayland it starts, so the
// socket's peer is the compositor, which holds none of the program's connection: the record
// does not take its CPU for the X server's.
TEST(ProgramOnXwayland, TheCompositorIsNotTakenForTheServer) {
    for (const char* program : {"weston", "Xwayland"})
        if (!displays::installed(program))
            GTEST_SKIP() << program << " is not installed";
    displays::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    displays::ServerGroup servers;
    std::string display = displays::startXwayland(servers, dir);
    ASSERT_FALSE(display.empty()) << servers.error();
    std::string out = dir.path() + "/print.txt";
    testsupport::Process program(
        {"/bin/sh", "-c", "exec \"$0\" --print --revolutions 25 >\"$1\"", TORVANE_EXE, out},
        display);
    ASSERT_EQ(program.wait(30), 0) << program.errorOutput();
    std::ifstream in(out);
    std::string line, end;
    while (std::getline(in, line))
        end = line;
    EXPECT_EQ(end.rfind("end ", 0), 0u) << end;
    EXPECT_NE(end.find(" server_cpu=- shared=- "), std::string::npos) << end;
}

INSTANTIATE_TEST_SUITE_P(Servers, ProgramOn, testing::ValuesIn(kSystems),
                         [](const testing::TestParamInfo<System>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
