// SPDX-License-Identifier: MIT
// torvane-soak: runs the built program on the current display for a given number of revolutions
// with About openings and closings, Tab, mnemonics, Esc and clicks mixed in, and the window
// unmapped (as a window manager minimises it) for a while in the middle; after that a quarter
// of the revolutions more run with the window back, whatever the target. At the end the
// program's X resources are what they were after its first revolution, its resident memory has
// not grown, and it ends through its orderly close with status 0.
//
// Revolutions are the program's own count, read from its record (--print) through a pipe; the
// Current readout's text is no count, since a revolution as fast as the one before leaves it
// unchanged.
//
// Usage: torvane-soak PATH-TO-TORVANE [REVOLUTIONS [UNMAPPED-SECONDS]]
#include "process.h"
#include "watch.h"
#include "xinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
const std::string kTitle = "Torvane for Windows";
enum { PICTURE = 0, FASTEST = 7, AVERAGE = 8, CURRENT = 9, ABOUT = 10, EXIT = 11 };

// Windows come and go (the About box) between our looking them up and asking about them.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

void sleepFor(double seconds) {
    timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    nanosleep(&t, nullptr);
}

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Soak {
    testsupport::Process& program;
    testsupport::XClient& x;
    Window main = 0;
    std::vector<Window> controls;
    testsupport::RecordedRevolutions* record = nullptr; // the program's own count
    long actions = 0, aboutCycles = 0, keys = 0, clicks = 0;

    Window aboutBox() {
        for (Window w : x.children(DefaultRootWindow(x.display()))) {
            if (w == main || x.name(w) != kTitle)
                continue;
            XWindowAttributes wa;
            if (XGetWindowAttributes(x.display(), w, &wa) && wa.map_state == IsViewable)
                return w;
        }
        return 0;
    }
    bool waitForAbout(bool open) {
        for (int n = 0; n < 2000; ++n) {
            if ((aboutBox() != 0) == open)
                return true;
            record->latest(); // keeps the pipe from filling
            sleepFor(0.005);
        }
        return false;
    }
    void clickMiddle(Window w) {
        XWindowAttributes wa{};
        XGetWindowAttributes(x.display(), w, &wa);
        x.click(w, wa.width / 2, wa.height / 2);
        ++clicks;
    }
    // With the About box open the revolution in progress waits between frames and holds no
    // drawing context: the moment to count resources.
    std::map<std::string, int> quiet(long* rssKb) {
        x.key(XK_a, {XK_Alt_L});
        keys += 2;
        std::map<std::string, int> out;
        if (waitForAbout(true)) {
            sleepFor(0.1);
            out = testsupport::clientResources(x.display(), main);
            *rssKb = testsupport::residentKb(program.pid());
        }
        x.key(XK_Return);
        ++keys;
        waitForAbout(false);
        ++aboutCycles;
        return out;
    }
    // One of the things a person does with the window, in turn.
    void act() {
        switch (actions++ % 8) {
        case 0: x.key(XK_Tab), ++keys; break;
        case 1: x.key(XK_Tab, {XK_Shift_L}), keys += 2; break;
        case 2: // About by its mnemonic, OK by Enter
            x.key(XK_a, {XK_Alt_L});
            keys += 2;
            if (waitForAbout(true))
                x.key(XK_Return), ++keys;
            waitForAbout(false);
            ++aboutCycles;
            break;
        case 3: clickMiddle(controls[PICTURE]); break;
        case 4: // About by a click, OK by a click
            clickMiddle(controls[ABOUT]);
            if (Window box = waitForAbout(true) ? aboutBox() : 0) {
                std::vector<Window> items = x.children(box);
                if (!items.empty())
                    clickMiddle(items.back()); // "OK" is made last
            }
            waitForAbout(false);
            ++aboutCycles;
            break;
        case 5: x.key(XK_Escape), ++keys; break;
        case 6: clickMiddle(controls[CURRENT]); break;
        default: x.key(XK_q), ++keys; break; // no mnemonic: nothing happens
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: torvane-soak PATH-TO-TORVANE [REVOLUTIONS [UNMAPPED-SECONDS]]\n");
        return 2;
    }
    const long target = argc > 2 ? std::atol(argv[2]) : 100000;
    const double unmappedFor = argc > 3 ? std::atof(argv[3]) : 120;
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        std::fprintf(stderr, "torvane-soak: DISPLAY is not set (run it under scripts/with-xvfb)\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    testsupport::XClient x;
    if (!x.display()) {
        std::fprintf(stderr, "torvane-soak: cannot open the display %s\n", display);
        return 2;
    }
    auto t0 = Clock::now();
    testsupport::Process program({argv[1], "--print"}, display, {}, {}, true);
    Soak soak{program, x, 0, {}, nullptr, 0, 0, 0, 0};
    soak.main = x.waitForWindow(kTitle, 10, program.pid());
    soak.controls = x.children(soak.main);
    if (!soak.main || soak.controls.size() != 12) {
        std::fprintf(stderr, "torvane-soak: the main window did not appear\n%s",
                     program.errorOutput().c_str());
        return 1;
    }
    testsupport::RecordedRevolutions record(program.outputFd());
    soak.record = &record;
    if (record.waitFor(1, 30) < 1) {
        std::fprintf(stderr, "torvane-soak: no revolution completed\n");
        return 1;
    }
    // The first reading once the program keeps all it keeps: every readout has drawn a figure
    // (ten revolutions) and the pointer has been on the window (the arrow cursor).
    x.movePointer(soak.main, 2, 2);
    for (int i = 0; i < 2000 && x.name(soak.controls[FASTEST]).empty(); ++i)
        sleepFor(0.005);
    long rssFirst = testsupport::residentKb(program.pid());
    long rssQuietFirst = 0;
    auto resourcesFirst = soak.quiet(&rssQuietFirst);
    std::printf("once every readout shows a figure: %s; VmRSS %ld kB (%ld kB with the About box "
                "open)\n",
                testsupport::describe(resourcesFirst).c_str(), rssFirst, rssQuietFirst);
    std::fflush(stdout);

    bool ok = !resourcesFirst.empty();
    bool unmappedDone = unmappedFor <= 0;
    long warmRss = -1;
    auto lastReport = Clock::now(), lastAct = Clock::now();
    // Once the window is back, a quarter of the target more runs mapped, with input, so that
    // the end is not measured right after the unmapped stretch.
    long needed = target;
    while (record.latest() < needed && program.running()) {
        long revs = record.latest();
        if (warmRss < 0 && soak.actions >= 16)
            warmRss = testsupport::residentKb(program.pid()); // every kind of action done twice
        if (!unmappedDone && revs >= target / 2) {
            unmappedDone = true;
            XUnmapWindow(x.display(), soak.main);
            XSync(x.display(), False);
            long before = record.latest();
            auto tu = Clock::now();
            while (since(tu) < unmappedFor) {
                record.latest();
                sleepFor(0.05);
            }
            long during = record.latest() - before;
            XMapWindow(x.display(), soak.main);
            XSync(x.display(), False);
            std::printf("unmapped for %.0f s: %ld revolutions meanwhile\n", unmappedFor, during);
            needed = std::max(target, record.latest() + target / 4);
            if (during < 100) {
                std::printf("FAIL: the measurement stopped while the window was unmapped\n");
                ok = false;
            }
        }
        if (since(lastAct) > 0.2) {
            soak.act();
            lastAct = Clock::now();
        }
        if (since(lastReport) > 10) {
            std::printf("%7.0f s: %ld revolutions, VmRSS %ld kB\n", since(t0), revs,
                        testsupport::residentKb(program.pid()));
            std::fflush(stdout);
            lastReport = Clock::now();
        }
        sleepFor(0.002);
    }
    long revolutions = record.latest();
    if (!program.running()) {
        std::printf("FAIL: the program ended by itself after %ld revolutions\n%s", revolutions,
                    program.errorOutput().c_str());
        return 1;
    }
    long rssLast = testsupport::residentKb(program.pid());
    long rssQuietLast = 0;
    auto resourcesLast = soak.quiet(&rssQuietLast);
    std::printf("after %ld revolutions: %s; VmRSS %ld kB (%ld kB with the About box open)\n",
                revolutions, testsupport::describe(resourcesLast).c_str(), rssLast, rssQuietLast);
    if (resourcesLast != resourcesFirst) {
        std::printf("FAIL: X resources changed\n");
        ok = false;
    }
    // Resident memory may settle within a few pages while the allocator finds its shape; what
    // the first actions have grown to is the mark it must stay at.
    long slackKb = 256;
    long mark = std::max(rssQuietFirst, warmRss);
    if (rssQuietLast > mark + slackKb) {
        std::printf("FAIL: VmRSS grew from %ld kB to %ld kB\n", mark, rssQuietLast);
        ok = false;
    }
    x.key(XK_x, {XK_Alt_L});
    int code = program.wait(10);
    std::printf("%ld revolutions in %.0f s with %ld actions (%ld keys, %ld clicks, %ld About "
                "cycles); VmRSS first %ld kB, after warm-up %ld kB, last %ld kB; exit status %d\n",
                revolutions, since(t0), soak.actions, soak.keys, soak.clicks, soak.aboutCycles,
                rssQuietFirst, warmRss, rssQuietLast, code);
    if (code != 0) {
        std::printf("FAIL: exit status %d\n%s", code, program.errorOutput().c_str());
        ok = false;
    }
    if (!program.errorOutput().empty())
        std::printf("standard error of the program:\n%s", program.errorOutput().c_str());
    std::printf(ok ? "soak: PASS\n" : "soak: FAIL\n");
    return ok ? 0 : 1;
}
