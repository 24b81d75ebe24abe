// SPDX-License-Identifier: MIT
// Cost per call of the drawing half's primitives next to raw Xlib making the same requests, so
// that the layer's own overhead shows as a ratio. Every timed batch is closed by a round trip,
// as a frame of the meter is; the closing is XSync ("sync") or reading one pixel back
// ("readback"), measured both ways; per_call is wall time, the server's work included.
// Run: scripts/with-xvfb build/bench/gdi_bench
#include "gdi/gdi_internal.h"
#include "winsys.h"
#include "x11/display.h"

#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <cmath>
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

// The raw pie computes its angles the same way (atan2 on the ellipse's own scale).
void BM_Pie_xlib(benchmark::State& state) {
    rawBatch(state, [](Display* dpy, Drawable d, int k) {
        auto angle = [](double dx, double dy) {
            long a = std::lround(std::atan2(dy * 25, dx * 26) * (180 * 64 / M_PI));
            return int((a % 23040 + 23040) % 23040);
        };
        int start = angle(2 * (-26 + k) - 119, 182 - 2 * 141);
        int end = angle(2 * 146 - 119, 182 - 2 * (141 - k));
        XFillArc(dpy, d, g_scene.rawBrush, 47, 78, 25, 26, start, (end - start + 23040) % 23040);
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

// --- A whole frame of the meter's picture (121x131, crank position 0) ----------------------

// The seven tools of the picture: brush and inside-frame pen of each colour.
struct Tool {
    COLORREF color;
    int penWidth;
    HBRUSH brush = 0;
    HPEN pen = 0;
    GC raw = nullptr;
};
Tool g_tools[] = {{RGB(192, 192, 192), 1}, {RGB(0, 64, 192), 2}, {RGB(0, 128, 0), 1},
                  {RGB(0, 0, 0), 1},       {RGB(255, 0, 0), 1},  {RGB(64, 255, 255), 1},
                  {RGB(192, 0, 64), 2}};
enum { SILVER, BLUE, GREEN, BLACK, RED, AQUA, CRIMSON };

void makeTools() {
    for (Tool& t : g_tools) {
        t.brush = CreateSolidBrush(t.color);
        t.pen = CreatePen(PS_INSIDEFRAME, t.penWidth, t.color);
        XGCValues v{};
        v.graphics_exposures = False;
        v.foreground = x11::pixelOf(t.color);
        v.cap_style = CapNotLast;
        t.raw = XCreateGC(x11::display(), g_scene.rawFrame,
                          GCGraphicsExposures | GCForeground | GCCapStyle, &v);
    }
}

void freeTools() {
    for (Tool& t : g_tools) {
        DeleteObject(t.brush);
        DeleteObject(t.pen);
        XFreeGC(x11::display(), t.raw);
    }
}

// 24 selections, 8 rectangles, 3 ellipses, 1 pie, 1 MoveTo and 2 LineTo, then the copy.
void BM_Frame_gdi(benchmark::State& state) {
    HDC dc = g_scene.memDc;
    auto use = [dc](int brush, int pen) {
        SelectObject(dc, g_tools[brush].brush);
        SelectObject(dc, g_tools[pen].pen);
    };
    for (auto _ : state) {
        HGDIOBJ oldBrush = SelectObject(dc, g_tools[CRIMSON].brush);
        HGDIOBJ oldPen = SelectObject(dc, g_tools[CRIMSON].pen);
        Rectangle(dc, 42, 39, 78, 41);
        Rectangle(dc, 42, 45, 78, 48);
        Rectangle(dc, 42, 52, 78, 55);
        use(BLACK, CRIMSON);
        Rectangle(dc, 49, 30, 71, 98);
        use(BLACK, CRIMSON);
        Ellipse(dc, 43, 73, 76, 110);
        use(BLACK, BLACK);
        Rectangle(dc, 51, 32, 69, 98);
        use(RED, RED);
        Rectangle(dc, 52, 32, 68, 36);
        use(BLUE, BLUE);
        MoveTo(dc, 60, 91);
        LineTo(dc, 60, 78);
        LineTo(dc, 60, 38);
        use(SILVER, SILVER);
        Rectangle(dc, 52, 31, 68, 38);
        use(BLUE, BLUE);
        Rectangle(dc, 52, 32, 68, 33);
        use(BLUE, BLUE);
        Ellipse(dc, 58, 36, 61, 39);
        use(GREEN, GREEN);
        Pie(dc, 47, 78, 72, 104, -26, 141, 146, 141);
        use(SILVER, SILVER);
        Ellipse(dc, 56, 88, 63, 94);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        BitBlt(g_scene.windowDc, 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
    }
    state.counters["per_frame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same picture as a careful Xlib program would draw it: a GC per colour, set up once.
void BM_Frame_xlib(benchmark::State& state) {
    Display* dpy = x11::display();
    Drawable d = g_scene.rawFrame;
    auto gc = [](int tool) { return g_tools[tool].raw; };
    for (auto _ : state) {
        XFillRectangle(dpy, d, gc(CRIMSON), 42, 39, 36, 2);
        XFillRectangle(dpy, d, gc(CRIMSON), 42, 45, 36, 3);
        XFillRectangle(dpy, d, gc(CRIMSON), 42, 52, 36, 3);
        XFillRectangle(dpy, d, gc(CRIMSON), 49, 30, 22, 68);
        XFillRectangle(dpy, d, gc(BLACK), 51, 32, 18, 64);
        XFillArc(dpy, d, gc(CRIMSON), 43, 73, 33, 37, 0, 360 * 64);
        XFillArc(dpy, d, gc(BLACK), 45, 75, 29, 33, 0, 360 * 64);
        XFillRectangle(dpy, d, gc(BLACK), 51, 32, 18, 66);
        XFillRectangle(dpy, d, gc(RED), 52, 32, 16, 4);
        XSegment rod[] = {{60, 91, 60, 78}, {61, 91, 61, 78}};
        XDrawSegments(dpy, d, gc(BLUE), rod, 2);
        XSegment rod2[] = {{60, 78, 60, 38}, {61, 78, 61, 38}};
        XDrawSegments(dpy, d, gc(BLUE), rod2, 2);
        XFillRectangle(dpy, d, gc(SILVER), 52, 31, 16, 7);
        XFillRectangle(dpy, d, gc(BLUE), 52, 32, 16, 1);
        XFillArc(dpy, d, gc(BLUE), 58, 36, 3, 3, 0, 360 * 64);
        auto angle = [](double dx, double dy) {
            long a = std::lround(std::atan2(dy * 25, dx * 26) * (180 * 64 / M_PI));
            return int((a % 23040 + 23040) % 23040);
        };
        int start = angle(2 * -26 - 119, 182 - 2 * 141), end = angle(2 * 146 - 119, 182 - 2 * 141);
        XFillArc(dpy, d, gc(GREEN), 47, 78, 25, 26, start, (end - start + 23040) % 23040);
        XFillArc(dpy, d, gc(SILVER), 56, 88, 7, 6, 0, 360 * 64);
        XCopyArea(dpy, d, g_scene.window, gc(BLACK), 0, 0, kWidth, kHeight, 0, 0);
        XSync(dpy, False);
    }
    state.counters["per_frame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// SelectObject alone: no request at all, only the table and the context's copy of the tool.
void BM_SelectObject_gdi(benchmark::State& state) {
    HDC dc = g_scene.memDc;
    HGDIOBJ old = SelectObject(dc, g_tools[0].brush);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SelectObject(dc, g_tools[i].brush));
        i = (i + 1) % 7;
    }
    SelectObject(dc, old);
}

BENCHMARK(BM_Frame_gdi)->UseRealTime();
BENCHMARK(BM_Frame_xlib)->UseRealTime();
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
    benchmark::Initialize(&argc, argv);
    if (!PlatformOpenDisplay(nullptr)) {
        std::fprintf(stderr, "gdi_bench: needs an X display; without one, run it as\n"
                             "  scripts/with-xvfb build/bench/gdi_bench\n");
        return 1;
    }
    g_scene.open();
    makeTools();
    benchmark::RunSpecifiedBenchmarks();
    freeTools();
    g_scene.close();
    benchmark::Shutdown();
    PlatformCloseDisplay();
    return 0;
}
