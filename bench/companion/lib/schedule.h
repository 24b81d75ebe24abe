// SPDX-License-Identifier: MIT
// The order in which the runners take their turns. Each round runs one revolution of every
// runner, in an order drawn at random from a seed, so that no runner always follows the same
// one (and always finds the caches and the server as that one left them), and the same seed
// gives the same run. Pure: no clock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

class Schedule {
  public:
    // runners: how many take turns; rounds: the most rounds; seconds: 0 for no time bound.
    Schedule(std::size_t runners, long rounds, double seconds, std::uint64_t seed);

    // The runner indices of the next round, or empty when the run is over. elapsedSeconds is
    // the time since the run began, read by the caller.
    std::vector<std::size_t> nextRound(double elapsedSeconds);
    long roundsDone() const { return done_; }

  private:
    std::size_t below(std::size_t n); // uniform in 0 .. n-1, the same on every library

    std::size_t runners_;
    long rounds_;
    double seconds_;
    long done_ = 0;
    std::mt19937_64 random_;
};

} // namespace bench
