// SPDX-License-Identifier: MIT
// The geometry the primitives send: boxes cut to X's 16-bit fields without changing what lands
// in a drawable, pie angles on the ellipse's own scale, and lines cut only where they must be.
#include <gtest/gtest.h>

#include "gdi/geometry.h"

#include <climits>

namespace {

using gdi::XBox;

struct BoxCase {
    long long l, t, r, b;
    bool drawn;
    XBox box;
};

TEST(Geometry, RectangleBoxesAreExactOrCutToTheDrawableRange) {
    const BoxCase cases[] = {
        {2, 3, 7, 9, true, {2, 3, 5, 6}},
        {5, 5, 5, 9, false, {}}, // empty
        {7, 3, 2, 9, false, {}}, // inverted
        {-10, -20, 4, 5, true, {0, 0, 4, 5}},
        {-32768, -32768, 32767, 32767, true, {0, 0, 32767, 32767}},
        {0, 0, INT_MAX, INT_MAX, true, {0, 0, 32767, 32767}},
        {INT_MIN, 0, INT_MAX, 1, true, {0, 0, 32767, 1}},
        {-50, 0, -1, 10, false, {}}, // wholly left of every drawable
        {32767, 0, 40000, 10, false, {}},
    };
    for (const auto& c : cases) {
        XBox got{};
        ASSERT_EQ(gdi::rectangleBox(c.l, c.t, c.r, c.b, &got), c.drawn) << c.l << "," << c.t;
        if (c.drawn) {
            EXPECT_EQ(got.x, c.box.x);
            EXPECT_EQ(got.y, c.box.y);
            EXPECT_EQ(got.width, c.box.width);
            EXPECT_EQ(got.height, c.box.height);
        }
    }
}

TEST(Geometry, ArcBoxesKeepTheirShapeWithinSixteenBits) {
    XBox b{};
    ASSERT_TRUE(gdi::arcBox(-5, -6, 10, 20, &b));
    EXPECT_EQ(b.x, -5);
    EXPECT_EQ(b.width, 15);
    EXPECT_EQ(b.height, 26);
    ASSERT_TRUE(gdi::arcBox(-32768, -32768, 32767, 32767, &b));
    EXPECT_EQ(b.width, 65535);
    ASSERT_TRUE(gdi::arcBox(INT_MIN, 0, INT_MAX, 5, &b)); // saturated, not wrapped
    EXPECT_EQ(b.x, -32768);
    EXPECT_EQ(b.width, 65535);
    EXPECT_FALSE(gdi::arcBox(3, 3, 3, 9, &b));
    EXPECT_FALSE(gdi::arcBox(0, 9, 5, 3, &b));
    EXPECT_FALSE(gdi::arcBox(40000, 0, 50000, 5, &b)); // both edges saturate to one value
}

struct RayCase {
    long long x, y;
    int angle; // 1/64 degree
};

TEST(Geometry, RayAnglesAreCounterclockwiseOnTheEllipsesOwnScale) {
    // A box twice as wide as tall, centre (20, 10): the corner direction is 45 skewed degrees.
    const XBox box{0, 0, 40, 20};
    const RayCase cases[] = {
        {100, 10, 0},        // 3 o'clock, far outside
        {20, -500, 90 * 64}, // 12 o'clock (screen y grows down)
        {-32768, 10, 180 * 64}, {20, 32767, 270 * 64}, {40, 0, 45 * 64}, // the box's corner
        {0, 20, 225 * 64},      {40, 20, 315 * 64},    {20, 10, 0},      // the centre itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(gdi::rayAngle(box, c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(Geometry, PieSweepsCounterclockwiseFromStartToEnd) {
    const XBox box{10, 10, 20, 20}; // centre (20, 20)
    struct Case {
        long long xs, ys, xe, ye;
        int start, sweep;
    } cases[] = {
        {30, 20, 20, 10, 0, 90 * 64},           // 3 -> 12 o'clock: upper right quarter
        {20, 10, 30, 20, 90 * 64, 270 * 64},    // 12 -> 3: all but that quarter
        {30, 30, 30, 10, 315 * 64, 90 * 64},    // across the 0-degree ray
        {-80, 20, -80, 20, 180 * 64, 360 * 64}, // start == end: the whole ellipse
        {-6, -20, 46, -20, 0, 0},               // checked below: radials at negative y
    };
    for (const auto& c : cases) {
        auto a = gdi::pieAngles(box, c.xs, c.ys, c.xe, c.ye);
        if (c.sweep == 0) {
            // Up-left to up-right, both above the centre: the wedge runs through 6 o'clock.
            EXPECT_GT(a.start, 90 * 64);
            EXPECT_LT(a.start, 180 * 64);
            EXPECT_GT(a.sweep, 180 * 64);
            EXPECT_EQ((a.start + a.sweep) % gdi::kFullCircle, gdi::rayAngle(box, 46, -20));
            continue;
        }
        EXPECT_EQ(a.start, c.start);
        EXPECT_EQ(a.sweep, c.sweep);
    }
}

TEST(Geometry, LinesInRangeAreSentUnchangedAndOthersAreCut) {
    gdi::XSegment s{};
    ASSERT_TRUE(gdi::lineSegment(-5, 7, 30000, -32768, 0, 0, &s));
    EXPECT_EQ(s.x1, -5);
    EXPECT_EQ(s.y1, 7);
    EXPECT_EQ(s.x2, 30000);
    EXPECT_EQ(s.y2, -32768);
    ASSERT_TRUE(gdi::lineSegment(0, 0, 10, 32767, 1, 0, &s)); // shifted copy still fits
    EXPECT_EQ(s.x1, 1);
    EXPECT_FALSE(gdi::lineSegment(0, 32767, 100, 32767, 0, 1, &s)); // shifted past the edge
    // A line to INT_MAX keeps its direction: cut where it leaves the range.
    ASSERT_TRUE(gdi::lineSegment(0, 0, INT_MAX, INT_MAX, 0, 0, &s));
    EXPECT_EQ(s.x1, 0);
    EXPECT_EQ(s.y1, 0);
    EXPECT_EQ(s.x2, 32767);
    EXPECT_EQ(s.y2, 32767);
    ASSERT_TRUE(gdi::lineSegment(INT_MIN, 100, INT_MAX, 100, 0, 0, &s));
    EXPECT_EQ(s.x1, -32768);
    EXPECT_EQ(s.x2, 32767);
    EXPECT_EQ(s.y1, 100);
}

} // namespace
