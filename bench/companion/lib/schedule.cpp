// The rotating round schedule (see schedule.h).
#include "schedule.h"

namespace bench {

Schedule::Schedule(std::size_t runners, long rounds, double seconds)
    : runners_(runners), rounds_(rounds), seconds_(seconds) {}

std::vector<std::size_t> Schedule::nextRound(double elapsedSeconds) {
    if (runners_ == 0 || done_ >= rounds_ || (seconds_ > 0 && elapsedSeconds >= seconds_))
        return {};
    std::vector<std::size_t> order(runners_);
    for (std::size_t k = 0; k < runners_; ++k)
        order[k] = (std::size_t(done_) + k) % runners_;
    ++done_;
    return order;
}

} // namespace bench
