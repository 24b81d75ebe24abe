#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The report of `make displays`: how it reads the program's --print lines, the quantiles and
the interval of a median, the stall and foreign-work flags of a run (and account.py's reading
of the kernel's per-CPU account of tasks), the relay's account told apart by the program it
names, how it folds a row's clean runs into one line and leaves the others out with their
reason, the verdicts it gives, which rows it asks more runs of, and how it writes the table
into a document between its marks.
Usage: report_test.py PATH-TO-report.py"""
import contextlib
import importlib.util
import io
import json
import os
import sys
import tempfile
import unittest

module_spec = importlib.util.spec_from_file_location("report", sys.argv.pop(1))
report = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(report)
account_spec = importlib.util.spec_from_file_location(
    "account", os.path.join(os.path.dirname(module_spec.origin), "account.py"))
account = importlib.util.module_from_spec(account_spec)
account_spec.loader.exec_module(account)

HEADER = ('header version=1.1 clock=us display=":5" vendor="The X.Org Foundation" '
          'release=12101007 screen=1024x768 depth=24')
END = ("end elapsed=10.002 current=83512.4 average=81234.9 fastest=99800.0 pooled=82011.7 "
       "floor=0.000 revolutions=13710 cpu=3 server_cpu=3 shared=1.000 visible=1.000")
TICK = ("tick elapsed=1.000 current=- average=- fastest=- pooled=80000.0 floor=0.250 "
        "revolutions=1200 cpu=3 server_cpu=- shared=- visible=-")
MARGIN = 0.03


def record(kind, elapsed, pooled=60000.0, cpu=3, server_cpu=3, shared="1.000"):
    return (f"{kind} elapsed={elapsed:.3f} current={pooled:.1f} average=1.0 fastest=1.0 "
            f"pooled={pooled} floor=0.000 revolutions=1000 cpu={cpu} server_cpu={server_cpu} "
            f"shared={shared} visible=1.000\n")


def printed(pooled, seconds=5, gap_at=None, gap=0.0, **where):
    """A run's --print output: a tick every second, and a gap of `gap` seconds after the tick
    at `gap_at`."""
    lines, t = [], 0.0
    for k in range(1, seconds + 1):
        t = k + (gap if gap_at is not None and k > gap_at else 0.0)
        lines.append(record("tick", t, pooled, **where))
    return "".join(lines) + record("end", t + 0.001, pooled, **where)


def snapshot(t, cpus, processes, hz=100):
    """An account.py snapshot: each CPU's fields in ticks."""
    return {"time": t, "hz": hz, "processes": {str(p): v for p, v in processes.items()},
            "cpus": {str(c): dict(zip(report_account_fields(), v)) for c, v in cpus.items()}}


def report_account_fields():
    return ["user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal"]


def quiet_account(seconds=20.0, cpus=(3,), own_s=None):
    """Snapshots of CPUs busy only with the run's own work: a long-lived process with 40 % of
    the busy time, the rest the reaped programs' (own_children_ms of the run's meta.txt)."""
    own_s = seconds * len(cpus) * 0.9 if own_s is None else own_s
    idle = seconds * 100 * 0.1
    start = snapshot(100.0, {c: [0] * 8 for c in cpus}, {4000: 50})
    end = snapshot(100.0 + seconds, {c: [0, 0, 0, idle, 0, 0, 0, 0] for c in cpus},
                   {4000: 50 + own_s * 0.4 * 100})
    return start, end, own_s * 0.6 * 1000


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(content if isinstance(content, str) else json.dumps(content))


def bench(speed):
    return {"placements": [{"placement": "unknown", "round_trip_us": {"median": 1.0},
                            "runners": {"ours": {"speed_rpm": {"median": speed},
                                                 "frame_us": {"median": 2.0}}}}]}


def measured(out, name, placement, k, *, pooled, trip, copy=None, print_text=None,
             account=None, program_cpu="3", server_cpu="3", seen=None, extra=None,
             meta_extra=None):
    """One run's folder as the runner leaves it: copy and round trips of `copy` us (lower
    quartile 2 us below), bare ones of `trip` us, and CPUs that were the run's alone."""
    d = os.path.join(out, name, placement, f"run{k}")
    copy = trip + 5 if copy is None else copy
    start, end, children_ms = account or quiet_account()
    meta = {"label": name, "placement": placement, "clock": "us", "load": "1.50 1.00 0.50",
            "seconds": 5, "program_cpu": program_cpu, "server_cpu": server_cpu,
            "link_cpu": program_cpu, "pinned": "Xvfb", "program_exit": 0, "bench_exit": 0,
            "server_affinity": server_cpu, "own_children_ms": children_ms,
            "status": "ok"} | (meta_extra or {})
    write(os.path.join(d, "meta.txt"), "".join(f"{k}={v}\n" for k, v in meta.items()))
    cpu, s_cpu, shared = seen or (program_cpu, server_cpu, "1.000")
    write(os.path.join(d, "print.txt"),
          print_text or printed(pooled, cpu=cpu, server_cpu=s_cpu, shared=shared))
    write(os.path.join(d, "stderr.txt"), "")
    for when in ("before", "after"):
        write(os.path.join(d, f"round_trip-{when}.json"),
              {"median": trip, "p25": trip - 1, "p75": trip + 1, "mean": trip + 3, "count": 500})
        write(os.path.join(d, f"copy_trip-{when}.json"),
              {"median": copy, "p25": copy - 2, "p75": copy + 2, "mean": copy + 4, "count": 500})
    write(os.path.join(d, "bench.json"), bench(pooled))
    write(os.path.join(d, "x11perf-pointer.txt"),
          f"   20000 reps @   {trip / 1000:.4f} msec (  1.0/sec): QueryPointer\n")
    write(os.path.join(d, "account-start.json"), start)
    write(os.path.join(d, "account-end.json"), end)
    for file, content in (extra or {}).items():
        write(os.path.join(d, file), content)
    return d


class PrintLines(unittest.TestCase):
    def test_the_end_line_and_the_records_before_it(self):
        p = report.parse_print(TICK + "\n" + TICK.replace("1.000", "2.000", 1) + "\n" + END)
        self.assertEqual((p["ticks"], p["times"]), (2, [1.0, 2.0, 10.002]))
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


class Statistics(unittest.TestCase):
    def test_quantiles_interpolate_between_order_statistics(self):
        for values, q, expected in [([3, 1, 2], 0.5, 2), ([4, 1, 3, 2], 0.5, 2.5),
                                    ([1, 2, 3, 4], 0.25, 1.75), ([7], 0.9, 7), ([], 0.5, None)]:
            with self.subTest(values=values, q=q):
                self.assertEqual(report.quantile(values, q), expected)

    def test_the_interval_of_a_median_needs_five_runs_and_drops_outliers_from_eight(self):
        self.assertIsNone(report.median_interval([1, 2, 3, 4]))
        self.assertEqual(report.median_interval([5, 1, 4, 2, 3]), (1, 5))
        self.assertEqual(report.median_interval(list(range(1, 9))), (2, 7))
        self.assertEqual(report.median_interval(list(range(1, 14))), (4, 10))

    def test_a_median_is_stable_when_its_interval_lies_within_the_margin(self):
        steady = report.spread([100, 99, 101, 102, 98])
        self.assertAlmostEqual(steady["half"], 0.02)
        self.assertTrue(report.stable(steady, MARGIN))
        self.assertFalse(report.stable(report.spread([100, 90, 101, 102, 98]), MARGIN))
        self.assertFalse(report.stable(report.spread([100, 100, 100]), MARGIN))  # too few


class Flags(unittest.TestCase):
    def test_a_gap_between_the_records_is_a_stall(self):
        steady = report.parse_print(printed(60000.0))
        self.assertNotIn("flag", report.stall(steady, 5))
        # At 280 rpm a revolution takes 0.21 s: a record may come 1.9 s after the last one.
        slow = report.parse_print(printed(280.0, gap_at=2, gap=0.8))
        self.assertNotIn("flag", report.stall(slow, 5))
        stalled = report.stall(report.parse_print(printed(60000.0, gap_at=2, gap=3.0)), 5)
        self.assertEqual(stalled["flag"], "stall: 4.0 s between the program's records at 2.0 s "
                                          "(at most 1.5 s)")
        late = report.parse_print(record("tick", 1.0) + record("end", 9.0))
        self.assertEqual(report.stall(late, 5)["flag"][:6], "stall:")

    def test_foreign_work_is_the_cpus_busy_time_less_the_runs_own_and_steal(self):
        # 20 s on two CPUs: 30 s not idle; the run's own 24 s (16 reaped, 8 of a server that
        # ran throughout, 1 of a viewer that was started before and reaped within); 2 s steal.
        start = snapshot(0.0, {3: [0] * 8, 4: [0] * 8}, {10: 100, 11: 100})
        end = snapshot(20.0, {3: [0, 0, 0, 500, 0, 0, 0, 100], 4: [0, 0, 0, 500, 0, 0, 0, 100]},
                       {10: 900})
        f = report.foreign(start, end, 16000 + 200)  # the viewer's whole 2 s reaped in
        self.assertEqual(f["cpus"], [3, 4])
        self.assertAlmostEqual(f["busy_s"], 30.0)
        self.assertAlmostEqual(f["own_s"], 16.2 + 8 - 1)
        self.assertAlmostEqual(f["share"], (30 - 23.2 - 2) / 20)
        self.assertAlmostEqual(f["steal"], 0.1)
        self.assertIsNone(report.foreign(start, None, 0))

    def test_with_the_tasks_account_only_other_tasks_are_foreign_work(self):
        # 20 s on two CPUs, 30 s not idle and 2 s steal as above; the run's own 23.2 s. The
        # CPUs' tasks ran 23.5 s: the other 4.5 s busy was the kernel waking the CPUs (no
        # task), not foreign work. With a hog the tasks ran 10 s more.
        def pair(tasks_s):
            start = snapshot(0.0, {3: [0] * 8, 4: [0] * 8}, {10: 100, 11: 100})
            end = snapshot(20.0, {3: [0, 0, 0, 500, 0, 0, 0, 100],
                                  4: [0, 0, 0, 500, 0, 0, 0, 100]}, {10: 900})
            start["tasks_ns"] = {"3": 10**12, "4": 5 * 10**11}
            end["tasks_ns"] = {"3": 10**12 + int(tasks_s * 1e9 / 2),
                               "4": 5 * 10**11 + int(tasks_s * 1e9 / 2)}
            return start, end

        quiet = report.foreign(*pair(23.5), 16200)
        self.assertEqual(quiet["by"], "tasks")
        self.assertAlmostEqual(quiet["share"], 0.3 / 20)
        self.assertAlmostEqual(quiet["untasked"], 4.5 / 20)
        self.assertAlmostEqual(report.foreign(*pair(33.5), 16200)["share"], 10.3 / 20)
        start, end = pair(23.5)
        del end["tasks_ns"]["4"]  # one CPU not counted: the busy time stands in
        fallback = report.foreign(start, end, 16200)
        self.assertEqual(fallback["by"], "busy")
        self.assertAlmostEqual(fallback["share"], (30 - 23.2 - 2) / 20)

    def test_the_tasks_account_is_read_per_cpu_from_the_first_root_that_has_it(self):
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, "v1", "cpuacct.usage_percpu"), "50 60 70 80 \n")
            roots = [os.path.join(d, "absent"), os.path.join(d, "v1")]
            self.assertEqual(account.task_times({1, 3}, roots), {"1": 60, "3": 80})
            self.assertIsNone(account.task_times({4}, roots))  # a CPU it does not count
            self.assertIsNone(account.task_times({0}, roots[:1]))

    def test_a_run_whose_cpus_were_not_its_own_is_left_out_with_the_reason(self):
        hog = quiet_account(own_s=18 * 0.5)  # half of what ran was not the run's
        start, end, _ = quiet_account()
        end["cpus"]["3"]["steal"] = 200  # the host took 10 %
        with tempfile.TemporaryDirectory() as out:
            for k, account, placement in [(1, hog, "same-cpu"), (2, (start, end, 10800),
                                                                  "same-cpu"),
                                          (3, (start, end, 10800), "two-cpus")]:
                d = measured(out, "xvfb", placement, k, pooled=1.0, trip=20.0, account=account)
                run = report.gather_run(d, MARGIN)
                with self.subTest(k):
                    if k == 1:
                        self.assertEqual(run["flags"], ["foreign work: 45.0 % of a CPU on "
                                                        "CPUs 3 (at most 3 %; the CPUs' busy "
                                                        "time, no account of their tasks)"])
                    elif k == 2:
                        self.assertEqual(run["flags"], ["steal: the host took 10.0 % of the CPU "
                                                        "(at most 3 %)"])
                    else:  # on two CPUs steal is the host waking the idle one: shown alone
                        self.assertEqual(run["flags"], [])
                        self.assertAlmostEqual(run["foreign"]["steal"], 0.1)


class Comparisons(unittest.TestCase):
    @staticmethod
    def row(label, ms, lo, hi, copy):
        return {"label": label, "frame_ms": {"median": ms, "min": lo, "max": hi, "runs": 5,
                                             "interval": [lo, hi]},
                "copy_trip_us": {"median": copy}}

    def test_two_rows_are_told_apart_only_beyond_the_margin_and_their_intervals(self):
        xvfb = self.row("Xvfb", 0.030, 0.029, 0.031, 25)
        for name, other, text in [
                ("within the margin", self.row("A", 0.0308, 0.025, 0.040, 26),
                 "indistinguishable from Xvfb within 3 %"),
                ("overlapping intervals", self.row("B", 0.0330, 0.0305, 0.036, 27),
                 "indistinguishable from Xvfb (their runs overlap)"),
                ("apart", self.row("C", 0.0345, 0.0335, 0.036, 29),
                 "15 % longer a frame than Xvfb, from copies and round trips of about 29 us "
                 "(Xvfb 25 us)"),
                ("faster", self.row("D", 0.024, 0.023, 0.025, 20),
                 "20 % shorter a frame than Xvfb, from copies and round trips of about 20 us "
                 "(Xvfb 25 us)")]:
            with self.subTest(name):
                self.assertEqual(report.comparison(other, xvfb, MARGIN), text)


class Relay(unittest.TestCase):
    """A connection log written by hand in the relay's format: the tools' connections come
    first and after the program's, as a run makes them."""

    LOG = "\n".join(json.dumps(c) for c in [
        {"connection": 1, "client": "x-round-trip", "client_pid": 101,
         "late_us": {"median": 10.0}, "turnaround_us": {"median": 40.0}},
        {"connection": 2, "client": "x-round-trip", "client_pid": 102,
         "late_us": {"median": 12.0}, "turnaround_us": {"median": 44.0}},
        {"connection": 3, "client": "torvane", "client_pid": 103,
         "late_us": {"median": 70.0}, "turnaround_us": {"median": 20.0}},
        {"connection": 4, "client": "x-round-trip", "client_pid": 104,
         "late_us": {"median": 14.0}, "turnaround_us": {"median": 48.0}},
        {"connection": 5, "client": "torvane-bench", "client_pid": 105,
         "late_us": {"median": 99.0}, "turnaround_us": {"median": 99.0}}]) + "\n{broken\n"

    def test_the_programs_connection_is_the_one_that_names_it(self):
        with tempfile.TemporaryDirectory() as out:
            d = measured(out, "relay-lan", "two-cpus", 1, pooled=2900.0, trip=1000.0,
                         extra={"relay.jsonl": self.LOG}, meta_extra={"delay_us": 500})
            run = report.gather_run(d, MARGIN)
        self.assertEqual(report.relay_note(run),
                         "run1: on the program's connection (number 3) the relay passed bytes "
                         "on 70 us late (median) beyond its 500 us, and the server answered 20 "
                         "us after it was handed them (12 us and 44 us on the round-trip tool's)")

    def test_a_log_that_names_no_program_says_so(self):
        log = self.LOG.replace('"torvane"', '"xdpyinfo"')
        self.assertEqual(report.relay_account(report.relay_connections(log), 500),
                         {"problem": "the relay's account names 0 connections of the program "
                                     "(torvane), not one"})


class Report(unittest.TestCase):
    """A folder of runs: Xvfb on one CPU (five clean runs, one run with a stall left out),
    Xephyr on one CPU (slower, a viewer-like count of frames shown), a delayed link, and a
    system that did not start."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = cls.out = cls.tmp.name
        write(os.path.join(out, "meta.txt"), "nproc=4\ncpu=Some CPU\nruns=5\nmax_runs=9\n"
                                             "margin=3\npicture=120x128\nload=2.00 1 1\n")
        write(os.path.join(out, "rows.txt"),
              "xvfb|Xvfb|same-cpu\nxephyr|Xephyr|same-cpu\nrelay-wan|slow link|two-cpus\n"
              "absent|Absent|same-cpu\n")
        # Copies and round trips of 25 us (lower quartile 23): a ceiling of 130435 rpm.
        for k, pooled in enumerate([90000.0, 91000.0, 90500.0, 89800.0, 90200.0], 1):
            measured(out, "xvfb", "same-cpu", k, pooled=pooled, trip=20.0, copy=25.0)
        measured(out, "xvfb", "same-cpu", 6, pooled=30000.0, trip=20.0, copy=25.0,
                 print_text=printed(30000.0, gap_at=2, gap=5.0))
        for k, pooled in enumerate([60000.0, 61000.0, 59000.0, 75000.0, 40000.0], 1):
            measured(out, "xephyr", "same-cpu", k, pooled=pooled, trip=30.0, copy=40.0,
                     meta_extra={"shown": 50, "shown_by": "the viewer",
                                 "viewer_total": f"{k} rects"})
        # 10.3 ms copies and round trips (lower quartile 10298 us): a ceiling of 291 rpm.
        for k, pooled in enumerate([288.0, 287.5, 288.2, 288.1, 287.9], 1):
            measured(out, "relay-wan", "two-cpus", k, pooled=pooled, trip=10290.0, copy=10300.0,
                     program_cpu="3", server_cpu="4", seen=("3", "-", "-"),
                     account=quiet_account(cpus=(3, 4)), meta_extra={"delay_us": 5000})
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

    def test_a_row_folds_its_clean_runs_into_the_median_and_its_interval(self):
        row = self.rows[("xvfb", "same-cpu")]
        self.assertEqual(row["clean_runs"], 5)
        self.assertEqual(row["pooled_rpm"]["median"], 90200.0)
        self.assertEqual(row["pooled_rpm"]["interval"], [89800.0, 91000.0])
        self.assertAlmostEqual(row["ceiling_rpm"]["median"], 3e6 / 23)
        self.assertIn("| Xvfb | one CPU | 5 of 6 | 90200 (89800-91000) | 0.0333 (0.0330-0.0334) "
                      "| yes: ±0.9 % | 130435 (130435-130435) | 0.69 (0.69-0.70) | yes, at most "
                      "0.70 |", self.table)

    def test_a_run_left_out_is_named_with_its_reason(self):
        self.assertIn("- Xvfb, same-cpu, run6: stall: 6.0 s between the program's records at "
                      "2.0 s (at most 1.5 s)", self.table)
        self.assertIn("| 6.00 | stall: 6.0 s between", self.table)
        self.assertIn("15 of 16 runs are clean", self.table)

    def test_each_system_gets_a_verdict_and_the_rows_a_ranking(self):
        self.assertIn("- **Xvfb**: one CPU: 0.0333 ms a frame (the reference).", self.table)
        self.assertIn("- **Xephyr**: one CPU: 0.0500 ms a frame, about 1.5x as long a frame as "
                      "Xvfb, from copies and round trips of about 40 us (Xvfb 25 us); the viewer "
                      "showed 0.25 % of the frames.", self.table)
        self.assertIn("- **slow link**: two CPUs: the meter reads the link: 10.4 ms a frame, "
                      "0.99 of its ceiling.", self.table)
        self.assertIn("- **Absent**: not measured: not installed.", self.table)
        self.assertIn("- one CPU, shortest frame first: Xvfb < Xephyr\n", self.table)

    def test_the_summary_names_every_row_it_does_not_count(self):
        self.assertIn("3 of 3 measured rows keep every clean run within their ceiling",
                      self.table)
        self.assertIn("- not measured: Absent, same-cpu: not installed", self.table)
        self.assertIn("| Absent | one CPU | skipped: not installed |", self.table)
        self.assertNotIn("no; clean", self.table)

    def test_notes_are_of_each_run_of_each_placement(self):
        self.assertIn("- Xephyr, same-cpu: run1: Xvnc sent the viewer 1 rects while the program "
                      "ran; run2: Xvnc sent the viewer 2 rects", self.table)

    def test_more_runs_are_asked_for_rows_not_yet_stable(self):
        plan = io.StringIO()
        with contextlib.redirect_stdout(plan):
            report.main(["report.py", "--plan", self.out])
        # Xephyr's runs spread beyond 3 %; Xvfb's and the link's do not; Absent never started.
        self.assertEqual(plan.getvalue(), "xephyr same-cpu\n")

    def test_the_plot_has_every_run_and_each_rows_median(self):
        with open(os.path.join(self.out, "plot.dat")) as f:
            blocks = [[line for line in b.splitlines() if not line.startswith("#")]
                      for b in f.read().split("\n\n\n") if b.strip()]
        self.assertEqual([len(b) for b in blocks], [15, 1, 3])
        self.assertEqual(blocks[1][0].split()[0], "0")  # Xvfb's stalled run, left out
        x, mid, lo, hi = blocks[2][2].split()
        self.assertEqual(x, "2")
        self.assertLess(float(hi), 1.0)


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
