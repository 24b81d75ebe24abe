// SPDX-License-Identifier: MIT
// The stop request (see stop_signal.h). The handler only notes the signal; everything else
// happens on the run's own thread.
#include "stop_signal.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_serverGroup = -1;

// The messages of ending at once, one per signal, written whole before the handler may use them.
struct AtOnce {
    char text[2][320];
    std::size_t length[2];
};
AtOnce g_atOnce;
volatile std::sig_atomic_t g_endAtOnce = 0;

[[noreturn]] void endNow(int sig) {
    int k = sig == SIGTERM ? 1 : 0;
    static const char* const kAgain[2] = {"torvane-bench: ended at once by a second SIGINT\n",
                                          "torvane-bench: ended at once by a second SIGTERM\n"};
    const char* text = g_endAtOnce ? g_atOnce.text[k] : kAgain[k];
    std::size_t length = g_endAtOnce ? g_atOnce.length[k] : std::strlen(kAgain[k]);
    [[maybe_unused]] ssize_t n = write(2, text, length);
    if (g_serverGroup > 0)
        kill(-pid_t(g_serverGroup), SIGTERM);
    _exit(128 + sig);
}

void onStopSignal(int sig) {
    if (g_signal || g_endAtOnce)
        endNow(sig);
    g_signal = sig;
}

} // namespace

void endAtOnceOnStop(const std::string& whileDoing) {
    g_endAtOnce = 0; // the texts change
    const char* names[2] = {"SIGINT", "SIGTERM"};
    for (int k = 0; k < 2; ++k) {
        int n = std::snprintf(g_atOnce.text[k], sizeof g_atOnce.text[k],
                              "torvane-bench: ended by %s %s\n", names[k], whileDoing.c_str());
        g_atOnce.length[k] = std::min(std::size_t(std::max(n, 0)), sizeof g_atOnce.text[k] - 1);
        if (n >= int(sizeof g_atOnce.text[k]))
            g_atOnce.text[k][sizeof g_atOnce.text[k] - 2] = '\n';
    }
    g_endAtOnce = 1;
    if (g_signal) // it came before: nothing was measured since either
        endNow(g_signal);
}

void noteStopSignals() {
    g_endAtOnce = 0;
}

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
