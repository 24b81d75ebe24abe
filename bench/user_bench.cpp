// SPDX-License-Identifier: MIT
// Cost of the window half on the paths the meter runs all the time: the one-message pump on an
// empty queue (before every frame), synchronous delivery, a readout's new text shown at once
// (one round trip), and building and destroying a twelve-control dialog.
// Run: scripts/with-xvfb build/bench/user_bench
#include "bench_display.h"
#include "winsys.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The same value goes to SetResourceTable and to both CreateDialog calls, so the template is
// looked up under the instance it was registered for.
constexpr HINSTANCE kInstance = 0x42;

// The benchmarks find their controls by id: 1001 is the button that gets the messages, 1007 the
// readout whose text changes. Renumbering a row means changing the GetDlgItem calls too.
const DLGITEMTEMPLATE kItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 5, 5, 80, 85, 1004, "static", ""},
    {WS_CHILD | WS_VISIBLE, 90, 5, 27, 8, -1, "static", "Fastest:"},
    {WS_CHILD | WS_VISIBLE, 90, 35, 31, 8, -1, "static", "Average:"},
    {WS_CHILD | WS_VISIBLE, 90, 65, 27, 8, -1, "static", "Current:"},
    {WS_CHILD | WS_VISIBLE, 133, 17, 15, 10, -1, "static", "rpm"},
    {WS_CHILD | WS_VISIBLE, 133, 47, 15, 10, -1, "static", "rpm"},
    {WS_CHILD | WS_VISIBLE, 133, 77, 15, 10, -1, "static", "rpm"},
    {0x50800806, 100, 15, 30, 13, 1006, "edit", ""},
    {0x50800806, 100, 45, 30, 13, 1005, "edit", ""},
    {0x50800806, 100, 75, 30, 13, 1007, "edit", ""},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 95, 70, 15, 1001, "button", "&About..."},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 80, 95, 70, 15, 1002, "button", "E&xit"},
};
// The 12 before kItems is the number of rows in that array and has to change with it.
const DLGTEMPLATE kPanel = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                            0,
                            0,
                            156,
                            113,
                            nullptr,
                            nullptr,
                            "Bench",
                            8,
                            "Helv",
                            12,
                            kItems};
// Registered in capitals but requested as "panel", so the lookup has to ignore case.
const RESOURCE kResources[] = {{RT_DIALOG, "PANEL", &kPanel, sizeof kPanel}};

// Runs until PeekMessage finds nothing left. A message that IsDialogMessage has handled is not
// dispatched a second time.
void pumpAll(HWND dlg) {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
}

// Made in main before the benchmarks run and destroyed after them; the first three benchmarks
// share it.
HWND g_panel = 0;

// The queue is drained before the timed loop, so that the calls measure a look at an empty queue
// and not the handling of leftovers.
void BM_PeekMessageEmptyQueue(benchmark::State& state) {
    pumpAll(g_panel);
    MSG m;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

void BM_SendMessage(benchmark::State& state) {
    HWND button = GetDlgItem(g_panel, 1001);
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(button, WM_GETFONT, 0, 0));
}

// The two texts alternate on the low bit of i, so each call really changes what the readout shows.
void BM_ReadoutText(benchmark::State& state) {
    HWND readout = GetDlgItem(g_panel, 1007);
    const char* texts[] = {"1234.5", "987.6"};
    int i = 0;
    for (auto _ : state)
        SetWindowText(readout, texts[i++ & 1]); // repainted, and on the server, on return
}

// The pump is inside the timed loop, so the messages that creation leaves in the queue count
// towards the cost.
void BM_CreateDestroyDialog(benchmark::State& state) {
    for (auto _ : state) {
        HWND h = CreateDialog(kInstance, "panel", 0, nullptr);
        pumpAll(h);
        DestroyWindow(h);
    }
}

BENCHMARK(BM_PeekMessageEmptyQueue);
BENCHMARK(BM_SendMessage);
// Wall time is used because waiting for the server's reply takes hardly any processor time in this
// process.
BENCHMARK(BM_ReadoutText)->UseRealTime();
BENCHMARK(BM_CreateDestroyDialog)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!startOnDisplay(&argc, argv, "user_bench"))
        return 1;
    SetResourceTable(kInstance, kResources, 1);
    // The panel needs the open display and the resource table, and it is destroyed before the
    // display closes.
    g_panel = CreateDialog(kInstance, "panel", 0, nullptr);
    pumpAll(g_panel);
    benchmark::RunSpecifiedBenchmarks();
    DestroyWindow(g_panel);
    benchmark::Shutdown();
    PlatformCloseDisplay();
    return 0;
}
