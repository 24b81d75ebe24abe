// SPDX-License-Identifier: MIT
// The run's outputs (see report.h).
#include "report.h"

#include "compare.h"
#include "json.h"
#include "options.h"
#include "printable.h"

#include "torvane_version.h"

#include <cmath>

namespace bench {

// Reduces the samples of a run to figures and writes those figures as text, as one JSON object and
// as CSV. figuresOf and loopFiguresOf work on raw samples while a placement is being closed; the
// printers read a Report they do not change, placement by placement. Text and JSON come from
// parallel sets of helpers, so a new figure has to be added to both by hand. The names below are
// indexed by the Runner values and serve as text labels, JSON keys and CSV cells alike: their
// order must follow the enum, and a rename changes all three outputs.
const char* const kRunnerNames[RUNNERS] = {"ours", "minimal", "xlib", "cairo", "round_trip"};

namespace {

// ---------------------------------------------------------------------------------------------
// Text.

void line(std::FILE* out, const std::string& label, const Summary& s, const char* unit) {
    // Labels are padded to 34 columns, not cut: a longer one pushes its figures to the right. The
    // maximum and the count of a Summary are left to the JSON.
    std::fprintf(out,
                 "  %-34s median %9.2f  p25 %9.2f  p75 %9.2f  p95 %9.2f  min %9.2f  mean %9.2f "
                 "%s\n",
                 label.c_str(), s.median, s.p25, s.p75, s.p95, s.min, s.mean, unit);
}

void runnerText(std::FILE* out, const std::string& name, const RunnerFigures& f) {
    line(out, name + " frame", f.frameUs, "us");
    line(out, name + " first frame", f.firstFrameUs, "us");
    // Without a split the two summaries were never filled, so printing them would show zeros as if
    // they had been measured.
    if (f.split) {
        line(out, name + "   issue (draw requests)", f.issueUs, "us");
        line(out, name + "   wait (copy, round trip)", f.waitUs, "us");
    }
    line(out, name + " speed", f.speedRpm, "rpm");
    std::fprintf(out, "  %-34s %.0f rpm (all revolutions over all their timed frames)\n",
                 (name + " pooled speed").c_str(), f.pooledRpm);
}

// The shares are held as fractions and multiplied by 100 here, so 0.14 prints as 14.0%; the JSON
// keeps the fraction. The first three figures are spread over the turns, the last is one share of
// the summed time.
void loopText(std::FILE* out, const std::string& name, const LoopFigures& l) {
    std::fprintf(out,
                 "  %-34s median %5.1f%%  p25 %5.1f%%  p75 %5.1f%%; %.1f%% of all loop time "
                 "(%ld turns cut short)\n",
                 (name + " loop outside timed").c_str(), 100 * l.untimedShare.median,
                 100 * l.untimedShare.p25, 100 * l.untimedShare.p75, 100 * l.untimedShareOfAll,
                 l.cutShort);
    line(out, name + "   loop turn", l.loopUs, "us");
    line(out, name + "   main loop's pump", l.pumpUs, "us");
    line(out, name + "   pumps and contexts", l.betweenUs, "us");
    line(out, name + "   readout step", l.afterUs, "us");
}

// Reuses the helpers of the first turn under another name, so that the two blocks can be compared
// line by line.
void againText(std::FILE* out, const AgainFigures& a) {
    std::fprintf(out,
                 "  ours again: its second turn of each round, right after its first, as the "
                 "program turns its loop (%ld turns)\n",
                 a.turns);
    runnerText(out, "ours again", a.ours);
    loopText(out, "ours again", a.loop);
}

// In the manner of the classic one-line results of X performance tools: repetitions, the time
// of one, the rate, and a label that is the same in every run, so that tools pair the lines
// of two runs by their labels. The empty line after each ends its test for those tools.
void headlineLine(std::FILE* out, long reps, double ms, const std::string& label) {
    // A time of 0 means that nothing was measured and gives a rate of 0 instead of a division by
    // zero. A time of 2 ms gives 500.0/sec.
    std::fprintf(out, "%9ld reps @ %8.4f msec (%8.1f/sec): %s\n\n", reps, ms,
                 ms > 0 ? 1000.0 / ms : 0.0, label.c_str());
}

// A runner's median frame, and its median revolution as 60 s over the median speed, so that
// the revolution's rate times 60 is the speed in rpm.
void headlines(std::FILE* out, const PlacementFigures& p) {
    // kMotorRunners equals ROUND_TRIP, the value after the last motor runner, so the bare round
    // trips get no headline.
    for (int n = 0; n < kMotorRunners; ++n) {
        const RunnerFigures& f = p.runners[n];
        std::string name = kRunnerNames[n];
        // The median frame leaves out frame 0, which has a summary of its own, so a revolution
        // counts for 19 repetitions: 10 revolutions give 190.
        headlineLine(out, f.revolutions * 19, f.frameUs.median / 1000.0,
                     name + " frame, " + p.placement);
        // At a median of 3000 rpm a revolution takes 60000 / 3000 = 20 ms, which headlineLine
        // shows as 50.0/sec. With no finished revolution the median is not above 0, and 0 is
        // passed on.
        headlineLine(out, f.revolutions, f.speedRpm.median > 0 ? 60000.0 / f.speedRpm.median : 0.0,
                     name + " revolution, " + p.placement);
    }
}

// A revolution is at least 20 round trips: the highest speed the connection allows.
double roundTripLimitRpm(const Summary& roundTripUs) {
    // With a median round trip of 50 us, 20 of them take 1000 us, and 60e6 / 1000 gives 60000 rpm.
    // A median of 0 gives 0, not infinity.
    return roundTripUs.median > 0 ? 60e6 / (20 * roundTripUs.median) : 0;
}

// Any negative number stands for unknown; the server's CPU keeps its -1 when the benchmark did not
// start the server and so cannot pin it.
std::string cpuText(int cpu) {
    return cpu < 0 ? std::string("an unknown CPU") : "CPU " + std::to_string(cpu);
}

void placementText(std::FILE* out, const PlacementFigures& p) {
    std::fprintf(out,
                 "placement %s: the benchmark on %s, the X server on %s; %ld rounds in %.1f s\n",
                 p.placement.c_str(), cpuText(p.clientCpu).c_str(), cpuText(p.serverCpu).c_str(),
                 p.rounds, p.seconds);
    std::fprintf(out,
                 "  load average %.2f %.2f %.2f as the placement began, %.2f %.2f %.2f as it "
                 "ended (1, 5, 15 minutes)\n",
                 p.loadStart[0], p.loadStart[1], p.loadStart[2], p.loadEnd[0], p.loadEnd[1],
                 p.loadEnd[2]);
    line(out, "round trip (bare XSync)", p.roundTripUs, "us");
    std::fprintf(out, "  %-34s %.0f rpm (20 frames of one median round trip each)\n",
                 "the round trip alone allows", roundTripLimitRpm(p.roundTripUs));
    for (int n = 0; n < kMotorRunners; ++n) {
        runnerText(out, kRunnerNames[n], p.runners[n]);
        // A placement holds one set of loop figures, taken from the program's own loop; the peers
        // have none to print.
        if (n == OURS)
            loopText(out, "ours", p.loop);
    }
    againText(out, p.again);
    // The count is the number of rounds the ratio rests on. It can be below the rounds of the
    // placement, because a round in which the program's turn was cut short is not paired.
    for (const RatioFigures& r : p.ratios)
        std::fprintf(out, "  %-34s median %.3f  p25 %.3f  p75 %.3f  (%zu paired rounds)\n",
                     ("ratio " + r.name).c_str(), r.ratio.median, r.ratio.p25, r.ratio.p75,
                     r.ratio.count);
    // A run that ends early without one complete round has no ratios, and then the explanation
    // would have nothing to explain.
    if (!p.ratios.empty())
        std::fprintf(out, "  (a ratio is ours' revolution time over the other runner's in the "
                          "same round: below 1 ours is faster)\n");
    std::fprintf(out, "  program readouts: current %s, average %s, fastest %s rpm\n\n",
                 p.current.c_str(), p.average.c_str(), p.fastest.c_str());
    // The headlines close the block of their placement, after an empty line, so the full text
    // holds the same lines that printHeadlines writes alone.
    headlines(out, p);
}

void headerText(std::FILE* out, const Report& r) {
    std::fprintf(out, "%s (git %s), built by %s, %s: %s\n", versionText().c_str(), r.build.c_str(),
                 r.compiler.c_str(), r.buildType.c_str(), r.flags.c_str());
    // Host, kernel and command line come from outside the program and pass through printable
    // before they reach the terminal; headerJson hands the same strings to the JsonWriter as they
    // are.
    std::fprintf(out, "run %s on %s, %s: %s\n", r.date.c_str(), printable(r.host).c_str(),
                 printable(r.kernel).c_str(), printable(r.commandLine).c_str());
    // This test and the next are independent: a run can have both a stop signal and a loss, and
    // then both lines appear.
    if (!r.stoppedBy.empty())
        std::fprintf(out, "incomplete: ended by %s; the figures are those measured until then\n",
                     r.stoppedBy.c_str());
    if (r.lost)
        std::fprintf(out,
                     "incomplete: the run ended when %s was lost: %s; the figures are those "
                     "measured until then\n",
                     r.lost->what == "display" ? "the display"
                                               : ("the runner " + r.lost->runner).c_str(),
                     r.lost->why.c_str());
    std::fprintf(out, "display %s: %s %s, depth %d, screen %dx%d%s\n", printable(r.display).c_str(),
                 printable(r.vendor).c_str(), r.release.c_str(), r.screenDepth, r.screenWidth,
                 r.screenHeight, r.privateServer ? " (a private Xvfb started for the run)" : "");
    if (r.privateServer)
        std::fprintf(out, "private server: %s\n", printable(r.serverCommandLine).c_str());
    std::fprintf(out, "machine: %d CPUs, %s\n", r.cpus, printable(r.cpu).c_str());
    std::fprintf(out, "picture %dx%d; the order of each round drawn from seed %llu\n", r.width,
                 r.height, static_cast<unsigned long long>(r.seed));
    // The line is built in pieces: the loop puts a semicolon before each window but the first, and
    // the line break follows after it. An empty list still ends the line properly.
    std::fprintf(out, "windows side by side, fully on the screen:");
    for (std::size_t n = 0; n < r.windows.size(); ++n) {
        const WindowPlace& w = r.windows[n];
        std::fprintf(out, "%s %s %dx%d at %d,%d", n ? ";" : "", w.name.c_str(), w.width, w.height,
                     w.x, w.y);
    }
    std::fprintf(out, "\n");
    // Each counted turn draws 20 frames, and replies stand for round trips: 20 turns with 400
    // replies make 400 / 400 = 1.000 a frame. countRequests sets counted together with a turn
    // count above zero, so the divisor is not zero here.
    if (r.counted)
        std::fprintf(out,
                     "program's loop as the X server counts it (%ld turns): %.3f round trips and "
                     "%.1f requests a frame\n",
                     r.countedTurns, double(r.countedReplies) / double(20 * r.countedTurns),
                     double(r.countedRequests) / double(20 * r.countedTurns));
    else
        std::fprintf(out, "program's loop not counted: %s\n", printable(r.notCounted).c_str());
}

// Zero is a valid count and -1 means that the server could not count, hence the test against 0 and
// not for truth.
void startText(std::FILE* out, const char* name, const Report::Start& s) {
    std::fprintf(out, "%-8s connection to first frame: %6.1f ms", name, s.connectToFirstFrameMs);
    if (s.requests >= 0)
        std::fprintf(out, ", %ld requests and %ld replies as the server counts them\n", s.requests,
                     s.replies);
    else
        std::fprintf(out, " (the server could not count its requests)\n");
}

// ---------------------------------------------------------------------------------------------
// JSON.

void startJson(JsonWriter& j, const char* key, const Report::Start& s) {
    // Unlike the text, this writes a count of -1 as it is, so a reader of the JSON has to take -1
    // as not counted.
    j.beginObject(key)
        .number("connect_to_first_frame_ms", s.connectToFirstFrameMs)
        .integer("requests", s.requests)
        .integer("replies", s.replies)
        .endObject();
}

void summaryJson(JsonWriter& j, const char* key, const Summary& s) {
    j.beginObject(key)
        .number("mean", s.mean)
        .number("median", s.median)
        .number("p25", s.p25)
        .number("p75", s.p75)
        .number("p95", s.p95)
        .number("min", s.min)
        .number("max", s.max)
        .integer("count", static_cast<long long>(s.count))
        .endObject();
}

// The key comes from the runner's index, so the program's second turn, also written with OURS, is
// again called "ours" and needs an enclosing object to tell it apart.
void runnerJson(JsonWriter& j, int n, const RunnerFigures& f) {
    j.beginObject(kRunnerNames[n]).integer("revolutions", f.revolutions);
    summaryJson(j, "frame_us", f.frameUs);
    summaryJson(j, "first_frame_us", f.firstFrameUs);
    summaryJson(j, "speed_rpm", f.speedRpm);
    j.number("pooled_rpm", f.pooledRpm);
    // For a runner without a split the two keys are absent, not zero; readers must test for them.
    if (f.split) {
        summaryJson(j, "issue_us", f.issueUs);
        summaryJson(j, "wait_us", f.waitUs);
    }
    j.endObject();
}

// The key "loop" is fixed. It appears twice in a placement, directly and inside "ours_again", and
// must not be written twice at one level.
void loopJson(JsonWriter& j, const LoopFigures& l) {
    j.beginObject("loop");
    summaryJson(j, "untimed_share", l.untimedShare);
    j.number("untimed_share_of_all", l.untimedShareOfAll).integer("cut_short", l.cutShort);
    summaryJson(j, "turn_us", l.loopUs);
    summaryJson(j, "timed_us", l.timedUs);
    summaryJson(j, "main_pump_us", l.pumpUs);
    summaryJson(j, "pumps_and_contexts_us", l.betweenUs);
    summaryJson(j, "readout_step_us", l.afterUs);
    j.endObject();
}

void placementJson(JsonWriter& j, const PlacementFigures& p) {
    j.beginObject()
        .string("placement", p.placement)
        .integer("client_cpu", p.clientCpu)
        .integer("server_cpu", p.serverCpu)
        .integer("rounds", p.rounds)
        .number("seconds", p.seconds);
    j.beginObject("load_average");
    // The deduced pairs hold pointers, because string literals and arrays decay. That gives both
    // pairs one type, as the braced list requires, and the loads are read in place.
    for (auto [key, load] : {std::pair{"start", p.loadStart}, std::pair{"end", p.loadEnd}}) {
        j.beginArray(key);
        // Array elements have no key, hence the empty first argument. A load may be NaN, for which
        // JSON has no number, so its form here is up to JsonWriter::number.
        for (int k = 0; k < 3; ++k)
            j.number({}, load[k]);
        j.endArray();
    }
    j.endObject();
    summaryJson(j, "round_trip_us", p.roundTripUs);
    j.number("round_trip_limit_rpm", roundTripLimitRpm(p.roundTripUs));
    j.beginObject("runners");
    for (int n = 0; n < kMotorRunners; ++n)
        runnerJson(j, n, p.runners[n]);
    j.endObject();
    loopJson(j, p.loop);
    // This object holds an "ours" and a "loop" of its own, shaped like those of the first turn, so
    // a reader can use the same code for both.
    j.beginObject("ours_again").integer("turns", p.again.turns);
    runnerJson(j, OURS, p.again.ours);
    loopJson(j, p.again.loop);
    j.endObject();
    j.beginObject("ratios");
    // The names become keys, so they must differ within a placement; ratiosOf makes them from the
    // names of the peers.
    for (const RatioFigures& r : p.ratios)
        summaryJson(j, r.name.c_str(), r.ratio);
    j.endObject();
    j.beginObject("readouts")
        .string("current", p.current)
        .string("average", p.average)
        .string("fastest", p.fastest)
        .endObject();
    j.endObject();
}

// Writes its keys straight into the object that printJson has opened, and leaves that object open
// for the sections that follow.
void headerJson(JsonWriter& j, const Report& r) {
    j.integer("schema", kReportSchema).string("version", TORVANE_VERSION);
    j.boolean("complete", r.complete());
    if (!r.stoppedBy.empty())
        j.string("stopped_by", r.stoppedBy);
    // The keys for an early end appear only when they apply; "complete" is the one key to test in
    // all cases. A lost display has no runner to name, so "runner" is left out for it.
    if (r.lost) {
        j.beginObject("lost").string("what", r.lost->what);
        if (r.lost->what == "runner")
            j.string("runner", r.lost->runner);
        j.string("why", r.lost->why).endObject();
    }
    j.string("date", r.date)
        .string("host", r.host)
        .string("kernel", r.kernel)
        .string("command_line", r.commandLine);
    j.beginObject("build")
        .string("version", TORVANE_VERSION)
        .string("git", r.build)
        .string("compiler", r.compiler)
        .string("type", r.buildType)
        .string("flags", r.flags)
        .endObject();
    j.beginObject("display")
        .string("name", r.display)
        .string("vendor", r.vendor)
        .string("release", r.release)
        .integer("release_number", r.releaseNumber)
        .integer("depth", r.screenDepth)
        .integer("width", r.screenWidth)
        .integer("height", r.screenHeight)
        .boolean("private_server", r.privateServer);
    if (r.privateServer)
        j.string("server_command_line", r.serverCommandLine);
    j.endObject();
    j.beginObject("machine").integer("cpus", r.cpus).string("cpu", r.cpu).endObject();
    j.beginObject("picture").integer("width", r.width).integer("height", r.height).endObject();
    j.integer("seed", static_cast<long long>(r.seed));
    j.beginObject("windows");
    for (const WindowPlace& w : r.windows)
        j.beginObject(w.name)
            .integer("x", w.x)
            .integer("y", w.y)
            .integer("width", w.width)
            .integer("height", w.height)
            .endObject();
    j.endObject();
}

} // namespace

std::string shellLine(const std::vector<std::string>& words) {
    std::string line;
    // Each word is taken by copy because quoting rewrites it in place.
    for (std::string a : words) {
        // An empty word counts as not plain: written bare it would vanish, and the shell would see
        // one argument fewer. Any character outside this list, a space or a dollar sign for
        // example, also leads to quotes.
        bool plain = !a.empty() &&
                     a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
                                         "OPQRSTUVWXYZ0123456789-_=.,/:+@%") == std::string::npos;
        if (!plain) {
            std::string q = "'";
            // Nothing can be escaped inside single quotes, so a quote in the word closes the
            // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
            for (char c : a)
                q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            a = q + "'";
        }
        // Even an empty word has become '' by now, so line is empty only before the first word and
        // no separator is lost.
        line += (line.empty() ? "" : " ") + a;
    }
    return line;
}

// Picks one runner's samples out of the mixed list of a placement. The order of the list matters:
// the times of a revolution are summed as they come and closed at frame 19.
RunnerFigures figuresOf(int runner, const std::vector<FrameSample>& samples) {
    RunnerFigures f;
    f.split = runner != OURS;
    std::vector<double> rest, first, issue, wait, rpm;
    double revolutionUs = 0;
    for (const FrameSample& s : samples) {
        if (s.runner != runner)
            continue;
        (s.frame == 0 ? first : rest).push_back(s.frameUs);
        issue.push_back(s.issueUs);
        wait.push_back(s.waitUs);
        // Frame 0 counts here although its time is kept apart from the other frames: the speed
        // covers the whole revolution.
        revolutionUs += s.frameUs;
        if (s.frame == 19) { // a revolution's samples are always complete and in order
            // Twenty frames of 500 us sum to 10000 us, and 60e6 / 10000 gives 6000 rpm. The sum
            // must be reset afterwards, or the next revolution would include this one.
            rpm.push_back(60e6 / revolutionUs);
            revolutionUs = 0;
        }
    }
    f.revolutions = long(rpm.size());
    double allUs = 0;
    for (const FrameSample& s : samples)
        if (s.runner == runner)
            allUs += s.frameUs;
    // Revolutions of 10, 10 and 40 ms have speeds of 6000, 6000 and 1500 rpm with a median of
    // 6000, while the pooled speed is 60e6 * 3 / 60000 = 3000: slow revolutions weigh by their
    // time. Without samples the result is 0.
    f.pooledRpm = allUs > 0 ? 60e6 * double(f.revolutions) / allUs : 0;
    f.frameUs = summarize(rest);
    f.firstFrameUs = summarize(first);
    f.speedRpm = summarize(rpm);
    // The values gathered for the program itself are dropped here, since its loop has no split to
    // report.
    if (f.split) {
        f.issueUs = summarize(issue);
        f.waitUs = summarize(wait);
    }
    return f;
}

// The lists stay parallel, one entry a turn. The number of turns cut short is handed in by the
// caller, which saw them end, and is passed through unchanged.
LoopFigures loopFiguresOf(const std::vector<LoopSample>& loops, long cutShort) {
    LoopFigures l;
    std::vector<double> loop, timed, pump, between, after, share;
    double all = 0, untimed = 0;
    for (const LoopSample& s : loops) {
        loop.push_back(s.loopUs);
        timed.push_back(s.timedUs);
        pump.push_back(s.pumpUs);
        between.push_back(s.betweenUs);
        after.push_back(s.afterUs);
        share.push_back(s.untimedShare());
        all += s.loopUs;
        untimed += s.loopUs - s.timedUs;
    }
    l.loopUs = summarize(loop);
    l.timedUs = summarize(timed);
    l.pumpUs = summarize(pump);
    l.betweenUs = summarize(between);
    l.afterUs = summarize(after);
    l.untimedShare = summarize(share);
    // Long turns weigh more in this share. Turns of 100 and 900 us with 50 and 810 us timed have
    // 50 + 90 = 140 us untimed of 1000, which gives 0.14, though their own shares are 0.5 and 0.1.
    l.untimedShareOfAll = all > 0 ? untimed / all : 0;
    l.cutShort = cutShort;
    return l;
}

void printHeadlines(const Report& r, std::FILE* out) {
    for (const PlacementFigures& p : r.placements)
        headlines(out, p);
}

// The flush comes first so that buffered text meets its errors now. The stream's error flag is
// tested as well, because an earlier write may have failed even though this last flush succeeds.
bool flushed(std::FILE* out) {
    return std::fflush(out) == 0 && !std::ferror(out);
}

void printText(const Report& r, std::FILE* out) {
    headerText(out, r);
    std::fprintf(out, "\n");
    for (const PlacementFigures& p : r.placements)
        placementText(out, p);
    // The time from exec and its reason for failing exclude each other, so one of the two lines is
    // printed in every report.
    if (r.fromExec)
        std::fprintf(out,
                     "start to first frame on screen: %.1f ms from the program's exec (its "
                     "connection at %.1f ms, %ld requests)\n",
                     r.execToFirstFrameMs, r.execToConnectionMs, r.programRequestsBeforeFirstFrame);
    else
        std::fprintf(out, "start to first frame on screen: not timed: %s\n",
                     printable(r.notTimedFromExec).c_str());
    startText(out, "ours", r.oursStart);
    startText(out, "minimal", r.minimalStart);
    std::fprintf(out,
                 "peak resident memory: %ld KiB after the first frame, %ld KiB at the end (peers "
                 "loaded)\n",
                 r.rssAfterFirstFrameKb, r.rssPeakKb);
}

// The object is built whole in memory and written with one call at the end, so the sections must
// be opened and closed in balance before the text is taken.
void printJson(const Report& r, std::FILE* out) {
    JsonWriter j;
    j.beginObject();
    headerJson(j, r);
    j.beginArray("placements");
    for (const PlacementFigures& p : r.placements)
        placementJson(j, p);
    j.endArray();
    // "counted" is always there and tells which keys follow: the counts and their rates, or
    // "why_not". The "start" object below uses "from_exec" in the same way.
    j.beginObject("requests").boolean("counted", r.counted);
    if (r.counted)
        j.integer("turns", r.countedTurns)
            .integer("frames", 20 * r.countedTurns)
            .integer("requests", r.countedRequests)
            .integer("replies", r.countedReplies)
            .number("round_trips_per_frame", double(r.countedReplies) / (20.0 * r.countedTurns))
            .number("requests_per_frame", double(r.countedRequests) / (20.0 * r.countedTurns));
    else
        j.string("why_not", r.notCounted);
    j.endObject();
    j.beginObject("start").boolean("from_exec", r.fromExec);
    if (r.fromExec)
        j.number("to_first_frame_ms", r.execToFirstFrameMs)
            .number("to_connection_ms", r.execToConnectionMs)
            .integer("requests", r.programRequestsBeforeFirstFrame);
    else
        j.string("why_not", r.notTimedFromExec);
    startJson(j, "ours", r.oursStart);
    startJson(j, "minimal", r.minimalStart);
    j.endObject();
    j.beginObject("memory")
        .integer("rss_after_first_frame_kib", r.rssAfterFirstFrameKb)
        .integer("rss_peak_kib", r.rssPeakKb)
        .endObject();
    j.endObject();
    std::fprintf(out, "%s\n", j.str().c_str());
}

// Takes over f: the file is closed here whether or not the writing worked, so the caller must not
// close it again.
bool writeSamples(const std::vector<PlacementSamples>& all, std::FILE* f) {
    std::fprintf(f, "placement,runner,revolution,frame,frame_us,issue_us,wait_us\n");
    for (const PlacementSamples& p : all)
        for (const FrameSample& s : p.samples) {
            // The two trailing commas leave the issue and wait cells empty but keep the seven
            // columns of the heading; a zero would read as a measured time.
            if (s.runner == OURS) // the program's loop times no split inside the stretch
                std::fprintf(f, "%s,%s,%ld,%d,%.3f,,\n", p.placement.c_str(),
                             kRunnerNames[s.runner], s.revolution, s.frame, s.frameUs);
            else
                std::fprintf(f, "%s,%s,%ld,%d,%.3f,%.3f,%.3f\n", p.placement.c_str(),
                             kRunnerNames[s.runner], s.revolution, s.frame, s.frameUs, s.issueUs,
                             s.waitUs);
        }
    // The error flag has to be read before fclose, after which the stream may not be touched.
    // fclose stands first in the return so that it runs even after an error, and its own result
    // catches a failure to write the last buffered rows.
    bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

} // namespace bench
