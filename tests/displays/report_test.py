#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The report of `make displays`: how it reads the program's --print lines, the figures it
takes from each run (pooled speed, the bound of the round trip taken beside it, the bench), how
it folds a row's runs into one line with their spread, which rows it says keep within their
bound, and how it writes the table into a document between its marks.
Usage: report_test.py PATH-TO-report.py"""
import importlib.util
import json
import os
import sys
import tempfile
import unittest

module_spec = importlib.util.spec_from_file_location("report", sys.argv.pop(1))
report = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(report)

HEADER = ('header version=1.1 clock=us display=":5" vendor="The X.Org Foundation" '
          'release=12101007 screen=1024x768 depth=24')
END = ("end elapsed=10.002 current=83512.4 average=81234.9 fastest=99800.0 pooled=82011.7 "
       "floor=0.000 revolutions=13710 cpu=3 server_cpu=3 shared=1.000 visible=1.000")
TICK = ("tick elapsed=1.000 current=- average=- fastest=- pooled=80000.0 floor=0.250 "
        "revolutions=1200 cpu=3 server_cpu=- shared=- visible=-")


def end_line(pooled, cpu=3, server_cpu=3, shared="1.000"):
    return (f"end elapsed=10.000 current={pooled:.1f} average=1.0 fastest=1.0 pooled={pooled} "
            f"floor=0.000 revolutions=10 cpu={cpu} server_cpu={server_cpu} shared={shared} "
            f"visible=1.000\n")


def bench(speed, trip=1.0):
    return {"placements": [{"placement": "unknown", "round_trip_us": {"median": trip},
                            "runners": {"ours": {"speed_rpm": {"median": speed},
                                                 "frame_us": {"median": 2.0}}}}]}


class PrintLines(unittest.TestCase):
    def test_the_end_line_and_the_ticks_before_it(self):
        p = report.parse_print(TICK + "\n" + TICK + "\n" + END + "\n")
        self.assertEqual(p["ticks"], 2)
        e = p["end"]
        self.assertEqual((e["current"], e["average"], e["fastest"]),
                         ("83512.4", "81234.9", "99800.0"))
        self.assertEqual((e["pooled"], e["floor"], e["revolutions"]), (82011.7, 0.0, 13710))
        self.assertEqual((e["cpu"], e["server_cpu"], e["shared"], e["visible"]), (3, 3, 1.0, 1.0))

    def test_a_header_line_first_and_the_fine_clocks_readouts(self):
        end = END.replace("current=83512.4", "current=132743").replace("fastest=99800.0",
                                                                        "fastest=60000k")
        e = report.parse_print(HEADER + "\n" + TICK + "\n" + end + "\n")["end"]
        self.assertEqual((e["current"], e["fastest"]), ("132743", "60000k"))

    def test_a_dash_is_no_value(self):
        kind, v = report.parse_record(TICK)
        self.assertEqual(kind, "tick")
        self.assertEqual((v["current"], v["server_cpu"], v["shared"], v["visible"]),
                         (None, None, None, None))

    def test_lines_not_of_the_format_are_refused(self):
        cases = {
            "no end line": TICK + "\n",
            "nothing": "",
            "a line after the end": END + "\n" + TICK + "\n",
            "another first token": END.replace("end", "stop", 1),
            "keys out of order": END.replace("cpu=3 server_cpu=3", "server_cpu=3 cpu=3"),
            "a key missing": END.replace(" floor=0.000", ""),
            "a key more": END + " extra=1",
            "a word that is no number": END.replace("pooled=82011.7", "pooled=fast"),
            "a dash where a number must be": END.replace("pooled=82011.7", "pooled=-"),
            "a readout that is no number": END.replace("current=83512.4", "current=lots"),
            "a readout in exponent form": END.replace("current=83512.4", "current=6.00e+07"),
            "a header line after the first": TICK + "\n" + HEADER + "\n" + END + "\n",
        }
        for name, text in cases.items():
            with self.subTest(name), self.assertRaises(report.PrintError):
                report.parse_print(text)


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(content if isinstance(content, str) else json.dumps(content))


def measured(out, name, placement, k, *, pooled, trip, speed, load="1.50 1.00 0.50",
             program_cpu=3, server_cpu=3, seen=None, extra=None, meta_extra=None):
    """One run's folder as the runner leaves it."""
    d = os.path.join(out, name, placement, f"run{k}")
    meta = {"label": name, "placement": placement, "clock": "us", "load": load,
            "program_cpu": program_cpu, "server_cpu": server_cpu, "link_cpu": program_cpu,
            "pinned": "Xvfb", "program_exit": 0, "round_trip_exit": 0, "bench_exit": 0,
            "server_affinity": server_cpu, "status": "ok"} | (meta_extra or {})
    write(os.path.join(d, "meta.txt"), "".join(f"{k}={v}\n" for k, v in meta.items()))
    s_cpu, shared = seen if seen else (server_cpu, "1.000" if placement == "same-cpu" else "0.000")
    write(os.path.join(d, "print.txt"), TICK + "\n" + end_line(pooled, program_cpu, s_cpu, shared))
    write(os.path.join(d, "stderr.txt"), "")
    for when in ("before", "after"):
        write(os.path.join(d, f"round_trip-{when}.json"),
              {"median": trip - 1, "p25": trip - 2, "p75": trip, "mean": trip, "count": 500})
    write(os.path.join(d, "bench.json"), bench(speed))
    for file, content in (extra or {}).items():
        write(os.path.join(d, file), content)


RELAY = "\n".join([
    json.dumps({"connection": 1, "late_us": {"mean": 20.0}, "turnaround_us": {"mean": 80.0}}),
    json.dumps({"connection": 2, "late_us": {"mean": 10.0}, "turnaround_us": {"mean": 40.0}}),
    "{broken"]) + "\n"


class Report(unittest.TestCase):
    """A folder of runs: a local system in both placements (one of its runs reading above its
    bound), a delayed link (one run below 0.95 of its bound), and a system that did not start."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = cls.out = cls.tmp.name
        write(os.path.join(out, "meta.txt"), "nproc=4\ncpu=Some CPU\nruns=3\nload=2.00 1 1\n")
        write(os.path.join(out, "rows.txt"),
              "xvfb|Xvfb|same-cpu\nxvfb|Xvfb|two-cpus\nrelay-lan|slow link|two-cpus\n"
              "absent|Absent|same-cpu\n")
        # Round trips of 20 us: a bound of 150000 rpm.
        for k, pooled in enumerate([90000.0, 100000.0, 95000.0], 1):
            measured(out, "xvfb", "same-cpu", k, pooled=pooled, trip=20.0, speed=99000.0,
                     load=f"{k}.25 1 1")
        # Round trips of 100 us: 30000 rpm; run 2 reads 1.10 of it.
        for k, pooled in enumerate([25000.0, 33000.0, 26000.0], 1):
            measured(out, "xvfb", "two-cpus", k, pooled=pooled, trip=100.0, speed=27000.0,
                     program_cpu=3, server_cpu=4)
        # 1 ms round trips: 3000 rpm; run 3 reads 0.90 of it.
        for k, pooled in enumerate([2950.0, 2900.0, 2700.0], 1):
            measured(out, "relay-lan", "two-cpus", k, pooled=pooled, trip=1000.0, speed=2900.0,
                     program_cpu=3, server_cpu=4, seen=("-", "-"),
                     extra={"relay.jsonl": RELAY}, meta_extra={"delay_us": 500})
        write(os.path.join(out, "absent", "same-cpu", "run1", "meta.txt"),
              "label=Absent\nplacement=same-cpu\nload=1 1 1\nstatus=skipped\n"
              "reason=not installed\n")
        report.main(["report.py", out])
        with open(os.path.join(out, "results.json")) as f:
            cls.results = json.load(f)
        with open(os.path.join(out, "table.md")) as f:
            cls.table = f.read()
        cls.rows = {(r["system"], r["placement"]): r for r in cls.results["rows"]}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_a_row_folds_its_runs_into_the_median_and_the_range(self):
        row = self.rows[("xvfb", "same-cpu")]
        self.assertEqual(row["pooled_rpm"], {"median": 95000.0, "min": 90000.0,
                                             "max": 100000.0, "runs": 3})
        self.assertAlmostEqual(row["bound_rpm"]["median"], 150000.0)
        self.assertAlmostEqual(row["ratio"]["max"], 100000.0 / 150000.0)
        self.assertIn("| Xvfb | same-cpu | us | 1.25, 2.25, 3.25 | 95000 (90000-100000) | "
                      "95000.0 / 1.0 / 1.0 | 99000 (99000-99000) | 20.0 (20.0-20.0) | "
                      "150000 (150000-150000) | 0.63 (0.60-0.67) | yes; clean |",
                      self.table)

    def test_a_run_above_its_bound_and_a_link_below_it_are_named(self):
        self.assertEqual(self.rows[("xvfb", "two-cpus")]["verdict"],
                         {"met": False, "failed": ["run2 reads 1.10 of its bound"]})
        self.assertEqual(self.rows[("relay-lan", "two-cpus")]["verdict"],
                         {"met": False, "failed": ["run3 reads 0.90 of its bound"]})
        # A local system below 0.95 of its bound is no fault: its drawing is the rest.
        self.assertTrue(self.rows[("xvfb", "same-cpu")]["verdict"]["met"])
        self.assertIn("1 of 3 measured rows keep every run at most 1.05", self.table)
        self.assertIn("The pinning held (the program on its CPU at every sample, every thread of "
                      "the display system allowed on its CPU alone) in 9 of 9 runs.", self.table)
        self.assertIn("agrees with the pinning in 6 of 6 runs with a local server", self.table)
        self.assertIn("- slow link, two-cpus: run3 reads 0.90 of its bound", self.table)

    def test_the_placement_the_program_saw_is_checked_against_the_pinning(self):
        runs = self.rows[("xvfb", "two-cpus")]["runs"]
        self.assertEqual([r["placement_held"] for r in runs], [True, True, True])
        # Behind a link the program cannot see the server's CPU; the pinning is still read.
        relay = self.rows[("relay-lan", "two-cpus")]["runs"][0]
        self.assertEqual((relay["placement_held"], relay["server_seen_agrees"]), (True, None))
        self.assertIn("| Xvfb | two-cpus | 2 | 1.50 | 3/4 | 3/4 | 0.000 | us | "
                      "33000.0 / 1.0 / 1.0 | 33000 | 0.000 | 27000 | 100.0 (100.0 / 100.0) | "
                      "30000 | 1.10 |",
                      self.table)

    def test_a_skipped_system_says_why(self):
        self.assertIn("| Absent | same-cpu | skipped: not installed |", self.table)
        self.assertIsNone(self.rows[("absent", "same-cpu")]["verdict"])

    def test_the_relay_account_is_noted(self):
        self.assertIn("run1: the relay passed bytes on 20 us late on average beyond its 500 us "
                      "on the program's connection (10 us on the round-trip tool's); the server "
                      "answered 80 us (40 us)", self.table)

    def test_the_plot_has_a_block_for_each_placement_and_a_point_for_each_run(self):
        with open(os.path.join(self.out, "plot.dat")) as f:
            blocks = [b for b in f.read().split("\n\n\n") if b.strip()]
        lines = [[line for line in b.splitlines() if not line.startswith("#")] for b in blocks]
        self.assertEqual([len(b) for b in lines], [3, 6])
        # Xvfb is system 0: same-cpu to the left of 0, its three runs apart.
        self.assertEqual([line.split()[0] for line in lines[0]], ["-0.270", "-0.200", "-0.130"])
        self.assertEqual(lines[0][0].split()[1:], ["90000.000", "99000.000", "150000.000"])


class Runs(unittest.TestCase):
    def test_a_run_whose_program_failed_keeps_its_other_figures(self):
        with tempfile.TemporaryDirectory() as out:
            measured(out, "xvfb", "same-cpu", 1, pooled=1.0, trip=20.0, speed=99000.0)
            d = os.path.join(out, "xvfb", "same-cpu", "run1")
            write(os.path.join(d, "print.txt"), TICK + "\n")
            write(os.path.join(d, "stderr.txt"), "torvane: cannot open the display\n")
            with open(os.path.join(d, "meta.txt")) as f:
                meta = f.read().replace("program_exit=0", "program_exit=1")
            write(os.path.join(d, "meta.txt"), meta)
            run = report.gather_run(d)
        self.assertIsNone(run["pooled_rpm"])
        self.assertIsNone(run["ratio"])
        self.assertAlmostEqual(run["bound_rpm"], 150000.0)
        self.assertEqual(run["problems"], ["program exit 1",
                                           "program stderr: torvane: cannot open the display",
                                           "program output: no end line"])

    def test_a_run_not_where_it_was_pinned_is_a_problem(self):
        # What the program saw (its CPU, its server's CPU, the share on one CPU) and the display
        # system's affinity after the run, for a run pinned to CPU 3 with its server.
        for name, seen, affinity, held, agrees in [
                ("as pinned", (3, 3, "1.000"), "3", True, True),
                ("the program elsewhere", (4, 3, "0.000"), "3", False, True),
                ("a server thread allowed elsewhere", (3, 3, "1.000"), "3 0-14", False, True),
                ("the server's CPU misread by the program", (3, 0, "0.000"), "3", True, False)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as out:
                measured(out, "xvfb", "same-cpu", 1, pooled=1.0, trip=20.0, speed=1.0,
                         program_cpu=seen[0], server_cpu=3, seen=seen[1:],
                         meta_extra={"program_cpu": 3, "server_affinity": affinity})
                run = report.gather_run(os.path.join(out, "xvfb", "same-cpu", "run1"))
                self.assertEqual((run["placement_held"], run["server_seen_agrees"]), (held, agrees))
                self.assertEqual(not held, "not where it was pinned" in run["problems"])


class RoundTrips(unittest.TestCase):
    def test_before_and_after_are_one_mean_over_all_their_trips(self):
        before = {"median": 90.0, "mean": 100.0, "count": 300}
        after = {"median": 140.0, "mean": 200.0, "count": 100}
        self.assertEqual(report.combine_trips([before, after]),
                         {"mean": 125.0, "count": 400, "medians": [90.0, 140.0]})
        # A tool run that timed nothing counts for nothing; none at all gives no round trip.
        self.assertEqual(report.combine_trips([before, {"median": 0, "mean": 0, "count": 0}]),
                         {"mean": 100.0, "count": 300, "medians": [90.0]})
        self.assertEqual(report.combine_trips([]), {})

    def test_the_bound_is_set_by_the_mean_trip(self):
        with tempfile.TemporaryDirectory() as out:
            measured(out, "xvfb", "two-cpus", 1, pooled=1.0, trip=100.0, speed=1.0,
                     server_cpu=4)
            d = os.path.join(out, "xvfb", "two-cpus", "run1")
            write(os.path.join(d, "round_trip-after.json"),
                  {"median": 100.0, "mean": 300.0, "count": 500})
            run = report.gather_run(d)
            self.assertAlmostEqual(run["round_trip_us"]["mean"], 200.0)
            self.assertAlmostEqual(run["bound_rpm"], 15000.0)
            os.remove(os.path.join(d, "round_trip-before.json"))
            os.remove(os.path.join(d, "round_trip-after.json"))
            run = report.gather_run(d)
            self.assertIsNone(run["bound_rpm"])
            self.assertIn("no round trip", run["problems"])


class Doc(unittest.TestCase):
    def test_the_table_goes_between_the_marks_and_nothing_else_changes(self):
        with tempfile.TemporaryDirectory() as d:
            doc, table = os.path.join(d, "doc.md"), os.path.join(d, "table.md")
            write(doc, f"# Title\n\n{report.BEGIN}\nold\nlines\n{report.END}\n\nAfter.\n")
            write(table, "| new |\n")
            report.write_doc(doc, table)
            with open(doc) as f:
                self.assertEqual(f.read(),
                                 f"# Title\n\n{report.BEGIN}\n| new |\n{report.END}\n\nAfter.\n")

    def test_a_document_without_marks_is_left_as_it_is(self):
        with tempfile.TemporaryDirectory() as d:
            doc, table = os.path.join(d, "doc.md"), os.path.join(d, "table.md")
            write(doc, "# Title\n")
            write(table, "| new |\n")
            with self.assertRaises(SystemExit):
                report.write_doc(doc, table)
            with open(doc) as f:
                self.assertEqual(f.read(), "# Title\n")


if __name__ == "__main__":
    unittest.main()
