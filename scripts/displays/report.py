#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gathers the runs of `make displays` into one JSON file, the Markdown tables and the data of
the plot, and says which rows want more runs.
Usage: report.py OUT-DIR              writes results.json, table.md, plot.dat, plot-vars.gp
       report.py --plan OUT-DIR       prints "NAME PLACEMENT" for each row that wants more runs
       report.py --doc FILE OUT-DIR   puts OUT-DIR/table.md between FILE's displays marks

OUT-DIR holds meta.txt (the whole run's key=value lines), rows.txt (one "name|label|placement"
line per row of the table) and a folder NAME/PLACEMENT/runK per run of each row, with
meta.txt (key=value lines written by the run) and, when the system started: print.txt (the
program's --print lines), stderr.txt, round_trip-before/after.json and
copy_trip-before/after.json (x-round-trip and x-round-trip --copy from the program's CPU, on
the same kind of connection), bench.json (torvane-bench --json), x11perf-pointer.txt and
x11perf-copy.txt, account-start/end.json (account.py around the whole measurement) and, behind
the delay relay, relay.jsonl (its account of each connection).

Every figure of a row is the median of its clean runs, with the quantiles and medians of
docs/bench.md: linear interpolation between order statistics."""
import json
import math
import os
import re
import sys

# The keys of the program's --print lines, in their order.
PRINT_KEYS = ["elapsed", "current", "average", "fastest", "pooled", "floor", "revolutions",
              "cpu", "server_cpu", "shared", "visible"]
# A readout's text: rpm with one decimal, whole rpm, or whole thousands with a k.
READOUT = re.compile(r"[0-9]+(\.[0-9]|k)?")
FRAMES_PER_REVOLUTION = 20
# The confidence of the interval a row's median is given with (order statistics of its runs).
CONFIDENCE = 0.90
# The program writes a record once a second, at the end of the first revolution after each
# second: two records lie at most a second and a revolution apart, and a little of the untimed
# work between revolutions. A gap longer than this slack and two revolutions is a stall.
STALL_SLACK_S = 0.5
# Work on the measured CPUs that was not the measurement's own, and the time the machine's host
# took them away (steal), are flagged above the margin, as shares of one CPU over the
# measurement: more than that taken from the run can move its figures by more. Steal is
# flagged on one CPU only: there the CPU is busy throughout and all steal is taken from the
# run, whereas on two CPUs most of it is the host waking the idle CPU for each round trip,
# part of what is measured.
STEAL_FLAGGED = ("same-cpu",)
# A delayed link's frame is its round trip and little else: below this share of its ceiling
# the meter does not read the link.
LINK_READS = 0.95
# A ceiling is tight where the frame reaches this share of it.
TIGHT = 0.95
BEGIN, END = "<!-- displays:begin -->", "<!-- displays:end -->"
PLACEMENT_WORDS = {"same-cpu": "one CPU", "two-cpus": "two CPUs", "free": "either CPU"}
REFERENCE = "xvfb"
# What each system's ceiling is: the frame's own copy and round trip, and what of the frame
# lies outside it.
CEILINGS = {
    "xvfb": "copy + round trip; the drawing is the rest of the frame",
    "xephyr": "copy + round trip, Xephyr's copy to its host after each; the drawing is the rest",
    "xvnc": "copy + round trip; the drawing is the rest of the frame",
    "xvnc-viewer": "copy + round trip, the encoding for the viewer after each; the drawing is "
                   "the rest",
    "xorg-dummy": "copy + round trip; the drawing is the rest of the frame",
    "xwayland": "copy + round trip; the drawing is the rest, the compositor's repaint is "
                "outside the frame",
    "ssh": "copy + round trip through ssh; the drawing's requests through ssh are the rest",
    "relay-lan": "the link: 2 x 0.5 ms, the relay's lateness and the copy",
    "relay-wan": "the link: 2 x 5 ms, the relay's lateness and the copy",
}


class PrintError(ValueError):
    pass


# --- the shared statistics ------------------------------------------------------------------

def quantile(values, q):
    """The q-quantile by linear interpolation between the order statistics, at position
    h = q * (n - 1) of the sorted values (docs/bench.md); None for no values."""
    s = sorted(values)
    if not s:
        return None
    h = q * (len(s) - 1)
    lo = math.floor(h)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (h - lo)


def median(values):
    return quantile(values, 0.5)


def median_interval(values, confidence=CONFIDENCE):
    """The distribution-free interval of the median: the order statistics x(k) and x(n+1-k)
    with the largest k whose coverage, 1 - 2 P(B <= k - 1) for B binomial (n, 1/2), is at
    least `confidence`. None when even the lowest and the highest run do not reach it (fewer
    than five runs at 90 %)."""
    s = sorted(values)
    n = len(s)
    best = None
    for k in range(1, n // 2 + 1):
        if 1 - 2 * sum(math.comb(n, i) for i in range(k)) / 2 ** n < confidence:
            break
        best = k
    return None if best is None else (s[best - 1], s[n - best])


def spread(values):
    """A figure over runs: the median, the lowest and the highest run, and the interval of the
    median with its half-width relative to the median (`half`: the larger of its two sides)."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    m = median(values)
    out = {"median": m, "min": min(values), "max": max(values), "runs": len(values)}
    interval = median_interval(values)
    if interval:
        out["interval"] = list(interval)
        out["half"] = max(m - interval[0], interval[1] - m) / m if m else None
    return out


def stable(s, margin):
    """Whether a figure's median is stable to the margin: its interval lies within it."""
    return bool(s and s.get("half") is not None and s["half"] <= margin)


# --- what one run left ----------------------------------------------------------------------

def parse_record(line):
    """One --print line: its kind ("tick" or "end") and its values, "-" as None."""
    tokens = line.split()
    if not tokens or tokens[0] not in ("tick", "end"):
        raise PrintError(f"not a tick or end line: {line!r}")
    pairs = [t.partition("=") for t in tokens[1:]]
    keys = [k for k, sep, _ in pairs if sep]
    if keys != PRINT_KEYS or len(pairs) != len(PRINT_KEYS):
        raise PrintError(f"the keys are not {' '.join(PRINT_KEYS)}: {line!r}")
    raw = {k: v for k, _, v in pairs}
    values = {}
    try:
        for k, v in raw.items():
            if v == "-" and k in ("current", "average", "fastest", "server_cpu", "shared",
                                  "visible"):
                values[k] = None
            elif k in ("current", "average", "fastest"):
                if not READOUT.fullmatch(v):
                    raise ValueError(v)
                values[k] = v
            elif k in ("revolutions", "cpu", "server_cpu"):
                values[k] = int(v)
            else:
                values[k] = float(v)
    except ValueError:
        raise PrintError(f"{k}={raw[k]} is not a number: {line!r}") from None
    return tokens[0], values


def parse_print(text):
    """The program's standard output under --print: the end line's values and the elapsed
    times of the records. Raises PrintError when a line is not of the format, the header
    line is not first, or the end line is missing or not last."""
    times, end = [], None
    for n, line in enumerate(text.splitlines()):
        if not line.strip():
            continue
        if line.startswith("header "):
            if n != 0:
                raise PrintError("a header line after the first line")
            continue
        if end is not None:
            raise PrintError("a line after the end line")
        kind, values = parse_record(line)
        times.append(values["elapsed"])
        if kind == "end":
            end = values
    if end is None:
        raise PrintError("no end line")
    return {"ticks": len(times) - 1, "times": times, "end": end}


def stall(printed, seconds):
    """The longest gap between the program's records (from its start, through every tick, to
    its end line) and whether it is a stall: longer than STALL_SLACK_S and two revolutions
    past the second the records are apart. A run that ended later than its seconds and that
    slack is a stall as well."""
    end = printed["end"]
    revolution_s = 60 / end["pooled"] if end["pooled"] > 0 else 0
    limit = 1 + STALL_SLACK_S + 2 * revolution_s
    marks = [0.0] + printed["times"]
    gaps = [(b - a, a) for a, b in zip(marks, marks[1:])]
    longest, at = max(gaps) if gaps else (0.0, 0.0)
    out = {"longest_gap_s": longest, "at_s": at, "limit_s": limit}
    if longest > limit:
        out["flag"] = (f"stall: {longest:.1f} s between the program's records at {at:.1f} s "
                       f"(at most {limit:.1f} s)")
    elif seconds and end["elapsed"] > seconds + limit - 1:
        out["flag"] = f"stall: the program ran {end['elapsed']:.1f} s of its {seconds:g}"
    return out


def cpu_set(text):
    """The CPUs of a list such as "3", "3,4" or "2-4,7"; None when it is not one."""
    cpus = set()
    try:
        for part in text.split(","):
            first, _, last = part.partition("-")
            cpus.update(range(int(first), int(last or first) + 1))
    except ValueError:
        return None
    return cpus


def foreign(start, end, own_children_ms):
    """What else ran on the measured CPUs between two account.py snapshots: the time every
    task ran on them (tasks_ns, the kernel's per-CPU account of tasks) less the measurement's
    own processes' time (the programs the run reaped meanwhile, own_children_ms, and the
    display system's long-lived processes with their reaped children). A process gone by the
    end was reaped within the window by the run or by one of those processes, whose count
    holds its whole time: its time before the window is taken off again. The CPUs' busy time
    (not idle) is more than their tasks' time: waking from idle, interrupts and soft interrupts
    run in no task, and where round trips wake a CPU tens of thousands of times a second that
    is several per cent of it (`untasked`); it is the measurement's own doing, not other work.
    Where the snapshots have no tasks_ns, the busy time less the run's own and less the host's
    steal stands in for the tasks' (`by` says which), which counts that kernel time as foreign
    work too. Shares are of one CPU over the window."""
    if not start or not end or own_children_ms is None:
        return None
    hz = start["hz"]
    window = end["time"] - start["time"]
    cpus = sorted(set(start["cpus"]) & set(end["cpus"]), key=int)
    if window <= 0 or not cpus:
        return None

    def delta(*fields):
        return sum(end["cpus"][c][f] - start["cpus"][c][f] for c in cpus for f in fields) / hz

    before, after = start["processes"], end["processes"]
    own_ticks = (sum(t - before.get(p, 0) for p, t in after.items())
                 - sum(t for p, t in before.items() if p not in after))
    busy = len(cpus) * window - delta("idle", "iowait")
    own = own_children_ms / 1000 + own_ticks / hz
    steal = delta("steal")
    out = {"cpus": [int(c) for c in cpus], "window_s": window, "busy_s": busy, "own_s": own,
           "steal_s": steal, "steal": steal / window}
    first, last = start.get("tasks_ns") or {}, end.get("tasks_ns") or {}
    if all(c in first and c in last for c in cpus):
        out["tasks_s"] = sum(last[c] - first[c] for c in cpus) / 1e9
        out["by"] = "tasks"
        out["share"] = (out["tasks_s"] - own) / window
        out["untasked"] = (busy - steal - out["tasks_s"]) / window
    else:
        out["by"] = "busy"
        out["share"] = (busy - own - steal) / window
    return out


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def read_meta(path):
    meta = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key:
                    meta[key] = value
    except OSError:
        pass
    return meta


def number(text, kind=float):
    try:
        return kind(text)
    except (TypeError, ValueError):
        return None


def bench_figures(bench):
    """The bench's first placement: its round trip and the program's runner's speed."""
    try:
        p = bench["placements"][0]
        return {"placement": p.get("placement", "unknown"),
                "round_trip_us": p["round_trip_us"]["median"],
                "speed_rpm": p["runners"]["ours"]["speed_rpm"]["median"],
                "frame_us": p["runners"]["ours"]["frame_us"]["median"]}
    except (KeyError, IndexError, TypeError):
        return None


X11PERF_LINE = re.compile(r"^\s*\d+\s+t?reps?\s+@\s+([\d.]+)\s+msec\s+\(\s*[\d.]+/sec\):")


def x11perf_us(text):
    """x11perf's time of one operation in microseconds, from its last result line."""
    found = [float(m.group(1)) * 1000 for m in map(X11PERF_LINE.match, text.splitlines()) if m]
    return found[-1] if found else None


def read_relay(path):
    return relay_connections(read_text(path))


def relay_connections(text):
    """The relay's account of each connection, as it wrote them, each naming its client."""
    conns = []
    for line in text.splitlines():
        try:
            c = json.loads(line)
            if isinstance(c, dict) and "connection" in c:
                conns.append(c)
        except ValueError:
            pass
    return conns


def relay_account(conns, delay_us):
    """The program's connection and the round-trip tool's, told apart by the process the relay
    saw at their other end, not by their order."""
    program = [c for c in conns if c.get("client") == "torvane"]
    tool = [c for c in conns if c.get("client") == "x-round-trip"]
    if len(program) != 1:
        return {"problem": f"the relay's account names {len(program)} connections of the "
                           f"program (torvane), not one"}
    return {"delay_us": delay_us, "program": program[0], "round_trip_tool": tool}


def trip_figures(trips):
    """One kind of trip, timed before and after the program: each side's median, the run's
    median of the two, and `fast`, the lower quartile of the faster side. A frame is its copy
    and round trip and more, so its ceiling takes the short trips: the machine's state drifts
    between the timings and the program, and a ceiling from the middle of the trips would be
    as often below the frames as above them where the frame is little else (a slow link)."""
    ok = {w: t for w, t in trips.items() if t and t.get("count") and t.get("median")}
    return {"before": ok.get("before", {}).get("median"),
            "after": ok.get("after", {}).get("median"),
            "median": median([t["median"] for t in ok.values()]),
            "fast": min((t.get("p25") or t["median"] for t in ok.values()), default=None)}


def placement_held(run, end):
    """Whether the run stayed where it was pinned: the program on its CPUs as it saw itself
    (sched_getcpu at its last sample), every thread of the display system allowed on the
    system's CPUs alone as the kernel held it after the program's run. None when the latter
    was not read."""
    if run["server_affinity"] is None:
        return None
    program, server = cpu_set(run["program_cpu"]), cpu_set(run["server_cpu"])
    lists = [cpu_set(a) for a in run["server_affinity"]]
    return bool(program and end["cpu"] in program and lists and all(c == server for c in lists))


def server_seen_agrees(run, end):
    """Whether the CPU the program saw its server on (a local socket's peer) is among those the
    server was pinned to; None where it saw none."""
    seen = end["server_cpu"]
    server = cpu_set(run["server_cpu"])
    return None if seen is None or server is None else seen in server


def gather_run(folder, margin):
    meta = read_meta(os.path.join(folder, "meta.txt"))
    run = {"run": os.path.basename(folder), "placement": meta.get("placement", ""),
           "clock": meta.get("clock", ""), "load": meta.get("load", ""),
           "started": meta.get("started", ""), "status": meta.get("status", "skipped"),
           "reason": meta.get("reason", ""), "flags": []}
    if run["status"] != "ok":
        return run
    flags = run["flags"]
    for key in ("program_cpu", "server_cpu", "link_cpu"):
        run[key] = meta.get(key) or None
    run["server_affinity"] = meta["server_affinity"].split() if "server_affinity" in meta else None
    run["program_exit"] = number(meta.get("program_exit"), int)
    run["stderr"] = read_text(os.path.join(folder, "stderr.txt"))
    if run["program_exit"] != 0:
        flags.append(f"program exit {meta.get('program_exit', 'unknown')}")
    if run["stderr"]:
        flags.append("program stderr: " + run["stderr"].strip().splitlines()[0])
    try:
        run["print"] = parse_print(read_text(os.path.join(folder, "print.txt")))
    except PrintError as e:
        run["print"] = None
        flags.append(f"program output: {e}")
    end = run["print"]["end"] if run["print"] else None

    trips = {k: trip_figures({w: read_json(os.path.join(folder, f"{k}-{w}.json"))
                              for w in ("before", "after")})
             for k in ("round_trip", "copy_trip")}
    run["round_trip_us"], run["copy_trip_us"] = trips["round_trip"], trips["copy_trip"]
    copy = run["copy_trip_us"]["fast"]
    run["ceiling_rpm"] = 60000 / (FRAMES_PER_REVOLUTION * copy / 1000) if copy else None
    if run["ceiling_rpm"] is None:
        flags.append("no copy and round trip timed")
    delay = number(meta.get("delay_us"))
    run["link_ceiling_rpm"] = (60000 / (FRAMES_PER_REVOLUTION * 2 * delay / 1000)
                               if delay else None)

    run["bench"] = bench_figures(read_json(os.path.join(folder, "bench.json")))
    if "bench_exit" in meta and (meta["bench_exit"] != "0" or run["bench"] is None):
        flags.append(f"bench exit {meta['bench_exit']}")
    run["x11perf_us"] = {k: x11perf_us(read_text(os.path.join(folder, f"x11perf-{k}.txt")))
                         for k in ("pointer", "copy")}

    run["pooled_rpm"] = end["pooled"] if end and end["revolutions"] > 0 else None
    run["frame_ms"] = (60000 / FRAMES_PER_REVOLUTION / run["pooled_rpm"]
                       if run["pooled_rpm"] else None)
    run["ratio"] = (run["pooled_rpm"] / run["ceiling_rpm"]
                    if run["pooled_rpm"] and run["ceiling_rpm"] else None)
    run["placement_held"] = placement_held(run, end) if end else None
    run["server_seen_agrees"] = server_seen_agrees(run, end) if end else None
    if run["placement_held"] is False:
        flags.append("not where it was pinned")

    run["stall"] = stall(run["print"], number(meta.get("seconds"))) if end else None
    if run["stall"] and "flag" in run["stall"]:
        flags.append(run["stall"]["flag"])
    run["foreign"] = foreign(read_json(os.path.join(folder, "account-start.json")),
                             read_json(os.path.join(folder, "account-end.json")),
                             number(meta.get("own_children_ms")))
    f = run["foreign"]
    if f is None:
        flags.append("no account of the CPUs")
    else:
        if f["share"] > margin:
            flags.append(f"foreign work: {100 * f['share']:.1f} % of a CPU on CPUs "
                         f"{','.join(map(str, f['cpus']))} (at most {100 * margin:g} %"
                         + ("; the CPUs' busy time, no account of their tasks)"
                            if f["by"] == "busy" else ")"))
        if run["placement"] in STEAL_FLAGGED and f["steal"] > margin:
            flags.append(f"steal: the host took {100 * f['steal']:.1f} % of the CPU "
                         f"(at most {100 * margin:g} %)")

    shown = number(meta.get("shown"), int)
    frames = end["revolutions"] * FRAMES_PER_REVOLUTION if end else 0
    if shown is not None and frames:
        run["shown"] = {"frames": shown, "of": frames, "share": shown / frames,
                        "by": meta.get("shown_by", "")}
    if meta.get("viewer_total"):
        run["viewer_total"] = meta["viewer_total"]
    if meta.get("viewer_problem"):
        flags.append("the viewer: " + meta["viewer_problem"])
    if delay is not None:
        run["relay"] = relay_account(read_relay(os.path.join(folder, "relay.jsonl")), delay)
    return run


# --- a row of runs --------------------------------------------------------------------------

def gather_row(out, name, label, placement, margin):
    folder = os.path.join(out, name, placement)
    runs = []
    if os.path.isdir(folder):
        names = sorted((d for d in os.listdir(folder) if re.fullmatch(r"run\d+", d)),
                       key=lambda d: int(d[3:]))
        runs = [gather_run(os.path.join(folder, d), margin) for d in names]
    clean = [r for r in runs if r["status"] == "ok" and not r["flags"]]
    row = {"system": name, "label": label, "placement": placement, "runs": runs,
           "clean_runs": len(clean), "link": name == "ssh" or name.startswith("relay"),
           "delayed_link": name.startswith("relay")}

    def over(get):
        return spread([get(r) for r in clean])

    row["pooled_rpm"] = over(lambda r: r["pooled_rpm"])
    row["frame_ms"] = over(lambda r: r["frame_ms"])
    row["ceiling_rpm"] = over(lambda r: r["ceiling_rpm"])
    row["ratio"] = over(lambda r: r["ratio"])
    row["round_trip_us"] = over(lambda r: r["round_trip_us"]["median"])
    row["copy_trip_us"] = over(lambda r: r["copy_trip_us"]["median"])
    row["bench_rpm"] = over(lambda r: (r["bench"] or {}).get("speed_rpm"))
    row["x11perf_pointer_us"] = over(lambda r: r["x11perf_us"]["pointer"])
    row["x11perf_copy_us"] = over(lambda r: r["x11perf_us"]["copy"])
    row["shown_share"] = over(lambda r: r.get("shown", {}).get("share"))
    row["link_ceiling_rpm"] = next((r["link_ceiling_rpm"] for r in clean
                                    if r["link_ceiling_rpm"]), None)
    row["notes"] = [line for line in read_text(os.path.join(out, name, "notes.txt")).splitlines()
                    if line.strip()]
    row["ceiling"] = ceiling_check(row, clean)
    return row


def ceiling_check(row, clean):
    """Whether every clean run kept within its ceiling, whether the ceiling is tight, and for
    a delayed link whether every run read the link. None when no run was measured."""
    ratios = [r["ratio"] for r in clean if r["ratio"] is not None]
    if not ratios:
        return None
    above = [f"{r['run']} reads {r['ratio']:.3f} of its ceiling" for r in clean
             if r["ratio"] is not None and r["ratio"] > 1]
    out = {"held": not above, "above": above, "highest": max(ratios),
           "tight": median(ratios) >= TIGHT}
    if row["delayed_link"]:
        out["reads_link"] = all(x >= LINK_READS for x in ratios)
    return out


def wants_more(row, runs, margin):
    """Whether a row wants another run: fewer than `runs` clean ones, or a median that is not
    yet stable to the margin. A row that never started wants none."""
    if not any(r["status"] == "ok" for r in row["runs"]):
        return False
    if row["clean_runs"] < runs:
        return True
    return not (stable(row["pooled_rpm"], margin) and stable(row["ceiling_rpm"], margin))


# --- the comparisons a user reads ------------------------------------------------------------

def bounds_of(s):
    return s.get("interval") or [s["min"], s["max"]]


def indistinguishable(a, b, margin):
    """Two rows' frames, told apart only where their medians differ by more than the margin
    and the intervals of their medians (their runs' range where too few) do not overlap."""
    x, y = a["frame_ms"], b["frame_ms"]
    if abs(x["median"] / y["median"] - 1) <= margin:
        return True
    (xl, xh), (yl, yh) = bounds_of(x), bounds_of(y)
    return xl <= yh and yl <= xh


def comparison(row, ref, margin):
    """One placement of a system against the reference in the same placement."""
    if indistinguishable(row, ref, margin):
        within = abs(row["frame_ms"]["median"] / ref["frame_ms"]["median"] - 1) <= margin
        return ("indistinguishable from Xvfb " +
                (f"within {100 * margin:g} %" if within else "(their runs overlap)"))
    f = row["frame_ms"]["median"] / ref["frame_ms"]["median"]
    if f >= 1.5:
        text = f"about {f:.1f}x as long a frame as Xvfb"
    elif f > 1:
        text = f"{100 * (f - 1):.0f} % longer a frame than Xvfb"
    else:
        text = f"{100 * (1 - f):.0f} % shorter a frame than Xvfb"
    mine, theirs = row["copy_trip_us"], ref["copy_trip_us"]
    if mine and theirs:
        text += (f", from copies and round trips of about {round_figure(mine['median'])} us "
                 f"(Xvfb {round_figure(theirs['median'])} us)")
    return text


def round_figure(us):
    """A time in microseconds to two significant figures, for a sentence."""
    if us <= 0:
        return "0"
    digits = 1 - math.floor(math.log10(us))
    return f"{round(us, digits):.{max(digits, 0)}f}"


def shown_text(row):
    s = row["shown_share"]
    if not s:
        return ""
    by = next((r["shown"]["by"] for r in row["runs"] if r.get("shown")), "")
    return f"; {by} showed {100 * s['median']:.2g} % of the frames"


def verdicts(rows, margin):
    """One line per system: what its rows say, placement by placement."""
    by_system = {}
    for row in rows:
        by_system.setdefault(row["system"], []).append(row)
    refs = {r["placement"]: r for r in rows if r["system"] == REFERENCE and r["frame_ms"]}
    lines = []
    for system, sys_rows in by_system.items():
        label = sys_rows[0]["label"]
        measured = [r for r in sys_rows if r["frame_ms"]]
        if not measured:
            reasons = sorted({run["reason"] or "; ".join(run["flags"]) for r in sys_rows
                              for run in r["runs"]}) or ["not run"]
            lines.append(f"- **{label}**: not measured: {'; '.join(reasons)}.")
            continue
        parts = []
        for r in measured:
            where = PLACEMENT_WORDS.get(r["placement"], r["placement"])
            ms = fmt_ms(r["frame_ms"]["median"])
            if r["delayed_link"]:
                reads = r["ceiling"]["reads_link"]
                text = (("the meter reads the link" if reads else "the meter does not read "
                         "the link alone") + f": {ms} ms a frame, "
                        f"{r['ratio']['median']:.2f} of its ceiling")
            elif system == REFERENCE or r["placement"] not in refs:
                text = f"{ms} ms a frame" + (" (the reference)" if system == REFERENCE else "")
            else:
                text = f"{ms} ms a frame, {comparison(r, refs[r['placement']], margin)}"
            parts.append(f"{where}: {text}{shown_text(r)}")
        lines.append(f"- **{label}**: " + "; ".join(parts) + ".")
    return lines


def ranking(rows, margin):
    """Per placement, the rows from the shortest frame to the longest, "=" between neighbours
    that cannot be told apart."""
    lines = []
    for placement in PLACEMENT_WORDS:
        ranked = sorted((r for r in rows if r["placement"] == placement and r["frame_ms"]),
                        key=lambda r: r["frame_ms"]["median"])
        if len(ranked) < 2:
            continue
        text = ranked[0]["label"]
        for prev, r in zip(ranked, ranked[1:]):
            text += (" = " if indistinguishable(prev, r, margin) else " < ") + r["label"]
        lines.append(f"- {PLACEMENT_WORDS[placement]}, shortest frame first: {text}")
    return lines


# --- the tables -----------------------------------------------------------------------------

def fmt(value, digits=0):
    return "-" if value is None else f"{value:.{digits}f}"


def fmt_ms(value):
    """Milliseconds to three significant figures."""
    if value is None:
        return "-"
    digits = max(0, 2 - int(math.floor(math.log10(value)))) if value > 0 else 0
    return f"{value:.{digits}f}"


def fmt_spread(s, digits=0, show=None):
    """The median and, after it, the interval of the median in brackets (the lowest and the
    highest run, marked "runs", where there are too few runs for an interval)."""
    show = show or (lambda v: fmt(v, digits))
    if not s:
        return "-"
    if s["runs"] == 1:
        return show(s["median"])
    if "interval" in s:
        lo, hi = s["interval"]
        return f"{show(s['median'])} ({show(lo)}-{show(hi)})"
    return f"{show(s['median'])} (runs {show(s['min'])}-{show(s['max'])})"


def stability_text(s, margin):
    if not s:
        return "-"
    if s.get("half") is None:
        return f"too few runs ({s['runs']})"
    return f"{'yes' if s['half'] <= margin else 'no'}: ±{100 * s['half']:.1f} %"


def load_of(run):
    return run["load"].split()[0] if run["load"] else "-"


def readouts(run):
    end = (run.get("print") or {}).get("end")
    if not end:
        return "-"
    return " / ".join(end[k] or "-" for k in ("current", "average", "fastest"))


def ceiling_text(row):
    c = row["ceiling"]
    text = CEILINGS.get(row["system"], "copy + round trip")
    if c is None:
        return text
    return text + ("; tight" if c["tight"] else "; not tight")


def table_row(row, margin):
    runs = row["runs"]
    if not any(r["status"] == "ok" for r in runs):
        reasons = sorted({r["reason"] for r in runs}) or ["not run"]
        return (f"| {row['label']} | {PLACEMENT_WORDS.get(row['placement'], row['placement'])}"
                f" | skipped: {'; '.join(reasons)} |" + " |" * 12)
    c = row["ceiling"]
    if c is None:
        held = "-"
    elif c["held"]:
        held = f"yes, at most {c['highest']:.2f}"
    else:
        held = "no: " + "; ".join(c["above"])
    ok = [r for r in runs if r["status"] == "ok"]
    x11 = (f"{fmt_spread(row['x11perf_pointer_us'], 1)} / "
           f"{fmt_spread(row['x11perf_copy_us'], 1)}")
    shown = fmt_spread(row["shown_share"], show=lambda v: f"{100 * v:.2g} %")
    return (f"| {row['label']} | {PLACEMENT_WORDS.get(row['placement'], row['placement'])}"
            f"{' (link)' if row['link'] else ''} | {row['clean_runs']} of {len(ok)} | "
            f"{fmt_spread(row['pooled_rpm'])} | {fmt_spread(row['frame_ms'], show=fmt_ms)} | "
            f"{stability_text(row['pooled_rpm'], margin)} | {fmt_spread(row['ceiling_rpm'])} | "
            f"{fmt_spread(row['ratio'], 2)} | {held} | {ceiling_text(row)} | "
            f"{fmt_spread(row['round_trip_us'], 1)} | {fmt_spread(row['copy_trip_us'], 1)} | "
            f"{x11} | {fmt_spread(row['bench_rpm'])} | {shown} |")


def run_row(row, run):
    where = PLACEMENT_WORDS.get(row["placement"], row["placement"])
    if run["status"] != "ok":
        return (f"| {row['label']} | {where} | {run['run'][3:]} | {load_of(run)} | "
                f"skipped: {run['reason']} |" + " |" * 15)
    end = (run.get("print") or {}).get("end") or {}
    seen = (f"{end.get('cpu', '-')}/"
            f"{end.get('server_cpu') if end.get('server_cpu') is not None else '-'}")
    f = run["foreign"]
    account = ("-" if f is None else
               f"{100 * f['share']:.1f} / {100 * f['steal']:.1f}")
    gap = fmt((run["stall"] or {}).get("longest_gap_s"), 2)
    rt, cp = run["round_trip_us"], run["copy_trip_us"]
    x = run["x11perf_us"]
    return (f"| {row['label']} | {where} | {run['run'][3:]} | {load_of(run)} | "
            f"{run['program_cpu']}/{run['server_cpu']} | {seen} | {run['clock']} | "
            f"{readouts(run)} | {fmt(run['pooled_rpm'])} | {fmt(end.get('floor'), 3)} | "
            f"{fmt_ms(run['frame_ms'])} | {fmt(rt['before'], 1)} / {fmt(rt['after'], 1)} | "
            f"{fmt(cp['before'], 1)} / {fmt(cp['after'], 1)} | {fmt(run['ceiling_rpm'])} | "
            f"{fmt(run['ratio'], 3)} | {fmt((run['bench'] or {}).get('speed_rpm'))} | "
            f"{fmt(x['pointer'], 1)} / {fmt(x['copy'], 1)} | {account} | {gap} | "
            f"{'; '.join(run['flags']) or 'clean'} |")


def relay_note(run):
    r = run["relay"]
    if "problem" in r:
        return f"{run['run']}: {r['problem']}"
    p, tools = r["program"], r["round_trip_tool"]
    text = (f"{run['run']}: on the program's connection (number {p['connection']}) the relay "
            f"passed bytes on {p['late_us']['median']:.0f} us late (median) beyond its "
            f"{r['delay_us']:.0f} us, and the server answered {p['turnaround_us']['median']:.0f}"
            f" us after it was handed them")
    if tools:
        late = median([t["late_us"]["median"] for t in tools])
        turn = median([t["turnaround_us"]["median"] for t in tools])
        text += f" ({late:.0f} us and {turn:.0f} us on the round-trip tool's)"
    return text


def run_notes(row):
    """What a row's runs note: what the viewer was sent, the relay's account."""
    notes = []
    for run in row["runs"]:
        if run.get("viewer_total"):
            notes.append(f"{run['run']}: Xvnc sent the viewer {run['viewer_total']} while the "
                         f"program ran")
        if run.get("relay"):
            notes.append(relay_note(run))
    return notes


def summary(rows, margin):
    measured = [r for r in rows if r["ceiling"] is not None]
    held = [r for r in measured if r["ceiling"]["held"]]
    lines = [f"{len(held)} of {len(measured)} measured rows keep every clean run within "
             f"their ceiling (pooled / ceiling at most 1)."]
    for r in measured:
        if not r["ceiling"]["held"]:
            lines.append(f"- {r['label']}, {r['placement']}: " + "; ".join(r["ceiling"]["above"]))
    for r in rows:
        if r["ceiling"] is None:
            reasons = sorted({run["reason"] for run in r["runs"] if run["reason"]} |
                             {flag for run in r["runs"] for flag in run["flags"]})
            lines.append(f"- not measured: {r['label']}, {r['placement']}: "
                         + ("; ".join(reasons) or "no run"))
    links = [r for r in measured if r["delayed_link"]]
    if links:
        reads = [r for r in links if r["ceiling"]["reads_link"]]
        lines.append(f"{len(reads)} of {len(links)} delayed links read at least "
                     f"{LINK_READS:.2f} of their ceiling in every clean run.")
    steady = [r for r in measured if stable(r["pooled_rpm"], margin)
              and stable(r["ceiling_rpm"], margin)]
    lines.append(f"{len(steady)} of {len(measured)} rows have their pooled speed and ceiling "
                 f"stable to {100 * margin:g} % (the {100 * CONFIDENCE:g} % interval of the "
                 f"median within it).")
    runs = [run for r in rows for run in r["runs"] if run["status"] == "ok"]
    out = [(r, run) for r in rows for run in r["runs"] if run["status"] == "ok" and run["flags"]]
    lines.append(f"\n{len(runs) - len(out)} of {len(runs)} runs are clean; the others are left "
                 f"out of the figures:")
    lines += [f"- {r['label']}, {r['placement']}, {run['run']}: {'; '.join(run['flags'])}"
              for r, run in out]
    held_runs = [run["placement_held"] for run in runs]
    lines.append(f"\nThe pinning held (the program on its CPUs at its last sample, every "
                 f"thread of the display system allowed on its CPUs alone) in "
                 f"{held_runs.count(True)} of {len(runs)} runs"
                 + (f", not in {held_runs.count(False)}" if False in held_runs else "")
                 + (f", not read in {held_runs.count(None)}" if None in held_runs else "")
                 + ".")
    seen = [run["server_seen_agrees"] for run in runs if run["server_seen_agrees"] is not None]
    if seen:
        lines.append(f"The server's CPU as the program's --print saw it agrees with the pinning "
                     f"in {seen.count(True)} of {len(seen)} runs with a local server.")
    return lines


def machine_line(machine):
    cpus = machine.get("cpus", "idlest")
    where = (f"CPUs {cpus} (DISPLAYS_CPUS)" if cpus != "idlest"
             else "the two idlest CPUs at each system's start")
    load = machine.get("load", "?").split()[0] if machine.get("load") else "?"
    return (f"{machine.get('runs', '?')} clean runs wanted of every row, up to "
            f"{machine.get('max_runs', '?')} rounds, on a machine with "
            f"{machine.get('nproc', '?')} CPUs (\"{machine.get('cpu', '?')}\"), "
            f"{machine.get('date', '?')}; the program ran {machine.get('run_seconds', '?')} s "
            f"and the bench {machine.get('bench_seconds', '?')} s a run, pinned to {where}; "
            f"the program's picture (the frame's copy) {machine.get('picture', '?')}; load "
            f"average (1 minute) {load} as the whole run began.")


def write_table(rows, machine, margin, path):
    with open(path, "w") as out:
        out.write(machine_line(machine) + "\n\n")
        out.write("What each system reads:\n\n" + "\n".join(verdicts(rows, margin)) + "\n\n")
        out.write("\n".join(ranking(rows, margin)) + "\n\n")
        out.write("| Display system | Placement | Clean runs | Pooled speed (rpm) | "
                  "ms a frame | Stable | Ceiling (rpm) | Pooled / ceiling | Within the "
                  "ceiling | The ceiling | Round trip (us) | Copy + round trip (us) | "
                  "x11perf: round trip / 100x100 copy (us) | Bench (rpm) | Frames shown |\n")
        out.write("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
        for row in rows:
            out.write(table_row(row, margin) + "\n")
        out.write(f"\nA figure is the median of the row's clean runs, with the "
                  f"{100 * CONFIDENCE:g} % interval of the median in brackets (order statistics "
                  f"of the runs; the lowest and the highest run where there are too few runs "
                  f"for it). Stable: whether that interval of the pooled speed lies within "
                  f"{100 * margin:g} % of the median. The ceiling of a run is 60000 / (20 x the "
                  f"frame's copy and round trip in ms), its lower quartile in the faster of the "
                  f"two timings just before and just after the program; the round trip and the "
                  f"copy and round trip columns give the median trips. x11perf's round trip is "
                  f"its QueryPointer, its copy -sync -copypixwin100. Frames shown: the share of the "
                  f"program's frames that the viewer was sent or the compositor repainted.\n\n")
        out.write("\n".join(summary(rows, margin)) + "\n\n")
        out.write("Every run (trips before / after the program; foreign work and steal in per "
                  "cent of a CPU over the run; the longest gap between the program's "
                  "records):\n\n")
        out.write("| Display system | Placement | Run | Load | CPUs pinned: program/server | "
                  "CPUs seen: program/server | Clock | Readouts at the end | Pooled (rpm) | "
                  "At the floor | ms a frame | Round trip (us) | Copy + round trip (us) | "
                  "Ceiling (rpm) | Pooled / ceiling | Bench (rpm) | x11perf (us) | Foreign / "
                  "steal (%) | Longest gap (s) | Left out because |\n")
        out.write("|" + "---|" * 20 + "\n")
        for row in rows:
            for run in row["runs"]:
                out.write(run_row(row, run) + "\n")
        notes = []
        for row in rows:
            extra = run_notes(row)
            if row["notes"] or extra:
                notes.append(f"- {row['label']}, {row['placement']}: "
                             + "; ".join(row["notes"] + extra) + ".")
        if notes:
            out.write("\n" + "\n".join(notes) + "\n")


def write_plot(rows, path, vars_path):
    """The plot's data, pooled over ceiling per row: block 0 the clean runs (x, ratio), block 1
    the runs left out, block 2 each row's median with its interval (x, median, low, high)."""
    shown = [r for r in rows if any(run["status"] == "ok" for run in r["runs"])]
    blocks = [[], [], []]
    for x, row in enumerate(shown):
        for run in row["runs"]:
            if run["status"] == "ok" and run.get("ratio") is not None:
                blocks[1 if run["flags"] else 0].append(f"{x} {run['ratio']:.4f}")
        s = row["ratio"]
        if s:
            lo, hi = bounds_of(s)
            blocks[2].append(f"{x} {s['median']:.4f} {lo:.4f} {hi:.4f}")
    with open(path, "w") as out:
        for name, block in zip(("clean runs", "left out", "medians"), blocks):
            out.write(f"# {name}\n" + "\n".join(block or ["NaN NaN NaN NaN"]) + "\n\n\n")
    with open(vars_path, "w") as f:
        tics = ", ".join(f'"{r["label"]}, {PLACEMENT_WORDS.get(r["placement"], r["placement"])}"'
                         f" {x}" for x, r in enumerate(shown))
        f.write(f"set xtics ({tics})\nset xrange [-0.6:{max(len(shown), 1) - 0.4}]\n")


def write_doc(doc, table_path):
    with open(table_path) as f:
        table = f.read()
    with open(doc) as f:
        text = f.read()
    pattern = re.compile(re.escape(BEGIN) + r"\n.*?" + re.escape(END), re.S)
    if not pattern.search(text):
        raise SystemExit(f"report.py: {doc} has no {BEGIN} / {END} marks; left as it is")
    new = pattern.sub(lambda m: f"{BEGIN}\n{table.rstrip()}\n{END}", text, count=1)
    with open(doc, "w") as f:
        f.write(new)


def gather(out):
    machine = read_meta(os.path.join(out, "meta.txt"))
    margin = (number(machine.get("margin")) or 3) / 100
    rows = []
    with open(os.path.join(out, "rows.txt")) as f:
        for line in f:
            if line.strip():
                name, label, placement = line.rstrip("\n").split("|")
                rows.append(gather_row(out, name, label, placement, margin))
    return machine, margin, rows


def main(argv):
    if len(argv) == 4 and argv[1] == "--doc":
        write_doc(argv[2], os.path.join(argv[3], "table.md"))
        return
    plan = len(argv) == 3 and argv[1] == "--plan"
    if len(argv) != 2 and not plan:
        raise SystemExit("usage: report.py OUT-DIR | report.py --plan OUT-DIR | "
                         "report.py --doc FILE OUT-DIR")
    out = argv[-1]
    machine, margin, rows = gather(out)
    if plan:
        runs = number(machine.get("runs"), int) or 1
        for row in rows:
            if wants_more(row, runs, margin):
                print(row["system"], row["placement"])
        return
    with open(os.path.join(out, "results.json"), "w") as f:
        json.dump({"machine": machine, "rows": rows}, f, indent=1)
    write_table(rows, machine, margin, os.path.join(out, "table.md"))
    write_plot(rows, os.path.join(out, "plot.dat"), os.path.join(out, "plot-vars.gp"))


if __name__ == "__main__":
    main(sys.argv)
