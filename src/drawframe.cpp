// SPDX-License-Identifier: MIT
// DRAW, pure half: the motor frame. Owns the drawing tools' colour table, the tool handles and
// the picture size the frame is drawn at, and DrawMotorFrame: the crank step, then the 13 steps
// of the drawing sequence on a DrawingSurface. Calls no window-system function itself.
//
// The geometry decides single pixels, so the arithmetic follows fixed rules: every operation in
// a format with a 64-bit significand, each decimal constant the binary64 value nearest to it, a
// reused value read back rounded to binary64 (R), coordinates truncated toward zero (T).
#include "torvane.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the motor geometry needs a long double with a 64-bit significand (x87 extended); "
              "binary64 arithmetic gives other pixels");

DrawingTools dtTools;
std::int16_t cxPicture = 0;
std::int16_t cyPicture = 0;

const COLORREF rgbTool[NUM_TOOLS] = {
    RGB(192, 192, 192), // SILVER
    RGB(0, 64, 192),    // BLUE
    RGB(0, 128, 0),     // GREEN
    RGB(0, 0, 0),       // BLACK
    RGB(255, 0, 0),     // RED
    RGB(64, 255, 255),  // AQUA
    RGB(192, 0, 64),    // CRIMSON
};
const std::int16_t nToolPenWidth[NUM_TOOLS] = {1, 2, 1, 1, 1, 1, 2};

using EXT = long double;

// Written as double literals on purpose: each constant is the binary64 value nearest to the
// decimal, widened exactly. A long double literal (0.1L) would be a different, closer value.
static const EXT K = 0.017453292522222223; // degrees to radians, from 3.141592654 / 180
static const EXT F0_01 = 0.01;
static const EXT F0_015 = 0.015;
static const EXT F0_02 = 0.02;
static const EXT F0_025 = 0.025;
static const EXT F0_03 = 0.03;
static const EXT F0_045 = 0.045;
static const EXT F0_05 = 0.05;
static const EXT F0_1 = 0.1;
static const EXT F0_13 = 0.13;
static const EXT F0_14 = 0.14;
static const EXT F0_15 = 0.15;
static const EXT F0_18 = 0.18;
static const EXT F0_2 = 0.2;
static const EXT F0_23 = 0.23;
static const EXT F0_25 = 0.25;
static const EXT F0_26 = 0.26;
static const EXT F0_28 = 0.28;
static const EXT F0_3 = 0.3;
static const EXT F0_35 = 0.35;
static const EXT F0_4 = 0.4;
static const EXT F0_41 = 0.41;
static const EXT F0_425 = 0.425;
static const EXT F0_435 = 0.435;
static const EXT F0_5 = 0.5;
static const EXT F0_52 = 0.52;
static const EXT F0_7 = 0.7;

// A reuse of a value already computed in the same step reads it rounded to binary64.
static EXT R(EXT e) {
    return static_cast<EXT>(static_cast<double>(e));
}

// x rounded to an integer in the current rounding mode (to nearest), as llrintl gives it; on x87
// one store instruction does it in place, without the library call.
[[gnu::always_inline]] static inline long long Nearest(EXT x) {
#if defined(__x86_64__) || defined(__i386__)
    long long n;
    __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
    return n;
#else
    return llrintl(x);
#endif
}

// Truncation toward zero to a 16-bit coordinate. For 16-bit W and H every result fits; the
// clamp only keeps the conversion defined should a value ever fall outside.
//
// A plain conversion truncates by switching the x87 rounding mode there and back for every
// value (bench/draw_bench.cpp times the frame's arithmetic); rounding to nearest in the current
// mode and stepping back toward zero when that went past x is exact (both comparisons are between
// values the format holds exactly) and switches no mode.
// Always inlined: a frame truncates some 56 values, each in a few instructions.
[[gnu::always_inline]] static inline int T(EXT x) {
    if (!(x > -32768.0L && x < 32767.0L)) // one test for the three rare cases (NaN fails both)
        return std::isnan(x) ? 0 : x >= 32767.0L ? 32767 : -32768;
    long long n = Nearest(x); // at most one step from the truncation
    if (x >= 0) {
        if (static_cast<EXT>(n) > x)
            --n;
    } else if (static_cast<EXT>(n) < x) {
        ++n;
    }
    return static_cast<int>(n);
}

struct CrankStep {
    int xp, yp, yw, xs, ys, xe, ye;
};

static CrankStep ComputeCrankStep(EXT W, EXT H, EXT half, int i) {
    CrankStep cs;
    EXT a = static_cast<EXT>(i * 18 - 180) * K;
    cs.xp = T(W * F0_1 * SinExtended(a) + half);
    cs.yp = T(H * F0_1 * CosExtended(R(a)) + H * F0_7);
    cs.yw = T(static_cast<EXT>(cs.yp) - H * F0_3);
    EXT b = static_cast<EXT>(i * 18 - 150) * K;
    EXT c = static_cast<EXT>(i * 18 - 30) * K;
    cs.xs = T(((W * F0_2 * F0_5 - R(W * F0_1)) + CosExtended(b) * 100) + half);
    cs.ys = T(((H * F0_2 * F0_5 - R(H * F0_1)) + SinExtended(R(b)) * (-100)) + R(H * F0_7));
    cs.xe = T((CosExtended(c) * 100 + R(W * F0_2 * F0_5 - R(W * F0_1))) + half);
    cs.ye = T(((R(H * F0_2 * F0_5) - R(H * F0_1)) + SinExtended(R(c)) * (-100)) + R(H * F0_7));
    return cs;
}

static void SelectTools(const DrawingSurface* surface, int nBrush, int nPen) {
    surface->pfnSelectObject(surface->hdc, dtTools.hbr[nBrush]);
    surface->pfnSelectObject(surface->hdc, dtTools.hpen[nPen]);
}

// A bar of the cylinder between fractions fx..fx+fw of W and fy..fy+fh of H (steps 1 to 4, 6).
static void DrawBar(const DrawingSurface* surface, EXT W, EXT H, EXT fx, EXT fw, EXT fy, EXT fh) {
    surface->pfnRectangle(surface->hdc, T(W * fx), T(H * fy), T(W * fw + R(W * fx)),
                          T(H * fh + R(H * fy)));
}

// An ellipse with semi-axes f*W and f*H about the crank axis (half, 0.7H); d is the diameter
// fraction 2f, given as a constant of its own like every other fraction of the picture.
static void DrawRound(const DrawingSurface* surface, EXT W, EXT H, EXT half, EXT f, EXT d) {
    surface->pfnEllipse(surface->hdc, T(half - W * f), T(H * F0_7 - H * f),
                        T((W * d - R(W * f)) + half), T((H * d - R(H * f)) + R(H * F0_7)));
}

// Steps 1 to 6; the fins find CRIMSON selected by the caller.
static void DrawFixedParts(const DrawingSurface* surface, EXT W, EXT H, EXT half) {
    DrawBar(surface, W, H, F0_35, F0_3, F0_3, F0_02);  // fin 1
    DrawBar(surface, W, H, F0_35, F0_3, F0_35, F0_02); // fin 2
    DrawBar(surface, W, H, F0_35, F0_3, F0_4, F0_025); // fin 3
    SelectTools(surface, BLACK, CRIMSON);
    DrawBar(surface, W, H, F0_41, F0_18, F0_23, F0_52); // cylinder block
    SelectTools(surface, BLACK, CRIMSON);
    DrawRound(surface, W, H, half, F0_14, F0_28); // crankcase
    SelectTools(surface, BLACK, BLACK);
    DrawBar(surface, W, H, F0_425, F0_15, F0_25, F0_5); // bore
}

static void DrawPistonParts(const DrawingSurface* surface, EXT W, EXT H, EXT half, int phase,
                            const CrankStep& cs) {
    EXT yw = cs.yw;
    int slot = phase == 0 ? RED : AQUA;
    SelectTools(surface, slot, slot); // charge
    surface->pfnRectangle(surface->hdc, T(W * F0_435), T(H * F0_25), T(W * F0_13 + R(W * F0_435)),
                          T((yw - H * F0_26) + R(H * F0_25)));
    SelectTools(surface, BLUE, BLUE); // crank arm and connecting rod
    surface->pfnMoveTo(surface->hdc, static_cast<int>(half), T(H * F0_7));
    surface->pfnLineTo(surface->hdc, cs.xp, cs.yp);
    surface->pfnLineTo(surface->hdc, static_cast<int>(half), cs.yw);
    SelectTools(surface, SILVER, SILVER); // piston
    surface->pfnRectangle(surface->hdc, T(W * F0_435), T(yw - H * F0_05),
                          T(W * F0_13 + R(W * F0_435)), T(R(yw - H * F0_05) + R(H * F0_05)));
    SelectTools(surface, BLUE, BLUE); // ring band
    surface->pfnRectangle(surface->hdc, T(W * F0_435), T(yw - H * F0_045),
                          T(W * F0_13 + R(W * F0_435)), T(H * F0_01 + R(yw - H * F0_045)));
    SelectTools(surface, BLUE, BLUE); // wrist pin
    surface->pfnEllipse(surface->hdc, T(half - W * F0_015), T(yw - H * F0_015),
                        T((W * F0_03 - R(W * F0_015)) + half), T((H * F0_03 - R(H * F0_015)) + yw));
}

static void DrawCrankParts(const DrawingSurface* surface, EXT W, EXT H, EXT half,
                           const CrankStep& cs) {
    SelectTools(surface, GREEN, GREEN); // crank web
    surface->pfnPie(surface->hdc, T(half - W * F0_1), T(H * F0_7 - H * F0_1),
                    T((W * F0_2 - R(W * F0_1)) + half), T((H * F0_2 - R(H * F0_1)) + R(H * F0_7)),
                    cs.xs, cs.ys, cs.xe, cs.ye);
    SelectTools(surface, SILVER, SILVER); // hub
    DrawRound(surface, W, H, half, F0_025, F0_05);
}

void DrawMotorFrame(const DrawingSurface* surface, std::int16_t phase, std::int16_t i) {
    EXT W = cxPicture;
    EXT H = cyPicture;
    EXT half = cxPicture / 2;
    CrankStep cs = ComputeCrankStep(W, H, half, i);

    // The fins' selections are the frame's first two: they keep what they replace, to be handed
    // back at the end.
    HGDIOBJ hbrSaved = surface->pfnSelectObject(surface->hdc, dtTools.hbr[CRIMSON]);
    HGDIOBJ hpenSaved = surface->pfnSelectObject(surface->hdc, dtTools.hpen[CRIMSON]);
    DrawFixedParts(surface, W, H, half);
    DrawPistonParts(surface, W, H, half, phase, cs);
    DrawCrankParts(surface, W, H, half, cs);
    surface->pfnSelectObject(surface->hdc, hbrSaved);
    surface->pfnSelectObject(surface->hdc, hpenSaved);
}
