#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The runner of `make displays` on a real Xvfb with trouble planted in it: a CPU hog on the
measured CPU is flagged as foreign work and the run left out, the program stopped for three
seconds is flagged as a stall; and the delay relay's account names the program at the other
end of each connection and takes a display number no server holds.
Usage: run_test.py SOURCE-DIR BUILD-DIR"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE, BUILD = sys.argv.pop(1), sys.argv.pop(1)
RUN = os.path.join(SOURCE, "scripts", "displays", "run")


def two_cpus():
    """The two highest CPUs this test may use, as the run's CPUS."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[-1], allowed[-2]


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def descendant_named(ancestor, name):
    """A process of that name (its comm) below `ancestor`, or None."""
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/comm") as f:
                if f.read().strip() != name:
                    continue
        except OSError:
            continue
        p = int(d)
        while p > 1:
            p = parent_of(p)
            if p == ancestor:
                return int(d)
    return None


def measure(out, cpus, during=None):
    """One same-cpu run of Xvfb by the runner, pinned to `cpus`; `during(run)` is called with
    the runner's process while it goes. Returns the run's record from results.json and the
    table."""
    env = dict(os.environ, ONLY="xvfb", PLACEMENTS="same-cpu", RUNS="1", MAX_RUNS="1",
               RUN_SECONDS="4", BENCH_SECONDS="1", CPUS=f"{cpus[0]},{cpus[1]}",
               DISPLAYS_PICTURE="120x128")
    env.pop("DOC", None)
    with open(os.path.join(out, "log.txt"), "w") as log:
        run = subprocess.Popen(["bash", RUN, BUILD, out], stdout=log, stderr=subprocess.STDOUT,
                               env=env)
        try:
            if during:
                during(run)
            status = run.wait(timeout=240)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
    with open(os.path.join(out, "log.txt")) as f:
        log_text = f.read()
    if status != 0:
        raise AssertionError(f"the runner ended with {status}: {log_text[-2000:]}")
    with open(os.path.join(out, "results.json")) as f:
        rows = json.load(f)["rows"]
    with open(os.path.join(out, "table.md")) as f:
        table = f.read()
    return rows[0], table


class PlantedTrouble(unittest.TestCase):
    def setUp(self):
        if len(os.sched_getaffinity(0)) < 2:
            self.skipTest("the runner pins to two CPUs; this test may use one")
        self.tmp = tempfile.TemporaryDirectory()
        self.cpus = two_cpus()

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_hog_on_the_measured_cpu_is_foreign_work_and_the_run_is_left_out(self):
        hog = subprocess.Popen(["taskset", "-c", str(self.cpus[0]), "sh", "-c",
                                "while :; do :; done"])
        try:
            row, table = measure(self.tmp.name, self.cpus)
        finally:
            hog.kill()
            hog.wait()
        run = row["runs"][0]
        # On one CPU the hog takes about half of it from the run for all of the run.
        self.assertGreater(run["foreign"]["share"], 0.2, run["foreign"])
        self.assertTrue(run["flags"] and run["flags"][0].startswith("foreign work: "), run["flags"])
        self.assertEqual(row["clean_runs"], 0)
        self.assertIn("- not measured: Xvfb, same-cpu: foreign work: ", table)

    def test_a_program_stopped_for_three_seconds_is_a_stall(self):
        stopped = {}

        def stop_the_program(run):
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline and run.poll() is None:
                pid = descendant_named(run.pid, "torvane")
                if pid:
                    time.sleep(1.5)  # its first record
                    os.kill(pid, signal.SIGSTOP)
                    time.sleep(3)
                    os.kill(pid, signal.SIGCONT)
                    stopped["pid"] = pid
                    return
                time.sleep(0.05)

        row, table = measure(self.tmp.name, self.cpus, during=stop_the_program)
        self.assertIn("pid", stopped, "the program was not found to stop")
        run = row["runs"][0]
        self.assertGreaterEqual(run["stall"]["longest_gap_s"], 3.0)
        self.assertTrue(any(f.startswith("stall: ") for f in run["flags"]), run["flags"])
        self.assertEqual(row["clean_runs"], 0)
        self.assertIn("run1: stall: ", table)


def started(argv, **kwargs):
    """A program that takes -displayfd, started and waited for: it and the number it wrote."""
    read, write = os.pipe()
    process = subprocess.Popen(argv + ["-displayfd", str(write)], pass_fds=[write], **kwargs)
    os.close(write)
    with os.fdopen(read) as f:
        return process, int(f.readline())


class Relay(unittest.TestCase):
    def test_the_account_names_each_connections_program_on_a_number_of_its_own(self):
        with tempfile.TemporaryDirectory() as d:
            xvfb, server = started(["Xvfb", "-screen", "0", "320x240x24", "-nolisten", "tcp"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
            try:
                with open(os.path.join(d, "relay.jsonl"), "w") as account:
                    relay, number = started(
                        [os.path.join(BUILD, "tests", "delay-relay"), "--to",
                         f"/tmp/.X11-unix/X{server}", "--delay-us", "100", "--seconds", "60"],
                        stderr=account)
                try:
                    tool = subprocess.run(
                        [os.path.join(BUILD, "tests", "x-round-trip"), "50", "1", "0"],
                        env=dict(os.environ, DISPLAY=f"127.0.0.1:{number}"),
                        stdout=subprocess.DEVNULL, timeout=60, check=True)
                finally:
                    relay.terminate()  # it writes the account of the connections it holds
                    relay.wait(timeout=10)
            finally:
                os.killpg(xvfb.pid, signal.SIGTERM)
                xvfb.wait()
            with open(os.path.join(d, "relay.jsonl")) as f:
                lines = [json.loads(line) for line in f if line.startswith("{")]
        self.assertNotEqual(number, server)
        self.assertEqual([(c["connection"], c["client"]) for c in lines], [(1, "x-round-trip")])
        self.assertGreater(lines[0]["client_pid"], 0)


if __name__ == "__main__":
    unittest.main()
