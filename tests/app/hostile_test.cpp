// SPDX-License-Identifier: MIT
// The program among careless parents and unfriendly neighbours: standard descriptors closed at
// start, a connection lost while it writes, other clients that destroy or resize its windows,
// and keyboard layouts without Latin letters.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"
#include "xrelay.h"
#include "xvfb.h"

#include <X11/Xlib.h>

#include <csignal>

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
