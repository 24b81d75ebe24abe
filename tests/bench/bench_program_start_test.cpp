// SPDX-License-Identifier: MIT
// The program's start timed from outside: the built executable, run for one revolution, is
// followed by the server from its execve to its first frame, and each of its 20 frames is seen
// as a copy answered by a sync (and no more than the three readouts' copies after them); a program
// that cannot be run, ends without a frame or shows none in time is reported as not timed, with the
// reason, and leaves no process behind.
#include <gtest/gtest.h>

#include "display_env.h"
#include "frame_work.h"
#include "program_start.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> onDisplay(std::vector<std::string> more) {
    std::vector<std::string> a = {"-display", testsupport::displayName()};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

TEST(ProgramStart, TheProgramIsTimedFromItsExecToItsFirstFrame) {
    std::uint64_t before = bench::monotonicNanos();
    bench::ProgramStart p = bench::timeProgramStart(TORVANE_EXE, onDisplay({"--revolutions", "1"}),
                                                    testsupport::displayName().c_str());
    double wholeMs = double(bench::monotonicNanos() - before) / 1e6;
    ASSERT_TRUE(p.timed) << p.whyNot;
    EXPECT_EQ(p.whyNot, "");
    EXPECT_GT(p.execToConnectionMs, 0);
    EXPECT_LT(p.execToConnectionMs, p.execToFirstFrameMs);
    EXPECT_LT(p.execToFirstFrameMs, wholeMs);
    // The window, its controls, the readouts and their fonts come before the first frame.
    EXPECT_GT(p.requestsBeforeFirstFrame, 100);
    // One revolution is 20 frames, each ended by its copy and the sync after it; after the
    // revolution the readouts' new texts may be copied and waited for the same way.
    EXPECT_GE(p.framesSeen, 20);
    EXPECT_LE(p.framesSeen, 23);
    EXPECT_EQ(p.exitStatus, 0);
}

struct NotTimed {
    const char* program;
    std::vector<std::string> arguments;
    const char* why;
};

TEST(ProgramStart, AProgramThatShowsNoFrameIsNotTimedAndSaysWhy) {
    const NotTimed cases[] = {
        {"/nonexistent/torvane",
         {},
         "the program /nonexistent/torvane cannot be run: No such file"},
        {"/bin/true", {}, "the program ended (status 0) without showing a frame"},
        {TORVANE_EXE,
         {"--revolutions", "0"},
         "the program ended (status 2) without showing a frame"},
    };
    for (const NotTimed& c : cases) {
        bench::ProgramStart p = bench::timeProgramStart(c.program, onDisplay(c.arguments),
                                                        testsupport::displayName().c_str());
        EXPECT_FALSE(p.timed) << c.program;
        EXPECT_EQ(p.whyNot.rfind(c.why, 0), 0u) << p.whyNot;
        EXPECT_EQ(p.framesSeen, 0) << c.program;
    }
}

// A program that never shows a frame is ended at the deadline and waited for.
TEST(ProgramStart, AProgramThatShowsNoFrameInTimeIsEnded) {
    std::string pidFile = testing::TempDir() + "program_start_pid";
    std::remove(pidFile.c_str());
    bench::ProgramStart p =
        bench::timeProgramStart("/bin/sh", {"-c", "echo $$ > " + pidFile + "; exec sleep 60"},
                                testsupport::displayName().c_str(), 2000);
    EXPECT_FALSE(p.timed);
    EXPECT_EQ(p.whyNot, "the program showed no frame within 2.0 s and was ended");
    EXPECT_EQ(p.exitStatus, -1);
    long pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0) << "the stand-in did not start";
    errno = 0;
    EXPECT_EQ(kill(pid_t(pid), 0), -1) << "the stand-in " << pid << " is still there";
    EXPECT_EQ(errno, ESRCH);
    std::remove(pidFile.c_str());
}

} // namespace
