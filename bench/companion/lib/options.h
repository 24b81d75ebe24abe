// The command line of torvane-bench: what to print and how long to run. Pure: parses argv.
#pragma once

#include <optional>
#include <string>

namespace bench {

struct Options {
    bool json = false;      // one JSON object instead of one line per figure
    long revolutions = 300; // revolutions of each runner; with seconds, whichever ends first
    double seconds = 0;     // 0: no time bound
    bool revolutionsSet = false;
    std::string samplesPath; // per-frame CSV, when given
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options; // empty on a bad argument
    std::string error;              // what was wrong, for the usage message
};

// --seconds alone runs for that long without a revolution bound.
ParseResult parseOptions(int argc, const char* const* argv);

// The usage text, one option a line.
std::string usageText(const char* program);

} // namespace bench
