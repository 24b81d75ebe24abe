// Summary statistics of a run's samples (per-frame times and the like): mean, median, 95th
// percentile, minimum and maximum. Pure: no clock, no X.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

struct Summary {
    std::size_t count = 0;
    double mean = 0;
    double median = 0;
    double p95 = 0; // nearest rank: the smallest sample with at least 95% of samples at or below
    double min = 0;
    double max = 0;
};

// All fields 0 for an empty set. Takes a copy: the caller's order is the order of the run.
Summary summarize(std::vector<double> samples);

// a / b, or 0 when b is 0 (a figure that could not be measured compares as nothing).
double ratio(double a, double b);

} // namespace bench
