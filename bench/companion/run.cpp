// SPDX-License-Identifier: MIT
// The run (see run.h): set up, the placements one after the other, each with its own rounds
// and figures, then the count of the program's requests and the report.
#include "run.h"

#include "ours.h"
#include "peers.h"
#include "printable.h"
#include "report.h"
#include "request_count.h"
#include "schedule.h"
#include "stop_signal.h"
#include "xwindow.h"

#include "build_info.h"

#include "torvane.h"
#include "winsys.h"

#include <X11/Xlib.h>

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace bench {
namespace {

constexpr int kGap = 8; // pixels between the windows
constexpr int kRoundTripsPerTurn = 20;
constexpr int kCountedTurns = 20;

struct Failure {
    std::string why;
};

// A stop signal came: the run ends at once with what it has.
struct Stopped {};

void stopIfAsked() {
    if (stopSignal())
        throw Stopped{};
}

std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
    return text;
}

std::string hostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

std::string kernelName() {
    utsname u{};
    if (uname(&u) != 0)
        return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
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
    const Setup* setup = nullptr;
    std::unique_ptr<OursRunner> ours;
    Display* peerDisplay = nullptr;
    std::unique_ptr<Peer> peers[kMotorRunners]; // [OURS] stays empty
    std::vector<PlacementSamples> samples;
    Report report;
    bool platformOpen = false;

    ~Run() {
        for (auto& p : peers)
            p.reset();
        if (peerDisplay)
            XCloseDisplay(peerDisplay);
        releaseCairoCaches();
        ours.reset();
        if (platformOpen)
            PlatformCloseDisplay();
    }
};

// Counts every connection opened from now on until stop(); null when the server cannot.
std::unique_ptr<RequestCounter> countNewConnections(const Setup& s) {
    std::string why;
    std::unique_ptr<RequestCounter> c = RequestCounter::open(
        s.display.empty() ? nullptr : s.display.c_str(), XRecordFutureClients, &why);
    if (c)
        c->start();
    return c;
}

void stopCounter(void* counter) {
    static_cast<RequestCounter*>(counter)->stop();
}

void takeCounts(const RequestCounter* c, Report::Start& start) {
    if (!c)
        return;
    start.requests = c->requests();
    start.replies = c->replies();
}

// The program's connection and window and its first turn, whose first copy is the first frame
// on screen, as it is the program's; the server counts what comes before it.
void openOurs(Run& run) {
    const Setup& s = *run.setup;
    std::unique_ptr<RequestCounter> counter = countNewConnections(s);
    std::uint64_t connect = monotonicNanos();
    run.platformOpen = PlatformOpenDisplay(s.display.empty() ? nullptr : s.display.c_str());
    if (!run.platformOpen)
        throw Failure{"the program's connection to the display cannot be opened"};
    std::string why;
    run.ours = OursRunner::open(&why);
    if (!run.ours)
        throw Failure{why};
    std::vector<FrameSample> frames;
    std::vector<LoopSample> loops;
    std::uint64_t firstFrameNs = 0;
    if (!run.ours->turn(OURS, -1, frames, loops, &firstFrameNs, counter ? stopCounter : nullptr,
                        counter.get()))
        throw Failure{"the program's window was closed during its first revolution"};
    takeCounts(counter.get(), run.report.oursStart);
    run.report.oursStart.connectToFirstFrameMs = double(firstFrameNs - connect) / 1e6;
    run.report.execToFirstFrameMs = double(firstFrameNs - s.execNs) / 1e6;
    run.report.fromExec = s.fromExec;
    run.report.rssAfterFirstFrameKb = peakRssKb();
}

// The same for a plain Xlib client of the same picture, the minimal peer on a connection of its
// own: its window where the peer's will be, mapped, and its first frame.
void startMinimal(Run& run, int x, int y) {
    const Setup& s = *run.setup;
    std::unique_ptr<RequestCounter> counter = countNewConnections(s);
    std::uint64_t connect = monotonicNanos();
    Display* d = XOpenDisplay(s.display.empty() ? nullptr : s.display.c_str());
    if (!d)
        throw Failure{"a connection for the minimal client's start cannot be opened"};
    std::unique_ptr<MinimalPeer> p = MinimalPeer::open(d, x, y, true);
    if (p) {
        p->drawFrame(0, 0);
        p->copyFrame();
    }
    std::uint64_t shown = monotonicNanos();
    if (counter)
        counter->stop();
    bool made = p != nullptr;
    p.reset();
    XCloseDisplay(d);
    if (!made)
        throw Failure{"the minimal client's window cannot be made"};
    takeCounts(counter.get(), run.report.minimalStart);
    run.report.minimalStart.connectToFirstFrameMs = double(shown - connect) / 1e6;
}

// The peers on a connection of their own, their windows in a row to the right of the main
// window, every one of them whole on the screen.
void openPeers(Run& run) {
    Display* d = run.peerDisplay;
    int screenW = DisplayWidth(d, DefaultScreen(d)), screenH = DisplayHeight(d, DefaultScreen(d));
    RECT rc = run.ours->windowRect();
    int x = rc.right + kGap;
    int right = x + 3 * (cxPicture + kGap) - kGap,
        bottom = std::max<int>(rc.bottom, rc.top + cyPicture);
    if (rc.left < 0 || rc.top < 0 || right > screenW || bottom > screenH)
        throw Failure{"the screen (" + std::to_string(screenW) + "x" + std::to_string(screenH) +
                      ") is too small for the program's window and the three peers side by "
                      "side (" +
                      std::to_string(right) + "x" + std::to_string(bottom) +
                      " needed); use a larger screen or --xvfb"};
    run.report.windows.push_back({"ours", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top});
    startMinimal(run, x, rc.top);
    for (int n = MINIMAL; n < kMotorRunners; ++n, x += cxPicture + kGap) {
        if (n == MINIMAL)
            run.peers[n] = MinimalPeer::open(d, x, rc.top, true);
        else if (n == XLIB)
            run.peers[n] = XlibPeer::open(d, x, rc.top, true);
        else
            run.peers[n] = CairoPeer::open(d, x, rc.top, true);
        if (!run.peers[n])
            throw Failure{std::string("the window of the peer ") + kRunnerNames[n] +
                          " cannot be made"};
        run.report.windows.push_back({kRunnerNames[n], x, rc.top, cxPicture, cyPicture});
    }
}

// Pins the benchmark and, where it started the server, the server.
void place(Run& run, Placement p, PlacementFigures& f) {
    const Setup& s = *run.setup;
    f.placement = placementName(p);
    f.clientCpu = s.cpus[0];
    if (!pinSelf(s.cpus[0]))
        throw Failure{"the benchmark cannot be pinned to CPU " + std::to_string(s.cpus[0])};
    if (p == Placement::Unknown)
        return;
    f.serverCpu = p == Placement::SameCpu ? s.cpus[0] : s.cpus[1];
    if (!pinProcess(s.server.pid, f.serverCpu))
        throw Failure{"the X server cannot be pinned to CPU " + std::to_string(f.serverCpu)};
}

struct Round {
    double revolutionUs[kMotorRunners] = {};
    bool complete = true;
};

double sumSince(const std::vector<FrameSample>& s, std::size_t from) {
    double us = 0;
    for (std::size_t k = from; k < s.size(); ++k)
        us += s[k].frameUs;
    return us;
}

// The program's second turn of each round, right after its first: no other runner between the
// two, as the program turns its loop.
struct AgainSamples {
    std::vector<FrameSample> frames;
    std::vector<LoopSample> loops;
    long cutShort = 0;

    struct Mark {
        std::size_t frames, loops;
        long cutShort;
    };
    Mark mark() const { return {frames.size(), loops.size(), cutShort}; }
    void rewind(const Mark& m) { // a round cut short is left out
        frames.resize(m.frames);
        loops.resize(m.loops);
        cutShort = m.cutShort;
    }
};

// One turn of runner n in round `round`.
void turn(Run& run, int n, long round, PlacementSamples& out, std::vector<LoopSample>& loops,
          AgainSamples& again, std::vector<double>& roundTrips, Round& r, long& cutShort) {
    std::size_t before = out.samples.size();
    if (n == ROUND_TRIP) {
        timeRoundTrips(run.peerDisplay, kRoundTripsPerTurn, roundTrips);
        return;
    }
    if (n == OURS) {
        if (!run.ours->turn(OURS, round, out.samples, loops)) {
            if (run.ours->quitting())
                throw Failure{"the program's window was closed during the run"};
            ++cutShort;
            r.complete = false;
        }
        if (!run.ours->turn(OURS, round, again.frames, again.loops)) {
            if (run.ours->quitting())
                throw Failure{"the program's window was closed during the run"};
            ++again.cutShort;
        }
    } else {
        timeRevolution(*run.peers[n], n, round, out.samples);
    }
    r.revolutionUs[n] = sumSince(out.samples, before);
}

std::vector<RatioFigures> ratiosOf(const std::vector<Round>& rounds) {
    std::vector<RatioFigures> out;
    for (int n = MINIMAL; n < kMotorRunners; ++n) {
        std::vector<double> a, b;
        for (const Round& r : rounds)
            if (r.complete) {
                a.push_back(r.revolutionUs[OURS]);
                b.push_back(r.revolutionUs[n]);
            }
        std::string error;
        std::optional<Summary> s = pairedRatios(a, b, &error);
        if (!s)
            throw Failure{std::string("ours cannot be compared with ") + kRunnerNames[n] + ": " +
                          error};
        out.push_back({std::string("ours_") + kRunnerNames[n], *s});
    }
    return out;
}

AgainFigures againFiguresOf(const AgainSamples& a) {
    AgainFigures f;
    f.turns = long(a.loops.size());
    f.ours = figuresOf(OURS, a.frames);
    f.loop = loopFiguresOf(a.loops, a.cutShort);
    return f;
}

// One placement: a round untimed to settle the caches on the new CPUs, then the rounds.
void runPlacement(Run& run, Placement p, std::uint64_t seed) {
    PlacementFigures f;
    place(run, p, f);
    PlacementSamples out{f.placement, {}};
    std::vector<LoopSample> loops;
    AgainSamples again;
    std::vector<double> roundTrips;
    std::vector<Round> rounds;
    long cutShort = 0;
    stopIfAsked();
    {
        PlacementSamples warmOut;
        std::vector<LoopSample> warmLoops;
        AgainSamples warmAgain;
        std::vector<double> warmTrips;
        Round warm;
        long warmCut = 0;
        for (int n = 0; n < RUNNERS; ++n)
            turn(run, n, -1, warmOut, warmLoops, warmAgain, warmTrips, warm, warmCut);
    }
    const Options& o = run.setup->options;
    Schedule schedule(RUNNERS, o.revolutions, o.seconds, seed);
    std::uint64_t start = monotonicNanos();
    // A stop signal ends the placement between two turns; the round it cuts into is left out,
    // so that every runner keeps the same rounds.
    while (!stopSignal()) {
        std::vector<std::size_t> order = schedule.nextRound(double(monotonicNanos() - start) / 1e9);
        if (order.empty())
            break;
        Round r;
        std::size_t samplesBefore = out.samples.size(), loopsBefore = loops.size(),
                    tripsBefore = roundTrips.size();
        long cutBefore = cutShort;
        AgainSamples::Mark againBefore = again.mark();
        for (std::size_t n : order) {
            if (stopSignal())
                break;
            turn(run, int(n), schedule.roundsDone() - 1, out, loops, again, roundTrips, r,
                 cutShort);
        }
        if (stopSignal()) {
            out.samples.resize(samplesBefore);
            loops.resize(loopsBefore);
            roundTrips.resize(tripsBefore);
            cutShort = cutBefore;
            again.rewind(againBefore);
            break;
        }
        rounds.push_back(r);
    }
    if (stopSignal() && rounds.empty())
        throw Stopped{};
    f.seconds = double(monotonicNanos() - start) / 1e9;
    f.rounds = long(rounds.size());
    f.roundTripUs = summarize(roundTrips);
    for (int n = 0; n < kMotorRunners; ++n)
        f.runners[n] = figuresOf(n, out.samples);
    f.loop = loopFiguresOf(loops, cutShort);
    f.again = againFiguresOf(again);
    bool anyComplete = false;
    for (const Round& r : rounds)
        anyComplete = anyComplete || r.complete;
    if (anyComplete || !stopSignal())
        f.ratios = ratiosOf(rounds);
    f.current = run.ours->readout(IDC_CURRENT);
    f.average = run.ours->readout(IDC_AVERAGE);
    f.fastest = run.ours->readout(IDC_FASTEST);
    run.report.placements.push_back(f);
    run.samples.push_back(std::move(out));
    stopIfAsked();
}

// The program's loop once more, untimed, with the server counting its requests and replies.
void countRequests(Run& run) {
    Report& r = run.report;
    Window w = findWindowOfProcess(run.peerDisplay, long(getpid()));
    if (!w) {
        r.notCounted = "the program's window cannot be found on the server";
        return;
    }
    const char* name = run.setup->display.empty() ? nullptr : run.setup->display.c_str();
    std::unique_ptr<RequestCounter> counter = RequestCounter::open(name, w, &r.notCounted);
    if (!counter)
        return;
    std::vector<FrameSample> frames;
    std::vector<LoopSample> loops;
    run.ours->pumpAll();
    counter->start();
    for (int k = 0; k < kCountedTurns; ++k) {
        if (stopSignal()) { // a count cut short is no count
            counter->stop();
            r.notCounted =
                std::string("the run was ended by ") + stopSignalName() + " during the count";
            return;
        }
        if (!run.ours->turn(OURS, k, frames, loops))
            throw Failure{"the program's window was closed during the count of its requests"};
    }
    counter->stop();
    r.counted = true;
    r.countedTurns = kCountedTurns;
    r.countedRequests = counter->requests();
    r.countedReplies = counter->replies();
}

// The display and the machine, from the peers' connection.
void describe(Run& run) {
    Report& r = run.report;
    Display* d = run.peerDisplay;
    if (!d)
        return;
    r.display = DisplayString(d);
    r.vendor = ServerVendor(d);
    r.releaseNumber = VendorRelease(d);
    r.release = releaseText(r.vendor, r.releaseNumber);
    r.screenDepth = DefaultDepth(d, DefaultScreen(d));
    r.screenWidth = DisplayWidth(d, DefaultScreen(d));
    r.screenHeight = DisplayHeight(d, DefaultScreen(d));
    r.privateServer = run.setup->server.pid > 0;
    r.width = cxPicture;
    r.height = cyPicture;
}

// When, where and how it runs, before anything is measured.
void describeRun(Run& run) {
    Report& r = run.report;
    r.date = utcNow();
    r.host = hostName();
    r.kernel = kernelName();
    r.build = TORVANE_GIT_DESCRIPTION;
    r.commandLine = run.setup->commandLine;
    r.cpus = int(std::thread::hardware_concurrency());
    r.cpu = cpuModel();
    r.seed = run.setup->seed;
}

void measure(Run& run) {
    const Setup& s = *run.setup;
    bool own = s.server.pid > 0;
    PlacementFigures first;
    place(run, own ? Placement::SameCpu : Placement::Unknown, first); // start-up included
    // Until the first round a stop signal ends the run at once: nothing is lost, and a server
    // that does not answer would hold the run in a wait that never looks at the signal.
    const char* given = s.display.empty() ? std::getenv("DISPLAY") : s.display.c_str();
    std::string shown = "the X display \"" + printable(given ? given : "") + "\"";
    endAtOnceOnStop("while connecting to " + shown + ", which has not answered");
    // The peers' connection first: it fails quietly, so that the reason is told once, here.
    const char* name = s.display.empty() ? nullptr : s.display.c_str();
    run.peerDisplay = XOpenDisplay(name);
    if (!run.peerDisplay)
        throw Failure{s.display.empty()
                          ? "no X display can be reached (is DISPLAY set?)"
                          : "the X display " + printable(s.display) + " cannot be reached"};
    endAtOnceOnStop("before the first round, while setting up on " + shown);
    openOurs(run);
    openPeers(run);
    describe(run);
    noteStopSignals();
    if (own) {
        runPlacement(run, Placement::SameCpu, s.seed);
        runPlacement(run, Placement::TwoCpus, s.seed + 1);
    } else {
        runPlacement(run, Placement::Unknown, s.seed);
    }
    countRequests(run);
    run.report.rssPeakKb = peakRssKb();
}

} // namespace

int runBenchmark(const Setup& setup) {
    Run run;
    run.setup = &setup;
    describeRun(run);
    try {
        measure(run);
    } catch (const Failure& f) {
        if (!stopSignal()) {
            std::fprintf(stderr, "torvane-bench: %s\n", f.why.c_str());
            return 1;
        }
    } catch (const Stopped&) {
    }
    int status = 0;
    if (stopSignal()) {
        run.report.stoppedBy = stopSignalName();
        if (run.report.display.empty())
            describe(run);
        if (!run.report.counted && run.report.notCounted.empty())
            run.report.notCounted =
                "the run was ended by " + run.report.stoppedBy + " before the count";
        std::fprintf(stderr,
                     "torvane-bench: ended by %s; the report holds what was measured until then\n",
                     run.report.stoppedBy.c_str());
        status = 128 + stopSignal();
    }
    if (setup.options.json)
        printJson(run.report, stdout);
    else if (setup.options.quiet)
        printHeadlines(run.report, stdout);
    else
        printText(run.report, stdout);
    if (!flushed(stdout)) {
        std::fprintf(stderr, "torvane-bench: the report cannot be written to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (!setup.options.samplesPath.empty()) {
        std::FILE* f = std::fopen(setup.options.samplesPath.c_str(), "w");
        if (!f || !writeSamples(run.samples, f)) {
            std::fprintf(stderr, "torvane-bench: the samples cannot be written to %s\n",
                         setup.options.samplesPath.c_str());
            return 1;
        }
    }
    return status;
}

} // namespace bench
