// SPDX-License-Identifier: MIT
// torvane-bench: how fast the display system draws and shows the motor, timed to the
// nanosecond, against the cheapest client that makes the same pixels and two other peers, with
// the CPU placement of client and server chosen and reported. Start here: main reads the command
// line and starts a private X server when there is no display or when asked; run.cpp does the
// rest (the program's own start among it, timed from its execve), report.cpp prints it;
// compare.cpp reads saved reports back for --compare.
#include "compare.h"
#include "options.h"
#include "placement.h"
#include "printable.h"
#include "report.h"
#include "run.h"
#include "server.h"
#include "stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace bench;

// Room for the program's window and the three peers side by side at up to three times the
// usual size.
constexpr int kScreenWidth = 2560, kScreenHeight = 1600;

int fail(const std::string& why) {
    std::fprintf(stderr, "torvane-bench: %s\n", why.c_str());
    return 1;
}

// Descriptors 0 to 2 left closed by the parent are opened on /dev/null before anything else
// opens one, so that no file or socket (the X connection among them) takes their place; the
// result tells which were closed.
unsigned reopenStandardDescriptors() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        closed |= 1u << fd;
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    return closed;
}

// An answer on standard output, checked to have been written.
int answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(std::string("the answer cannot be written to standard output: ") +
                    std::strerror(errno));
    return 0;
}

// The samples file must be writable before minutes are spent on the run.
bool samplesWritable(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        int failure = errno;
        *error =
            "the samples cannot be written to " + printable(path) + ": " + std::strerror(failure);
        return false;
    }
    std::fclose(f);
    return true;
}

// The private server when one is wanted, after the checks that need none: -1 to go on, else
// the exit status.
int prepare(const Options& o, Setup& s) {
    if (!o.samplesPath.empty()) {
        std::string error;
        if (!samplesWritable(o.samplesPath, &error))
            return fail(error);
    }
    const char* given = std::getenv("DISPLAY");
    bool own = o.privateServer || (o.display.empty() && (!given || !*given));
    if (!own)
        return -1;
    int cpus[2]; // the CPUs are checked before a server is started for them
    std::string error;
    if (!chooseCpus(allowedCpus(), o.cpus, cpus, &error))
        return fail(error);
    if (!startPrivateServer(kScreenWidth, kScreenHeight, &s.server, &error)) {
        fail(error);
        return stopSignal() ? 128 + stopSignal() : 1;
    }
    setServerGroup(s.server.pid);
    if (stopSignal()) {
        stopPrivateServer(&s.server);
        fail(std::string("ended by ") + stopSignalName() + " before the run");
        return 128 + stopSignal();
    }
    s.display = s.server.display;
    return -1;
}

std::uint64_t drawSeed() {
    return std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
           (std::uint64_t(getpid()) << 32);
}

int run(const Options& o, const std::string& commandLine) {
    Setup s;
    s.options = o;
    s.commandLine = commandLine;
    s.display = o.display;
    int status = prepare(o, s);
    if (status >= 0)
        return status;
    s.seed = o.seedSet ? o.seed : drawSeed();

    std::string error;
    std::vector<int> allowed = allowedCpus();
    if (s.server.pid > 0) {
        if (!chooseCpus(allowed, o.cpus, s.cpus, &error)) {
            stopPrivateServer(&s.server);
            return fail(error);
        }
    } else {
        s.cpus[0] = o.cpus[0] >= 0 ? o.cpus[0] : allowed.empty() ? 0 : allowed[0];
    }
    status = runBenchmark(s);
    stopPrivateServer(&s.server);
    return status;
}

int benchMain(int argc, char** argv) {
    unsigned closed = reopenStandardDescriptors(); // before anything opens a descriptor
    std::signal(SIGPIPE, SIG_IGN);                 // a write to a closed pipe fails and is reported
    armStopSignals();
    ParseResult parsed = parseOptions(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "torvane-bench: %s\n%s", parsed.error.c_str(),
                     usageText(argv[0]).c_str());
        return 2;
    }
    const Options& o = *parsed.options;
    if (closed & 2u) // nothing this program does is of use without its output
        return fail("standard output is closed: nothing can be written");
    if (o.help)
        return answer(usageText(argv[0]));
    if (o.version)
        return answer(versionText() + "\n");
    if (!o.compare.empty())
        return compareReports(o.compare, stdout, stderr);
    std::string commandLine = shellLine(std::vector<std::string>(argv, argv + argc));
    return run(o, commandLine);
}

} // namespace

// Memory that cannot be had (a limit on the process, a machine out of it) ends the benchmark
// with a message and status 1, as any other error, wherever it was wanted.
int main(int argc, char** argv) {
    try {
        return benchMain(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("torvane-bench: out of memory\n", stderr);
        return 1;
    }
}
