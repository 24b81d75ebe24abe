// SPDX-License-Identifier: MIT
// The fills of a bevel frame: two frames worked out by hand, the style arguments' edge values,
// the inset rectangle handed back, and, painted onto a small grid, the corner colours and the
// rule that no pixel receives both colours.
#include <gtest/gtest.h>

#include "torvane.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

struct Fill {
    COLORREF rgb;
    int l, t, r, b;
    bool operator==(const Fill&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fill& f) {
    return os << (f.rgb == kWhite    ? "white"
                  : f.rgb == kShadow ? "shadow"
                                     : "?")
              << " (" << f.l << ", " << f.t << ", " << f.r << ", " << f.b << ")";
}

struct Result {
    std::vector<Fill> fills;
    int nLight;
    RECT rect;
};

Result Bevel(RECT rect, int bRaised, int nWidth, int bInset, int c) {
    BevelFills fills;
    ComputeBevel(&rect, std::int16_t(bRaised), std::int16_t(nWidth), std::int16_t(bInset),
                 std::int16_t(c), kShadow, &fills);
    Result result{{}, fills.nLight, rect};
    for (int n = 0; n < fills.nFills; ++n) {
        const BevelFill& f = fills.fill[n];
        result.fills.push_back({f.rgb, f.rc.left, f.rc.top, f.rc.right, f.rc.bottom});
    }
    return result;
}

void ExpectRect(const RECT& r, int l, int t, int rt, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

TEST(ComputeBevel, RaisedTwoRingsInsetOnTheClientArea) {
    Result r = Bevel({0, 0, 300, 250}, 1, 2, 1, 1);
    ExpectRect(r.rect, 2, 2, 298, 248);
    EXPECT_EQ(r.fills, (std::vector<Fill>{{kWhite, 1, 1, 299, 2},
                                          {kWhite, 0, 0, 300, 1},
                                          {kWhite, 1, 2, 2, 249},
                                          {kWhite, 0, 1, 1, 250},
                                          {kShadow, 298, 2, 299, 249},
                                          {kShadow, 299, 1, 300, 250},
                                          {kShadow, 2, 248, 299, 249},
                                          {kShadow, 1, 249, 300, 250}}));
    EXPECT_EQ(r.nLight, 4);
}

TEST(ComputeBevel, SunkenOneRingAroundWithBorderUnitOneAndTwo) {
    Result r1 = Bevel({100, 20, 140, 36}, 0, 1, 0, 1);
    ExpectRect(r1.rect, 100, 20, 140, 36);
    EXPECT_EQ(r1.fills, (std::vector<Fill>{{kShadow, 99, 19, 141, 20},
                                           {kShadow, 99, 20, 100, 37},
                                           {kWhite, 140, 20, 141, 37},
                                           {kWhite, 100, 36, 141, 37}}));
    EXPECT_EQ(r1.nLight, 2);

    Result r2 = Bevel({100, 20, 140, 36}, 0, 1, 0, 2);
    EXPECT_EQ(r2.fills, (std::vector<Fill>{{kShadow, 98, 18, 142, 20},
                                           {kShadow, 98, 20, 100, 38},
                                           {kWhite, 140, 20, 142, 38},
                                           {kWhite, 100, 36, 142, 38}}));
}

// Only exactly 1 is raised; only more than 1 gives a second ring, and never a third; the inset
// shrinks by c x nWidth whatever the ring count.
TEST(ComputeBevel, StyleArgumentsAtTheirEdges) {
    EXPECT_EQ(Bevel({10, 10, 50, 50}, 2, 1, 0, 1).fills, Bevel({10, 10, 50, 50}, 0, 1, 0, 1).fills);
    EXPECT_EQ(Bevel({10, 10, 50, 50}, -1, 1, 0, 1).fills[0].rgb, kShadow);

    Result three = Bevel({0, 0, 100, 80}, 1, 3, 1, 1);
    ExpectRect(three.rect, 3, 3, 97, 77);
    ASSERT_EQ(three.fills.size(), 8u);
    EXPECT_EQ(three.fills[1], (Fill{kWhite, 1, 1, 99, 2})); // outer ring a gap of c inside
    EXPECT_EQ(three.fills[7], (Fill{kShadow, 2, 78, 99, 79}));

    for (int nWidth : {1, 0, -2}) {
        Result one = Bevel({10, 10, 50, 50}, 1, nWidth, 1, 2);
        EXPECT_EQ(one.fills.size(), 4u) << nWidth;
        ExpectRect(one.rect, 10 + 2 * nWidth, 10 + 2 * nWidth, 50 - 2 * nWidth, 50 - 2 * nWidth);
    }
}

// A control at the client edge gives negative band coordinates, passed on as computed.
TEST(ComputeBevel, NegativeCoordinatesAreNotClamped) {
    Result r = Bevel({0, 1, 20, 10}, 0, 2, 0, 1);
    EXPECT_EQ(r.fills[1], (Fill{kShadow, -2, -1, 22, 0}));
    EXPECT_EQ(r.fills[3], (Fill{kShadow, -2, 0, -1, 12}));
}

// Paints the fills in order onto a grid and checks each ring's corner squares (top-left,
// top-right, bottom-left light; bottom-right dark), that light and dark never share a pixel and
// that the rings lie exactly on their bands.
TEST(ComputeBevel, CornersAndNoPixelOfBothColours) {
    for (int c : {1, 2})
        for (int nWidth : {1, 2}) {
            SCOPED_TRACE("c " + std::to_string(c) + " rings " + std::to_string(nWidth));
            const RECT inner = {10, 8, 30, 20};
            Result r = Bevel(inner, 1, nWidth, 0, c);
            std::map<std::pair<int, int>, int> seen; // bit 1 light, bit 2 dark
            for (std::size_t n = 0; n < r.fills.size(); ++n)
                for (int y = r.fills[n].t; y < r.fills[n].b; ++y)
                    for (int x = r.fills[n].l; x < r.fills[n].r; ++x)
                        seen[{x, y}] |= int(n) < r.nLight ? 1 : 2;
            int nPainted = 0;
            for (const auto& [pt, colours] : seen) {
                EXPECT_NE(colours, 3) << pt.first << "," << pt.second;
                ++nPainted;
            }
            int w = inner.right - inner.left, h = inner.bottom - inner.top;
            int nExpected = 0;
            for (int ring = 1; ring <= nWidth; ++ring) {
                int l = inner.left - ring * c, t = inner.top - ring * c;
                int rt = inner.right + (ring - 1) * c, b = inner.bottom + (ring - 1) * c;
                auto at = [&seen](int x, int y) { return seen[std::make_pair(x, y)]; };
                EXPECT_EQ(at(l, t), 1);
                EXPECT_EQ(at(rt, t), 1);
                EXPECT_EQ(at(l, b), 1);
                EXPECT_EQ(at(rt, b), 2);
                int ow = w + 2 * ring * c, oh = h + 2 * ring * c;
                nExpected += ow * oh - (ow - 2 * c) * (oh - 2 * c);
            }
            EXPECT_EQ(nPainted, nExpected);
        }
}

} // namespace
