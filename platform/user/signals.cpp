// Termination signals as close requests: the handler only notes the signal; the message queue
// turns it into the frame's close request for the window named, on the program's one thread.
#include "user_internal.h"
#include "winsys_display.h"

#include <csignal>

namespace user {
namespace {

volatile std::sig_atomic_t g_signalled = 0;
HWND g_target = 0;

// The first signal asks for the orderly close; the default action is put back so that a
// second one ends the process even when the close cannot happen (a modal box is open).
void onTerminationSignal(int sig) {
    g_signalled = 1;
    std::signal(sig, SIG_DFL);
}

} // namespace

bool takeCloseSignal(HWND* target) {
    if (!g_signalled || !g_target)
        return false; // no window named yet: the request waits for one
    g_signalled = 0;
    *target = g_target;
    return true;
}

} // namespace user

void PlatformCloseOnSignals(HWND hwnd) {
    user::g_target = hwnd;
    struct sigaction sa {};
    sa.sa_handler = user::onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
