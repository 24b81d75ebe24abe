// SPDX-License-Identifier: MIT
// The command line of torvane-bench: where to run, what to print and how long. Pure: parses
// argv (getopt_long, so `--opt value`, `--opt=value` and unique abbreviations all work).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bench {

struct Options {
    bool json = false;      // one JSON object instead of one line per figure
    long revolutions = 300; // rounds in each placement; with seconds, whichever ends first
    double seconds = 0;     // 0: no time bound
    bool revolutionsSet = false;
    std::string samplesPath;    // per-frame CSV, when given
    std::string display;        // the X display to measure; empty: $DISPLAY
    bool privateServer = false; // start a private Xvfb even where a display is given
    std::uint64_t seed = 0;
    bool seedSet = false;   // otherwise the run draws one and prints it
    int cpus[2] = {-1, -1}; // the two CPUs to pin to; -1: the first two the process may use
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options; // empty on a bad argument
    std::string error;              // what was wrong, for the usage message
};

// --seconds alone runs for that long without a revolution bound.
ParseResult parseOptions(int argc, const char* const* argv);

// The usage text, one option a line.
std::string usageText(const char* program);

// "torvane-bench 1.1", the project's one version.
std::string versionText();

} // namespace bench
