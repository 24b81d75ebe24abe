// SPDX-License-Identifier: MIT
// The tools' monotonic clock (see monotonic.h).
#include "monotonic.h"

#include <ctime>

namespace toolkit {

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double monotonicSeconds() {
    return double(monotonicNs()) / 1e9;
}

void sleepSeconds(double seconds) {
    if (!(seconds > 0))
        return;
    // The time is split because tv_nsec must stay below a billion: 1.5 gives 1 s and 500000000 ns,
    // and 0.25 gives 0 s and 250000000 ns.
    timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &t, nullptr);
}

} // namespace toolkit
