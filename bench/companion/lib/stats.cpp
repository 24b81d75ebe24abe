// SPDX-License-Identifier: MIT
// Summary statistics (see stats.h).
#include "stats.h"

#include "quantile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

// Boils a run's samples down to one Summary and compares two runners round by round. pairedRatios
// puts each pair through ratio, gives up at the first one refused, and passes the quotients to
// summarize, so its figures describe the ratios themselves. summarize sorts its own copy before it
// reads the minimum and maximum off the two ends.
Summary summarize(std::vector<double> samples) {
    Summary s;
    s.count = samples.size();
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    std::size_t n = samples.size();
    s.min = samples.front();
    s.max = samples.back();
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(n);
    s.median = Quantile(samples, 0.5);
    s.p25 = Quantile(samples, 0.25);
    s.p75 = Quantile(samples, 0.75);
    s.p95 = Quantile(samples, 0.95);
    return s;
}

std::optional<double> ratio(double a, double b) {
    if (b == 0 || !std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    return a / b;
}

std::optional<Summary> pairedRatios(const std::vector<double>& a, const std::vector<double>& b,
                                    std::string* error) {
    // Two empty sets have equal lengths, so emptiness is tested as well; otherwise the caller
    // would get an all-zero Summary as if it had been measured.
    if (a.size() != b.size() || a.empty()) {
        *error = "the rounds cannot be paired (" + std::to_string(a.size()) + " against " +
                 std::to_string(b.size()) + ")";
        return std::nullopt;
    }
    std::vector<double> ratios;
    ratios.reserve(a.size());
    // With a = {2, 9} and b = {1, 3} the ratios are 2 and 3, mean 2.5, while the totals would give
    // 11 / 4 = 2.75.
    for (std::size_t k = 0; k < a.size(); ++k) {
        std::optional<double> r = ratio(a[k], b[k]);
        if (!r) {
            *error = "round " + std::to_string(k) + " has a time of " + std::to_string(b[k]) +
                     " to divide by";
            return std::nullopt;
        }
        ratios.push_back(*r);
    }
    return summarize(std::move(ratios));
}

} // namespace bench
