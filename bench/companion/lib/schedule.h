// The order in which the runners take their turns. Each round runs one revolution of every
// runner, and the first runner moves on by one each round, so that neither a position in the
// round nor drift of a shared machine favours one of them. Pure: no clock of its own.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

class Schedule {
  public:
    // runners: how many take turns; rounds: the most rounds; seconds: 0 for no time bound.
    Schedule(std::size_t runners, long rounds, double seconds);

    // The runner indices of the next round, or empty when the run is over. elapsedSeconds is
    // the time since the run began, read by the caller.
    std::vector<std::size_t> nextRound(double elapsedSeconds);
    long roundsDone() const { return done_; }

  private:
    std::size_t runners_;
    long rounds_;
    double seconds_;
    long done_ = 0;
};

} // namespace bench
