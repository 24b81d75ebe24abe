// The run's outputs (see report.h).
#include "report.h"

#include "json.h"

#include <cstdio>

namespace bench {
namespace {

void line(std::FILE* out, const char* label, const Summary& s, const char* unit) {
    std::fprintf(out, "%-38s mean %9.2f  median %9.2f  p95 %9.2f  min %9.2f %s\n", label, s.mean,
                 s.median, s.p95, s.min, unit);
}

void runnerText(std::FILE* out, const RunnerFigures& f) {
    char label[64];
    std::snprintf(label, sizeof label, "%s frame (draw+copy+show)", f.name.c_str());
    line(out, label, f.frameUs, "us");
    std::snprintf(label, sizeof label, "%s   issue (draw requests)", f.name.c_str());
    line(out, label, f.issueUs, "us");
    std::snprintf(label, sizeof label, "%s   wait (copy, round trip)", f.name.c_str());
    line(out, label, f.waitUs, "us");
    std::snprintf(label, sizeof label, "%s speed", f.name.c_str());
    line(out, label, f.rpm, "rpm");
}

void summaryJson(JsonWriter& j, const char* key, const Summary& s) {
    j.beginObject(key)
        .number("mean", s.mean)
        .number("median", s.median)
        .number("p95", s.p95)
        .number("min", s.min)
        .number("max", s.max)
        .integer("count", static_cast<long long>(s.count))
        .endObject();
}

void runnerJson(JsonWriter& j, const RunnerFigures& f) {
    j.beginObject(f.name).integer("revolutions", f.revolutions);
    summaryJson(j, "frame_us", f.frameUs);
    summaryJson(j, "issue_us", f.issueUs);
    summaryJson(j, "wait_us", f.waitUs);
    summaryJson(j, "untimed_us", f.untimedUs);
    summaryJson(j, "untimed_pump_us", f.pumpUs);
    summaryJson(j, "untimed_open_us", f.openUs);
    summaryJson(j, "untimed_close_us", f.closeUs);
    summaryJson(j, "rpm", f.rpm);
    j.endObject();
}

} // namespace

RunnerFigures figuresOf(const std::string& name, int runner,
                        const std::vector<FrameSample>& samples) {
    RunnerFigures f;
    f.name = name;
    std::vector<double> frame, issue, wait, untimed, pump, open, close, rpm;
    double revolutionUs = 0;
    for (const FrameSample& s : samples) {
        if (s.runner != runner)
            continue;
        frame.push_back(s.frameUs);
        issue.push_back(s.issueUs);
        wait.push_back(s.waitUs);
        untimed.push_back(s.untimedUs);
        pump.push_back(s.pumpUs);
        open.push_back(s.openUs);
        close.push_back(s.closeUs);
        revolutionUs += s.frameUs;
        if (s.frame == 19) { // a revolution's samples are always complete and in order
            rpm.push_back(revolutionUs > 0 ? 60e6 / revolutionUs : 0);
            revolutionUs = 0;
        }
    }
    f.revolutions = long(rpm.size());
    f.frameUs = summarize(frame);
    f.issueUs = summarize(issue);
    f.waitUs = summarize(wait);
    f.untimedUs = summarize(untimed);
    f.pumpUs = summarize(pump);
    f.openUs = summarize(open);
    f.closeUs = summarize(close);
    f.rpm = summarize(rpm);
    return f;
}

void printText(const Report& r, std::FILE* out) {
    std::fprintf(out, "display %s: %s %d, depth %d; %d CPUs, %s\n", r.display.c_str(),
                 r.vendor.c_str(), r.vendorRelease, r.screenDepth, r.cpus, r.cpu.c_str());
    std::fprintf(out,
                 "picture %dx%d; %ld rounds in %.1f s, each one revolution (20 frames) of "
                 "every runner, in rotating order\n",
                 r.width, r.height, r.rounds, r.seconds);
    std::fprintf(out,
                 "program readouts (ms counter, %ld steps with warm-up): current %s, average %s, "
                 "fastest %s rpm\n",
                 r.programSteps, r.current.c_str(), r.average.c_str(), r.fastest.c_str());
    line(out, "program RunRevolution, us counter", r.programMicroRpm, "rpm");
    runnerText(out, r.ours);
    std::fprintf(out, "%-38s mean %9.2f us per frame = %.1f%% of the timed work\n",
                 "ours untimed (pump, contexts)", r.ours.untimedUs.mean,
                 100 * ratio(r.ours.untimedUs.mean, r.ours.frameUs.mean));
    line(out, "ours   untimed pump", r.ours.pumpUs, "us");
    line(out, "ours   untimed open contexts", r.ours.openUs, "us");
    line(out, "ours   untimed close contexts", r.ours.closeUs, "us");
    runnerText(out, r.raw);
    runnerText(out, r.rawWoken);
    runnerText(out, r.cairo);
    std::fprintf(out, "%-38s mean %.3f  median %.3f\n", "ratio ours/xlib frame time",
                 ratio(r.ours.frameUs.mean, r.raw.frameUs.mean),
                 ratio(r.ours.frameUs.median, r.raw.frameUs.median));
    std::fprintf(out, "%-38s mean %.3f  median %.3f\n", "ratio ours/xlib_woken frame time",
                 ratio(r.ours.frameUs.mean, r.rawWoken.frameUs.mean),
                 ratio(r.ours.frameUs.median, r.rawWoken.frameUs.median));
    std::fprintf(out, "%-38s mean %.3f  median %.3f\n", "ratio ours/cairo frame time",
                 ratio(r.ours.frameUs.mean, r.cairo.frameUs.mean),
                 ratio(r.ours.frameUs.median, r.cairo.frameUs.median));
    std::fprintf(out, "%-38s %.1f ms%s\n", "start to first frame on screen", r.execToFirstFrameMs,
                 r.fromExec ? " (from exec)" : " (from the start of main)");
    std::fprintf(out, "%-38s %ld KiB after the first frame, %ld KiB at the end (peers loaded)\n",
                 "peak resident memory", r.rssAfterFirstFrameKb, r.rssPeakKb);
}

void printJson(const Report& r, std::FILE* out) {
    JsonWriter j;
    j.beginObject()
        .string("display", r.display)
        .string("vendor", r.vendor)
        .integer("vendor_release", r.vendorRelease)
        .integer("depth", r.screenDepth)
        .integer("cpus", r.cpus)
        .string("cpu", r.cpu)
        .integer("width", r.width)
        .integer("height", r.height)
        .integer("rounds", r.rounds)
        .number("seconds", r.seconds);
    j.beginObject("program")
        .integer("steps", r.programSteps)
        .string("current", r.current)
        .string("average", r.average)
        .string("fastest", r.fastest);
    summaryJson(j, "run_revolution_us_counter_rpm", r.programMicroRpm);
    j.endObject();
    runnerJson(j, r.ours);
    runnerJson(j, r.raw);
    runnerJson(j, r.rawWoken);
    runnerJson(j, r.cairo);
    j.beginObject("ratios")
        .number("ours_xlib_mean", ratio(r.ours.frameUs.mean, r.raw.frameUs.mean))
        .number("ours_xlib_median", ratio(r.ours.frameUs.median, r.raw.frameUs.median))
        .number("ours_xlib_woken_mean", ratio(r.ours.frameUs.mean, r.rawWoken.frameUs.mean))
        .number("ours_xlib_woken_median", ratio(r.ours.frameUs.median, r.rawWoken.frameUs.median))
        .number("ours_cairo_mean", ratio(r.ours.frameUs.mean, r.cairo.frameUs.mean))
        .number("ours_cairo_median", ratio(r.ours.frameUs.median, r.cairo.frameUs.median))
        .number("ours_untimed_share", ratio(r.ours.untimedUs.mean, r.ours.frameUs.mean))
        .endObject();
    j.beginObject("start")
        .number("to_first_frame_ms", r.execToFirstFrameMs)
        .boolean("from_exec", r.fromExec)
        .endObject();
    j.beginObject("memory")
        .integer("rss_after_first_frame_kib", r.rssAfterFirstFrameKb)
        .integer("rss_peak_kib", r.rssPeakKb)
        .endObject();
    j.endObject();
    std::fprintf(out, "%s\n", j.str().c_str());
}

bool writeSamples(const std::vector<FrameSample>& samples, const char* const* names,
                  const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "runner,revolution,frame,frame_us,issue_us,wait_us,untimed_us,pump_us,"
                    "open_us,close_us\n");
    for (const FrameSample& s : samples)
        std::fprintf(f, "%s,%ld,%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", names[s.runner],
                     s.revolution, s.frame, s.frameUs, s.issueUs, s.waitUs, s.untimedUs, s.pumpUs,
                     s.openUs, s.closeUs);
    bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

} // namespace bench
