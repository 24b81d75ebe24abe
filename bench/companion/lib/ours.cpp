// SPDX-License-Identifier: MIT
// The program's own runner (see ours.h). The main window is the program's: its class with the
// program's window procedure, built from its template. A turn is the body of the program's main
// loop with nothing left out; the tick source notes each reading and returns what the program's
// own counter would.
#include "ours.h"

#include "resources.h"
#include "torvane.h"
#include "winsys_testing.h"

namespace bench {
namespace {

constexpr HINSTANCE kInstance = 1;

std::vector<std::uint64_t> g_ticks; // the readings of the turn in progress
OursRunner::Hook g_atFirstFrame = nullptr;
void* g_hookContext = nullptr;

int g_contextsAtRest = 0; // drawing contexts alive between frames

// The program's counter is milliseconds of the monotonic clock; so is this one. The counter
// also dates messages: only the readings made while a frame holds its two contexts are noted.
DWORD noteTick() {
    std::uint64_t ns = monotonicNanos();
    if (TestingLiveObjects(TestingObjectKind::DC) < g_contextsAtRest + 2)
        return DWORD(ns / 1'000'000u);
    g_ticks.push_back(ns);
    if (g_ticks.size() == 2 && g_atFirstFrame)
        g_atFirstFrame(g_hookContext);
    return DWORD(ns / 1'000'000u);
}

double us(std::uint64_t ns) {
    return double(ns) / 1000.0;
}

} // namespace

std::unique_ptr<OursRunner> OursRunner::open(std::string* error) {
    static bool registered = false;
    if (!registered) {
        SetResourceTable(kInstance, g_Resources, g_nResources);
        WNDCLASS wc; // as WinMain registers it
        FillMainClass(&wc, kInstance);
        registered = RegisterClass(&wc);
        if (!registered) {
            *error = "the window class \"Torvane\" cannot be registered";
            return nullptr;
        }
    }
    std::unique_ptr<OursRunner> r(new OursRunner);
    r->hwndMain_ = CreateDialog(kInstance, "Torvane", 0, nullptr);
    if (!r->hwndMain_ || !hbmFrame) {
        *error = "the main window cannot be made from its template";
        return nullptr;
    }
    ShowWindow(r->hwndMain_, SW_SHOWNORMAL);
    g_ticks.reserve(64);
    return r;
}

OursRunner::~OursRunner() {
    if (IsWindow(hwndMain_))
        DestroyWindow(hwndMain_);
    pumpAll();
}

bool OursRunner::turn(int runner, long revolution, std::vector<FrameSample>& frames,
                      std::vector<LoopSample>& loops, std::uint64_t* firstCopyEnd,
                      Hook atFirstFrame, void* context) {
    g_ticks.clear();
    g_atFirstFrame = atFirstFrame;
    g_hookContext = context;
    std::uint64_t start = monotonicNanos();
    pumpAll();
    std::uint64_t pumped = monotonicNanos();
    g_contextsAtRest = TestingLiveObjects(TestingObjectKind::DC);
    TestingSetTickSource(noteTick);
    MeasureStep(hwndMain_);
    TestingSetTickSource(nullptr);
    std::uint64_t end = monotonicNanos();
    g_atFirstFrame = nullptr;
    if (g_ticks.size() != 40)
        return false;
    if (firstCopyEnd)
        *firstCopyEnd = g_ticks[1];
    LoopSample loop;
    loop.revolution = revolution;
    loop.loopUs = us(end - start);
    loop.pumpUs = us(pumped - start);
    loop.afterUs = us(end - g_ticks[39]);
    for (int i = 0; i < 20; ++i) {
        FrameSample s;
        s.runner = runner;
        s.revolution = revolution;
        s.frame = i;
        s.frameUs = us(g_ticks[std::size_t(2 * i + 1)] - g_ticks[std::size_t(2 * i)]);
        loop.timedUs += s.frameUs;
        frames.push_back(s);
    }
    loop.betweenUs = loop.loopUs - loop.timedUs - loop.pumpUs - loop.afterUs;
    loops.push_back(loop);
    return true;
}

void OursRunner::pumpAll() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            continue;
        if (!IsWindow(hwndMain_) || !IsDialogMessage(hwndMain_, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

bool OursRunner::quitting() const {
    return bQuitting != 0;
}

std::string OursRunner::readout(int id) const {
    char text[32] = "";
    GetWindowText(GetDlgItem(hwndMain_, id), text, int(sizeof text));
    return text;
}

RECT OursRunner::windowRect() const {
    RECT rc{};
    GetWindowRect(hwndMain_, &rc);
    return rc;
}

} // namespace bench
