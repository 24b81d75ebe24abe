#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the kernel has counted so far on some CPUs and for some processes, as one JSON object,
so that two snapshots around a measurement tell what else ran on its CPUs (report.py does the
arithmetic: the CPUs' busy time minus the measurement's own processes' time).
Usage: account.py CPU-LIST [PID...]
  CPU-LIST  the measurement's CPUs, as taskset takes them (3 or 3,4 or 3-4)
  PID       its long-lived processes (the display system's): their own and their reaped
            children's time
Prints {"time": monotonic seconds, "hz": clock ticks a second, "cpus": {"N": {user, nice,
system, idle, iowait, irq, softirq, steal} in ticks}, "tasks_ns": {"N": nanoseconds},
"processes": {"PID": ticks}}; a process that has gone is left out. tasks_ns is the time every
task (process or kernel thread) has run on each CPU, as the kernel's CPU accounting controller
counts it for the whole machine (cgroup v1's cpuacct.usage_percpu at its root); it is left out
where that is not mounted. A CPU's busy time is more than its tasks' time: entering and leaving
idle, interrupts and the network's soft interrupts run in no task."""
import json
import os
import sys
import time

CPU_FIELDS = ["user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal"]


def cpu_list(text):
    """The CPUs of a list such as "3", "3,4" or "2-4,7"."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def cpu_times(cpus):
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            name, *values = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cpus:
                out[name[3:]] = dict(zip(CPU_FIELDS, map(int, values)))
    return out


# The root of the CPU accounting controller, where cgroup v1 mounts it (alone or with cpu).
CPUACCT_ROOTS = ["/sys/fs/cgroup/cpuacct", "/sys/fs/cgroup/cpu,cpuacct"]


def task_times(cpus, roots=CPUACCT_ROOTS):
    """Nanoseconds every task has run on each of CPUS, from the first root that has
    cpuacct.usage_percpu and counts every CPU of the list; None where none does."""
    for root in roots:
        try:
            with open(os.path.join(root, "cpuacct.usage_percpu")) as f:
                values = [int(v) for v in f.read().split()]
        except (OSError, ValueError):
            continue
        if all(c < len(values) for c in cpus):
            return {str(c): values[c] for c in sorted(cpus)}
    return None


def process_ticks(pid):
    """utime + stime + cutime + cstime of /proc/PID/stat: the process's threads, live and
    ended, and its children that it has reaped; None when it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return sum(int(v) for v in fields[11:15])  # fields 14-17 of the whole line


def snapshot(cpus, pids):
    processes = {}  # read first: the CPUs' times and the clock last, together
    for pid in pids:
        ticks = process_ticks(pid)
        if ticks is not None:
            processes[str(pid)] = ticks
    cpus_now, tasks = cpu_times(cpus), task_times(cpus)
    now = time.monotonic()  # as the CPUs' times are read: their idle time is set against it
    out = {"time": now, "hz": os.sysconf("SC_CLK_TCK"), "cpus": cpus_now, "processes": processes}
    if tasks is not None:
        out["tasks_ns"] = tasks
    return out


def main(argv):
    if len(argv) < 2:
        raise SystemExit("usage: account.py CPU-LIST [PID...]")
    try:
        cpus = cpu_list(argv[1])
        pids = [int(p) for p in argv[2:]]
    except ValueError:
        raise SystemExit("account.py: CPU-LIST and PIDs are numbers") from None
    json.dump(snapshot(cpus, pids), sys.stdout)
    print()


if __name__ == "__main__":
    main(sys.argv)
