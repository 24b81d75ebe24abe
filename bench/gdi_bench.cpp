// SPDX-License-Identifier: MIT
// Cost per call of the drawing half's primitives next to raw Xlib making the same requests, so
// that the layer's own overhead shows as a ratio. Every timed batch is closed by a round trip,
// as a frame of the meter is; the closing is XSync ("sync") or reading one pixel back
// ("readback"), measured both ways; per_call is wall time, the server's work included.
// Run: scripts/with-xvfb build/bench/gdi_bench
#include "bench_display.h"
#include "gdi/gdi_internal.h"
#include "gdi/geometry.h"
#include "winsys.h"
#include "x11/display.h"

#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kWidth = 121, kHeight = 131; // the picture of the meter at 96 dpi
constexpr int kBatch = 64;                 // primitives per closing round trip
constexpr COLORREF kCrimson = RGB(192, 0, 64), kBlack = RGB(0, 0, 0), kGreen = RGB(0, 128, 0);

enum Closing { kSync = 0, kReadback = 1 };

// The meter's surroundings: a mapped window, a frame buffer in a memory context, the tools.
struct Scene {
    Window window = 0;
    HDC windowDc = 0, memDc = 0;
    HBITMAP frame = 0;
    HBRUSH black = 0, green = 0;
    HPEN crimson = 0, greenPen = 0;
    GC rawPen = nullptr, rawBrush = nullptr; // raw Xlib: one GC per colour, set once
    Pixmap rawFrame = 0;

    void open() {
        Display* dpy = x11::display();
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        window = XCreateWindow(dpy, x11::rootWindow(), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
        XMapWindow(dpy, window);
        XSync(dpy, False);
        windowDc = gdi::createWindowContext(x11::Id(window));
        memDc = CreateCompatibleDC(windowDc);
        frame = CreateCompatibleBitmap(windowDc, kWidth, kHeight);
        SelectObject(memDc, frame);
        black = CreateSolidBrush(kBlack);
        green = CreateSolidBrush(kGreen);
        crimson = CreatePen(PS_INSIDEFRAME, 2, kCrimson);
        greenPen = CreatePen(PS_INSIDEFRAME, 1, kGreen);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(memDc, &all, black);

        rawFrame = XCreatePixmap(dpy, window, kWidth, kHeight, unsigned(x11::depth()));
        XGCValues v{};
        v.graphics_exposures = False;
        v.foreground = x11::pixelOf(kCrimson);
        rawPen = XCreateGC(dpy, rawFrame, GCGraphicsExposures | GCForeground, &v);
        v.foreground = x11::pixelOf(kBlack);
        rawBrush = XCreateGC(dpy, rawFrame, GCGraphicsExposures | GCForeground, &v);
        XFillRectangle(dpy, rawFrame, rawBrush, 0, 0, kWidth, kHeight);
        XSync(dpy, False);
    }

    void close() {
        Display* dpy = x11::display();
        SelectObject(memDc, GetStockObject(WHITE_BRUSH));
        SelectObject(memDc, GetStockObject(BLACK_PEN));
        DeleteDC(memDc);
        gdi::releaseWindowContext(windowDc);
        for (HGDIOBJ o :
             {HGDIOBJ(frame), HGDIOBJ(black), HGDIOBJ(green), HGDIOBJ(crimson), HGDIOBJ(greenPen)})
            DeleteObject(o);
        XFreeGC(dpy, rawPen);
        XFreeGC(dpy, rawBrush);
        XFreePixmap(dpy, rawFrame);
        XDestroyWindow(dpy, window);
        XSync(dpy, False);
    }
};

Scene g_scene;

void close(Closing how, Drawable d) {
    Display* dpy = x11::display();
    if (how == kSync) {
        XSync(dpy, False);
        return;
    }
    XImage* img = XGetImage(dpy, d, 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (img)
        XDestroyImage(img);
}

void perCall(benchmark::State& state, int callsPerIteration) {
    state.counters["per_call"] =
        benchmark::Counter(double(state.iterations()) * callsPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == kSync ? "sync" : "readback");
}

// --- Figures into the frame buffer: the layer --------------------------------------------

template <class Draw> void gdiBatch(benchmark::State& state, HBRUSH brush, HPEN pen, Draw&& draw) {
    Closing how = Closing(state.range(0));
    HGDIOBJ oldBrush = SelectObject(g_scene.memDc, brush);
    HGDIOBJ oldPen = SelectObject(g_scene.memDc, pen);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            draw(g_scene.memDc, i & 7);
        close(how, gdi::drawableOf(g_scene.memDc));
    }
    SelectObject(g_scene.memDc, oldBrush);
    SelectObject(g_scene.memDc, oldPen);
    perCall(state, kBatch);
}

void BM_Rectangle_gdi(benchmark::State& state) {
    // The cylinder block: black inside a 2-pixel crimson outline, two fills.
    gdiBatch(state, g_scene.black, g_scene.crimson,
             [](HDC dc, int k) { Rectangle(dc, 49 + k, 30, 71 + k, 98); });
}

void BM_Ellipse_gdi(benchmark::State& state) {
    // The crankcase: two arcs.
    gdiBatch(state, g_scene.black, g_scene.crimson,
             [](HDC dc, int k) { Ellipse(dc, 43 + k, 73, 76 + k, 110); });
}

void BM_Pie_gdi(benchmark::State& state) {
    // The crank web: pen and brush of one colour, one arc.
    gdiBatch(state, g_scene.green, g_scene.greenPen,
             [](HDC dc, int k) { Pie(dc, 47, 78, 72, 104, -26 + k, 141, 146, 141 - k); });
}

// --- The same requests with raw Xlib ------------------------------------------------------

template <class Draw> void rawBatch(benchmark::State& state, Draw&& draw) {
    Closing how = Closing(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            draw(x11::display(), g_scene.rawFrame, i & 7);
        close(how, g_scene.rawFrame);
    }
    perCall(state, kBatch);
}

// A box in the pen's colour, then the box inset by the pen's width in the brush's colour.
void BM_Rectangle_xlib(benchmark::State& state) {
    rawBatch(state, [](Display* dpy, Drawable d, int k) {
        XFillRectangle(dpy, d, g_scene.rawPen, 49 + k, 30, 22, 68);
        XFillRectangle(dpy, d, g_scene.rawBrush, 51 + k, 32, 18, 64);
    });
}

void BM_Ellipse_xlib(benchmark::State& state) {
    rawBatch(state, [](Display* dpy, Drawable d, int k) {
        XFillArc(dpy, d, g_scene.rawPen, 43 + k, 73, 33, 37, 0, 360 * 64);
        XFillArc(dpy, d, g_scene.rawBrush, 45 + k, 75, 29, 33, 0, 360 * 64);
    });
}

// The raw pie computes its angles with the layer's own geometry, so that both sides pay for the
// same arithmetic and only the layer's bookkeeping differs.
void BM_Pie_xlib(benchmark::State& state) {
    rawBatch(state, [](Display* dpy, Drawable d, int k) {
        gdi::XBox box{};
        gdi::arcBox(47, 78, 72, 104, &box);
        gdi::ArcAngles a = gdi::pieAngles(box, -26 + k, 141, 146, 141 - k);
        XFillArc(dpy, d, g_scene.rawBrush, box.x, box.y, box.width, box.height, a.start, a.sweep);
    });
}

// --- The copy of the frame buffer to the window -------------------------------------------

// BitBlt to a window's context closes with its own round trip: one copy, one round trip.
void BM_BitBltToWindow_gdi(benchmark::State& state) {
    for (auto _ : state)
        BitBlt(g_scene.windowDc, 0, 0, kWidth, kHeight, g_scene.memDc, 0, 0, SRCCOPY);
    perCall(state, 1);
}

void BM_BitBltToWindow_xlib(benchmark::State& state) {
    Closing how = Closing(state.range(0));
    Display* dpy = x11::display();
    for (auto _ : state) {
        XCopyArea(dpy, g_scene.rawFrame, g_scene.window, g_scene.rawBrush, 0, 0, kWidth, kHeight, 0,
                  0);
        close(how, g_scene.window);
    }
    perCall(state, 1);
}

// --- Selecting tools ---------------------------------------------------------------------

// Seven brushes, as many as the meter's picture uses.
HBRUSH g_brushes[7] = {};

void makeBrushes() {
    const COLORREF colors[] = {RGB(192, 192, 192), RGB(0, 64, 192),   RGB(0, 128, 0), RGB(0, 0, 0),
                               RGB(255, 0, 0),     RGB(64, 255, 255), RGB(192, 0, 64)};
    for (int i = 0; i < 7; ++i)
        g_brushes[i] = CreateSolidBrush(colors[i]);
}

void freeBrushes() {
    for (HBRUSH b : g_brushes)
        DeleteObject(b);
}

// SelectObject alone: no request at all, only the table and the context's copy of the tool.
void BM_SelectObject_gdi(benchmark::State& state) {
    HDC dc = g_scene.memDc;
    HGDIOBJ old = SelectObject(dc, g_brushes[0]);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SelectObject(dc, g_brushes[i]));
        i = (i + 1) % 7;
    }
    SelectObject(dc, old);
}

BENCHMARK(BM_SelectObject_gdi);
BENCHMARK(BM_Rectangle_gdi)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_Rectangle_xlib)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_Ellipse_gdi)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_Ellipse_xlib)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_Pie_gdi)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_Pie_xlib)->Arg(kSync)->Arg(kReadback)->UseRealTime();
BENCHMARK(BM_BitBltToWindow_gdi)->Arg(kSync)->UseRealTime();
BENCHMARK(BM_BitBltToWindow_xlib)->Arg(kSync)->Arg(kReadback)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!startOnDisplay(&argc, argv, "gdi_bench"))
        return 1;
    g_scene.open();
    makeBrushes();
    benchmark::RunSpecifiedBenchmarks();
    freeBrushes();
    g_scene.close();
    benchmark::Shutdown();
    PlatformCloseDisplay();
    return 0;
}
