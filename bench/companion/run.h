// SPDX-License-Identifier: MIT
// One run of the benchmark on an open setting: the program's window and the peers' windows side
// by side, the rounds in each CPU placement, the request count of the program's loop, and the
// report.
#pragma once

#include "options.h"
#include "placement.h"
#include "server.h"

#include <cstdint>
#include <string>

namespace bench {

struct Setup {
    Options options;
    std::string display;  // empty: $DISPLAY
    PrivateServer server; // pid -1 when the display is not the benchmark's own
    int cpus[2] = {-1, -1};
    std::uint64_t seed = 0;
    std::string commandLine; // as given, for the report
};

// Runs and reports; the exit status: 0; 1 after a message on stderr; 128 + the signal's number
// when SIGINT or SIGTERM ended the run, after the report of what was measured until then.
int runBenchmark(const Setup& setup);

} // namespace bench
