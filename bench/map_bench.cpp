// SPDX-License-Identifier: MIT
// How long a program takes from its start to its window on the screen, seen from outside: a
// watching client hears the root window's MapNotify and times it from the fork. The program is
// run in turns with a plain Xlib client that opens the display, makes a window of the main
// window's size and maps it, so that both meet the same server in the same state.
//
// Usage: map_bench PROGRAM [RUNS]   (default 15 runs of each; run under scripts/with-xvfb)
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The plain client: a window of the main window's size, named and mapped, then waiting.
int plainClient() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 234, 170, 0, 0, 0);
    XStoreName(dpy, w, "plain");
    XMapWindow(dpy, w);
    XFlush(dpy);
    pause();
    return 0;
}

// Milliseconds from the fork to the first map of a top-level window; -1 when none comes.
double timeToMap(Display* dpy, const std::vector<std::string>& argv) {
    XEvent ev;
    while (XPending(dpy))
        XNextEvent(dpy, &ev);
    double start = nowMs();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    double mapped = -1;
    while (mapped < 0 && nowMs() - start < 10000) {
        while (XPending(dpy)) {
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == DefaultRootWindow(dpy)) {
                mapped = nowMs() - start;
                break;
            }
        }
        if (mapped < 0) {
            pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&pfd, 1, 100);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    usleep(50000); // the window is gone before the next run
    return mapped;
}

struct Spread {
    double median, low, high; // median and interquartile range
};

Spread spreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v[std::size_t(q * double(v.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.25), at(0.75)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--plain") == 0)
        return plainClient();
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_bench PROGRAM [RUNS]\n");
        return 2;
    }
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "map_bench: no X display\n");
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::vector<double> program, plain, ratio;
    for (int i = 0; i < runs; ++i) {
        double a = timeToMap(dpy, {argv[1]});
        double b = timeToMap(dpy, {self, "--plain"});
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "map_bench: a window never came\n");
            return 1;
        }
        program.push_back(a);
        plain.push_back(b);
        ratio.push_back(a / b);
    }
    Spread p = spreadOf(program), q = spreadOf(plain), r = spreadOf(ratio);
    std::printf("mapped after (median, interquartile range, %d runs each):\n", runs);
    std::printf("  program %.1f ms (%.1f-%.1f)\n  plain Xlib %.1f ms (%.1f-%.1f)\n", p.median,
                p.low, p.high, q.median, q.low, q.high);
    std::printf("  ratio of paired runs %.2f (%.2f-%.2f)\n", r.median, r.low, r.high);
    XCloseDisplay(dpy);
    return 0;
}
