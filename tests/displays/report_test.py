#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The report of `make displays`: what it takes from torvane-bench's JSON (both the layout with
placements and round trips, and the one without), the bound it derives from the round trip,
and the table it writes from a folder of runs. Usage: report_test.py PATH-TO-report.py"""
import importlib.util
import json
import os
import sys
import tempfile
import unittest

module_spec = importlib.util.spec_from_file_location("report", sys.argv.pop(1))
report = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(report)

PLACED = {
    "schema": 2, "version": "x", "display": {"name": ":1"},
    "placements": [{
        "placement": "two-cpus",
        "round_trip_us": {"median": 10000.0, "p25": 9900.0, "p75": 10100.0},
        "runners": {
            "ours": {"frame_us": {"mean": 10300, "median": 10250.0, "p25": 10200.0,
                                  "p75": 10400.0, "p95": 11000, "min": 10100},
                     "speed_rpm": {"median": 292.0, "p25": 290.0, "p75": 294.0}},
            "xlib": {"frame_us": {"median": 1.0}, "speed_rpm": {"median": 1.0}}}},
        {"placement": "same-cpu", "round_trip_us": {"median": 1.0, "p25": 1.0, "p75": 1.0},
         "runners": {"ours": {"frame_us": {"median": 1.0, "p25": 1.0, "p75": 1.0},
                              "speed_rpm": {"median": 1.0, "p25": 1.0, "p75": 1.0}}}}],
}
UNPLACED = {
    "display": ":1",
    "ours": {"frame_us": {"mean": 120, "median": 100.0, "p95": 300.0, "min": 40.0, "max": 900},
             "rpm": {"median": 25000.0}},
}


# The relay's lines: the program's connection, the round-trip tool's, one it could not parse.
RELAY = "\n".join([
    json.dumps({"connection": 1, "passes": 10,
                "late_us": {"mean": 20.0, "median": 15.0, "p95": 90.0}, "exchanges": 5,
                "turnaround_us": {"mean": 80.0, "median": 75.0, "p25": 70.0, "p75": 95.0}}),
    json.dumps({"connection": 2, "passes": 10,
                "late_us": {"mean": 10.0, "median": 9.0, "p95": 30.0}, "exchanges": 5,
                "turnaround_us": {"mean": 40.0, "median": 39.0, "p25": 35.0, "p75": 45.0}}),
    "{broken"]) + "\n"


class BenchFigures(unittest.TestCase):
    def test_the_first_placement_gives_round_trip_frame_and_speed(self):
        f = report.bench_figures(PLACED)
        self.assertEqual(f["placement"], "two-cpus")
        self.assertEqual(f["round_trip_us"]["median"], 10000.0)
        self.assertEqual(f["frame_us"], {"median": 10250.0, "p25": 10200.0, "p75": 10400.0})
        self.assertEqual(f["frame_spread"], "p25-p75")
        self.assertEqual(f["speed_rpm"]["p75"], 294.0)

    def test_without_placements_there_is_no_round_trip_and_the_spread_says_so(self):
        f = report.bench_figures(UNPLACED)
        self.assertIsNone(f["round_trip_us"])
        self.assertEqual(f["frame_us"], {"median": 100.0, "p25": 40.0, "p75": 300.0})
        self.assertEqual(f["frame_spread"], "min-p95")
        self.assertIsNone(f["speed_rpm"]["p25"])


def write_run(folder, name, meta, files):
    os.makedirs(os.path.join(folder, name))
    with open(os.path.join(folder, name, "meta.txt"), "w") as f:
        f.write("".join(f"{k}={v}\n" for k, v in meta.items()))
    for file, content in files.items():
        with open(os.path.join(folder, name, file), "w") as f:
            f.write(content if isinstance(content, str) else json.dumps(content))


class Table(unittest.TestCase):
    def test_a_started_and_a_skipped_system(self):
        currents = ["100.0", "150.0", "280.0", "290.0", "300.0", "285.0", "295.0"]
        samples = [{"t": float(i), "current": c, "average": "290.0", "fastest": "300.0"}
                   for i, c in enumerate(currents)]
        with tempfile.TemporaryDirectory() as out:
            with open(os.path.join(out, "meta.txt"), "w") as f:
                f.write("nproc=4\ncpu=Some CPU\n")
            with open(os.path.join(out, "order.txt"), "w") as f:
                f.write("plain\nwan\nnone\n")
            # The server alone: a frame of 150 us, 50 of them the round trip.
            write_run(out, "plain", {"label": "plain", "status": "ok", "program_exit": 0},
                      {"readouts.json": {"found": True, "current_writes": 9, "samples": samples},
                       "bench.json": UNPLACED | {"ours": {"frame_us": {
                           "median": 150.0, "min": 1.0, "p95": 2.0}, "rpm": {"median": 1.0}}},
                       "round_trip.json": {"median": 50.0, "p25": 50.0, "p75": 50.0}})
            write_run(out, "wan", {"label": "slow link", "status": "ok", "program_exit": 0,
                                   "bench_exit": 0, "behind": "plain", "delay_us": 5000},
                      {"readouts.json": {"found": True, "current_writes": 40, "samples": samples},
                       "bench.json": PLACED, "stderr.txt": "",
                       "round_trip.json": {"median": 5.0, "p25": 5.0, "p75": 5.0},
                       "relay.jsonl": RELAY})
            write_run(out, "none", {"label": "absent", "status": "skipped",
                                    "reason": "not installed"}, {})
            sys.argv = ["report.py", out]
            report.main()
            with open(os.path.join(out, "results.json")) as f:
                results = json.load(f)
            with open(os.path.join(out, "table.md")) as f:
                table = f.read()
        wan = results["runs"][1]
        # The bench's round trip wins over the tool's: 10 ms a frame, 20 frames, 300 rpm.
        self.assertEqual(wan["round_trip_source"], "bench")
        self.assertAlmostEqual(wan["bound_rpm"], 300.0)
        # Current's quartiles leave out the first two seconds' samples (100 and 150).
        self.assertEqual(wan["program"]["figures"]["current_quartiles"],
                         {"median": 290.0, "p25": 285.0, "p75": 295.0})
        self.assertEqual(results["machine"]["cpu"], "Some CPU")
        # The link's 10 ms plus the server's own 100 us of drawing a frame.
        self.assertAlmostEqual(wan["expected_rpm"], 60000 / (20 * 10.1))
        self.assertNotIn("expected_rpm", results["runs"][0])
        self.assertIn("| slow link | 295.0 / 290.0 / 300.0 | 290 (285-295) | 292 (290-294) | "
                      "10250 (10200-10400) | 10000 (9900-10100) | 250 | 300 | 0.97 | "
                      "exit 0, stderr empty |", table)
        self.assertIn("| absent | skipped: not installed |", table)
        # The frame taken apart: twice the delay, twice the relay's lateness, the turnaround.
        self.assertIn("2 x 5000 + 2 x 20 + 80 = 10120 us on average, 296 rpm", table)
        self.assertIn("10060 us a trip on average", table)


if __name__ == "__main__":
    unittest.main()
