// SPDX-License-Identifier: MIT
// The X server of a run: a private Xvfb that the benchmark starts for itself, and what the
// server says about its own release.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// A private Xvfb on a free display number, in a session and process group of its own so that
// a Ctrl+C in the terminal reaches the benchmark and not the server, and so that the server
// and anything it started (an Xvfb that is a wrapper script) are stopped together. -noreset
// keeps the server as it is when a client leaves, so that no figure depends on whether it
// resets between clients. pid is the group's leader, the benchmark's child.
struct PrivateServer {
    pid_t pid = -1;
    std::string display; // ":N"
};

// Starts Xvfb with a screen of width x height at depth 24 and waits (up to 20 s, or until a
// stop signal) until it takes clients. False, with what was seen in *error, when it does not:
// it cannot be run, it ended (with its status or signal), it wrote something other than a
// display number, or it stayed silent.
bool startPrivateServer(int width, int height, PrivateServer* server, std::string* error);
// Ends the server's process group (SIGTERM, then SIGKILL after two seconds) and waits for its
// leader; nothing when pid is -1.
void stopPrivateServer(PrivateServer* server);

// The release number as its vendor writes it: X.Org's major*10000000 + minor*100000 +
// patch*1000 + snapshot, where servers from 21 on count as major 1 minor 21, so 12101007 is
// "21.1.7" and 12011000 "1.20.11". Other vendors' numbers are given as they stand.
std::string releaseText(const std::string& vendor, long release);

} // namespace bench
