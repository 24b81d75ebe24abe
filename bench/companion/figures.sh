#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the figures of docs/bench.md from one run of torvane-bench on a private Xvfb of
# its own: the block between the "figures:begin" and "figures:end" marks in that page, and the
# plot frame-times.png beside this script. `make bench-figures` runs it on the built benchmark.
#   figures.sh TORVANE-BENCH [PAGE.md [ROUNDS [SEED [PLOT.png]]]]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: figures.sh TORVANE-BENCH [PAGE.md [ROUNDS [SEED [PLOT.png]]]]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bench=$1 readme=${2:-$here/../../docs/bench.md} rounds=${3:-300} seed=${4:-1}
plot=${5:-$here/frame-times.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

load=$(cut -d' ' -f1 /proc/loadavg) # how busy the machine was as the run began
"$bench" --xvfb --json --revolutions "$rounds" --seed "$seed" --samples "$tmp/samples.csv" \
  >"$tmp/run.json"
bash "$here/plot.sh" "$tmp/samples.csv" "$plot" same-cpu >/dev/null

python3 - "$tmp/run.json" "$readme" "$load" <<'PY'
import json, re, sys, textwrap
r = json.load(open(sys.argv[1]))
readme, load = sys.argv[2], sys.argv[3]

def spread(s, digits=1, scale=1):
    f = "%%.%df" % digits
    return (f + " (" + f + "-" + f + ")") % (s["median"] * scale, s["p25"] * scale, s["p75"] * scale)

d, m, pic = r["display"], r["machine"], r["picture"]
q, st = r["requests"], r["start"]
lines = [
    "One run of `make bench-figures` (`torvane-bench --xvfb --revolutions %d --seed %d`): a private"
    % (r["placements"][0]["rounds"], r["seed"]),
    "Xvfb (%s %s, depth %d, screen %dx%d) on a machine with %d CPUs (`nproc`; the CPU model as"
    % (d["vendor"], d["release"], d["depth"], d["width"], d["height"], m["cpus"]),
    "`/proc/cpuinfo` names it: \"%s\"; load average %s as the run began). The picture as the"
    % (m["cpu"], load),
    "program's window measured it: %d x %d pixels (the fonts of scripts/install-deps). Each"
    % (pic["width"], pic["height"]),
    "figure is a median with its interquartile range (p25-p75) in brackets.",
]
lines = textwrap.wrap(" ".join(lines), 96, break_on_hyphens=False) + [""]
names = {"same-cpu": "same CPU", "two-cpus": "two CPUs", "unknown": "unknown"}
ps = r["placements"]
head = "| figure | " + " | ".join(names[p["placement"]] for p in ps) + " |"
lines += [head, "|---|" + "---|" * len(ps)]
def row(label, get):
    lines.append("| %s | %s |" % (label, " | ".join(get(p) for p in ps)))
row("rounds (seconds)", lambda p: "%d (%.1f s)" % (p["rounds"], p["seconds"]))
row("bare round trip, us", lambda p: spread(p["round_trip_us"]))
row("speed the round trip alone allows, rpm", lambda p: "%.0f" % p["round_trip_limit_rpm"])
for n in ("ours", "minimal", "xlib", "cairo"):
    row("%s frame, us" % n, lambda p: spread(p["runners"][n]["frame_us"]))
    row("%s first frame of a revolution, us" % n, lambda p: spread(p["runners"][n]["first_frame_us"]))
    row("%s speed, rpm" % n, lambda p: spread(p["runners"][n]["speed_rpm"], 0))
row("ours loop outside the timed stretch, % of loop time",
    lambda p: spread(p["loop"]["untimed_share"], 1, 100))
row("ours readout step, us per revolution", lambda p: spread(p["loop"]["readout_step_us"]))
row("ours again (its second turn in a row) pooled speed, rpm",
    lambda p: "%.0f" % p["ours_again"]["ours"]["pooled_rpm"])
row("ours again, loop outside the timed stretch, % of all its time",
    lambda p: "%.1f" % (100 * p["ours_again"]["loop"]["untimed_share_of_all"]))
for k in ("minimal", "xlib", "cairo"):
    row("ratio ours / %s (paired rounds)" % k, lambda p: spread(p["ratios"]["ours_" + k], 3))
tail = [
    "The program's loop as the X server counts it (RECORD, %d more revolutions): %.3f round trips"
    % (q["turns"], q["round_trips_per_frame"]),
    "and %.1f requests a frame. Start-up, from opening the connection to the first frame on"
    % q["requests_per_frame"],
    "screen: ours %.1f ms with %d requests and %d replies; the minimal peer as a plain Xlib"
    % (st["ours"]["connect_to_first_frame_ms"], st["ours"]["requests"], st["ours"]["replies"]),
    "client %.1f ms with %d requests and %d replies."
    % (st["minimal"]["connect_to_first_frame_ms"], st["minimal"]["requests"],
       st["minimal"]["replies"]),
    ("The program's own executable, from just before its exec to its first frame on screen:"
     " %.1f ms with %d requests." % (st["to_first_frame_ms"], st["requests"]))
    if st["from_exec"] else
    "The program's own executable was not timed from its exec: %s." % st["why_not"],
    "The benchmark's peak resident memory: %d KiB after the program's first frame in it, %d KiB"
    " at the end." % (r["memory"]["rss_after_first_frame_kib"], r["memory"]["rss_peak_kib"]),
]
lines += [""] + textwrap.wrap(" ".join(tail), 96, break_on_hyphens=False)
block = "\n".join(lines)
text = open(readme).read()
pattern = re.compile(r"(<!-- figures:begin -->\n).*?(<!-- figures:end -->)", re.S)
if not pattern.search(text):
    sys.exit("figures.sh: %s has no figures:begin/figures:end marks" % readme)
open(readme, "w").write(pattern.sub(lambda mo: mo.group(1) + block + "\n" + mo.group(2), text))
print("figures.sh: wrote the figures into %s" % readme)
PY
