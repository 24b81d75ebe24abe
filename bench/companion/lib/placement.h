// SPDX-License-Identifier: MIT
// Where the benchmark and the X server run. On a virtual machine a frame's time depends mostly
// on whether the client and the server share a CPU (the server answers at once) or not (its CPU
// must be woken first), and an unpinned run flips between the two from one start to the next.
// So the benchmark pins itself and, where it started the server, the server too.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

enum class Placement { SameCpu, TwoCpus, Unknown };

// "same-cpu", "two-cpus", "unknown".
const char* placementName(Placement p);

// The CPUs this process may run on, in increasing order.
std::vector<int> allowedCpus();

// The two CPUs to pin to: `wanted` when both are allowed, else the first two allowed. False,
// with the reason in *error, when fewer than two can be used or a wanted one is not allowed.
bool chooseCpus(const std::vector<int>& allowed, const int wanted[2], int chosen[2],
                std::string* error);

// Pins the calling thread to one CPU. False when the system refuses.
bool pinSelf(int cpu);
// Pins every thread of process pid to one CPU. False when the system refuses.
bool pinProcess(pid_t pid, int cpu);

} // namespace bench
