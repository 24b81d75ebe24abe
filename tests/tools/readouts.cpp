// SPDX-License-Identifier: MIT
// torvane-readouts: reads a running Torvane's three readouts from outside, as a person looking
// at the display would see them, for a set time, then asks it to close as a window manager does
// (WM_DELETE_WINDOW) and waits for the window to go. Each readout is a child X window whose
// WM_NAME is the text it shows. Prints one JSON object on stdout.
//
// Usage: torvane-readouts SECONDS [WAIT-FOR-WINDOW-SECONDS]   (on $DISPLAY)
#include "main_window.h"
#include "monotonic.h"
#include "watch.h"
#include "xinput.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using enum testsupport::Control;
using testsupport::kControls;
using testsupport::kTitle;
using toolkit::monotonicSeconds;
using toolkit::sleepSeconds;

// Texts come from our own program's controls, but a JSON string must stay one whatever they are.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s)
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out + "\"";
}

struct Sample {
    double t;
    std::string current, average, fastest;
};

void print(bool found, const std::vector<Sample>& samples, long writes, double firstAt,
           bool closed) {
    std::printf("{\"found\": %s, \"first_window_s\": %.3f, \"current_writes\": %ld, "
                "\"closed\": %s, \"samples\": [",
                found ? "true" : "false", firstAt, writes, closed ? "true" : "false");
    for (std::size_t i = 0; i < samples.size(); ++i)
        std::printf("%s\n  {\"t\": %.2f, \"current\": %s, \"average\": %s, \"fastest\": %s}",
                    i ? "," : "", samples[i].t, quoted(samples[i].current).c_str(),
                    quoted(samples[i].average).c_str(), quoted(samples[i].fastest).c_str());
    std::printf("]}\n");
}

bool waitGone(testsupport::XClient& x, Window w, double seconds) {
    for (double t0 = monotonicSeconds(); monotonicSeconds() - t0 < seconds; sleepSeconds(0.02))
        if (!x.exists(w))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    double patience = argc > 2 ? std::atof(argv[2]) : 30;
    if (argc > 3 || !(seconds > 0 && seconds <= 3600) || !(patience > 0 && patience <= 600)) {
        std::fprintf(stderr, "usage: torvane-readouts SECONDS [WAIT-FOR-WINDOW-SECONDS]\n");
        return 2;
    }
    testsupport::XClient x;
    if (!x.display()) {
        std::fprintf(stderr, "torvane-readouts: cannot open the display\n");
        return 1;
    }
    double start = monotonicSeconds();
    Window main = x.waitForWindow(kTitle, patience);
    std::vector<Window> kids = main ? x.children(main) : std::vector<Window>{};
    if (kids.size() != kControls) {
        print(false, {}, 0, monotonicSeconds() - start, false);
        return 1;
    }
    double firstAt = monotonicSeconds() - start;
    testsupport::TextWrites writes(x.display(), kids[CURRENT]);
    std::vector<Sample> samples;
    for (double t0 = monotonicSeconds(), next = 0.5; next <= seconds; next += 0.5) {
        sleepSeconds(t0 + next - monotonicSeconds() > 0 ? t0 + next - monotonicSeconds() : 0);
        samples.push_back(
            {next, x.name(kids[CURRENT]), x.name(kids[AVERAGE]), x.name(kids[FASTEST])});
    }
    long count = writes.poll();
    x.requestClose(main);
    bool closed = waitGone(x, main, 20);
    print(true, samples, count, firstAt, closed);
    return closed ? 0 : 1;
}
