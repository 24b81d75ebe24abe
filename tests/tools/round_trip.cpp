// SPDX-License-Identifier: MIT
// x-round-trip: the time one X round trip takes on $DISPLAY (a request that the server answers
// at once, waited for), as the quartiles of COUNT trips. Prints a JSON object in microseconds.
//
// Usage: x-round-trip [COUNT]   (default 500)
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double nowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double quantile(const std::vector<double>& sorted, double q) {
    double at = q * double(sorted.size() - 1);
    std::size_t lo = std::size_t(at);
    std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

} // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 500;
    if (argc > 2 || count < 1 || count > 1'000'000) {
        std::fprintf(stderr, "usage: x-round-trip [COUNT]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x-round-trip: cannot open the display\n");
        return 1;
    }
    std::vector<double> trips;
    for (long i = 0; i < count + 10; ++i) {
        double t0 = nowUs();
        XSync(dpy, False); // GetInputFocus and its reply: the cheapest answered request
        if (i >= 10)       // the first few set up the connection's buffers
            trips.push_back(nowUs() - t0);
    }
    XCloseDisplay(dpy);
    std::sort(trips.begin(), trips.end());
    std::printf("{\"median\": %.2f, \"p25\": %.2f, \"p75\": %.2f, \"count\": %ld}\n",
                quantile(trips, 0.5), quantile(trips, 0.25), quantile(trips, 0.75), count);
    return 0;
}
