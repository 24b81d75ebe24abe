// SPDX-License-Identifier: MIT
// Window timers: SetTimer and KillTimer, and the WM_TIMER that the queue hands out for a timer
// that has fallen due once nothing else waits. A timer is not a queued message: however many
// periods pass unread, one WM_TIMER stands for them, and the next period starts when it is
// taken. The wait in GetMessage ends when the next timer falls due, so a modal loop with
// nothing to do sleeps until then instead of spinning. Start at SetTimer.
#include "user_internal.h"

#include "winsys_system.h"

#include <algorithm>
#include <vector>

namespace user {
namespace {

struct Timer {
    HWND hwnd;
    UINT id;
    std::uint64_t periodUs;
    std::uint64_t dueUs; // on the clock of PlatformMicroseconds
};

std::vector<Timer> g_timers; // a few at most: a linear search is the fastest

bool wanted(const Timer& t, HWND hwnd, UINT first, UINT last) {
    if (hwnd && t.hwnd != hwnd && !isDescendant(hwnd, t.hwnd))
        return false;
    return (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
}

} // namespace

bool takeTimer(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    if (g_timers.empty())
        return false; // the usual case between frames: no clock is read
    const std::uint64_t now = PlatformMicroseconds();
    for (Timer& t : g_timers) {
        if (t.dueUs > now || !wanted(t, hwnd, first, last))
            continue;
        *msg = MSG{t.hwnd, WM_TIMER, WPARAM(t.id), 0, GetTickCount(), POINT{}};
        if (remove)
            t.dueUs = now + t.periodUs;
        return true;
    }
    return false;
}

int msUntilTimer(HWND hwnd, UINT first, UINT last) {
    const std::uint64_t now = PlatformMicroseconds();
    std::uint64_t soonest = UINT64_MAX;
    for (const Timer& t : g_timers)
        if (wanted(t, hwnd, first, last))
            soonest = std::min(soonest, t.dueUs);
    if (soonest == UINT64_MAX)
        return -1;
    // Rounded up, so that the wait never ends just before the timer is due.
    return soonest <= now ? 0 : int((soonest - now + 999) / 1000);
}

void killTimersOf(HWND hwnd) {
    std::erase_if(g_timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace user

using namespace user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
    if (!lookup(hwnd) || proc)
        return 0;
    const std::uint64_t periodUs = std::uint64_t(std::max<UINT>(elapseMs, 1)) * 1000u;
    const std::uint64_t due = PlatformMicroseconds() + periodUs;
    for (Timer& t : g_timers) {
        if (t.hwnd == hwnd && t.id == id) { // set again: the new period starts now
            t.periodUs = periodUs;
            t.dueUs = due;
            return id ? id : 1;
        }
    }
    g_timers.push_back(Timer{hwnd, id, periodUs, due});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end())
        return FALSE;
    g_timers.erase(it);
    return TRUE;
}
