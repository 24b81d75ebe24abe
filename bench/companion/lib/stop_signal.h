// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM as a request to stop: the run ends at its next step, reports what it has
// measured and exits with 128 + the signal's number. A second signal ends the process at once
// with that status, after a signal to the private server's process group, if one is named.
#pragma once

#include <sys/types.h>

namespace bench {

// Installs the handlers (without SA_RESTART, so that a wait for a child or a pipe returns).
void armStopSignals();
// The signal that asked the run to stop, or 0.
int stopSignal();
// "SIGINT" or "SIGTERM" for stopSignal().
const char* stopSignalName();
// The process group that a second signal ends before the process does (-1: none).
void setServerGroup(pid_t group);

} // namespace bench
