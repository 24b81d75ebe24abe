// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM as a request to stop: the run ends at its next step, reports what it has
// measured and exits with 128 + the signal's number. A second signal ends the process at once
// with that status, after a signal to the private server's process group, if one is named; so
// does the first while the run sets up (endAtOnceOnStop).
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Installs the handlers (without SA_RESTART, so that a wait for a child or a pipe returns).
void armStopSignals();
// The signal that asked the run to stop, or 0.
int stopSignal();
// "SIGINT" or "SIGTERM" for stopSignal().
const char* stopSignalName();
// The process group that a second signal ends before the process does (-1: none).
void setServerGroup(pid_t group);

// Until the first round is measured nothing is lost by ending at once, and a wait on a display
// that does not answer (a server that took the connection and stays silent, an authority file
// without end) never comes back to look at the signal. From endAtOnceOnStop on, a stop signal
// ends the process at once, after the server's process group: "torvane-bench: ended by SIGINT
// <while>" on standard error, status 128 + the signal's number; also when the signal came
// before the call. noteStopSignals() goes back to noting the signal for the run to act on.
void endAtOnceOnStop(const std::string& whileDoing);
void noteStopSignals();

} // namespace bench
