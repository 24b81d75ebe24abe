// SPDX-License-Identifier: MIT
// The start of a micro-benchmark on the project's display: the benchmark library's flags read,
// then the display opened, or a line on standard error that says how to run without one.
#pragma once

#include "winsys.h"

#include <benchmark/benchmark.h>
#include <cstdio>

// False, once it has said so, when no X display opens; `name` is the benchmark's program.
inline bool startOnDisplay(int* argc, char** argv, const char* name) {
    benchmark::Initialize(argc, argv);
    if (PlatformOpenDisplay(nullptr))
        return true;
    std::fprintf(stderr,
                 "%s: needs an X display; without one, run it as\n"
                 "  scripts/with-xvfb build/bench/%s\n",
                 name, name);
    return false;
}
