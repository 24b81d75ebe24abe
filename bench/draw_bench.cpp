// SPDX-License-Identifier: MIT
// The motor frame's own cost next to the cost of drawing it: the geometry alone through a
// DrawingSurface whose entries do nothing (the crank step's sines and cosines, the extended
// arithmetic and the table calls), then the same frame through the GDI surface into a frame
// buffer, each batch closed by one round trip. The gap shows what the surface table costs
// against what the window system costs.
// Run: scripts/with-xvfb build/bench/draw_bench
#include "gdi/gdi_internal.h"
#include "torvane.h"
#include "x11/display.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kWidth = 160, kHeight = 170;
constexpr int kBatch = 20; // one revolution's frames per closing round trip

HGDIOBJ NoSelect(HDC, HGDIOBJ h) {
    return h;
}
BOOL NoBox(HDC, int, int, int, int) {
    return TRUE;
}
BOOL NoPie(HDC, int, int, int, int, int, int, int, int) {
    return TRUE;
}
DWORD NoMove(HDC, int, int) {
    return 0;
}
BOOL NoLine(HDC, int, int) {
    return TRUE;
}

void BM_FrameGeometryOnly(benchmark::State& state) {
    cxPicture = kWidth;
    cyPicture = kHeight;
    DrawingSurface surface = {1, NoSelect, NoBox, NoBox, NoPie, NoMove, NoLine};
    std::int16_t i = 0;
    for (auto _ : state) {
        DrawMotorFrame(&surface, 0, i);
        i = std::int16_t((i + 1) % 20);
    }
}
BENCHMARK(BM_FrameGeometryOnly);

void BM_FrameIntoFrameBuffer(benchmark::State& state) {
    Window window =
        XCreateSimpleWindow(x11::display(), x11::rootWindow(), 0, 0, kWidth, kHeight, 0, 0, 0);
    HDC hdcWindow = gdi::createWindowContext(x11::Id(window));
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    HBITMAP hbm = CreateCompatibleBitmap(hdcWindow, kWidth, kHeight);
    HGDIOBJ hbmOld = SelectObject(hdcMem, hbm);
    CreateDrawingTools();
    cxPicture = kWidth;
    cyPicture = kHeight;
    DrawingSurface surface = GdiSurface(hdcMem);
    for (auto _ : state) {
        for (std::int16_t i = 0; i < kBatch; ++i)
            DrawMotorFrame(&surface, 0, i);
        XSync(x11::display(), False);
    }
    state.SetItemsProcessed(state.iterations() * kBatch); // frames
    DeleteDrawingTools();
    SelectObject(hdcMem, hbmOld);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
    gdi::releaseWindowContext(hdcWindow);
    XDestroyWindow(x11::display(), window);
}
BENCHMARK(BM_FrameIntoFrameBuffer)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PlatformOpenDisplay(nullptr)) {
        std::fprintf(stderr, "draw_bench: needs an X display (run under scripts/with-xvfb)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlatformCloseDisplay();
    return 0;
}
