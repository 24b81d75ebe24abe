// SPDX-License-Identifier: MIT
// x-round-trip: the time one X round trip takes on $DISPLAY (a request that the server answers
// at once, waited for), as the quartiles of up to COUNT trips made within SECONDS. The trips go
// in short bursts, one right after the other as a program's frames follow each other, with a
// pause between the bursts, so that on a shared machine they see its load over seconds rather
// than one moment of it. (Trips each after a pause would time the server waking up from sleep
// too, which a program drawing frame after frame does not wait for.) The first trips of each
// burst are not counted. With PAUSE_MS 0 the trips follow each other without a pause for the
// whole time (as the frames of a program that draws without pause do), and only the first few
// are not counted. Prints a JSON object in microseconds: the quartiles and the mean (the
// figure to set beside a speed pooled over many frames, which is a total time over a count);
// the quartiles are the project's one quantile (quantile.h).
//
// Usage: x-round-trip [COUNT [SECONDS [PAUSE_MS]]]   (default 1000 trips, 4 seconds, 50 ms)
#include "quantile.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

double nowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    double seconds = argc > 2 ? std::atof(argv[2]) : 4;
    long pauseMs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 50;
    if (argc > 4 || count < 1 || count > 1'000'000 || !(seconds > 0 && seconds <= 600) ||
        pauseMs < 0 || pauseMs > 1000) {
        std::fprintf(stderr, "usage: x-round-trip [COUNT [SECONDS [PAUSE_MS]]]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x-round-trip: cannot open the display\n");
        return 1;
    }
    std::vector<double> trips;
    const timespec pause{pauseMs / 1000, (pauseMs % 1000) * 1'000'000};
    const long burst = pauseMs > 0 ? 25 : count + 3, warm = 3;
    double end = nowUs() + seconds * 1e6;
    while (long(trips.size()) < count && (trips.empty() || nowUs() < end)) {
        for (long i = 0; i < burst && long(trips.size()) < count; ++i) {
            if (pauseMs == 0 && i > warm && nowUs() >= end)
                break;
            double t0 = nowUs();
            XSync(dpy, False); // GetInputFocus and its reply: the cheapest answered request
            if (i >= warm)
                trips.push_back(nowUs() - t0);
        }
        if (pauseMs > 0)
            nanosleep(&pause, nullptr);
    }
    XCloseDisplay(dpy);
    std::sort(trips.begin(), trips.end());
    double mean = std::accumulate(trips.begin(), trips.end(), 0.0) / double(trips.size());
    std::printf("{\"median\": %.2f, \"p25\": %.2f, \"p75\": %.2f, \"mean\": %.2f, "
                "\"count\": %ld}\n",
                Quantile(trips, 0.5), Quantile(trips, 0.25), Quantile(trips, 0.75), mean,
                long(trips.size()));
    return 0;
}
