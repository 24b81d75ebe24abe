// SPDX-License-Identifier: MIT
// CPU placement (see placement.h).
#include "placement.h"

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace bench {
namespace {

// Reads and sets CPU affinity through the Linux scheduler calls. The CPU list from allowedCpus is
// what chooseCpus checks a wanted pair against or takes its default pair from. Both pinSelf and
// pinProcess end in pinTask, which replaces a thread's whole mask with a single CPU, so the list
// has to be read before the caller pins itself.
bool pinTask(pid_t tid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(tid, sizeof set, &set) == 0;
}

bool allowed(const std::vector<int>& cpus, int cpu) {
    return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

} // namespace

const char* placementName(Placement p) {
    switch (p) {
    case Placement::SameCpu: return "same-cpu";
    case Placement::TwoCpus: return "two-cpus";
    case Placement::Unknown: break;
    }
    return "unknown";
}

std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> out;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            out.push_back(cpu);
    return out;
}

bool chooseCpus(const std::vector<int>& cpus, const int wanted[2], int chosen[2],
                std::string* error) {
    // A negative wanted[0] means no preference, and wanted[1] is then ignored.
    if (wanted[0] >= 0) {
        for (int k = 0; k < 2; ++k)
            if (!allowed(cpus, wanted[k])) {
                *error = "CPU " + std::to_string(wanted[k]) + " is not one this process may use";
                return false;
            }
        chosen[0] = wanted[0];
        chosen[1] = wanted[1];
        return true;
    }
    if (cpus.size() < 2) {
        *error = "two CPUs are needed to measure both placements, and this process may use " +
                 std::to_string(cpus.size());
        return false;
    }
    chosen[0] = cpus[0];
    chosen[1] = cpus[1];
    return true;
}

bool pinSelf(int cpu) {
    return pinTask(0, cpu);
}

bool pinProcess(pid_t pid, int cpu) {
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    // Without a readable task directory only the task whose id is pid gets pinned.
    if (!d)
        return pinTask(pid, cpu);
    bool ok = true;
    // Each entry is a thread id, apart from "." and "..". pinTask stands left of && so that one
    // refusal doesn't keep the remaining threads from being pinned.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            ok = pinTask(pid_t(std::atoi(e->d_name)), cpu) && ok;
    closedir(d);
    return ok;
}

} // namespace bench
