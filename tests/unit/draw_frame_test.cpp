// SPDX-License-Identifier: MIT
// The motor frame's call sequence, recorded through a DrawingSurface whose entries log each
// call: the geometry at two picture sizes (every argument of every operation), the selections and
// their order, the phase's colour, and sizes from empty pictures to the largest 16-bit ones.
#include <gtest/gtest.h>

#include "torvane.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fake tool handles: brushes 101..107, pens 201..207 in slot order; what the context held
// before the frame is brush 11 and pen 12.
constexpr HGDIOBJ kEntryBrush = 11;
constexpr HGDIOBJ kEntryPen = 12;
HGDIOBJ Brush(int slot) {
    return HGDIOBJ(101 + slot);
}
HGDIOBJ Pen(int slot) {
    return HGDIOBJ(201 + slot);
}
bool IsPen(HGDIOBJ h) {
    return h == kEntryPen || (h >= 200 && h < 300);
}

std::vector<std::string> g_calls;
HGDIOBJ g_brush, g_pen;

std::string Call(const char* name, std::initializer_list<int> args) {
    std::string s = name;
    s += "(";
    bool first = true;
    for (int a : args) {
        if (!first)
            s += ',';
        s += std::to_string(a);
        first = false;
    }
    s += ')';
    return s;
}

HGDIOBJ RecSelect(HDC, HGDIOBJ h) {
    g_calls.push_back(Call(IsPen(h) ? "Pen" : "Brush", {h}));
    HGDIOBJ& current = IsPen(h) ? g_pen : g_brush;
    HGDIOBJ old = current;
    current = h;
    return old;
}
BOOL RecRectangle(HDC, int l, int t, int r, int b) {
    g_calls.push_back(Call("Rectangle", {l, t, r, b}));
    return TRUE;
}
BOOL RecEllipse(HDC, int l, int t, int r, int b) {
    g_calls.push_back(Call("Ellipse", {l, t, r, b}));
    return TRUE;
}
BOOL RecPie(HDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    g_calls.push_back(Call("Pie", {l, t, r, b, xs, ys, xe, ye}));
    return TRUE;
}
DWORD RecMoveTo(HDC, int x, int y) {
    g_calls.push_back(Call("MoveTo", {x, y}));
    return 0;
}
BOOL RecLineTo(HDC, int x, int y) {
    g_calls.push_back(Call("LineTo", {x, y}));
    return TRUE;
}

std::vector<std::string> Record(int W, int H, int phase, int i) {
    for (int slot = 0; slot < NUM_TOOLS; ++slot) {
        dtTools.hbr[slot] = Brush(slot);
        dtTools.hpen[slot] = Pen(slot);
    }
    cxPicture = std::int16_t(W);
    cyPicture = std::int16_t(H);
    g_calls.clear();
    g_brush = kEntryBrush;
    g_pen = kEntryPen;
    DrawingSurface surface = {7, RecSelect, RecRectangle, RecEllipse, RecPie, RecMoveTo, RecLineTo};
    DrawMotorFrame(&surface, std::int16_t(phase), std::int16_t(i));
    return g_calls;
}

// The parts that are the same at every crank position.
struct Fixed {
    int fin1[4], fin2[4], fin3[4], block[4], crankcase[4], bore[4], web[4], hub[4];
    int rodX, rodY, pistonLeft, pistonRight, chargeTop, wristLeft, wristRight;
};
// The moving parts at one crank position.
struct Moving {
    int i, xp, yp, yw, chargeBottom, pistonTop, pistonBottom, ringTop, ringBottom, wristTop,
        wristBottom, xs, ys, xe, ye;
};

const Fixed k160x170 = {{55, 50, 103, 54},
                        {55, 59, 103, 62},
                        {55, 68, 103, 72},
                        {65, 39, 94, 127},
                        {57, 95, 102, 142},
                        {67, 42, 91, 127},
                        {63, 101, 96, 135},
                        {75, 114, 84, 123},
                        80,
                        118,
                        69,
                        90,
                        42,
                        77,
                        82};
const Fixed k121x131 = {{42, 39, 78, 41},
                        {42, 45, 78, 48},
                        {42, 52, 78, 55},
                        {49, 30, 71, 98},
                        {43, 73, 76, 110},
                        {51, 32, 69, 98},
                        {47, 78, 72, 104},
                        {56, 88, 63, 94},
                        60,
                        91,
                        52,
                        68,
                        32,
                        58,
                        61};

std::vector<std::string> Expected(const Fixed& f, const Moving& m, int chargeSlot) {
    auto rect = [](const char* op, const int(&r)[4]) { return Call(op, {r[0], r[1], r[2], r[3]}); };
    auto pair = [](int brush, int pen) {
        return std::vector<std::string>{Call("Brush", {Brush(brush)}), Call("Pen", {Pen(pen)})};
    };
    std::vector<std::string> v;
    auto add = [&v](const std::vector<std::string>& more) {
        v.insert(v.end(), more.begin(), more.end());
    };
    add(pair(CRIMSON, CRIMSON));
    add({rect("Rectangle", f.fin1), rect("Rectangle", f.fin2), rect("Rectangle", f.fin3)});
    add(pair(BLACK, CRIMSON));
    v.push_back(rect("Rectangle", f.block));
    add(pair(BLACK, CRIMSON));
    v.push_back(rect("Ellipse", f.crankcase));
    add(pair(BLACK, BLACK));
    v.push_back(rect("Rectangle", f.bore));
    add(pair(chargeSlot, chargeSlot));
    v.push_back(Call("Rectangle", {f.pistonLeft, f.chargeTop, f.pistonRight, m.chargeBottom}));
    add(pair(BLUE, BLUE));
    add({Call("MoveTo", {f.rodX, f.rodY}), Call("LineTo", {m.xp, m.yp}),
         Call("LineTo", {f.rodX, m.yw})});
    add(pair(SILVER, SILVER));
    v.push_back(Call("Rectangle", {f.pistonLeft, m.pistonTop, f.pistonRight, m.pistonBottom}));
    add(pair(BLUE, BLUE));
    v.push_back(Call("Rectangle", {f.pistonLeft, m.ringTop, f.pistonRight, m.ringBottom}));
    add(pair(BLUE, BLUE));
    v.push_back(Call("Ellipse", {f.wristLeft, m.wristTop, f.wristRight, m.wristBottom}));
    add(pair(GREEN, GREEN));
    v.push_back(Call("Pie", {f.web[0], f.web[1], f.web[2], f.web[3], m.xs, m.ys, m.xe, m.ye}));
    add(pair(SILVER, SILVER));
    v.push_back(rect("Ellipse", f.hub));
    add({Call("Brush", {kEntryBrush}), Call("Pen", {kEntryPen})});
    return v;
}

const Moving k160x170Rows[] = {
    {0, 80, 101, 50, 48, 41, 50, 42, 44, 47, 52, -6, 168, 166, 169},
    {1, 75, 102, 51, 49, 42, 51, 43, 45, 48, 53, 13, 193, 177, 139},
    {2, 70, 105, 54, 52, 45, 54, 46, 48, 51, 56, 39, 210, 179, 108},
    {3, 67, 109, 58, 56, 49, 58, 50, 52, 55, 60, 69, 218, 171, 78},
    {4, 64, 113, 62, 60, 53, 62, 54, 56, 59, 64, 100, 216, 154, 52},
    {5, 63, 118, 67, 65, 58, 67, 59, 61, 64, 69, 129, 205, 129, 32},
    {6, 64, 124, 73, 71, 64, 73, 65, 67, 70, 75, 154, 185, 100, 21},
    {7, 67, 128, 77, 75, 68, 77, 69, 71, 74, 79, 171, 159, 69, 19},
    {8, 70, 132, 81, 79, 72, 81, 73, 75, 78, 83, 179, 129, 39, 27},
    {9, 75, 135, 84, 82, 75, 84, 76, 78, 81, 86, 177, 98, 13, 44},
    {10, 80, 135, 84, 82, 75, 84, 76, 78, 81, 86, 166, 68, -6, 69},
    {11, 84, 135, 84, 82, 75, 84, 76, 78, 81, 86, 146, 44, -17, 98},
    {12, 89, 132, 81, 79, 72, 81, 73, 75, 78, 83, 120, 27, -19, 129},
    {13, 92, 128, 77, 75, 68, 77, 69, 71, 74, 79, 90, 19, -11, 159},
    {14, 95, 124, 73, 71, 64, 73, 65, 67, 70, 75, 59, 21, 5, 185},
    {15, 96, 118, 67, 65, 58, 67, 59, 61, 64, 69, 29, 32, 30, 205},
    {16, 95, 113, 62, 60, 53, 62, 54, 56, 59, 64, 5, 52, 59, 216},
    {17, 92, 109, 58, 56, 49, 58, 50, 52, 55, 60, -11, 78, 90, 218},
    {18, 89, 105, 54, 52, 45, 54, 46, 48, 51, 56, -19, 108, 120, 210},
    {19, 84, 102, 51, 49, 42, 51, 43, 45, 48, 53, -17, 139, 146, 193},
};

const Moving k121x131Rows[] = {
    {0, 60, 78, 38, 36, 31, 38, 32, 33, 36, 39, -26, 141, 146, 141},
    {5, 47, 91, 51, 49, 44, 51, 45, 46, 49, 52, 109, 178, 109, 5},
    {10, 60, 104, 64, 62, 57, 64, 58, 59, 62, 65, 146, 41, -26, 41},
    {15, 72, 91, 51, 49, 44, 51, 45, 46, 49, 52, 9, 5, 10, 178},
};

// Every operation of the frame, with every argument, at all 20 positions at 160 x 170. This pins
// the extended-precision rules too: binary64 throughout would give fins from 56, a bore from 68 and
// xp = 64 at i = 5.
TEST(DrawMotorFrame, MatchesGeometryAt160x170) {
    for (const Moving& m : k160x170Rows) {
        SCOPED_TRACE("i = " + std::to_string(m.i));
        EXPECT_EQ(Record(160, 170, 0, m.i), Expected(k160x170, m, RED));
    }
}

TEST(DrawMotorFrame, MatchesGeometryAt121x131) {
    for (const Moving& m : k121x131Rows) {
        SCOPED_TRACE("i = " + std::to_string(m.i));
        EXPECT_EQ(Record(121, 131, 0, m.i), Expected(k121x131, m, RED));
    }
}

// Call indices within the 39 of a frame.
constexpr int kChargeBrush = 14, kCharge = 16, kRodEnd = 21, kPiston = 24;

// At 121 x 137 the reused values are read back as binary64: the piston box ends one row above
// the wrist pin line at every position (binary64 throughout would end it on the line).
TEST(DrawMotorFrame, ReuseRoundingPutsPistonBottomAboveWristLineAt121x137) {
    ASSERT_EQ(Record(121, 137, 0, 0)[kPiston], "Rectangle(52,33,68,39)");
    EXPECT_EQ(Record(121, 137, 0, 0)[kRodEnd], "LineTo(60,40)");
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> calls = Record(121, 137, 0, i);
        int yw = 0, l = 0, t = 0, r = 0, b = 0, x = 0;
        ASSERT_EQ(std::sscanf(calls[kRodEnd].c_str(), "LineTo(%d,%d)", &x, &yw), 2);
        ASSERT_EQ(std::sscanf(calls[kPiston].c_str(), "Rectangle(%d,%d,%d,%d)", &l, &t, &r, &b), 4);
        EXPECT_EQ(b, yw - 1) << "i = " << i;
    }
}

TEST(DrawMotorFrame, PhaseZeroIsRedAnyOtherAquaAndMovesNothing) {
    std::vector<std::string> red = Record(160, 170, 0, 3);
    for (int phase : {1, -1, 2, 32767}) {
        std::vector<std::string> aqua = Record(160, 170, phase, 3);
        ASSERT_EQ(aqua.size(), red.size());
        for (std::size_t n = 0; n < red.size(); ++n) {
            if (n == kChargeBrush || n == kChargeBrush + 1)
                continue;
            EXPECT_EQ(aqua[n], red[n]) << "call " << n << ", phase " << phase;
        }
        EXPECT_EQ(aqua[kChargeBrush], Call("Brush", {Brush(AQUA)}));
        EXPECT_EQ(aqua[kChargeBrush + 1], Call("Pen", {Pen(AQUA)}));
    }
    EXPECT_EQ(red[kChargeBrush], Call("Brush", {Brush(RED)}));
    EXPECT_EQ(red[kChargeBrush + 1], Call("Pen", {Pen(RED)}));
}

// Nothing is kept between frames: a frame drawn after others equals the same frame drawn first.
TEST(DrawMotorFrame, KeepsNothingBetweenFrames) {
    std::vector<std::string> alone = Record(160, 170, 0, 7);
    Record(121, 131, 1, 15);
    Record(3, 2, 0, 19);
    EXPECT_EQ(Record(160, 170, 0, 7), alone);
}

// An empty picture: every figure's box collapses to the origin and is passed on as it is; the
// web's radial points still lie 100 pixels out from it.
TEST(DrawMotorFrame, EmptyPictureDrawsCollapsedBoxes) {
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> calls = Record(0, 0, 0, i);
        ASSERT_EQ(calls.size(), 39u);
        for (const std::string& call : calls) {
            if (call.rfind("Pie(", 0) == 0) {
                int l, t, r, b, xs, ys, xe, ye;
                ASSERT_EQ(std::sscanf(call.c_str(), "Pie(%d,%d,%d,%d,%d,%d,%d,%d)", &l, &t, &r, &b,
                                      &xs, &ys, &xe, &ye),
                          8);
                EXPECT_EQ(l | t | r | b, 0);
                EXPECT_NEAR(xs * xs + ys * ys, 10000, 400) << "i = " << i;
                EXPECT_NEAR(xe * xe + ye * ye, 10000, 400) << "i = " << i;
            } else if (call.rfind("Brush(", 0) != 0 && call.rfind("Pen(", 0) != 0) {
                EXPECT_EQ(call.find_first_of("123456789"), std::string::npos) << call;
            }
        }
    }
}

// Small pictures give inverted boxes (the charge at H = 4 runs from row 1 up to row 0), which are
// passed on unchanged rather than reordered; the largest 16-bit sizes still give coordinates in
// range (the sanitizer build checks that no conversion overflows) and the cylinder block where its
// fractions put it.
TEST(DrawMotorFrame, ExtremeSizesPassCoordinatesThrough) {
    bool sawInverted = false;
    for (int H = 1; H <= 30; ++H)
        for (int i = 0; i < 20; ++i) {
            std::vector<std::string> calls = Record(8, H, 0, i);
            int l, t, r, b;
            ASSERT_EQ(std::sscanf(calls[kCharge].c_str(), "Rectangle(%d,%d,%d,%d)", &l, &t, &r, &b),
                      4);
            sawInverted = sawInverted || b < t;
        }
    EXPECT_TRUE(sawInverted);

    for (int size : {32767, -32768}) {
        std::vector<std::string> calls = Record(size, size, 0, 13);
        ASSERT_EQ(calls.size(), 39u);
        int l, t, r, b;
        ASSERT_EQ(std::sscanf(calls[7].c_str(), "Rectangle(%d,%d,%d,%d)", &l, &t, &r, &b), 4);
        EXPECT_NEAR(l, 0.41 * size, 1.0);
        EXPECT_NEAR(t, 0.23 * size, 1.0);
        EXPECT_NEAR(r, 0.59 * size, 1.0);
        EXPECT_NEAR(b, 0.75 * size, 1.0);
    }
}

} // namespace
