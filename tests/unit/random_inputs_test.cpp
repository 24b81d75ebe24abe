// SPDX-License-Identifier: MIT
// Bounded random drivers over the program's pure pieces, with fixed seeds so that every run
// tries the same cases: the motor frame at any picture size, crank position and phase; the
// revolution's speed from any tick readings; the readout statistics with any speed sequence;
// the readout text with any double; the bevel fills with any rectangle and style. Under the
// sanitizer build they also prove the absence of undefined behaviour and buffer overruns.
#include <gtest/gtest.h>

#include "torvane.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kCases = 200000;

bool InInt16(long v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

// ---------------------------------------------------------------------------------------------
// The motor frame, recorded: every coordinate a 16-bit value, every box and line inside the
// picture (the pie's two radial points only give directions and may lie anywhere), only the
// tools selected, and the context's own brush and pen handed back at the end.

constexpr HGDIOBJ kEntryBrush = 11, kEntryPen = 12;
struct FrameRecord {
    int W = 0, H = 0;
    HGDIOBJ brush = kEntryBrush, pen = kEntryPen;
    std::string fault; // the first thing found wrong
} g_frame;

void Fault(const std::string& what) {
    if (g_frame.fault.empty())
        g_frame.fault = what;
}
void CheckPoint(const char* op, int x, int y) {
    if (!InInt16(x) || !InInt16(y))
        Fault(std::string(op) + ": coordinate outside 16 bits");
    else if (x < 0 || y < 0 || x > g_frame.W || y > g_frame.H)
        Fault(std::string(op) + ": point outside the picture");
}
void CheckBox(const char* op, int l, int t, int r, int b) {
    CheckPoint(op, l, t);
    CheckPoint(op, r, b);
}
HGDIOBJ RecSelect(HDC, HGDIOBJ h) {
    bool pen = false, known = false;
    for (int n = 0; n < NUM_TOOLS; ++n) {
        known = known || h == dtTools.hbr[n] || h == dtTools.hpen[n];
        pen = pen || h == dtTools.hpen[n];
    }
    if (h == kEntryBrush || h == kEntryPen) {
        known = true;
        pen = h == kEntryPen;
    }
    if (!known)
        Fault("selected an object that is no tool");
    HGDIOBJ& slot = pen ? g_frame.pen : g_frame.brush;
    HGDIOBJ old = slot;
    slot = h;
    return old;
}
BOOL RecRectangle(HDC, int l, int t, int r, int b) {
    CheckBox("Rectangle", l, t, r, b);
    return TRUE;
}
BOOL RecEllipse(HDC, int l, int t, int r, int b) {
    CheckBox("Ellipse", l, t, r, b);
    return TRUE;
}
BOOL RecPie(HDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    CheckBox("Pie", l, t, r, b);
    if (!InInt16(xs) || !InInt16(ys) || !InInt16(xe) || !InInt16(ye))
        Fault("Pie: radial point outside 16 bits");
    return TRUE;
}
DWORD RecMoveTo(HDC, int x, int y) {
    CheckPoint("MoveTo", x, y);
    return 0;
}
BOOL RecLineTo(HDC, int x, int y) {
    CheckPoint("LineTo", x, y);
    return TRUE;
}

TEST(RandomInputs, MotorFrameAtAnySizePositionAndPhase) {
    for (int n = 0; n < NUM_TOOLS; ++n) {
        dtTools.hbr[n] = HBRUSH(101 + n);
        dtTools.hpen[n] = HPEN(201 + n);
    }
    const DrawingSurface surface = {1,      RecSelect, RecRectangle, RecEllipse,
                                    RecPie, RecMoveTo, RecLineTo};
    std::mt19937_64 rng(20);
    std::uniform_int_distribution<int> size(0, 1000), position(0, 19), any(-32768, 32767);
    for (int c = 0; c < kCases; ++c) {
        g_frame = FrameRecord{};
        g_frame.W = size(rng);
        g_frame.H = size(rng);
        cxPicture = std::int16_t(g_frame.W);
        cyPicture = std::int16_t(g_frame.H);
        auto phase = std::int16_t(any(rng));
        // Mostly the twenty positions a revolution draws, now and then any 16-bit value.
        auto i = std::int16_t(c % 16 == 0 ? any(rng) : position(rng));
        DrawMotorFrame(&surface, phase, i);
        if (g_frame.brush != kEntryBrush || g_frame.pen != kEntryPen)
            Fault("the context's own brush and pen were not handed back");
        if (!g_frame.fault.empty()) {
            ADD_FAILURE() << g_frame.fault << " at " << g_frame.W << "x" << g_frame.H << ", phase "
                          << phase << ", frame " << i;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The revolution's speed from any tick readings: always a finite speed above 0 and at most
// 60000, whatever the counter does (wraps, stands still, jumps).

struct TickScript {
    std::mt19937_64* rng;
    int mode;
    DWORD last;
};
void NoOp(void*) {}
BOOL NotQuitting(void*) {
    return FALSE;
}
void NoDraw(void*, std::int16_t, std::int16_t) {}
DWORD ScriptedTicks(void* p) {
    auto* s = static_cast<TickScript*>(p);
    switch (s->mode) {
    case 0: return DWORD((*s->rng)());                 // anything at all
    case 1: return s->last;                            // a counter that never moves
    default: return s->last += DWORD((*s->rng)() % 3); // slow, wrapping near the top
    }
}

TEST(RandomInputs, RevolutionSpeedFromAnyTicks) {
    std::mt19937_64 rng(31);
    for (int c = 0; c < kCases / 10; ++c) {
        TickScript script{&rng, c % 3, DWORD(c % 3 == 2 ? 0xFFFFFFF0u + (c % 16) : rng())};
        RevolutionOps ops = {&script, NoOp, NotQuitting, NoOp, NoOp, ScriptedTicks, NoDraw, NoOp};
        double speed = TimeRevolution(&ops);
        ASSERT_TRUE(std::isfinite(speed) && speed > 0.0 && speed <= 60000.0)
            << speed << " in case " << c;
    }
}

// ---------------------------------------------------------------------------------------------
// The readout text.

// Formats into a heap buffer of exactly the readout's size, so an overrun cannot go unseen
// under the sanitizers; the text must end within it.
std::string Format(double value) {
    auto buffer = std::make_unique<char[]>(READOUT_TEXT_SIZE);
    std::memset(buffer.get(), 'X', READOUT_TEXT_SIZE);
    FormatReadout(value, buffer.get(), READOUT_TEXT_SIZE);
    const char* end = static_cast<const char*>(std::memchr(buffer.get(), 0, READOUT_TEXT_SIZE));
    return end ? std::string(buffer.get(), std::size_t(end - buffer.get()))
               : std::string(READOUT_TEXT_SIZE, '?');
}

// A speed a completed revolution can have: 60000 / n for n from 1 to 2^32 - 1. Its text is a
// number with one decimal, padded to four characters, within half a tenth of the value; away
// from the halves, where the readout's rounding rule and the exact one agree, it is what the
// C library writes for "%4.1f".
TEST(RandomInputs, ReadoutTextOfEveryRevolutionSpeed) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> exponent(0.0, 32.0);
    for (int c = 0; c < kCases; ++c) {
        double n = std::floor(std::exp2(exponent(rng)));
        if (n < 1)
            n = 1;
        if (n > 4294967295.0)
            n = 4294967295.0;
        double speed = 60000.0 / n;
        std::string text = Format(speed);
        std::size_t digits = text.find_first_not_of(' ');
        bool shaped = text.size() >= 4 && text.size() <= 7 && digits != std::string::npos &&
                      (digits == 0 || text.size() == 4) && text[text.size() - 2] == '.' &&
                      text.find_first_not_of("0123456789.", digits) == std::string::npos;
        ASSERT_TRUE(shaped) << "\"" << text << "\" for " << speed;
        double shown = std::strtod(text.c_str(), nullptr);
        ASSERT_LE(std::fabs(shown - speed), 0.05 + 1e-9 * speed) << text << " for " << speed;
        double tenths = speed * 10.0;
        if (std::fabs(tenths - std::floor(tenths) - 0.5) > 1e-6) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%4.1f", speed);
            ASSERT_EQ(text, expected) << "for " << speed;
        }
    }
}

// Any double at all, as raw bit patterns (every NaN, infinity, subnormal and huge value among
// them): never more than 9 characters and never past the buffer.
TEST(RandomInputs, ReadoutTextOfAnyDoubleFitsNineCharacters) {
    std::mt19937_64 rng(64);
    for (int c = 0; c < kCases; ++c) {
        std::uint64_t bits = rng();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        std::string text = Format(value);
        ASSERT_LE(text.size(), 9u) << "\"" << text << "\" for bits " << std::hex << bits;
        ASSERT_FALSE(text.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// The statistics over any sequence of speeds, revolutions cut short among them: the counts stay
// in range, the texts come in the order average, fastest, current, each fits, and a cut-short
// step writes nothing.

double AnySpeed(std::mt19937_64& rng) {
    switch (rng() % 6) {
    case 0: return 60000.0 / double(1 + rng() % 4294967295u);
    case 1: return 60000.0;
    case 2: return std::numeric_limits<double>::infinity();
    case 3: return std::numeric_limits<double>::quiet_NaN();
    case 4: return -double(rng() % 100000) / 7.0;
    default: {
        std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
}

TEST(RandomInputs, StatisticsOverAnySpeedSequence) {
    std::mt19937_64 rng(77);
    for (int sequence = 0; sequence < kCases / 50; ++sequence) {
        ReadoutStats stats{};
        int length = 1 + int(rng() % 60);
        for (int step = 0; step < length; ++step) {
            bool quit = rng() % 25 == 0;
            double speed = quit ? 0.0 : AnySpeed(rng);
            std::int16_t samples = stats.nSamples;
            ReadoutUpdate update;
            std::memset(&update, 0x55, sizeof update);
            UpdateReadoutStats(&stats, speed, std::int16_t(quit), &update);
            ASSERT_GE(stats.nSamples, 0);
            ASSERT_LE(stats.nSamples, 9);
            if (quit) {
                ASSERT_EQ(update.nTexts, 0);
                ASSERT_EQ(stats.nSamples, samples);
                continue;
            }
            ASSERT_GE(update.nTexts, 1);
            ASSERT_LE(update.nTexts, 3);
            ASSERT_EQ(update.text[update.nTexts - 1].idControl, IDC_CURRENT);
            for (int t = 0; t < update.nTexts; ++t) {
                const ReadoutText& text = update.text[t];
                ASSERT_TRUE(std::memchr(text.szText, 0, READOUT_TEXT_SIZE)) << "unterminated";
                ASSERT_LE(std::strlen(text.szText), 9u);
                if (t > 0) {
                    ASSERT_LT(update.text[t - 1].idControl, text.idControl); // 1005, 1006, 1007
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The bevel fills with any rectangle, style, width, inset and border unit: no undefined
// behaviour, never more fills than the list holds; and for the frames a panel can have
// (a rectangle of the screen, one or two rings of one to three pixels around it) four or eight
// bands, none of them inverted.

TEST(RandomInputs, BevelFillsOfAnyRectangleAndStyle) {
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int> any(-32768, 32767), screen(0, 1000), small(1, 3);
    for (int c = 0; c < kCases; ++c) {
        bool sane = c % 2 == 0;
        RECT r;
        std::int16_t raised, width, inset, unit;
        if (sane) {
            int l = screen(rng), t = screen(rng);
            r = {std::int16_t(l), std::int16_t(t), std::int16_t(l + screen(rng)),
                 std::int16_t(t + screen(rng))};
            raised = std::int16_t(rng() % 2);
            width = std::int16_t(1 + rng() % 2);
            inset = 0;
            unit = std::int16_t(small(rng));
        } else {
            r = {std::int16_t(any(rng)), std::int16_t(any(rng)), std::int16_t(any(rng)),
                 std::int16_t(any(rng))};
            raised = std::int16_t(any(rng));
            width = std::int16_t(any(rng));
            inset = std::int16_t(any(rng));
            unit = std::int16_t(any(rng));
        }
        BevelFills fills;
        std::memset(&fills, 0x55, sizeof fills);
        ComputeBevel(&r, raised, width, inset, unit, RGB(128, 128, 128), &fills);
        ASSERT_GE(fills.nLight, 0);
        ASSERT_LE(fills.nLight, fills.nFills);
        ASSERT_LE(fills.nFills, MAX_BEVEL_FILLS);
        if (!sane)
            continue;
        ASSERT_EQ(fills.nFills, width > 1 ? 8 : 4);
        for (int n = 0; n < fills.nFills; ++n) {
            const RECT& f = fills.fill[n].rc;
            ASSERT_TRUE(f.left < f.right && f.top < f.bottom)
                << "band " << n << " of {" << r.left << "," << r.top << "," << r.right << ","
                << r.bottom << "} unit " << unit << ": {" << f.left << "," << f.top << ","
                << f.right << "," << f.bottom << "}";
        }
    }
}

} // namespace
