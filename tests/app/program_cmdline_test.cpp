// SPDX-License-Identifier: MIT
// The built program's command line from outside: the display given as an option is the one it
// opens, whatever $DISPLAY says; --help and --version answer without any display; a bad
// argument is refused before anything is opened.
#include "app_fixture.h"

#include <csignal>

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
        const char* errorStart; // the start of what it writes on stderr
    } cases[] = {
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"--bogus"}, 2, "torvane: unknown option '--bogus'\nUsage: torvane "},
        {{"-display"}, 2, "torvane: a display name must follow '-display'\nUsage: torvane "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testsupport::Process p(argv, kBogusDisplay);
        EXPECT_EQ(p.wait(10), c.exitCode);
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

} // namespace
