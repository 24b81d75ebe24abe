// The figures of one run and their three outputs: one line per figure, one JSON object, and
// the per-frame CSV that plot.sh draws.
#pragma once

#include "frame_work.h"
#include "stats.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct RunnerFigures {
    std::string name;
    long revolutions = 0;
    Summary frameUs, issueUs, waitUs, untimedUs; // per frame
    Summary pumpUs, openUs, closeUs;             // the untimed time, by step
    Summary rpm;                                 // per revolution, from the fine clock
};

struct Report {
    // Where it ran.
    std::string display, vendor, cpu;
    int vendorRelease = 0, screenDepth = 0, cpus = 0;
    int width = 0, height = 0; // the picture
    long rounds = 0;
    double seconds = 0;

    // The program's own figures: its readouts after its measurement steps (millisecond
    // counter), and its RunRevolution with the counter in microseconds.
    long programSteps = 0;
    std::string current, average, fastest;
    Summary programMicroRpm;

    RunnerFigures ours, raw, rawWoken, cairo;

    double execToFirstFrameMs = 0;
    bool fromExec = false; // false: measured from the start of main
    long rssAfterFirstFrameKb = 0, rssPeakKb = 0;
};

RunnerFigures figuresOf(const std::string& name, int runner,
                        const std::vector<FrameSample>& samples);
void printText(const Report& r, std::FILE* out);
void printJson(const Report& r, std::FILE* out);
// Every sample as CSV: runner name, revolution, frame, the four times. False on a write error.
bool writeSamples(const std::vector<FrameSample>& samples, const char* const* names,
                  const std::string& path);

} // namespace bench
