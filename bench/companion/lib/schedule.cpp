// SPDX-License-Identifier: MIT
// The shuffled round schedule (see schedule.h). The shuffle is written out rather than taken
// from std::shuffle, whose drawing differs between standard libraries: a seed printed by one
// build must give the same orders in another.
#include "schedule.h"

#include <limits>
#include <numeric>

namespace bench {

Schedule::Schedule(std::size_t runners, long rounds, double seconds, std::uint64_t seed)
    : runners_(runners), rounds_(rounds), seconds_(seconds), random_(seed) {}

std::size_t Schedule::below(std::size_t n) {
    // Rejection keeps every value equally likely: the top partial block of the range is redrawn.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
    std::uint64_t v;
    do
        v = random_();
    while (v >= limit);
    return std::size_t(v % n);
}

std::vector<std::size_t> Schedule::nextRound(double elapsedSeconds) {
    if (runners_ == 0 || done_ >= rounds_ || (seconds_ > 0 && elapsedSeconds >= seconds_))
        return {};
    std::vector<std::size_t> order(runners_);
    std::iota(order.begin(), order.end(), std::size_t(0));
    for (std::size_t k = runners_ - 1; k > 0; --k) // Fisher-Yates
        std::swap(order[k], order[below(k + 1)]);
    ++done_;
    return order;
}

} // namespace bench
