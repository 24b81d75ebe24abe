// SPDX-License-Identifier: MIT
// The command line of torvane-bench: where to run, what to print and how long. Pure: parses
// argv (getopt_long, so `--opt value`, `--opt=value` and unique abbreviations all work).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    bool quiet = false;     // the headline lines alone
    std::vector<std::string> compare; // --compare: the saved JSON reports to compare
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options; // empty on a bad argument
    std::string error;              // what was wrong, for the usage message
};

// --seconds alone runs for that long without a revolution bound. -display is taken as
// --display. --compare takes the files that follow, two or more, and no run option.
ParseResult parseOptions(int argc, const char* const* argv);

// The usage text, one option a line.
std::string usageText(const char* program);

// The shortest time bound accepted: below it no round can be timed.
constexpr double kMinSeconds = 0.01;

// "torvane-bench 1.1", the project's one version.
std::string versionText();

} // namespace bench
