// Summary statistics (see stats.h).
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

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
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // Nearest rank, in integers so that 95% of 20 is exactly rank 19, not 19.000000000000004.
    std::size_t rank = (95 * n + 99) / 100;
    s.p95 = samples[std::max<std::size_t>(rank, 1) - 1];
    return s;
}

double ratio(double a, double b) {
    return b == 0 ? 0 : a / b;
}

} // namespace bench
