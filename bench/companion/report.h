// SPDX-License-Identifier: MIT
// The figures of one run and their three outputs: one line per figure with a headline line per
// placement, one JSON object (its keys are listed in report-keys.md), and the per-frame CSV
// that plot.sh draws.
#pragma once

#include "frame_work.h"
#include "ours.h"
#include "stats.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The runners of a round, in the order of their figures. round_trip is no runner of the motor:
// it times bare round trips on the peers' connection in its turn.
enum Runner { OURS, MINIMAL, XLIB, CAIRO, ROUND_TRIP, RUNNERS };
constexpr int kMotorRunners = ROUND_TRIP;
extern const char* const kRunnerNames[RUNNERS];

struct RunnerFigures {
    long revolutions = 0;
    Summary frameUs;      // frames 1 to 19 of each revolution
    Summary firstFrameUs; // frame 0, which finds the server as another runner left it
    Summary speedRpm;     // 60 s over each revolution's 20 timed frames
    double pooledRpm = 0; // 60 s x revolutions over all their timed frames
    bool split = false;   // issue and wait measured (the peers)
    Summary issueUs, waitUs;
};

struct LoopFigures { // the program's loop, per turn
    Summary loopUs, timedUs, pumpUs, betweenUs, afterUs, untimedShare;
    double untimedShareOfAll = 0; // all untimed time over all loop time
    long cutShort = 0;            // turns that did not read the counter twice a frame
};

// The program's second turn of each round, right after its first: nothing of another runner
// between the two, as the program turns its loop. The figures to hold against the program's own
// record.
struct AgainFigures {
    long turns = 0;
    RunnerFigures ours;
    LoopFigures loop;
};

struct RatioFigures {
    std::string name; // "ours_minimal", ...
    Summary ratio;    // per round: ours' revolution time over the other's
};

struct WindowPlace {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PlacementFigures {
    std::string placement;              // "same-cpu", "two-cpus", "unknown"
    int clientCpu = -1, serverCpu = -1; // -1: not known
    long rounds = 0;
    double seconds = 0;
    Summary roundTripUs;
    RunnerFigures runners[kMotorRunners];
    LoopFigures loop;
    AgainFigures again;
    std::vector<RatioFigures> ratios;
    std::string current, average, fastest; // the program's readouts at the end
    // The machine's load average over 1, 5 and 15 minutes as the placement began and ended
    // (NaN where the system gave none): how busy the machine was around the figures.
    double loadStart[3] = {}, loadEnd[3] = {};
};

struct Report {
    // When, on what and how it ran: the date in UTC (ISO 8601), the host's name, the kernel
    // (uname's system, release and machine), the git description of the build's tree
    // ("unknown" outside a checkout) and the command line as given.
    std::string date, host, kernel, build, commandLine;
    // What the build compiled with: the compiler ("GNU 12.2.0"), the build type and the flags.
    std::string compiler, buildType, flags;
    // Empty for a complete run; otherwise the signal that ended it ("SIGINT", "SIGTERM"), and
    // the figures are those measured until then.
    std::string stoppedBy;
    // Set when the run ended because something it measures went: the display (its connection
    // lost) or a runner (its window or pixmap gone, its drawing refused), and why. The figures
    // are those measured until then.
    struct Lost {
        std::string what;   // "display" or "runner"
        std::string runner; // the runner's name, for a runner
        std::string why;
    };
    std::optional<Lost> lost;
    bool complete() const { return stoppedBy.empty() && !lost; }
    // Where it ran.
    std::string display, vendor, release, cpu;
    long releaseNumber = 0;
    int screenDepth = 0, screenWidth = 0, screenHeight = 0, cpus = 0;
    bool privateServer = false;
    std::string serverCommandLine; // the private server's, as it was started
    int width = 0, height = 0;     // the picture
    std::uint64_t seed = 0;
    std::vector<WindowPlace> windows;
    std::vector<PlacementFigures> placements;

    // Requests and round trips of the program's loop, counted by the server.
    bool counted = false;
    std::string notCounted; // why not
    long countedTurns = 0, countedRequests = 0, countedReplies = 0;

    // The program's own executable, from just before its execve to its first frame on the
    // screen; when it could not be timed, fromExec is false and notTimedFromExec says why.
    double execToFirstFrameMs = 0, execToConnectionMs = 0;
    bool fromExec = false;
    std::string notTimedFromExec;
    long programRequestsBeforeFirstFrame = -1;
    // From opening the connection to the end of the first frame, and what the server saw
    // meanwhile (-1 when it could not count): the program, and the minimal peer as a plain Xlib
    // client of the same picture.
    struct Start {
        double connectToFirstFrameMs = 0;
        long requests = -1, replies = -1;
    } oursStart, minimalStart;
    long rssAfterFirstFrameKb = 0, rssPeakKb = 0;
};

// Words as a shell takes them back: those with anything but plain characters in single quotes.
std::string shellLine(const std::vector<std::string>& words);

// The figures of runner `runner` from a placement's samples.
RunnerFigures figuresOf(int runner, const std::vector<FrameSample>& samples);
LoopFigures loopFiguresOf(const std::vector<LoopSample>& loops, long cutShort);

// The whole run as text (the headline lines among it) or as one JSON object; flushed() tells
// whether it reached its file.
void printText(const Report& r, std::FILE* out);
void printJson(const Report& r, std::FILE* out);
// The headline lines alone, each followed by an empty line as x11perfcomp expects: per
// placement and runner, the frame and the revolution, labelled "<runner> frame, <placement>"
// and "<runner> revolution, <placement>", the figures before the label.
void printHeadlines(const Report& r, std::FILE* out);
// True when everything written to out so far reached it.
bool flushed(std::FILE* out);
// Every sample as CSV: placement, runner name, revolution, frame, the times. False on a write
// error.
struct PlacementSamples {
    std::string placement;
    std::vector<FrameSample> samples;
};
bool writeSamples(const std::vector<PlacementSamples>& all, std::FILE* f);

} // namespace bench
