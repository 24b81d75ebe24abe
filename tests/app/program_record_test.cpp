// SPDX-License-Identifier: MIT
// The built program's printed record and its limits, as a script would read them: --print
// gives a header line, a tick line every second and one end line, their fields in the fixed
// order; the run closes itself after --revolutions N or --seconds S with status 0, and Ctrl+C
// still ends it in order with its end line. A record that cannot be written ends the run at
// once with status 1. The server's CPU is reported only when the socket leads to the server
// itself, and the share of the time the picture was seen whole tells a covered meter.
#include "app_fixture.h"
#include "torvane_version.h"
#include "xrelay.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

// The program with its standard output in a file of its own.
struct Recorded {
    std::string path;
    std::unique_ptr<testsupport::Process> process;

    explicit Recorded(const std::vector<std::string>& options,
                      const std::string& display = testsupport::displayName()) {
        char name[] = "/tmp/torvane-record-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
        std::vector<std::string> argv{"/bin/sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\"",
                                      "sh",      path, TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        process = std::make_unique<testsupport::Process>(argv, display);
    }
    ~Recorded() { unlink(path.c_str()); }
    std::vector<std::string> lines() const {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

const std::regex kHeader("header version=([0-9.]+) clock=(ms|us) display=\"([^\"\\\\]*)\" "
                         "vendor=\"((?:[^\"\\\\]|\\\\.)*)\" release=[0-9]+ "
                         "screen=([0-9]+)x([0-9]+) depth=([0-9]+)");

const std::regex kRecord(
    "(tick|end) elapsed=([0-9]+\\.[0-9]{3}) current=([-0-9.k]+) average=([-0-9.k]+) "
    "fastest=([-0-9.k]+) pooled=([0-9]+\\.[0-9]) floor=([01]\\.[0-9]{3}) revolutions=([0-9]+) "
    "cpu=([0-9]+) server_cpu=([0-9]+|-) shared=([01]\\.[0-9]{3}|-) visible=([01]\\.[0-9]{3}|-)");

struct Fields {
    std::string kind;
    double elapsed = 0, pooled = 0;
    long revolutions = 0;
    std::string current, average, fastest, serverCpu, shared, visible;
};

bool Parse(const std::string& line, Fields* f) {
    std::smatch m;
    if (!std::regex_match(line, m, kRecord))
        return false;
    f->kind = m[1];
    f->elapsed = std::stod(m[2]);
    f->current = m[3];
    f->average = m[4];
    f->fastest = m[5];
    f->pooled = std::stod(m[6]);
    f->revolutions = std::stol(m[8]);
    f->serverCpu = m[10];
    f->shared = m[11];
    f->visible = m[12];
    return true;
}

// The record of a run that ended in order: its header, then tick lines, then its end line.
std::vector<Fields> Records(const std::vector<std::string>& lines) {
    std::vector<Fields> out;
    EXPECT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            EXPECT_TRUE(std::regex_match(lines[0], kHeader)) << lines[0];
            continue;
        }
        Fields f;
        EXPECT_TRUE(Parse(lines[i], &f)) << lines[i];
        EXPECT_EQ(f.kind, i + 1 == lines.size() ? "end" : "tick") << lines[i];
        out.push_back(f);
    }
    return out;
}

TEST(ProgramRecord, RevolutionsLimitEndsTheRunWithOneEndLine) {
    Recorded r({"--print", "--revolutions", "25"});
    ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
    auto records = Records(r.lines());
    ASSERT_FALSE(records.empty());
    const Fields& end = records.back();
    EXPECT_EQ(end.revolutions, 25);
    EXPECT_NE(end.current, "-");
    EXPECT_NE(end.average, "-"); // 25 revolutions have shown two averages
    EXPECT_GT(end.pooled, 0.0);
    EXPECT_NE(end.serverCpu, "-") << "the test server is on a local socket";
    EXPECT_EQ(end.visible, "1.000") << "nothing covers the picture";
}

// The header says what the record measured: the version, the clock, the display with its
// server's name, the screen.
TEST(ProgramRecord, HeaderNamesVersionClockDisplayAndScreen) {
    for (const char* clock : {"ms", "us"}) {
        Recorded r({"--print", "--revolutions=1", std::string("--clock=") + clock});
        ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
        auto lines = r.lines();
        ASSERT_FALSE(lines.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[0], m, kHeader)) << lines[0];
        EXPECT_EQ(m[1], TORVANE_VERSION);
        EXPECT_EQ(m[2], clock);
        EXPECT_EQ(m[3], testsupport::displayName());
        EXPECT_NE(m[4], "");
        EXPECT_EQ(m[5], "1024"); // the test server's screen
        EXPECT_EQ(m[6], "768");
        EXPECT_EQ(m[7], "24");
    }
}

// Through a relay on a local socket, the socket's peer is the relay: where the server runs is
// not known, and neither is the share of samples on one CPU.
TEST(ProgramRecord, ThroughARelayTheServersCpuIsUnknown) {
    testsupport::XRelay relay(testsupport::displayName());
    ASSERT_FALSE(relay.display().empty());
    Recorded r({"--print", "--revolutions", "25"}, relay.display());
    ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
    auto records = Records(r.lines());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().serverCpu, "-");
    EXPECT_EQ(records.back().shared, "-");
}

// With the fine clock a tick line comes every second, elapsed and revolutions growing, and the
// run ends after the seconds asked for.
TEST(ProgramRecord, SecondsLimitAndATickEverySecond) {
    Recorded r({"--clock=us", "--print", "--seconds=2.5"});
    ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
    auto f = Records(r.lines());
    ASSERT_EQ(f.size(), 3u) << "two ticks and the end";
    EXPECT_NEAR(f[0].elapsed, 1.0, 0.5);
    EXPECT_NEAR(f[1].elapsed, 2.0, 0.5);
    EXPECT_GE(f[2].elapsed, 2.5);
    EXPECT_LT(f[2].elapsed, 4.0);
    EXPECT_LT(f[0].revolutions, f[1].revolutions);
    EXPECT_LE(f[1].revolutions, f[2].revolutions);
}

TEST(ProgramRecord, CtrlCEndsInOrderWithItsEndLine) {
    Recorded r({"--print"});
    for (int n = 0; n < 400 && r.lines().size() < 2; ++n)
        app::sleepFor(0.01); // the first tick after the header: the window is up and turning
    ASSERT_GE(r.lines().size(), 2u);
    r.process->signal(SIGINT);
    ASSERT_EQ(r.process->wait(10), 0) << r.process->errorOutput();
    auto lines = r.lines();
    Fields end;
    ASSERT_TRUE(Parse(lines.back(), &end)) << lines.back();
    EXPECT_EQ(end.kind, "end");
}

TEST(ProgramRecord, BadLimitsAreUsageErrors) {
    for (const char* bad : {"--seconds=0", "--revolutions=0", "--clock=ns"}) {
        testsupport::Process p({TORVANE_EXE, bad}, testsupport::displayName());
        EXPECT_EQ(p.wait(10), 2) << bad;
        EXPECT_NE(p.errorOutput().find("torvane: "), std::string::npos) << p.errorOutput();
    }
}

// A record that cannot be written ends the run long before its limit, with status 1 and the
// reason on standard error, except where the reader has simply gone. The file of the size
// limit's case starts with 700 bytes of its own, so that the header fits and a later line does
// not: the record kept ends with a whole line.
TEST(ProgramRecord, ARecordThatCannotBeWrittenEndsTheRun) {
    struct Case {
        const char* name;
        const char* script; // $0: the program, $1: a file
        std::vector<int> closed;
        const char* message; // on standard error; "" for none
    } cases[] = {
        {"reader gone",
         "\"$0\" --print --seconds 60 | head -1 >/dev/null; exit ${PIPESTATUS[0]}",
         {},
         ""},
        {"disk full", "exec \"$0\" --print --seconds 60 >/dev/full", {}, "No space left on device"},
        {"closed", "exec \"$0\" --print --seconds 60", {1}, "standard output is closed"},
        {"size limit",
         "printf '%0699d\\n' 0 >\"$1\"; ulimit -f 1; exec \"$0\" --print --seconds 60 >>\"$1\"",
         {},
         "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char path[] = "/tmp/torvane-record-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        testsupport::Process p({"/bin/bash", "-c", c.script, TORVANE_EXE, path},
                               testsupport::displayName(), {}, c.closed);
        EXPECT_EQ(p.wait(30), 1) << "the run should have ended at once, not after 60 s";
        std::string err = p.errorOutput();
        if (*c.message)
            EXPECT_NE(err.find(std::string("torvane: cannot write the record: ") + c.message),
                      std::string::npos)
                << err;
        else
            EXPECT_EQ(err, "");
        std::ifstream in(path);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(c.name) == "size limit") {
            EXPECT_NE(kept.find("\nheader "), std::string::npos);
            EXPECT_NE(kept.find("\ntick "), std::string::npos) << "a tick line fits";
            EXPECT_LE(kept.size(), 1024u);
            EXPECT_EQ(kept.back(), '\n');
        }
        unlink(path);
    }
}

// Two meters at one place: the one on top sees its picture whole all the time, the one below
// only until the other covers it.
TEST(ProgramRecord, ACoveredMeterSaysItsPictureWasNotSeenWhole) {
    Recorded below({"--print", "--seconds=4"});
    for (int n = 0; n < 400 && below.lines().size() < 2; ++n)
        app::sleepFor(0.01); // turning for a second
    ASSERT_GE(below.lines().size(), 2u);
    Recorded above({"--print", "--seconds=2"});
    ASSERT_EQ(above.process->wait(20), 0) << above.process->errorOutput();
    ASSERT_EQ(below.process->wait(20), 0) << below.process->errorOutput();
    auto seenAbove = Records(above.lines()), seenBelow = Records(below.lines());
    ASSERT_FALSE(seenAbove.empty());
    ASSERT_FALSE(seenBelow.empty());
    EXPECT_EQ(seenAbove.back().visible, "1.000");
    EXPECT_LT(std::stod(seenBelow.back().visible), 0.9);
    EXPECT_GT(std::stod(seenBelow.front().visible), 0.99) << "whole before it was covered";
}

} // namespace
