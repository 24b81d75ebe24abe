// SPDX-License-Identifier: MIT
// The one clock of the tools around the program (the tests, the benchmark, the private servers
// and relays): the system's monotonic clock, which no change of the wall-clock time moves. The
// program keeps its own clock in the window system.
#pragma once

#include <cstdint>

namespace toolkit {

// Nanoseconds of the monotonic clock since an unspecified start (the machine's boot on Linux).
std::int64_t monotonicNs();

// The same clock in seconds, for timeouts and durations a person reads.
double monotonicSeconds();

// Sleeps `seconds` on the same clock; returns at once for none (or a negative or NaN time), and
// early when a signal is caught meanwhile.
void sleepSeconds(double seconds);

} // namespace toolkit
