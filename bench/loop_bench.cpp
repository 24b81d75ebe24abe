// SPDX-License-Identifier: MIT
// The program's own loop, run as the program runs it (WinMain on the display of $DISPLAY), timed
// from inside with a fine clock: the tick counter it reads around each frame's timed stretch
// (the drawing, the copy and the round trip that shows it) is read here in nanoseconds as well.
// Reports, over revolutions after the first few, how much of the loop's time lies outside the
// timed stretches: the pump, the contexts of each frame and the readouts' step.
//
// Usage: loop_bench [REVOLUTIONS [RUNS]]   (defaults 400 and 5; run under scripts/with-xvfb)
#include "resources.h"
#include "torvane.h"
#include "winsys_testing.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr long kTicksPerRevolution = 40; // the counter is read twice a frame, 20 frames
constexpr long kSkipped = 20;            // revolutions left out at the start (first glyphs...)

long g_revolutions = 400;
long g_calls = 0;
long long g_start = 0, g_end = 0, g_timed = 0, g_frameStart = 0, g_frameEnd = 0;
long long g_betweenFrames = 0, g_betweenRevolutions = 0; // the untimed time, by where it lies

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The program's tick counter in milliseconds, as GetTickCount gives it; each reading also
// marks the start or end of a timed stretch.
DWORD FineTicks() {
    long long now = nowNs();
    long n = g_calls++;
    long first = kSkipped * kTicksPerRevolution,
         last = (kSkipped + g_revolutions) * kTicksPerRevolution;
    if (n == first)
        g_start = now;
    if (n == last) {
        g_end = now;
        raise(SIGINT); // closes the main window at the next pump, as Ctrl+C does
    }
    if (n >= first && n < last) {
        if (n % 2 == 0) {
            if (n > first)
                (n % kTicksPerRevolution == 0 ? g_betweenRevolutions : g_betweenFrames) +=
                    now - g_frameEnd;
            g_frameStart = now;
        } else {
            g_timed += now - g_frameStart;
            g_frameEnd = now;
        }
    }
    return DWORD(now / 1000000);
}

} // namespace

int main(int argc, char** argv) {
    g_revolutions = argc > 1 ? std::max(1L, std::atol(argv[1])) : 400;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    PlatformCloseOnSignals(0);
    if (!PlatformOpenDisplay(nullptr))
        return 1;
    SetResourceTable(kInstance, g_Resources, g_nResources);
    PlatformSetTickSource(FineTicks);
    std::vector<double> shares;
    for (int run = 0; run < runs; ++run) {
        g_calls = 0;
        g_start = g_end = g_timed = g_betweenFrames = g_betweenRevolutions = 0;
        rsStats = {};
        if (WinMain(kInstance, run ? kInstance : 0, "", SW_SHOWNORMAL) != 0 || !g_end)
            return 1;
        double loop = double(g_end - g_start);
        double share = 100.0 * (loop - double(g_timed)) / loop;
        shares.push_back(share);
        double frames = double(g_revolutions * 20);
        std::printf("run %d: %ld revolutions, %.1f us a frame, %.1f us timed; outside: %.2f %% "
                    "(%.1f us a frame between frames, %.1f us a revolution between "
                    "revolutions)\n",
                    run + 1, g_revolutions, loop / 1e3 / frames, double(g_timed) / 1e3 / frames,
                    share, double(g_betweenFrames) / 1e3 / frames,
                    double(g_betweenRevolutions) / 1e3 / double(g_revolutions));
    }
    std::sort(shares.begin(), shares.end());
    std::printf("outside the timed stretch: median %.2f %%, lowest %.2f %%, highest %.2f %%\n",
                shares[shares.size() / 2], shares.front(), shares.back());
    PlatformSetTickSource(nullptr);
    PlatformCloseDisplay();
    return 0;
}
