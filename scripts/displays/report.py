#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gathers the runs of `make displays` into one JSON file, the Markdown tables and the data of
the plot.
Usage: report.py OUT-DIR              writes results.json, table.md, plot.dat, plot-vars.gp
       report.py --doc FILE OUT-DIR   puts OUT-DIR/table.md between FILE's displays marks

OUT-DIR holds rows.txt (one "name|label|placement" line per row of the table) and a folder
NAME/PLACEMENT/runK per run of each row, with meta.txt (key=value lines written by the run) and,
when the system started: print.txt (the program's --print lines), stderr.txt, round_trip.json
(x-round-trip from the program's CPU, on the same kind of connection), bench.json
(torvane-bench --json) and, behind the delay relay, relay.jsonl (its account of each
connection)."""
import json
import os
import re
import statistics
import sys

# The keys of the program's --print lines, in their order.
PRINT_KEYS = ["elapsed", "current", "average", "fastest", "pooled", "floor", "revolutions",
              "cpu", "server_cpu", "shared", "visible"]
# A readout's text: rpm with one decimal, whole rpm, or whole thousands with a k.
READOUT = re.compile(r"[0-9]+(\.[0-9]|k)?")
# How far above the round-trip bound the program's pooled speed may read (the round trip and
# the program are timed one after the other, not at once), and how far below it a delayed link
# may read, where the link's round trip is the whole frame but for the drawing.
ABOVE_BOUND = 1.05
LINK_BELOW_BOUND = 0.95
BEGIN, END = "<!-- displays:begin -->", "<!-- displays:end -->"


class PrintError(ValueError):
    pass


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
    """The program's standard output under --print: the end line's values and the number of
    tick lines. Raises PrintError when a line is not of the format, the header line is not
    first, or the end line is missing or not last."""
    ticks, end = 0, None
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
        if kind == "tick":
            ticks += 1
        else:
            end = values
    if end is None:
        raise PrintError("no end line")
    return {"ticks": ticks, "end": end}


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
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key:
                meta[key] = value
    return meta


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


def read_relay(path):
    """The relay's account of each connection, by number: 1 is the program's, 2 the round-trip
    tool's, the later ones the bench's."""
    conns = {}
    for line in read_text(path).splitlines():
        try:
            c = json.loads(line)
            conns[c["connection"]] = c
        except (ValueError, KeyError, TypeError):
            pass
    return conns


def combine_trips(trips):
    """The round trips taken before and after the program as one: their mean over all trips
    (each tool run's mean weighted by its count), and the lowest and highest median."""
    trips = [t for t in trips if t.get("count") and t.get("mean") is not None]
    if not trips:
        return {}
    count = sum(t["count"] for t in trips)
    return {"mean": sum(t["mean"] * t["count"] for t in trips) / count, "count": count,
            "medians": [t["median"] for t in trips]}


def placement_held(run):
    """Whether the run stayed where it was pinned: the program on its CPU as it saw itself
    (sched_getcpu at every sample), every thread of the display system allowed on its CPU alone
    as the kernel held it after the program's run. None when the latter was not read."""
    end = run["print"]["end"]
    if run["server_affinity"] is None:
        return None
    return end["cpu"] == run["program_cpu"] and run["server_affinity"] == [str(run["server_cpu"])]


def server_seen_agrees(run):
    """Whether the CPU the program saw its server on (a local socket's peer) is the one the
    server was pinned to; None where it saw none."""
    seen = run["print"]["end"]["server_cpu"]
    return None if seen is None else seen == run["server_cpu"]


def gather_run(folder):
    meta = read_meta(os.path.join(folder, "meta.txt"))
    run = {"run": os.path.basename(folder), "placement": meta.get("placement", ""),
           "clock": meta.get("clock", ""), "load": meta.get("load", ""),
           "started": meta.get("started", ""), "status": meta.get("status", "skipped"),
           "reason": meta.get("reason", ""), "problems": []}
    if run["status"] != "ok":
        return run
    for key in ("program_cpu", "server_cpu", "link_cpu"):
        run[key] = int(meta[key]) if meta.get(key, "").isdigit() else None
    run["pinned"] = meta.get("pinned", "").split()
    run["server_affinity"] = meta["server_affinity"].split() if "server_affinity" in meta else None
    run["program_exit"] = int(meta.get("program_exit", "-1"))
    run["bench_exit"] = int(meta.get("bench_exit", "-1"))
    run["stderr"] = read_text(os.path.join(folder, "stderr.txt"))
    if run["program_exit"] != 0:
        run["problems"].append(f"program exit {run['program_exit']}")
    if run["stderr"]:
        run["problems"].append("program stderr: " + run["stderr"].strip().splitlines()[0])
    try:
        run["print"] = parse_print(read_text(os.path.join(folder, "print.txt")))
    except PrintError as e:
        run["print"] = None
        run["problems"].append(f"program output: {e}")
    trips = {w: read_json(os.path.join(folder, f"round_trip-{w}.json")) for w in ("before", "after")}
    run["round_trip_us"] = trip = combine_trips([t for t in trips.values() if t])
    run["round_trip_us"].update({w: t for w, t in trips.items() if t})
    run["bound_rpm"] = 60000 / (20 * trip["mean"] / 1000) if trip.get("mean") else None
    if run["bound_rpm"] is None:
        run["problems"].append("no round trip")
    run["bench"] = bench_figures(read_json(os.path.join(folder, "bench.json")))
    if run["bench_exit"] != 0 or run["bench"] is None:
        run["problems"].append(f"bench exit {run['bench_exit']}")
    run["pooled_rpm"] = run["print"]["end"]["pooled"] if run["print"] else None
    run["ratio"] = (run["pooled_rpm"] / run["bound_rpm"]
                    if run["pooled_rpm"] is not None and run["bound_rpm"] else None)
    run["placement_held"] = placement_held(run) if run["print"] else None
    run["server_seen_agrees"] = server_seen_agrees(run) if run["print"] else None
    if run["placement_held"] is False:
        run["problems"].append("not where it was pinned")
    conns = read_relay(os.path.join(folder, "relay.jsonl"))
    if conns.get(1) and conns.get(2):
        run["relay"] = {"delay_us": float(meta.get("delay_us") or 0), "program": conns[1],
                        "round_trip_tool": conns[2]}
    return run


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "runs": len(values)}


def gather_row(out, name, label, placement):
    folder = os.path.join(out, name, placement)
    runs = []
    if os.path.isdir(folder):
        names = sorted((d for d in os.listdir(folder) if re.fullmatch(r"run\d+", d)),
                       key=lambda d: int(d[3:]))
        runs = [gather_run(os.path.join(folder, d)) for d in names]
    ok = [r for r in runs if r["status"] == "ok"]
    row = {"system": name, "label": label, "placement": placement, "runs": runs,
           "link": name == "ssh" or name.startswith("relay"),
           "delayed_link": name.startswith("relay")}
    row["pooled_rpm"] = spread([r["pooled_rpm"] for r in ok])
    row["bound_rpm"] = spread([r["bound_rpm"] for r in ok])
    row["round_trip_us"] = spread([r["round_trip_us"].get("mean") for r in ok])
    row["bench_rpm"] = spread([(r["bench"] or {}).get("speed_rpm") for r in ok])
    row["ratio"] = spread([r["ratio"] for r in ok])
    row["notes"] = [line for line in read_text(os.path.join(out, name, "notes.txt")).splitlines()
                    if line.strip()]
    row["verdict"] = verdict(row)
    return row


def verdict(row):
    """What the row says of the two limits: every run at most ABOVE_BOUND of its bound; a
    delayed link's every run at least LINK_BELOW_BOUND of it. None when no run was measured."""
    ok = [r for r in row["runs"] if r["status"] == "ok"]
    ratios = [r["ratio"] for r in ok]
    if not ok or None in ratios:
        return None
    failed = [f"{r['run']} reads {r['ratio']:.2f} of its bound" for r in ok
              if r["ratio"] > ABOVE_BOUND or (row["delayed_link"] and r["ratio"] < LINK_BELOW_BOUND)]
    return {"met": not failed, "failed": failed}


def fmt(value, digits=0):
    return "-" if value is None else f"{value:.{digits}f}"


def fmt_spread(s, digits=0):
    if not s:
        return "-"
    if s["runs"] == 1:
        return fmt(s["median"], digits)
    return f"{fmt(s['median'], digits)} ({fmt(s['min'], digits)}-{fmt(s['max'], digits)})"


def load_of(run):
    return run["load"].split()[0] if run["load"] else "-"


def readouts(run):
    end = (run.get("print") or {}).get("end")
    if not end:
        return "-"
    return " / ".join(end[k] or "-" for k in ("current", "average", "fastest"))


def median_run(row):
    """The run whose pooled speed is the median one (the lower of the two middle ones)."""
    ok = sorted((r for r in row["runs"] if r["status"] == "ok" and r["pooled_rpm"] is not None),
                key=lambda r: r["pooled_rpm"])
    return ok[(len(ok) - 1) // 2] if ok else None


def placement_text(row):
    return row["placement"] + (" (link)" if row["link"] else "")


def table_row(row):
    runs = row["runs"]
    if not any(r["status"] == "ok" for r in runs):
        reasons = sorted({r["reason"] for r in runs}) or ["not run"]
        return f"| {row['label']} | {row['placement']} | skipped: {'; '.join(reasons)} |" + " |" * 8
    ok = [r for r in runs if r["status"] == "ok"]
    clocks = "/".join(sorted({r["clock"] for r in ok}))
    loads = ", ".join(load_of(r) for r in runs)
    mid = median_run(row)
    v = row["verdict"]
    met = "-" if v is None else ("yes" if v["met"] else "no")
    problems = sorted({p for r in ok for p in r["problems"]})
    skipped = [r["run"] for r in runs if r["status"] != "ok"]
    clean = "; ".join(problems + [f"{k} skipped" for k in skipped]) or "clean"
    return (f"| {row['label']} | {placement_text(row)} | {clocks} | {loads} | "
            f"{fmt_spread(row['pooled_rpm'])} | {readouts(mid) if mid else '-'} | "
            f"{fmt_spread(row['bench_rpm'])} | {fmt_spread(row['round_trip_us'], 1)} | "
            f"{fmt_spread(row['bound_rpm'])} | {fmt_spread(row['ratio'], 2)} | {met}; {clean} |")


def run_row(row, run):
    if run["status"] != "ok":
        return (f"| {row['label']} | {row['placement']} | {run['run'][3:]} | {load_of(run)} | "
                f"skipped: {run['reason']} |" + " |" * 8)
    end = (run.get("print") or {}).get("end") or {}
    shared = "-" if end.get("shared") is None else f"{end['shared']:.3f}"
    seen = f"{end.get('cpu', '-')}/{end.get('server_cpu') if end.get('server_cpu') is not None else '-'}"
    return (f"| {row['label']} | {row['placement']} | {run['run'][3:]} | {load_of(run)} | "
            f"{run['program_cpu']}/{run['server_cpu']} | {seen} | {shared} | {run['clock']} | "
            f"{readouts(run)} | {fmt(run['pooled_rpm'])} | {fmt(end.get('floor'), 3)} | "
            f"{fmt((run['bench'] or {}).get('speed_rpm'))} | "
            f"{trip_text(run['round_trip_us'])} | {fmt(run['bound_rpm'])} | "
            f"{fmt(run['ratio'], 2)} |")


def trip_text(trip):
    if not trip.get("mean"):
        return "-"
    parts = [fmt(trip[w]["mean"], 1) for w in ("before", "after") if w in trip]
    return f"{fmt(trip['mean'], 1)} ({' / '.join(parts)})"


def relay_note(run):
    r = run["relay"]
    p, t = r["program"], r["round_trip_tool"]
    return (f"{run['run']}: the relay passed bytes on {p['late_us']['mean']:.0f} us late on "
            f"average beyond its {r['delay_us']:.0f} us on the program's connection "
            f"({t['late_us']['mean']:.0f} us on the round-trip tool's); the server answered "
            f"{p['turnaround_us']['mean']:.0f} us ({t['turnaround_us']['mean']:.0f} us) after it "
            f"was handed the bytes")


def summary(rows):
    measured = [r for r in rows if r["verdict"] is not None]
    failed = [r for r in measured if not r["verdict"]["met"]]
    lines = [f"{len(measured) - len(failed)} of {len(measured)} measured rows keep every run "
             f"at most {ABOVE_BOUND:.2f} of its bound"
             + (" and, on a delayed link, at least {:.2f} of it".format(LINK_BELOW_BOUND)) + "."]
    for r in failed:
        lines.append(f"- {r['label']}, {r['placement']}: " + "; ".join(r["verdict"]["failed"]))
    runs = [run for r in rows for run in r["runs"] if run["status"] == "ok"]
    held = [run["placement_held"] for run in runs]
    lines.append(f"\nThe pinning held (the program on its CPU at every sample, every thread of "
                 f"the display system allowed on its CPU alone) in {held.count(True)} of "
                 f"{len(runs)} runs" + (f", not in {held.count(False)}" if False in held else "")
                 + (f", not read in {held.count(None)}" if None in held else "") + ".")
    seen = [run["server_seen_agrees"] for run in runs if run["server_seen_agrees"] is not None]
    if seen:
        lines.append(f"The server's CPU as the program's --print saw it agrees with the pinning in "
                     f"{seen.count(True)} of {len(seen)} runs with a local server.")
    return lines


def write_table(rows, machine, path):
    with open(path, "w") as out:
        out.write(f"{machine.get('runs', '?')} runs of every row on a machine with "
                  f"{machine.get('nproc', '?')} CPUs (\"{machine.get('cpu', '?')}\"), "
                  f"{machine.get('date', '?')}; the program ran {machine.get('run_seconds', '?')} s "
                  f"and the bench {machine.get('bench_seconds', '?')} s a run; CPUs "
                  f"{'as CPUS gave them' if machine.get('cpus', 'idlest') != 'idlest' else 'the two idlest at each measurement'}; "
                  f"load average (1 minute) {machine.get('load', '?').split()[0] if machine.get('load') else '?'} "
                  f"as the whole run began.\n\n")
        out.write("| Display system | Placement | Clock | Load at each run's start | "
                  "Pooled speed (rpm) | Readouts at the end, median run (rpm) | Bench speed (rpm) | "
                  "Round trip (us) | Round-trip bound (rpm) | Pooled / bound | "
                  "Within the bound; problems |\n")
        out.write("|---|---|---|---|---|---|---|---|---|---|---|\n")
        for row in rows:
            out.write(table_row(row) + "\n")
        out.write("\nA figure is the median of the runs with the lowest and the highest run in "
                  "brackets. The round trip is the mean of x-round-trip's trips from the "
                  "program's CPU just before and just after the program's run (in the table of "
                  "every run: the mean of both, then before / after); the bound is 60000 / (20 x "
                  "that round trip in ms).\n\n")
        out.write("\n".join(summary(rows)) + "\n\n")
        out.write("Every run:\n\n")
        out.write("| Display system | Placement | Run | Load | CPUs pinned: program/server | "
                  "CPUs seen: program/server | Shared | Clock | Readouts at the end | "
                  "Pooled (rpm) | At the floor | Bench (rpm) | Round trip (us) | Bound (rpm) | "
                  "Pooled / bound |\n")
        out.write("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
        for row in rows:
            for run in row["runs"]:
                out.write(run_row(row, run) + "\n")
        notes = []
        for row in rows:
            extra = [relay_note(r) for r in row["runs"] if r.get("relay")]
            if row["notes"] or extra:
                notes.append(f"- {row['label']}, {row['placement']}: " +
                             "; ".join(row["notes"] + extra) + ".")
        if notes:
            out.write("\n" + "\n".join(notes) + "\n")


def write_plot(rows, path, vars_path):
    """The plot's data: one block per placement (same-cpu, two-cpus), one line per run: x,
    pooled speed, bench speed, bound (NaN where absent). x is the system's place, moved left
    for same-cpu and right for two-cpus, and a little apart for each run."""
    systems = []
    for row in rows:
        if row["label"] not in systems:
            systems.append(row["label"])
    shift = {"same-cpu": -0.2, "two-cpus": 0.2}
    blocks = {"same-cpu": [], "two-cpus": []}
    for row in rows:
        x0 = systems.index(row["label"]) + shift.get(row["placement"], 0)
        for k, run in enumerate(row["runs"]):
            if run["status"] != "ok":
                continue
            x = x0 + 0.07 * (k - (len(row["runs"]) - 1) / 2)
            vals = [run["pooled_rpm"], (run["bench"] or {}).get("speed_rpm"), run["bound_rpm"]]
            blocks.setdefault(row["placement"], []).append(
                f"{x:.3f} " + " ".join("NaN" if v is None else f"{v:.3f}" for v in vals))
    with open(path, "w") as out:
        for p in ("same-cpu", "two-cpus"):
            out.write(f"# {p}\n" + "\n".join(blocks[p] or ["NaN NaN NaN NaN"]) + "\n\n\n")
    with open(vars_path, "w") as f:
        tics = ", ".join(f'"{label}" {i}' for i, label in enumerate(systems))
        f.write(f"set xtics ({tics})\nset xrange [-0.6:{len(systems) - 0.4}]\n")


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


def main(argv):
    if len(argv) == 4 and argv[1] == "--doc":
        write_doc(argv[2], os.path.join(argv[3], "table.md"))
        return
    if len(argv) != 2:
        raise SystemExit("usage: report.py OUT-DIR | report.py --doc FILE OUT-DIR")
    out = argv[1]
    rows = []
    with open(os.path.join(out, "rows.txt")) as f:
        for line in f:
            if line.strip():
                name, label, placement = line.rstrip("\n").split("|")
                rows.append(gather_row(out, name, label, placement))
    machine = read_meta(os.path.join(out, "meta.txt"))
    with open(os.path.join(out, "results.json"), "w") as f:
        json.dump({"machine": machine, "rows": rows}, f, indent=1)
    write_table(rows, machine, os.path.join(out, "table.md"))
    write_plot(rows, os.path.join(out, "plot.dat"), os.path.join(out, "plot-vars.gp"))


if __name__ == "__main__":
    main(sys.argv)
