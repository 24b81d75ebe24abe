// SPDX-License-Identifier: MIT
// The one quantile of the project's figures, used by the benchmark's statistics and by the
// tools that time round trips and links: linear interpolation between order statistics. Of n
// samples sorted in increasing order, x[0] .. x[n-1], the q-quantile lies at h = q (n - 1) and
// is x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]). So q = 0 is the least sample,
// q = 1 the greatest, and the median of an even count is the mean of the two middle samples.
#pragma once

#include <span>

// The q-quantile of `sorted` (increasing order); q is taken as 0 below 0 (or NaN) and as 1
// above 1. 0 when there is no sample: the count that goes with it says so.
double Quantile(std::span<const double> sorted, double q);
