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
// With --copy=WxH each trip begins with a copy of a WxH pixmap to a mapped window of that size,
// as each frame of the program ends: the server is then as busy after each answer as a frame
// makes it (a nested server copies to its host, a VNC server finds what changed), which a bare
// trip does not show and which may keep its CPU awake. Two pixmaps take turns that differ in a
// square a sixteenth of their size: less change than any frame of the motor's makes.
//
// Usage: x-round-trip [--copy=WxH] [COUNT [SECONDS [PAUSE_MS]]]
//        (default 1000 trips, 4 seconds, 50 ms)
#include "monotonic.h"
#include "quantile.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <poll.h>
#include <vector>

namespace {

double nowUs() {
    return double(toolkit::monotonicNs()) / 1e3;
}

// The window and the two pixmaps of --copy.
struct Copy {
    Window window = 0;
    Pixmap pixmaps[2] = {0, 0};
    GC gc = nullptr;
    unsigned width = 0, height = 0;
};

bool parseSize(const char* text, Copy* copy) {
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    if (*end != 'x')
        return false;
    long h = std::strtol(end + 1, &end, 10);
    if (*end || w < 1 || w > 4096 || h < 1 || h > 4096)
        return false;
    copy->width = unsigned(w);
    copy->height = unsigned(h);
    return true;
}

// Makes the window and the pixmaps and waits until the window is shown (its first Expose),
// for at most 10 seconds.
bool prepareCopy(Display* dpy, Copy* copy) {
    int screen = DefaultScreen(dpy);
    Window root = RootWindow(dpy, screen);
    copy->window = XCreateSimpleWindow(dpy, root, 0, 0, copy->width, copy->height, 0,
                                       BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XSelectInput(dpy, copy->window, ExposureMask);
    XMapWindow(dpy, copy->window);
    XGCValues values{};
    values.graphics_exposures = False; // copies must not queue NoExpose events
    copy->gc = XCreateGC(dpy, copy->window, GCGraphicsExposures, &values);
    for (Pixmap& p : copy->pixmaps) {
        p = XCreatePixmap(dpy, copy->window, copy->width, copy->height,
                          unsigned(DefaultDepth(dpy, screen)));
        XSetForeground(dpy, copy->gc, WhitePixel(dpy, screen));
        XFillRectangle(dpy, p, copy->gc, 0, 0, copy->width, copy->height);
    }
    XSetForeground(dpy, copy->gc, BlackPixel(dpy, screen));
    XFillRectangle(dpy, copy->pixmaps[1], copy->gc, int(copy->width * 3 / 8),
                   int(copy->height * 3 / 8), copy->width / 4, copy->height / 4);
    XFlush(dpy);
    double end = nowUs() + 10e6;
    while (nowUs() < end) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == Expose)
                return true;
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Copy copy;
    if (argc > 1 && std::strncmp(argv[1], "--copy=", 7) == 0) {
        if (!parseSize(argv[1] + 7, &copy)) {
            std::fprintf(stderr, "x-round-trip: --copy takes a size such as 120x128\n");
            return 2;
        }
        --argc;
        ++argv;
    }
    long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    double seconds = argc > 2 ? std::atof(argv[2]) : 4;
    long pauseMs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 50;
    if (argc > 4 || count < 1 || count > 1'000'000 || !(seconds > 0 && seconds <= 600) ||
        pauseMs < 0 || pauseMs > 1000) {
        std::fprintf(stderr, "usage: x-round-trip [--copy=WxH] [COUNT [SECONDS [PAUSE_MS]]]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x-round-trip: cannot open the display\n");
        return 1;
    }
    if (copy.width && !prepareCopy(dpy, &copy)) {
        std::fprintf(stderr, "x-round-trip: the window to copy to was not shown in 10 s\n");
        return 1;
    }
    std::vector<double> trips;
    long copies = 0;
    const long burst = pauseMs > 0 ? 25 : count + 3, warm = 3;
    double end = nowUs() + seconds * 1e6;
    while (long(trips.size()) < count && (trips.empty() || nowUs() < end)) {
        for (long i = 0; i < burst && long(trips.size()) < count; ++i) {
            if (pauseMs == 0 && i > warm && nowUs() >= end)
                break;
            double t0 = nowUs();
            if (copy.width)
                XCopyArea(dpy, copy.pixmaps[copies++ & 1], copy.window, copy.gc, 0, 0, copy.width,
                          copy.height, 0, 0);
            XSync(dpy, False); // GetInputFocus and its reply: the cheapest answered request
            if (i >= warm)
                trips.push_back(nowUs() - t0);
        }
        if (pauseMs > 0)
            toolkit::sleepSeconds(double(pauseMs) / 1000);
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
