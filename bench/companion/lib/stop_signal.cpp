// SPDX-License-Identifier: MIT
// The stop request (see stop_signal.h). The handler only notes the signal; everything else
// happens on the run's own thread.
#include "stop_signal.h"

#include <unistd.h>

#include <csignal>

namespace bench {
namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_serverGroup = -1;

void onStopSignal(int sig) {
    if (g_signal) {
        if (g_serverGroup > 0)
            kill(-pid_t(g_serverGroup), SIGTERM);
        _exit(128 + sig);
    }
    g_signal = sig;
}

} // namespace

void armStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int stopSignal() {
    return g_signal;
}

const char* stopSignalName() {
    switch (g_signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
    }
}

void setServerGroup(pid_t group) {
    g_serverGroup = group;
}

} // namespace bench
