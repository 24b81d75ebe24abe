// SPDX-License-Identifier: MIT
// The run (see run.h): set up, the placements one after the other, each with its own rounds
// and figures, then the count of the program's requests and the report.
#include "run.h"

#include "ours.h"
#include "peers.h"
#include "printable.h"
#include "program_start.h"
#include "report.h"
#include "request_count.h"
#include "schedule.h"
#include "stop_signal.h"
#include "xfaults.h"
#include "xwindow.h"
#include "xwindows.h"

#include "build_info.h"

#include "torvane.h"
#include "winsys.h"

#include <X11/Xlib.h>

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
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

// A stop signal came or a runner was lost: the run ends at once with what it has.
struct Stopped {};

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

// The load average over 1, 5 and 15 minutes, NaN where the system gives none.
void loadAverage(double out[3]) {
    if (getloadavg(out, 3) != 3)
        for (int k = 0; k < 3; ++k)
            out[k] = std::nan("");
}

// A process's command line as it was started, from /proc.
std::string commandLineOfProcess(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w, '\0');)
        words.push_back(w);
    return words.empty() ? std::string("unknown") : shellLine(words);
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("model name", 0) == 0)
            return l.substr(l.find(':') + 2);
    return "unknown CPU";
}

struct Round {
    double revolutionUs[kMotorRunners] = {};
    bool complete = true;
};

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
    void rewind(const Mark& m) {
        frames.resize(m.frames);
        loops.resize(m.loops);
        cutShort = m.cutShort;
    }
};

// What the placement in progress has measured: its samples and its whole rounds. A round that
// a stop signal, a lost runner or a lost display cuts into is wound back to the end of the
// round before, so that every runner keeps the same rounds.
struct PlacementRun {
    PlacementFigures f;
    PlacementSamples out;
    std::vector<LoopSample> loops;
    AgainSamples again;
    std::vector<double> roundTrips;
    std::vector<Round> rounds;
    long cutShort = 0;
    std::uint64_t startNs = 0;

    struct Mark {
        std::size_t samples, loops, trips;
        long cutShort;
        AgainSamples::Mark again;
    } whole{}; // where the last whole round ended

    void markWhole() {
        whole = {out.samples.size(), loops.size(), roundTrips.size(), cutShort, again.mark()};
    }
    void windBack() {
        out.samples.resize(whole.samples);
        loops.resize(whole.loops);
        roundTrips.resize(whole.trips);
        cutShort = whole.cutShort;
        again.rewind(whole.again);
    }
};

struct Run {
    const Setup* setup = nullptr;
    std::unique_ptr<OursRunner> ours;
    Display* peerDisplay = nullptr;
    std::unique_ptr<Peer> peers[kMotorRunners]; // [OURS] stays empty
    std::vector<PlacementSamples> samples;
    std::optional<PlacementRun> current; // the placement being measured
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

// The run in progress, for the end that the loss of a connection forces (endOnLostDisplay).
Run* g_run = nullptr;
[[noreturn]] void endOnLostDisplay();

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
    run.report.rssAfterFirstFrameKb = peakRssKb();
}

// The program's own executable, run as a user runs it on the display for one revolution before
// any window of the benchmark is made: from just before its execve to its first frame on the
// screen, placed as the start-up is (on the benchmark's CPU, with the server beside it).
void timeProgram(Run& run) {
    const Setup& s = *run.setup;
    Report& r = run.report;
    std::string program = programBeside("torvane", TORVANE_PROGRAM_BUILD_PATH);
    if (program.empty()) {
        r.notTimedFromExec = "the program torvane is neither beside the benchmark nor in its build";
        return;
    }
    std::vector<std::string> arguments;
    if (!s.display.empty())
        arguments = {"-display", s.display};
    arguments.insert(arguments.end(), {"--revolutions", "1"});
    ProgramStart p =
        timeProgramStart(program, arguments, s.display.empty() ? nullptr : s.display.c_str());
    r.fromExec = p.timed;
    if (!p.timed) {
        r.notTimedFromExec = p.whyNot;
        return;
    }
    r.execToFirstFrameMs = p.execToFirstFrameMs;
    r.execToConnectionMs = p.execToConnectionMs;
    r.programRequestsBeforeFirstFrame = p.requestsBeforeFirstFrame;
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

double sumSince(const std::vector<FrameSample>& s, std::size_t from) {
    double us = 0;
    for (std::size_t k = from; k < s.size(); ++k)
        us += s[k].frameUs;
    return us;
}

// Whether the run ends now: a stop signal came, or something it measures is gone.
bool over(const Run& run) {
    return stopSignal() || run.report.lost.has_value();
}

// What an X error says of runner n: its window or its pixmap named as gone, or the request.
std::string faultText(const Run& run, const XFault& f) {
    const Peer* p =
        f.runner > OURS && f.runner < kMotorRunners ? run.peers[f.runner].get() : nullptr;
    char text[256];
    if (p && f.resource == p->window())
        std::snprintf(text, sizeof text,
                      "its window 0x%lx is gone, destroyed by another client (%s on request %d)",
                      f.resource, f.text.c_str(), f.request);
    else if (p && f.resource == p->buffer())
        std::snprintf(text, sizeof text,
                      "its pixmap 0x%lx is gone, freed by another client (%s on request %d)",
                      f.resource, f.text.c_str(), f.request);
    else
        std::snprintf(text, sizeof text,
                      "the X server refused a request of its frame (%s on request %d, resource "
                      "0x%lx)",
                      f.text.c_str(), f.request, f.resource);
    return text;
}

// Whether runner n is lost: its window or pixmap gone (another client destroyed it) or its
// drawing refused. Its frames would time failures from then on, so the run ends, and the
// report says which runner and why.
bool lostRunner(Run& run, int n) {
    if (run.report.lost)
        return true;
    std::optional<XFault> fault = takeXFault();
    std::string why;
    if (n == OURS && PlatformLostWindow())
        why = "its window was destroyed by another client";
    else if (fault)
        why = faultText(run, *fault);
    else
        return false;
    run.report.lost = Report::Lost{"runner", kRunnerNames[n], why};
    return true;
}

// One turn of the program's loop; false when it was cut short. A window closed by a close
// request ends the run as an error; one destroyed by another client is a lost runner.
bool oursTurn(Run& run, long round, std::vector<FrameSample>& frames,
              std::vector<LoopSample>& loops) {
    if (run.ours->turn(OURS, round, frames, loops))
        return true;
    if (run.ours->quitting() && !PlatformLostWindow())
        throw Failure{"the program's window was closed during the run"};
    return false;
}

// One turn of runner n in round `round`.
void turn(Run& run, int n, long round, PlacementRun& p, Round& r) {
    std::size_t before = p.out.samples.size();
    setTurnOf(n);
    if (n == ROUND_TRIP) {
        timeRoundTrips(run.peerDisplay, kRoundTripsPerTurn, p.roundTrips);
    } else if (n == OURS) {
        if (!oursTurn(run, round, p.out.samples, p.loops)) {
            ++p.cutShort;
            r.complete = false;
        }
        if (!lostRunner(run, n) && !oursTurn(run, round, p.again.frames, p.again.loops))
            ++p.again.cutShort;
    } else {
        timeRevolution(*run.peers[n], n, round, p.out.samples);
    }
    setTurnOf(-1);
    lostRunner(run, n);
    if (n != ROUND_TRIP)
        r.revolutionUs[n] = sumSince(p.out.samples, before);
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

// The figures of the placement in progress, from its whole rounds, into the report; a
// placement without a whole round is left out when the run ends early.
void closePlacement(Run& run) {
    PlacementRun& p = *run.current;
    if (!p.rounds.empty() || !over(run)) {
        PlacementFigures& f = p.f;
        loadAverage(f.loadEnd);
        f.seconds = double(monotonicNanos() - p.startNs) / 1e9;
        f.rounds = long(p.rounds.size());
        f.roundTripUs = summarize(p.roundTrips);
        for (int n = 0; n < kMotorRunners; ++n)
            f.runners[n] = figuresOf(n, p.out.samples);
        f.loop = loopFiguresOf(p.loops, p.cutShort);
        f.again = againFiguresOf(p.again);
        bool anyComplete = false;
        for (const Round& r : p.rounds)
            anyComplete = anyComplete || r.complete;
        if (anyComplete || !over(run))
            f.ratios = ratiosOf(p.rounds);
        f.current = run.ours->readout(IDC_CURRENT); // the layer's own texts: no request
        f.average = run.ours->readout(IDC_AVERAGE);
        f.fastest = run.ours->readout(IDC_FASTEST);
        run.report.placements.push_back(f);
        run.samples.push_back(std::move(p.out));
    }
    run.current.reset();
}

// One placement: a round untimed to settle the caches on the new CPUs, then the rounds, until
// the schedule ends them or the run ends.
void runPlacement(Run& run, Placement placement, std::uint64_t seed) {
    PlacementRun& p = run.current.emplace();
    loadAverage(p.f.loadStart);
    place(run, placement, p.f);
    p.out.placement = p.f.placement;
    {
        PlacementRun warm;
        Round r;
        for (int n = 0; n < RUNNERS && !over(run); ++n)
            turn(run, n, -1, warm, r);
    }
    const Options& o = run.setup->options;
    Schedule schedule(RUNNERS, o.revolutions, o.seconds, seed);
    p.startNs = monotonicNanos();
    while (!over(run)) {
        std::vector<std::size_t> order =
            schedule.nextRound(double(monotonicNanos() - p.startNs) / 1e9);
        if (order.empty())
            break;
        Round r;
        for (std::size_t n : order)
            if (!over(run))
                turn(run, int(n), schedule.roundsDone() - 1, p, r);
        if (over(run))
            break;
        p.rounds.push_back(r);
        p.markWhole();
    }
    p.windBack();
    closePlacement(run);
    if (over(run))
        throw Stopped{};
}

// The program's loop once more, untimed, with the server counting its requests and replies.
void countRequests(Run& run) {
    Report& r = run.report;
    Window w = toolkit::findWindowOfProcess(run.peerDisplay, long(getpid()));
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
        setTurnOf(OURS);
        bool turned = run.ours->turn(OURS, k, frames, loops);
        setTurnOf(-1);
        if (lostRunner(run, OURS)) {
            counter->stop();
            r.notCounted = "the program was lost during the count: " + run.report.lost->why;
            return;
        }
        if (!turned)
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
    if (r.privateServer)
        r.serverCommandLine = commandLineOfProcess(run.setup->server.pid);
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
    r.compiler = TORVANE_BUILD_COMPILER;
    r.buildType = TORVANE_BUILD_TYPE;
    r.flags = TORVANE_BUILD_FLAGS;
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
    timeProgram(run);
    openOurs(run);
    watchXFaults(run.peerDisplay, OURS, endOnLostDisplay); // over the window system's handlers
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

// The report of what was measured on standard output, and the samples when asked for: the
// status given, or 1 when either cannot be written.
int writeReport(Run& run, int status) {
    Report& r = run.report;
    if (status && !r.counted && r.notCounted.empty())
        r.notCounted = !r.stoppedBy.empty()
                           ? "the run was ended by " + r.stoppedBy + " before the count"
                       : r.lost ? "the run ended before the count: " + r.lost->why
                                : "the run ended before the count";
    const Options& o = run.setup->options;
    if (o.json)
        printJson(r, stdout);
    else if (o.quiet)
        printHeadlines(r, stdout);
    else
        printText(r, stdout);
    if (!flushed(stdout)) {
        std::fprintf(stderr, "torvane-bench: the report cannot be written to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (!o.samplesPath.empty()) {
        std::FILE* f = std::fopen(o.samplesPath.c_str(), "w");
        if (!f || !writeSamples(run.samples, f)) {
            std::fprintf(stderr, "torvane-bench: the samples cannot be written to %s\n",
                         printable(o.samplesPath).c_str());
            return 1;
        }
    }
    return status;
}

// The connection to the X server is gone (the server ended, the network went): Xlib calls this
// from inside the call that found it, which can never return. The rounds measured until then
// are reported as for a stop signal, and the process ends with status 3 without touching X.
[[noreturn]] void endOnLostDisplay() {
    std::fputs("torvane-bench: the connection to the X server was lost\n", stderr);
    Run* run = g_run;
    if (!run)
        std::_Exit(3);
    g_run = nullptr; // once
    run->report.lost = Report::Lost{"display", "", "the connection to the X server was lost"};
    if (run->current) {
        run->current->windBack();
        try {
            closePlacement(*run);
        } catch (const Failure&) { // no ratios to be had: the rounds alone
        }
    }
    int status = writeReport(*run, 3);
    PrivateServer server = run->setup->server;
    stopPrivateServer(&server);
    std::_Exit(status);
}

} // namespace

int runBenchmark(const Setup& setup) {
    Run run;
    run.setup = &setup;
    describeRun(run);
    g_run = &run;
    try {
        measure(run);
    } catch (const Failure& f) {
        if (!stopSignal() && !run.report.lost) {
            g_run = nullptr;
            std::fprintf(stderr, "torvane-bench: %s\n", f.why.c_str());
            return 1;
        }
    } catch (const Stopped&) {
    }
    int status = 0;
    if (stopSignal()) {
        run.report.stoppedBy = stopSignalName();
        std::fprintf(stderr,
                     "torvane-bench: ended by %s; the report holds what was measured until then\n",
                     run.report.stoppedBy.c_str());
        status = 128 + stopSignal();
    } else if (run.report.lost) {
        std::fprintf(stderr,
                     "torvane-bench: the run ended when the runner %s was lost: %s; the report "
                     "holds what was measured until then\n",
                     run.report.lost->runner.c_str(), run.report.lost->why.c_str());
        status = 3;
    }
    if (status && run.report.display.empty())
        describe(run);
    status = writeReport(run, status);
    g_run = nullptr; // reported: a connection lost from now on is only said
    return status;
}

} // namespace bench
