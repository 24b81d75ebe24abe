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

} // namespace toolkit
