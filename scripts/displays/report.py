#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gathers the runs of `make displays` into one JSON file, a Markdown table and the data of the
plot. Usage: report.py OUT-DIR   (OUT-DIR holds one folder per display system, see run)

Each folder has meta.txt (key=value lines written by the run), and when the system started:
readouts.json (torvane-readouts), bench.json (torvane-bench --json), round_trip.json
(x-round-trip, on the same connection) and stderr.txt (what the program printed)."""
import json
import os
import statistics
import sys


def quartiles(values):
    if not values:
        return None
    if len(values) == 1:
        return {"median": values[0], "p25": values[0], "p75": values[0]}
    q = statistics.quantiles(values, n=4, method="inclusive")
    return {"median": q[1], "p25": q[0], "p75": q[2]}


def bench_figures(bench):
    """The figures the table takes from torvane-bench's JSON: round trip, the program's runner's
    frame time and speed. Reads the placements layout; a bench without it gives no round trip,
    and the spread of its frame time is min to p95 instead of the quartiles."""
    if "placements" in bench and bench["placements"]:
        p = bench["placements"][0]
        ours = p["runners"]["ours"]
        return {
            "placement": p.get("placement", "unknown"),
            "round_trip_us": p.get("round_trip_us"),
            "frame_us": {k: ours["frame_us"][k] for k in ("median", "p25", "p75")},
            "frame_spread": "p25-p75",
            "speed_rpm": {k: ours["speed_rpm"][k] for k in ("median", "p25", "p75")},
        }
    ours = bench["ours"]
    return {
        "placement": "unknown",
        "round_trip_us": None,
        "frame_us": {"median": ours["frame_us"]["median"], "p25": ours["frame_us"]["min"],
                     "p75": ours["frame_us"]["p95"]},
        "frame_spread": "min-p95",
        "speed_rpm": {"median": ours["rpm"]["median"], "p25": None, "p75": None},
    }


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def read_meta(folder):
    meta = {}
    with open(os.path.join(folder, "meta.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key:
                meta[key] = value
    return meta


def program_figures(readouts):
    """The readouts as a person saw them: the last texts shown, and the Current readout's
    quartiles over the samples after the first two seconds (the start-up's own revolutions)."""
    samples = readouts.get("samples", []) if readouts else []
    if not samples:
        return None
    last = samples[-1]
    currents = [float(s["current"]) for s in samples if s["t"] >= 2 and s["current"]]
    return {"current": last["current"], "average": last["average"], "fastest": last["fastest"],
            "current_quartiles": quartiles(currents), "current_writes": readouts["current_writes"]}


def gather(folder):
    meta = read_meta(folder)
    run = {"system": os.path.basename(folder), "label": meta.get("label", ""),
           "status": meta.get("status", "skipped"), "reason": meta.get("reason", ""),
           "notes": meta.get("notes", ""), "behind": meta.get("behind", ""),
           "delay_us": meta.get("delay_us", "")}
    if run["status"] != "ok":
        return run
    readouts = read_json(os.path.join(folder, "readouts.json"))
    bench = read_json(os.path.join(folder, "bench.json"))
    tool_trip = read_json(os.path.join(folder, "round_trip.json"))
    try:
        with open(os.path.join(folder, "stderr.txt"), errors="replace") as f:
            stderr = f.read()
    except OSError:
        stderr = ""
    run["program"] = {"exit": int(meta.get("program_exit", "-1")), "stderr": stderr,
                      "readouts": readouts, "figures": program_figures(readouts)}
    run["bench_exit"] = int(meta.get("bench_exit", "-1"))
    run["bench"] = bench
    run["round_trip_tool_us"] = tool_trip
    figures = bench_figures(bench) if bench else None
    run["figures"] = figures
    trip, source = None, ""
    if figures and figures["round_trip_us"]:
        trip, source = figures["round_trip_us"], "bench"
    elif tool_trip:
        trip, source = tool_trip, "x-round-trip"
    run["round_trip_us"], run["round_trip_source"] = trip, source
    # 20 frames a revolution, one round trip each at the least.
    run["bound_rpm"] = 60000 / (20 * trip["median"] / 1000) if trip else None
    explain_relay(run, folder)
    return run


def beyond_trip(run):
    """The bench's frame median less the round trip: the frame's drawing and showing."""
    if run.get("status") != "ok" or not run.get("figures") or not run.get("round_trip_us"):
        return None
    return run["figures"]["frame_us"]["median"] - run["round_trip_us"]["median"]


def explain_links(runs):
    """For a link in front of another system's server: the speed expected from the link's round
    trip plus the frame's own drawing on that server as its own run measured it."""
    by_name = {r["system"]: r for r in runs}
    for run in runs:
        server = by_name.get(run.get("behind"))
        drawing = beyond_trip(server) if server else None
        cq = ((run.get("program") or {}).get("figures") or {}).get("current_quartiles")
        if drawing is None or not cq or not run.get("round_trip_us"):
            continue
        trip = run["round_trip_us"]["median"]
        expected = 60000 / (20 * (trip + drawing) / 1000)
        run["expected_rpm"] = expected
        note = (f"Current {cq['median']:.0f} rpm is {cq['median'] / run['bound_rpm']:.2f} of the "
                f"round-trip bound; with the frame's drawing on {server['label']} itself added "
                f"({drawing:.0f} us a frame: that run's frame median less its round trip) "
                f"{expected:.0f} rpm are expected, and Current is {cq['median'] / expected:.2f} "
                f"of that.")
        run["notes"] = (run["notes"] + " " if run["notes"] else "") + note


def read_relay(folder):
    """The relay's account of each connection, by number: 1 is the program's, 2 the round-trip
    tool's, the later ones the bench's."""
    conns = {}
    try:
        with open(os.path.join(folder, "relay.jsonl")) as f:
            for line in f:
                try:
                    c = json.loads(line)
                    conns[c["connection"]] = c
                except (ValueError, KeyError):
                    pass
    except OSError:
        pass
    return conns


def explain_relay(run, folder):
    """Takes a frame through the relay apart: the delay twice, how late the relay passed bytes
    on (twice), and the server's turnaround, all as the relay measured them on the program's
    own connection; and the same for the round-trip tool's connection."""
    conns = read_relay(folder)
    delay = float(run.get("delay_us") or 0)
    prog, tool = conns.get(1), conns.get(2)
    cq = ((run.get("program") or {}).get("figures") or {}).get("current_quartiles")
    if not prog or not tool or not cq or not delay:
        return
    run["relay"] = {"delay_us": delay, "program": prog, "round_trip_tool": tool}
    # A revolution is the sum of its frames: their means add up, their medians do not.
    late, turn = prog["late_us"], prog["turnaround_us"]
    frame = 2 * delay + 2 * late["mean"] + turn["mean"]
    trip = 2 * delay + 2 * tool["late_us"]["mean"] + tool["turnaround_us"]["mean"]
    note = (f"The relay's own account of the program's connection: it passed bytes on "
            f"{late['mean']:.0f} us late on average (median {late['median']:.0f}, p95 "
            f"{late['p95']:.0f}) beyond the {delay:.0f} us each way, and the server answered a "
            f"frame {turn['mean']:.0f} us on average (median {turn['median']:.0f}) after it was "
            f"handed over; so a frame takes 2 x {delay:.0f} + 2 x {late['mean']:.0f} + "
            f"{turn['mean']:.0f} = {frame:.0f} us on average, {60000 / (20 * frame / 1000):.0f} "
            f"rpm, against Current {cq['median']:.0f}. On the round-trip tool's connection: "
            f"{tool['late_us']['mean']:.0f} us late, {tool['turnaround_us']['mean']:.0f} us "
            f"turnaround, {trip:.0f} us a trip on average.")
    run["notes"] = (run["notes"] + " " if run["notes"] else "") + note


def fmt(value, digits=0):
    return "-" if value is None else f"{value:.{digits}f}"


def spread(q, digits=0):
    if not q or q.get("p25") is None:
        return fmt(q["median"] if q else None, digits)
    return f"{fmt(q['median'], digits)} ({fmt(q['p25'], digits)}-{fmt(q['p75'], digits)})"


def table_row(run):
    if run["status"] != "ok":
        return f"| {run['label']} | skipped: {run['reason']} |" + " |" * 8
    p = run["program"]
    f = p["figures"] or {}
    cq = f.get("current_quartiles")
    b = run["figures"] or {}
    bound = run["bound_rpm"]
    ratio = cq["median"] / bound if cq and bound else None
    trip = run["round_trip_us"]
    beyond = b["frame_us"]["median"] - trip["median"] if b and trip else None
    clean = "exit %d%s" % (p["exit"], ", stderr empty" if not p["stderr"] else ", stderr!")
    if run["bench_exit"] != 0:
        clean += f"; bench exit {run['bench_exit']}"
    readouts = "%s / %s / %s" % (f.get("current", "-"), f.get("average", "-"),
                                 f.get("fastest", "-"))
    return (f"| {run['label']} | {readouts} | {spread(cq)} | {spread(b.get('speed_rpm'))} | "
            f"{spread(b.get('frame_us'))} | {spread(trip)} | {fmt(beyond)} | {fmt(bound)} | "
            f"{fmt(ratio, 2)} | {clean} |")


def write_table(runs, path):
    spreads = sorted({r["figures"]["frame_spread"] for r in runs
                      if r["status"] == "ok" and r.get("figures")})
    sources = sorted({r["round_trip_source"] for r in runs if r.get("round_trip_source")})
    with open(path, "w") as out:
        out.write("| Display system | Readouts at the end: Current / Average / Fastest (rpm) "
                  "| Current over the run (rpm) | Bench speed (rpm) | Bench frame (us) "
                  "| Round trip (us) | Frame beyond the round trip (us) | Round-trip bound (rpm) "
                  "| Current / bound | Program |\n")
        out.write("|---|---|---|---|---|---|---|---|---|---|\n")
        for run in runs:
            out.write(table_row(run) + "\n")
        out.write(f"\nFigures are medians with the quartiles in brackets; the bench's frame "
                  f"spread is {', '.join(spreads) or '-'}; round trips from "
                  f"{', '.join(sources) or '-'}. The bound is 60000 / (20 x round trip in ms); "
                  f"the frame beyond the round trip is the bench's frame median less the "
                  f"round-trip median.\n")
        for run in runs:
            if run.get("notes"):
                out.write(f"\n- {run['label']}: {run['notes']}")
        out.write("\n")


def write_plot_data(runs, path):
    """One line per started system: index, label, Current p25/median/p75, bench speed
    median/p25/p75, bound, bench frame median/p25/p75 (absent values as NaN)."""
    def v(q, k):  # a spread not known is drawn as none, at the median
        if q and q.get(k) is None:
            k = "median"
        return "NaN" if not q or q.get(k) is None else f"{q[k]:.3f}"
    with open(path, "w") as out:
        for i, run in enumerate(r for r in runs if r["status"] == "ok"):
            cq = (run["program"]["figures"] or {}).get("current_quartiles")
            b = run["figures"] or {}
            sp, fr = b.get("speed_rpm"), b.get("frame_us")
            bound = "NaN" if run["bound_rpm"] is None else f"{run['bound_rpm']:.3f}"
            out.write(f'{i} "{run["label"]}" {v(cq, "median")} {v(cq, "p25")} {v(cq, "p75")} '
                      f'{v(sp, "median")} {v(sp, "p25")} {v(sp, "p75")} {bound} '
                      f'{v(fr, "median")} {v(fr, "p25")} {v(fr, "p75")}\n')


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: report.py OUT-DIR")
    out = sys.argv[1]
    with open(os.path.join(out, "order.txt")) as f:
        names = [line.strip() for line in f if line.strip()]
    runs = [gather(os.path.join(out, n)) for n in names if os.path.isdir(os.path.join(out, n))]
    explain_links(runs)
    with open(os.path.join(out, "results.json"), "w") as f:
        json.dump({"machine": read_meta(out), "runs": runs}, f, indent=1)
    write_table(runs, os.path.join(out, "table.md"))
    write_plot_data(runs, os.path.join(out, "plot.dat"))
    spreads = sorted({r["figures"]["frame_spread"] for r in runs
                      if r["status"] == "ok" and r.get("figures")})
    with open(os.path.join(out, "plot-vars.gp"), "w") as f:
        f.write(f'frame_spread = "{", ".join(spreads) or "-"}"\n')


if __name__ == "__main__":
    main()
