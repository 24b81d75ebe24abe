// SPDX-License-Identifier: MIT
// The built program's printed record and its limits, as a script would read them: --print
// gives a tick line every second and one end line, their fields in the fixed order; the run
// closes itself after --revolutions N or --seconds S with status 0, and Ctrl+C still ends it in
// order with its end line.
#include "app_fixture.h"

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

    explicit Recorded(const std::vector<std::string>& options) {
        char name[] = "/tmp/torvane-record-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
        std::vector<std::string> argv{"/bin/sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\"",
                                      "sh",      path, TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        process = std::make_unique<testsupport::Process>(argv, testsupport::displayName());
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

const std::regex kRecord(
    "(tick|end) elapsed=([0-9]+\\.[0-9]{3}) current=([-0-9.]+) average=([-0-9.]+) "
    "fastest=([-0-9.]+) pooled=([0-9]+\\.[0-9]) floor=([01]\\.[0-9]{3}) revolutions=([0-9]+) "
    "cpu=([0-9]+) server_cpu=([0-9]+|-) shared=([01]\\.[0-9]{3}|-)");

struct Fields {
    std::string kind;
    double elapsed = 0, pooled = 0;
    long revolutions = 0;
    std::string current, average, fastest, serverCpu;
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
    return true;
}

TEST(ProgramRecord, RevolutionsLimitEndsTheRunWithOneEndLine) {
    Recorded r({"--print", "--revolutions", "25"});
    ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty());
    Fields end;
    ASSERT_TRUE(Parse(lines.back(), &end)) << lines.back();
    EXPECT_EQ(end.kind, "end");
    EXPECT_EQ(end.revolutions, 25);
    EXPECT_NE(end.current, "-");
    EXPECT_NE(end.average, "-"); // 25 revolutions have shown two averages
    EXPECT_GT(end.pooled, 0.0);
    EXPECT_NE(end.serverCpu, "-") << "the test server is on a local socket";
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        Fields tick;
        EXPECT_TRUE(Parse(lines[i], &tick) && tick.kind == "tick") << lines[i];
    }
}

// With the fine clock a tick line comes every second, elapsed and revolutions growing, and the
// run ends after the seconds asked for.
TEST(ProgramRecord, SecondsLimitAndATickEverySecond) {
    Recorded r({"--clock=us", "--print", "--seconds=2.5"});
    ASSERT_EQ(r.process->wait(20), 0) << r.process->errorOutput();
    auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u) << "two ticks and the end";
    Fields f[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Parse(lines[std::size_t(i)], &f[i])) << lines[std::size_t(i)];
    EXPECT_EQ(f[0].kind, "tick");
    EXPECT_EQ(f[1].kind, "tick");
    EXPECT_EQ(f[2].kind, "end");
    EXPECT_NEAR(f[0].elapsed, 1.0, 0.5);
    EXPECT_NEAR(f[1].elapsed, 2.0, 0.5);
    EXPECT_GE(f[2].elapsed, 2.5);
    EXPECT_LT(f[2].elapsed, 4.0);
    EXPECT_LT(f[0].revolutions, f[1].revolutions);
    EXPECT_LE(f[1].revolutions, f[2].revolutions);
}

TEST(ProgramRecord, CtrlCEndsInOrderWithItsEndLine) {
    Recorded r({"--print"});
    for (int n = 0; n < 400 && r.lines().empty(); ++n)
        app::sleepFor(0.01); // the first tick: the window is up and turning
    ASSERT_FALSE(r.lines().empty());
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

} // namespace
