// SPDX-License-Identifier: MIT
// The one quantile: linear interpolation between order statistics at h = q (n - 1), checked
// on 1 to 4 samples at the quantiles the figures use, and at the edges.
#include <gtest/gtest.h>

#include "quantile.h"

#include <limits>
#include <vector>

namespace {

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
    const double qs[] = {0, 0.25, 0.5, 0.9, 1};
    struct Case {
        std::vector<double> sorted;
        double at[5]; // at each of qs
    } cases[] = {
        {{10}, {10, 10, 10, 10, 10}},
        {{10, 20}, {10, 12.5, 15, 19, 20}},         // h = q
        {{10, 20, 40}, {10, 15, 20, 36, 40}},       // h = 2q: 0.5, 1, 1.8
        {{10, 20, 40, 80}, {10, 17.5, 30, 68, 80}}, // h = 3q: 0.75, 1.5, 2.7
    };
    for (const Case& c : cases)
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(testing::Message() << c.sorted.size() << " samples, q " << qs[k]);
            EXPECT_DOUBLE_EQ(Quantile(c.sorted, qs[k]), c.at[k]);
        }
}

TEST(Quantile, EdgesAndEmptySets) {
    const std::vector<double> v = {1, 2, 3};
    EXPECT_EQ(Quantile(v, -0.5), 1);
    EXPECT_EQ(Quantile(v, 7), 3);
    EXPECT_EQ(Quantile(v, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(Quantile({}, 0.5), 0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Quantile(std::vector<double>{1, inf, inf}, 0.75), inf); // no inf - inf
}

} // namespace
