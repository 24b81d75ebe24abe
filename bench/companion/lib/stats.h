// SPDX-License-Identifier: MIT
// Summary statistics of a run's samples (per-frame times and the like): mean, median, quartiles,
// 95th percentile, minimum and maximum; and the paired ratios of two runners' rounds. Pure: no
// clock, no X.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The median and the other quantiles are the project's one quantile (quantile.h): linear
// interpolation between order statistics, so the median of an even count is the mean of the
// middle two.
struct Summary {
    std::size_t count = 0;
    double mean = 0;
    double median = 0;
    double p25 = 0;
    double p75 = 0;
    double p95 = 0;
    double min = 0;
    double max = 0;
};

// All fields 0 for an empty set. Takes a copy: the caller's order is the order of the run.
Summary summarize(std::vector<double> samples);

// a / b; empty when b is 0 or either is not finite: such a figure cannot be compared.
std::optional<double> ratio(double a, double b);

// The ratios a[k] / b[k] of rounds run side by side, summarized. Empty, with the reason in
// *error, when the two differ in length, hold nothing, or a divisor is 0.
std::optional<Summary> pairedRatios(const std::vector<double>& a, const std::vector<double>& b,
                                    std::string* error);

} // namespace bench
