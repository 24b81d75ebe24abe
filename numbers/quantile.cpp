// SPDX-License-Identifier: MIT
// The quantile (see quantile.h).
#include "quantile.h"

#include <cstddef>

double Quantile(std::span<const double> sorted, double q) {
    std::size_t n = sorted.size();
    if (n == 0)
        return 0;
    if (!(q > 0)) // NaN too
        return sorted[0];
    if (q >= 1)
        return sorted[n - 1];
    double h = q * double(n - 1);
    std::size_t low = std::size_t(h);
    double fraction = h - double(low);
    if (low + 1 >= n || fraction == 0 || sorted[low] == sorted[low + 1])
        return sorted[low]; // also keeps equal infinities from giving inf - inf
    return sorted[low] + fraction * (sorted[low + 1] - sorted[low]);
}
