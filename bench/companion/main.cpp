// torvane-bench: how fast the display system draws and shows the motor, timed to the
// nanosecond, and how much the project's window system adds over the cheapest way of making
// the same X requests. Start here: main sets up the program's own window and the two peers,
// runs the rounds and prints the report (report.cpp). The runners are in ours.cpp (the
// program's path) and lib/ (the peers, the timed revolution, the statistics).
#include "options.h"
#include "ours.h"
#include "peers.h"
#include "report.h"
#include "schedule.h"

#include "torvane.h"
#include "winsys.h"

#include <X11/Xlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench;

// The runners in a round. The program's measurement step and its RunRevolution on a
// microsecond counter take turns too, so that the program's own figures see the same machine.
enum Runner { OURS, XLIB, XLIB_WOKEN, CAIRO, PROGRAM_STEP, PROGRAM_MICRO, RUNNERS };
const char* const kRunnerNames[RUNNERS] = {"ours",  "xlib",    "xlib_woken",
                                           "cairo", "program", "program_us"};

// The exec time travels to the re-executed process in this variable.
constexpr const char* kExecVar = "TORVANE_BENCH_EXEC_NS";

int fail(const std::string& why) {
    std::fprintf(stderr, "torvane-bench: %s\n", why.c_str());
    return 1;
}

// Runs the program anew with the clock reading of just before exec in the environment, so that
// the time to the first frame counts loading and start-up as well. Returns only when the
// exec itself failed (the figure is then taken from the start of main).
void reexecWithClock(char** argv) {
    if (std::getenv(kExecVar))
        return;
    setenv(kExecVar, std::to_string(monotonicNanos()).c_str(), 1);
    execv("/proc/self/exe", argv);
    unsetenv(kExecVar);
}

std::uint64_t takeExecClock(bool* fromExec) {
    const char* v = std::getenv(kExecVar);
    *fromExec = v != nullptr;
    std::uint64_t t = v ? std::strtoull(v, nullptr, 10) : monotonicNanos();
    unsetenv(kExecVar);
    return t;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss; // KiB on Linux
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("model name", 0) == 0)
            return l.substr(l.find(':') + 2);
    return "unknown CPU";
}

struct Run {
    std::unique_ptr<OursRunner> ours;
    Display* peerDisplay = nullptr;
    std::unique_ptr<XlibPeer> xlib;
    std::unique_ptr<XlibPeer> xlibWoken;
    std::unique_ptr<CairoPeer> cairo;
    std::vector<FrameSample> samples;
    std::vector<double> programMicroRpm;
    long programSteps = 0;
};

// One revolution of runner n. Returns false when the program's window was closed meanwhile.
bool turn(Run& run, int n, long revolution, std::vector<FrameSample>& out) {
    switch (n) {
    case OURS: timeRevolution(*run.ours, OURS, revolution, out); break;
    case XLIB: timeRevolution(*run.xlib, XLIB, revolution, out); break;
    case XLIB_WOKEN: timeRevolution(*run.xlibWoken, XLIB_WOKEN, revolution, out); break;
    case CAIRO: timeRevolution(*run.cairo, CAIRO, revolution, out); break;
    case PROGRAM_STEP:
        run.ours->measureStep();
        ++run.programSteps;
        break;
    case PROGRAM_MICRO: run.programMicroRpm.push_back(run.ours->runRevolutionMicroTicks()); break;
    }
    if (run.ours->quitting())
        return false;
    run.ours->pumpAll(); // the main loop empties the queue between revolutions
    return !run.ours->quitting();
}

// The program's window and its first revolution, whose first copy is the first frame on
// screen, as it is the program's.
bool openOurs(Run& run, std::uint64_t execNs, Report& r, std::string* why) {
    run.ours = OursRunner::open(why);
    if (!run.ours)
        return false;
    run.ours->pumpAll();
    std::uint64_t firstFrameNs = 0;
    std::vector<FrameSample> warmUp;
    timeRevolution(*run.ours, OURS, -1, warmUp, monotonicNanos, nullptr, &firstFrameNs);
    r.execToFirstFrameMs = double(firstFrameNs - execNs) / 1e6;
    r.rssAfterFirstFrameKb = peakRssKb();
    return true;
}

// The peers on a connection of their own, their windows in a row below the main window.
bool openPeers(Run& run, std::string* why) {
    run.peerDisplay = XOpenDisplay(nullptr);
    if (!run.peerDisplay) {
        *why = "the peers' connection to the display cannot be opened";
        return false;
    }
    int step = cxPicture + 16, y = cyPicture + 200;
    run.xlib = XlibPeer::open(run.peerDisplay, 0, y, true);
    run.xlibWoken = XlibPeer::open(run.peerDisplay, step, y, true);
    run.cairo = CairoPeer::open(run.peerDisplay, 2 * step, y, true);
    if (!run.xlib || !run.xlibWoken || !run.cairo) {
        *why = "the peers' windows cannot be made";
        return false;
    }
    run.xlibWoken->wakeBeforeFrame(true);
    return true;
}

// One uncounted revolution of each runner (caches, lazily made server objects), then the
// rounds. False when the program's window was closed meanwhile.
bool runRounds(Run& run, const Options& opt, Report& r) {
    std::vector<FrameSample> warmUp;
    for (int n = 0; n < RUNNERS; ++n)
        if (!turn(run, n, -1, warmUp))
            return false;
    run.programMicroRpm.clear();

    Schedule schedule(RUNNERS, opt.revolutions, opt.seconds);
    std::uint64_t start = monotonicNanos();
    for (;;) {
        std::vector<std::size_t> order = schedule.nextRound(double(monotonicNanos() - start) / 1e9);
        if (order.empty())
            break;
        for (std::size_t n : order)
            if (!turn(run, int(n), schedule.roundsDone() - 1, run.samples))
                return false;
    }
    r.seconds = double(monotonicNanos() - start) / 1e9;
    r.rounds = schedule.roundsDone();
    return true;
}

void collectFigures(const Run& run, Report& r) {
    Display* d = run.peerDisplay;
    r.display = DisplayString(d);
    r.vendor = ServerVendor(d);
    r.vendorRelease = VendorRelease(d);
    r.screenDepth = DefaultDepth(d, DefaultScreen(d));
    r.cpus = int(std::thread::hardware_concurrency());
    r.cpu = cpuModel();
    r.width = cxPicture;
    r.height = cyPicture;
    r.programSteps = run.programSteps;
    r.current = run.ours->readout(IDC_CURRENT);
    r.average = run.ours->readout(IDC_AVERAGE);
    r.fastest = run.ours->readout(IDC_FASTEST);
    r.programMicroRpm = summarize(run.programMicroRpm);
    r.ours = figuresOf(kRunnerNames[OURS], OURS, run.samples);
    r.raw = figuresOf(kRunnerNames[XLIB], XLIB, run.samples);
    r.rawWoken = figuresOf(kRunnerNames[XLIB_WOKEN], XLIB_WOKEN, run.samples);
    r.cairo = figuresOf(kRunnerNames[CAIRO], CAIRO, run.samples);
    r.rssPeakKb = peakRssKb();
}

// Peers first (their connection), then the program's window and the layer's connection.
void closeAll(Run& run) {
    run.xlib.reset();
    run.xlibWoken.reset();
    run.cairo.reset();
    if (run.peerDisplay)
        XCloseDisplay(run.peerDisplay);
    releaseCairoCaches();
    run.ours.reset();
    PlatformCloseDisplay();
}

int runBenchmark(const Options& opt, std::uint64_t execNs, bool fromExec) {
    if (!PlatformOpenDisplay(nullptr))
        return fail("no X display can be reached (is DISPLAY set?)");
    Run run;
    Report r;
    r.fromExec = fromExec;
    std::string why;
    if (!openOurs(run, execNs, r, &why) || !openPeers(run, &why))
        return fail(why);
    if (!runRounds(run, opt, r))
        return fail("the program's window was closed during the run");
    collectFigures(run, r);
    if (opt.json)
        printJson(r, stdout);
    else
        printText(r, stdout);
    bool written =
        opt.samplesPath.empty() || writeSamples(run.samples, kRunnerNames, opt.samplesPath);
    closeAll(run);
    if (!written)
        return fail("the samples cannot be written to " + opt.samplesPath);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    reexecWithClock(argv);
    bool fromExec = false;
    std::uint64_t execNs = takeExecClock(&fromExec);

    ParseResult parsed = parseOptions(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "torvane-bench: %s\n%s", parsed.error.c_str(),
                     usageText(argv[0]).c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::printf("%s", usageText(argv[0]).c_str());
        return 0;
    }
    return runBenchmark(*parsed.options, execNs, fromExec);
}
