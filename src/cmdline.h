// SPDX-License-Identifier: MIT
// CMDLINE: what the start-up code reads from the command line before the display is opened:
// the display to run on, the X options every X program takes (-geometry, -xrm), the clock that
// times the frames, the printed record, when to stop, and the two questions that are answered
// without a display (--help, --version). WinMain itself still receives an empty command line;
// the run's choices reach it as program-wide values and through the window layer.
#pragma once

#include "winsys_display.h" // START_RIGHT, START_BOTTOM

#include <cstdio>

enum { CMD_RUN, CMD_HELP, CMD_VERSION, CMD_BAD };
enum { CLOCK_MS, CLOCK_US };

#define MAX_RESOURCES 32 // -xrm options on one command line

struct CommandLine {
    int nAction;             // one of CMD_RUN, CMD_HELP, CMD_VERSION, CMD_BAD
    const char* lpszDisplay; // the display asked for, or nullptr for $DISPLAY
    bool bPlaced;            // -geometry gave the main window's place:
    int xPlace, yPlace;      // its offsets from the screen's edges, in pixels,
    unsigned fPlace;         // START_RIGHT and START_BOTTOM: from the right, from the bottom
    int nResources;          // -xrm resource lines, in the order given
    const char* alpszResources[MAX_RESOURCES];
    int nClock;        // CLOCK_MS (the millisecond tick counter) or CLOCK_US
    bool bPrint;       // a record on standard output every second and at the end
    long lRevolutions; // close after this many completed revolutions; 0: no limit
    double dSeconds;   // close after this many seconds; 0.0: no limit
    char szError[160]; // what was wrong, for CMD_BAD
};

// Reads argv[1..argc-1] from left to right; --help and --version end the reading, so does the
// first argument that is not understood.
void ParseCommandLine(int argc, const char* const* argv, CommandLine* pcl);

// Answers CMD_HELP, CMD_VERSION and CMD_BAD on the given streams and returns the exit code:
// 0 for an answer, 2 for a bad command line, 1 when the answer could not be written (also when
// fpOut is null: there is no standard output to write it to).
int AnswerCommandLine(const CommandLine* pcl, std::FILE* fpOut, std::FILE* fpErr);
