// SPDX-License-Identifier: MIT
// The crank step's sine and cosine: bit for bit the values of sinl and cosl at every argument a
// frame uses, and within a unit in the last place of them everywhere else.
#include <gtest/gtest.h>

#include "torvane.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using EXT = long double;

std::string Hex(EXT v) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", v);
    return text;
}

// The distance of got from want in units of want's last place.
EXT UlpsApart(EXT got, EXT want) {
    if (got == want)
        return 0;
    EXT ulp = std::scalbn(EXT(1), std::ilogb(want) - 63);
    return std::fabs(got - want) / ulp;
}

// The crank step's six angles at position i, as the frame computes them: a, b and c and their
// binary64 roundings; the sines take a, r(b), r(c) and the cosines r(a), b, c.
struct Angles {
    EXT sines[3], cosines[3];
};
Angles AnglesAt(int i) {
    const EXT k = 0.017453292522222223;
    EXT a = EXT(i * 18 - 180) * k, b = EXT(i * 18 - 150) * k, c = EXT(i * 18 - 30) * k;
    return Angles{{a, EXT(double(b)), EXT(double(c))}, {EXT(double(a)), b, c}};
}

TEST(SinCosExtended, EqualSinlAndCoslAtEveryArgumentOfAFrame) {
    int compared = 0;
    for (int i = 0; i < 20; ++i) {
        Angles angles = AnglesAt(i);
        for (EXT x : angles.sines) {
            EXPECT_EQ(Hex(SinExtended(x)), Hex(sinl(x))) << "sin " << Hex(x) << " at i = " << i;
            ++compared;
        }
        for (EXT x : angles.cosines) {
            EXPECT_EQ(Hex(CosExtended(x)), Hex(cosl(x))) << "cos " << Hex(x) << " at i = " << i;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 120);
}

// Arguments that test each path: below pi/4, either side of pi/4 and of the reduced 19/128,
// next to multiples of pi/2 (tiny reduced arguments), either side of 16, and far beyond.
TEST(SinCosExtended, StayWithinAnUlpOfSinlAndCoslAtTheEdgesOfEachPath) {
    const EXT halfPi = 1.5707963267948966192313216916397514L;
    std::vector<EXT> edges = {0.1L,
                              0.7853981633974483096L,
                              0.78539816339744831L,
                              1.0L,
                              15.99L,
                              16.0L,
                              16.01L,
                              1e6L,
                              -3.0L,
                              1e-300L};
    for (int n = 1; n <= 10; ++n) {
        EXT m = n * halfPi;
        edges.insert(edges.end(),
                     {m, std::nextafter(m, EXT(0)), std::nextafter(m, EXT(100)), m + 19.0L / 128,
                      m - 19.0L / 128, m + 0.1484375L * (1 - 1e-18L)});
    }
    for (EXT e : std::vector<EXT>(edges))
        edges.push_back(-e);
    for (EXT x : edges) {
        EXPECT_LE(UlpsApart(SinExtended(x), sinl(x)), 1) << "sin " << Hex(x);
        EXPECT_LE(UlpsApart(CosExtended(x), cosl(x)), 1) << "cos " << Hex(x);
    }
}

TEST(SinCosExtended, StayWithinAnUlpOfSinlAndCoslOverTheReducedRange) {
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> spread(-16.5, 16.5);
    for (int n = 0; n < 200000; ++n) {
        // A double plus a smaller random part fills all 64 bits of the significand.
        EXT x = EXT(spread(random)) + EXT(spread(random)) * 0x1p-50L;
        ASSERT_LE(UlpsApart(SinExtended(x), sinl(x)), 1) << "sin " << Hex(x);
        ASSERT_LE(UlpsApart(CosExtended(x), cosl(x)), 1) << "cos " << Hex(x);
    }
}

TEST(SinCosExtended, KeepZeroSignsAndGiveNanForNonNumbers) {
    EXPECT_EQ(Hex(SinExtended(0.0L)), "0x0p+0");
    EXPECT_EQ(Hex(SinExtended(-0.0L)), "-0x0p+0");
    EXPECT_EQ(CosExtended(0.0L), 1.0L);
    const EXT inf = std::numeric_limits<EXT>::infinity();
    for (EXT x : {inf, -inf, std::numeric_limits<EXT>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(SinExtended(x))) << Hex(x);
        EXPECT_TRUE(std::isnan(CosExtended(x))) << Hex(x);
    }
}

} // namespace
