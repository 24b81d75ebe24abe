// SPDX-License-Identifier: MIT
// Termination signals as close requests: the handler only notes the signal and wakes the wait
// on the connection; the message queue turns it into the frame's close request for the window
// named, on the program's one thread. A modal box that holds that window disabled is asked to
// end first (WM_PLATFORMENDBOX), by its own rules. Start at takeCloseSignal.
#include "user_internal.h"
#include "winsys_display.h"
#include "x11/window_driver.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace user {
namespace {

volatile std::sig_atomic_t g_signalled = 0; // a signal came since the handling was armed
volatile std::sig_atomic_t g_resumed = 0;   // continuations after a stop, counted by the handler
bool g_pipeDrained = false;                 // the wake byte of the signal that came has been read
bool g_served = false;                      // its close request has gone to the window
HWND g_target = 0;
HWND g_boxAsked = 0; // the modal box last asked to end for the signal
int g_wake[2] = {-1, -1};

// The first signal starts the orderly close; a second one while that is under way (or stuck,
// a box refusing to end) ends the process at once, with the same exit code as the close.
void onTerminationSignal(int) {
    if (g_signalled)
        _exit(0);
    g_signalled = 1;
    if (g_wake[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &byte, 1); // full pipe: already awake
    }
}

void onContinue(int) {
    g_resumed = g_resumed + 1;
}

// A pipe the handler writes to, watched by the wait on the connection: a signal that comes
// just before the wait begins still ends it.
void openWakePipe() {
    if (g_wake[0] >= 0 || pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    x11::window::wakeOn(g_wake[0]);
}

// Only the handler writes to the pipe, and only once it has set g_signalled: until then there
// is nothing to read, and the loop between frames makes no system call for it.
void drainWakePipe() {
    if (!g_signalled || g_pipeDrained)
        return;
    g_pipeDrained = true;
    char bytes[16];
    while (g_wake[0] >= 0 && read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

// The modal box that keeps `owner` disabled: the innermost of a chain of boxes, each owned by
// the one before; 0 when there is none.
HWND innermostModalBox(HWND owner) {
    HWND found = 0;
    for (HWND top = owner; top;) {
        HWND next = 0;
        for (HWND h : windowsInCreationOrder()) {
            const Wnd* w = lookup(h);
            if (w && w->isDialog && w->modal && !w->ended && !w->destroying && w->owner == top)
                next = h;
        }
        if (next)
            found = next;
        top = next;
    }
    return found;
}

} // namespace

bool takeCloseSignal(HWND* target) {
    drainWakePipe();
    if (!g_signalled || g_served || !lookup(g_target))
        return false; // no window named yet: the request waits for one
    if (!isEnabledChain(g_target)) {
        HWND box = innermostModalBox(g_target);
        if (box && box != g_boxAsked && isEnabledChain(box)) {
            g_boxAsked = box;
            PostMessage(box, WM_PLATFORMENDBOX, 0, 0);
        }
        return false; // asked again once the box has gone and the window is enabled
    }
    g_served = true;
    *target = g_target;
    return true;
}

} // namespace user

void PlatformCloseOnSignals(HWND hwnd) {
    using namespace user;
    if (g_served) { // a signal already closed a window: a new run starts afresh
        g_served = false;
        g_signalled = 0;
        g_pipeDrained = false;
    }
    g_target = hwnd;
    g_boxAsked = 0;
    openWakePipe();
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction cont {};
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART;
    sigemptyset(&cont.sa_mask);
    sigaction(SIGCONT, &cont, nullptr);
}

UINT PlatformResumeCount() {
    return UINT(user::g_resumed);
}
