#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# torvane-bench from the outside: bad arguments get the usage and exit 2; --help and --version
# answer; an unwritable samples file and an unreachable display end non-zero with one message
# before any run; a short run on a private server of its own prints one JSON object with both
# placements and every key documented, and writes one CSV row per timed frame; a run on a
# display it did not start says the placement is unknown; the text output has its headline
# lines, whose labels x11perfcomp pairs across two runs; --compare tabulates saved reports and
# refuses foreign files. Outside faults: standard output closed or full, SIGINT and SIGTERM
# during a run, the display dying, an Xvfb that is a wrapper, fails or never answers. Every
# exit status seen is one the man page lists.
set -uo pipefail
bench=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
companion=$root/bench/companion # its figures script and the list of report keys
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
statuses=" "
seen() { case "$statuses" in *" $1 "*) ;; *) statuses="$statuses$1 " ;; esac; }

# A private display of the test's own on a free number: sets $server and $number.
start_xvfb() {
  rm -f "$tmp/xfd"; mkfifo "$tmp/xfd"
  setsid Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$tmp/xfd" >/dev/null 2>&1 &
  server=$!
  read -r -t 20 number <"$tmp/xfd" || { fail "an Xvfb of the test's own did not start"; number=; }
}
stop_xvfb() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
# Waits for the child PID, killing it after SECONDS: its exit status (137 when it had to be
# killed). No subshell of this script watches it: one that a signal ends early would run the
# script's EXIT trap; and a child not yet waited for keeps its pid, so the kill hits no other.
wait_at_most() {
  timeout "$1" tail --pid="$2" -s 0.05 -f /dev/null
  [ $? -ne 124 ] || kill -KILL "$2" 2>/dev/null
  wait "$2"
}

# Fake servers named Xvfb, first in PATH: one that never answers (its 20 s run meanwhile).
mkdir -p "$tmp/silent" "$tmp/dies" "$tmp/wrap" "$tmp/none"
printf '#!/bin/sh\necho $$ >"%s/silent.pid"\nexec sleep 300\n' "$tmp" >"$tmp/silent/Xvfb"
printf '#!/bin/sh\nexit 5\n' >"$tmp/dies/Xvfb"
real_xvfb=$(command -v Xvfb)
printf '#!/bin/sh\n"%s" "$@" &\necho $! >"%s/wrapped.pid"\nwait\n' "$real_xvfb" "$tmp" >"$tmp/wrap/Xvfb"
chmod +x "$tmp"/*/Xvfb
DISPLAY= PATH="$tmp/silent:$PATH" "$bench" --revolutions 1 >"$tmp/silent.out" 2>"$tmp/silent.err" &
silent=$!

for args in "--revolutions" "--revolutions 0" "--revolutions=0" "--seconds -2" "--samples" \
            "--bogus" "--cpus 1" "--seed x" "stray" "--xvfb --display :1" "--seconds 1e-9" \
            "--json --quiet" "--compare only.json" "--compare --json a.json b.json"; do
  # shellcheck disable=SC2086
  DISPLAY= "$bench" $args >"$tmp/out" 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 2 ] || fail "'$args' exited $rc, not 2"
  grep -q '^usage: ' "$tmp/err" || fail "'$args' printed no usage"
  [ "$(grep -c '^torvane-bench: ' "$tmp/err")" -eq 1 ] || fail "'$args' printed not one error line"
done

# A short option is named as itself, not as the program; -display is --display.
"$bench" -x >/dev/null 2>"$tmp/err"
grep -q "^torvane-bench: unknown option '-x'$" "$tmp/err" || fail "-x printed: $(head -1 "$tmp/err")"
"$bench" -display :9999 --revolutions 1 >/dev/null 2>"$tmp/err"
rc=$?; seen $rc
[ $rc -eq 1 ] && grep -q '^torvane-bench: the X display :9999 cannot be reached' "$tmp/err" ||
  fail "-display :9999 exited $rc: $(head -1 "$tmp/err")"

# Answers that cannot be written, and a standard output closed from the start: status 1 with a
# message, never a report into whatever the descriptor became.
for args in "--help" "--version"; do
  "$bench" $args >/dev/full 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 1 ] && grep -q '^torvane-bench: .*cannot be written' "$tmp/err" ||
    fail "$args >/dev/full exited $rc: $(cat "$tmp/err")"
  "$bench" $args >&- 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] && grep -q '^torvane-bench: standard output is closed' "$tmp/err" ||
    fail "$args >&- exited $rc: $(cat "$tmp/err")"
done
DISPLAY= timeout -s KILL 60 "$bench" --revolutions 1 >&- 2>"$tmp/err"
rc=$?; seen $rc
[ $rc -eq 1 ] && grep -q '^torvane-bench: standard output is closed' "$tmp/err" ||
  fail "a run with standard output closed exited $rc: $(cat "$tmp/err")"
for args in "--revolutions 1" "--json --revolutions 1"; do
  # shellcheck disable=SC2086
  DISPLAY= timeout -s KILL 60 "$bench" $args >/dev/full 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 1 ] && grep -q '^torvane-bench: the report cannot be written to standard output: No space' "$tmp/err" ||
    fail "'$args' >/dev/full exited $rc: $(cat "$tmp/err")"
done

"$bench" --help >"$tmp/out" 2>&1 || fail "--help exited non-zero"
grep -q -- '--display NAME' "$tmp/out" || fail "--help names no --display"
version=$(sed -n 's/^project(Torvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$("$bench" --version)" = "torvane-bench $version" ] || fail "--version is not 'torvane-bench $version'"

# Refused before anything runs: no server is started, and it takes no time.
start=$(date +%s%N)
DISPLAY= "$bench" --samples /nonexistent/dir/s.csv >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] || fail "an unwritable samples file exited $rc, not 1"
grep -q '^torvane-bench: the samples cannot be written to /nonexistent/dir/s.csv' "$tmp/err" ||
  fail "an unwritable samples file printed: $(cat "$tmp/err")"
[ $(( ($(date +%s%N) - start) / 1000000 )) -lt 2000 ] || fail "the samples check came late"

"$bench" --display :9999 --revolutions 1 >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] || fail "an unreachable display exited $rc, not 1"
grep -q '^torvane-bench: the X display :9999 cannot be reached' "$tmp/err" ||
  fail "an unreachable display printed: $(cat "$tmp/err")"

# A screen too small for the windows side by side: an error, not windows half off the screen.
mkfifo "$tmp/fd"
Xvfb -displayfd 3 -screen 0 400x300x24 -nolisten tcp -noreset 3>"$tmp/fd" >/dev/null 2>&1 &
small=$!
if read -r -t 20 number <"$tmp/fd"; then
  "$bench" --display ":$number" --revolutions 1 >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] || fail "a screen too small exited $rc, not 1"
  grep -q '^torvane-bench: the screen (400x300) is too small' "$tmp/err" ||
    fail "a screen too small printed: $(cat "$tmp/err")"
else
  fail "the small Xvfb did not start"
fi
kill "$small"; wait "$small" 2>/dev/null

DISPLAY= "$bench" --json --revolutions 3 --seed 5 --samples "$tmp/s.csv" >"$tmp/own.json" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || { fail "the run on its own server exited $rc"; cat "$tmp/err" >&2; }
seen $rc
DISPLAY= "$bench" --json --revolutions 3 >"$tmp/own2.json" 2>"$tmp/err" || fail "a second JSON run failed"
bash "$root/scripts/with-xvfb" "$bench" --json --revolutions 2 >"$tmp/given.json" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || { fail "the run on a given display exited $rc"; cat "$tmp/err" >&2; }
python3 - "$tmp/own.json" "$tmp/given.json" "$tmp/s.csv" "$companion/report-keys.md" "$version" <<'PY' ||
import csv, json, re, sys
own, given = (json.load(open(p)) for p in sys.argv[1:3])
doc, version = open(sys.argv[4]).read(), sys.argv[5]
runners = ("ours", "minimal", "xlib", "cairo")

def keys(node):
    if isinstance(node, dict):
        for k, v in node.items():
            yield k
            yield from keys(v)
    elif isinstance(node, list):
        for v in node:
            yield from keys(v)

# The pooled speed: all revolutions over the time of all their frames, the first and the others.
def pooled_ok(f):
    us = sum(f[k]["mean"] * f[k]["count"] for k in ("frame_us", "first_frame_us"))
    return f["first_frame_us"]["count"] == f["revolutions"] and \
        abs(f["pooled_rpm"] - 60e6 * f["revolutions"] / us) <= 1e-6 * f["pooled_rpm"]

for report in (own, given):
    missing = {k for k in keys(report) if "`%s`" % k not in doc}
    assert not missing, ("keys not in report-keys.md", missing)
    assert report["schema"] == 2 and report["version"] == version, report["version"]
    assert report["complete"] is True and "stopped_by" not in report, report["complete"]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", report["date"]), report["date"]
    assert report["host"] and report["kernel"].startswith("Linux "), report["kernel"]
    assert report["build"]["version"] == version and report["build"]["git"], report["build"]
    b = report["build"]
    assert re.fullmatch(r"\S+ \d+\.\d+.*", b["compiler"]) and b["type"] and "-std=c++" in b["flags"], b
    assert "--json" in report["command_line"], report["command_line"]
    d = report["display"]
    assert re.fullmatch(r"\d+\.\d+\.\d+", d["release"]), d
    assert d["depth"] > 0 and d["width"] > 0 and d["height"] > 0 and d["name"], d
    assert report["requests"]["counted"], report["requests"]
    assert report["requests"]["round_trips_per_frame"] >= 1, report["requests"]
    assert report["picture"]["width"] > 0 and report["picture"]["height"] > 0
    st = report["start"]
    assert st["from_exec"] is True, st  # the built program beside the build's benchmark
    assert 0 < st["to_connection_ms"] < st["to_first_frame_ms"], st
    assert st["requests"] > 0 and "why_not" not in st, st
    for p in report["placements"]:
        for when in ("start", "end"):
            assert len(p["load_average"][when]) == 3 and all(v >= 0 for v in p["load_average"][when]), p["load_average"]
        for k in ("median", "p25", "p75"):
            assert p["round_trip_us"][k] > 0, p["round_trip_us"]
        for r in runners:
            f = p["runners"][r]
            assert f["revolutions"] == p["rounds"], (r, f["revolutions"], p["rounds"])
            for key in ("frame_us", "first_frame_us", "speed_rpm"):
                s = f[key]
                assert 0 < s["min"] <= s["p25"] <= s["median"] <= s["p75"] <= s["max"], (r, key, s)
            assert pooled_ok(f), (r, f)
        again = p["ours_again"]
        assert again["turns"] == p["rounds"] == again["ours"]["revolutions"], again
        assert again["loop"]["turn_us"]["count"] == again["turns"], again["loop"]
        assert 0 < again["loop"]["untimed_share_of_all"] < 1, again["loop"]
        assert pooled_ok(again["ours"]), again["ours"]
        assert set(p["ratios"]) == {"ours_minimal", "ours_xlib", "ours_cairo"}, p["ratios"]
        assert all(v["count"] == p["rounds"] and v["median"] > 0 for v in p["ratios"].values())
        assert 0 < p["loop"]["untimed_share"]["median"] < 1, p["loop"]
        assert re.fullmatch(r" *\d+\.\d", p["readouts"]["current"]), p["readouts"]
        assert p["round_trip_limit_rpm"] > 0, p

assert own["display"]["private_server"] and own["seed"] == 5
assert own["command_line"].endswith(" --json --revolutions 3 --seed 5 --samples " + sys.argv[3]), own["command_line"]
assert [p["placement"] for p in own["placements"]] == ["same-cpu", "two-cpus"]
same, two = own["placements"]
assert same["client_cpu"] == same["server_cpu"] >= 0, same
assert two["client_cpu"] != two["server_cpu"] and two["server_cpu"] >= 0, two
assert not given["display"]["private_server"] and "server_command_line" not in given["display"]
assert re.fullmatch(r"\S*Xvfb .*-screen 0 2560x1600x24 .*-noreset.*", own["display"]["server_command_line"]), own["display"]
assert [(p["placement"], p["server_cpu"]) for p in given["placements"]] == [("unknown", -1)]

rows = list(csv.DictReader(open(sys.argv[3])))
for placement in ("same-cpu", "two-cpus"):
    for r in runners:
        frames = [x for x in rows if x["runner"] == r and x["placement"] == placement]
        assert len(frames) == 3 * 20, (placement, r, len(frames))
        assert [int(x["frame"]) for x in frames[:20]] == list(range(20))
PY
  fail "the JSON or the samples are wrong"

# The headline lines: a frame and a revolution line per runner and placement, the label the
# same in every run, so that x11perfcomp pairs all 16 of two runs, each with two rates.
# A word of the command line with an escape sequence (a file name) is shown escaped.
DISPLAY= "$bench" --revolutions 2 --samples "$tmp/s"$'\e'"[2J.csv" >"$tmp/text" 2>"$tmp/err" ||
  fail "the text run failed: $(cat "$tmp/err")"
! grep -q $'\e' "$tmp/text" && grep -qF "'$tmp/s\u001B[2J.csv'" "$tmp/text" ||
  fail "the text run printed a raw escape: $(grep -m1 '^run ' "$tmp/text" | cat -v)"
DISPLAY= "$bench" --quiet --revolutions 2 >"$tmp/quiet" 2>"$tmp/err" || fail "the quiet run failed: $(cat "$tmp/err")"
headline='^ +[0-9]+ reps @ +[0-9.]+ msec \( *[0-9.]+/sec\): (ours|minimal|xlib|cairo) (frame|revolution), (same-cpu|two-cpus)$'
[ "$(grep -cE "$headline" "$tmp/text")" -eq 16 ] || fail "not 16 headline lines in: $(cat "$tmp/text")"
[ "$(grep -cE "$headline" "$tmp/quiet")" -eq 16 ] && [ "$(grep -cvE "$headline|^$" "$tmp/quiet")" -eq 0 ] ||
  fail "--quiet printed more or less than the headline lines: $(cat "$tmp/quiet")"
x11perfcomp "$tmp/text" "$tmp/quiet" >"$tmp/perfcomp" 2>&1 || fail "x11perfcomp failed: $(cat "$tmp/perfcomp")"
paired=$(grep -cE '^ *[0-9]+\.[0-9] +[0-9]+\.[0-9] +(ours|minimal|xlib|cairo) (frame|revolution), ' "$tmp/perfcomp")
zeros=$(grep -cE '(^| )0\.0 ' "$tmp/perfcomp")
[ "$paired" -eq 16 ] && [ "$zeros" -eq 0 ] || fail "x11perfcomp paired $paired lines ($zeros zeros): $(cat "$tmp/perfcomp")"

# Saved reports compared: one table with every runner's frame and speed and the ratios per
# placement; a report against itself marks nothing; a foreign or unreadable file is refused.
"$bench" --compare "$tmp/own.json" "$tmp/own2.json" "$tmp/given.json" >"$tmp/table" 2>"$tmp/err"
rc=$?; seen $rc
[ $rc -eq 0 ] || fail "--compare exited $rc: $(cat "$tmp/err")"
for want in '^placement same-cpu +1 +2 +3$' '^placement two-cpus ' '^placement unknown ' \
            '^  ours frame, us +[0-9.]+ \([0-9.]+-[0-9.]+\) +[0-9.]+ \([0-9.]+-[0-9.]+\)( \*)? +-$' \
            '^  cairo speed, rpm +[0-9]+ \(' '^  ratio ours_minimal +[0-9.]+ \(' "^1: $tmp/own.json \\(" \
            "^A ratio ours_X is the program's revolution time over X's in the same round: below 1 the program is faster"; do
  grep -qE "$want" "$tmp/table" || fail "the table lacks '$want': $(cat "$tmp/table")"
done
"$bench" --compare "$tmp/own.json" "$tmp/own.json" >"$tmp/table" 2>&1
! grep -q ' \*$' "$tmp/table" && grep -q 'no report.s quartile range lies apart' "$tmp/table" ||
  fail "a report against itself is marked: $(cat "$tmp/table")"
echo '{"name": "something else", "placements": []}' >"$tmp/foreign.json"
for bad in "$tmp/text:is not a torvane-bench report: it is not JSON" \
           "$tmp/foreign.json:is not a torvane-bench report: it has no schema" \
           "$tmp/missing.json:cannot be read: No such file" "$tmp:cannot be read: Is a directory"; do
  file=${bad%%:*}; want=${bad#*:}
  "$bench" --compare "$tmp/own.json" "$file" >"$tmp/out" 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 1 ] && [ ! -s "$tmp/out" ] && grep -qF "torvane-bench: $file $want" "$tmp/err" ||
    fail "--compare of $file exited $rc: $(cat "$tmp/err")"
done
# Hostile reports: a NUL or an escape sequence in a string is shown as a visible escape and the
# whole table is printed; a report of 16 MiB costs what its values cost, and is refused past a
# bound on them, also under a memory limit, where it ends with a message, never with an abort.
python3 - "$tmp/own.json" "$tmp/nul.json" "$tmp/zeros.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
r["host"] = "a\u0000b\u001b[2J"
json.dump(r, open(sys.argv[2], "w"))
with open(sys.argv[3], "w") as f:
    f.write("[" + ",".join(["0"] * ((16 << 20) // 2 - 1)) + "]")
PY
"$bench" --compare "$tmp/own.json" "$tmp/own.json" >"$tmp/table" 2>&1
"$bench" --compare "$tmp/own.json" "$tmp/nul.json" >"$tmp/nul.table" 2>"$tmp/err"
rc=$?; seen $rc
[ $rc -eq 0 ] && [ "$(wc -l <"$tmp/nul.table")" -eq "$(wc -l <"$tmp/table")" ] &&
  grep -qF ', a\u0000b\u001B[2J, torvane-bench ' "$tmp/nul.table" && ! grep -q $'\e' "$tmp/nul.table" ||
  fail "--compare of a report with a NUL exited $rc: $(cat -v "$tmp/nul.table")"
for case in "200000:it is not JSON (more than 100000 values at line 1)" "40000:"; do
  limit=${case%%:*}; want=${case#*:}
  (ulimit -v "$limit"; exec "$bench" --compare "$tmp/zeros.json" "$tmp/own.json") >"$tmp/out" 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 1 ] && [ ! -s "$tmp/out" ] && [ "$(grep -c '^torvane-bench: ' "$tmp/err")" -eq 1 ] &&
    grep -qF "$want" "$tmp/err" ||
    fail "a report of 16 MiB of zeros under a limit of $limit KiB exited $rc: $(cat "$tmp/err")"
done

grep -qE '^picture [0-9]+x[0-9]+; the order of each round drawn from seed [0-9]+$' "$tmp/text" ||
  fail "the text names no seed"

# The README's figures from one short run, into a copy with the marks, and the plot.
printf 'before\n<!-- figures:begin -->\nold\n<!-- figures:end -->\nafter\n' >"$tmp/README.md"
if bash "$companion/figures.sh" "$bench" "$tmp/README.md" 2 9 "$tmp/plot.png" >"$tmp/out" 2>"$tmp/err"; then
  for want in '^before$' '^after$' \
              '^\| ratio ours / minimal \(paired rounds\) \| [0-9.]+ \([0-9.]+-[0-9.]+\) \| [0-9.]+ ' \
              '^\| ours frame, us \| '; do
    grep -qE "$want" "$tmp/README.md" || fail "the figures lack '$want'"
  done
  tr '\n' ' ' <"$tmp/README.md" |
    grep -qE 'torvane-bench --xvfb --revolutions 2 --seed 9.*: [0-9.]+ round trips and' ||
    fail "the figures name no command or no count of round trips"
  ! grep -q '^old$' "$tmp/README.md" || fail "the old figures are still there"
  [ "$(head -c 4 "$tmp/plot.png" | tail -c 3)" = "PNG" ] || fail "figures.sh drew no PNG"
else
  fail "figures.sh failed: $(cat "$tmp/err")"
fi

# SIGINT and SIGTERM during a run on a display of the test's own: once the peers' windows are
# up and rounds turn, the signal ends the run with the rounds measured so far, marked
# incomplete, and 128 + the signal.
wait_for_peers() {
  for _ in $(seq 300); do
    [ "$(xwininfo -display ":$number" -root -children 2>/dev/null | grep -c '120x128+')" -ge 3 ] && return 0
    sleep 0.1
  done
  return 1
}
# Starts a long run on the display with the further options given (standard output to OUT),
# sends it SIGNAL once the peers' windows show, and checks that it exits with STATUS.
signal_a_run() {
  local signal=$1 status=$2 out=$3
  shift 3
  "$bench" --display ":$number" "$@" --revolutions 1000000 >"$out" 2>"$tmp/err" &
  pid=$!
  wait_for_peers || fail "the peers' windows never showed"
  sleep 1
  kill -"$signal" $pid; wait $pid
  rc=$?; seen $rc
  [ $rc -eq "$status" ] || fail "SIG$signal exited $rc, not $status: $(cat "$tmp/err")"
}
start_xvfb 1280x800x24
if [ -n "$number" ]; then
  signal_a_run INT 130 "$tmp/int.json" --json
  grep -q '^torvane-bench: ended by SIGINT' "$tmp/err" || fail "SIGINT printed: $(cat "$tmp/err")"
  python3 - "$tmp/int.json" "$companion/report-keys.md" <<'PY' || fail "the JSON of a run ended by SIGINT is wrong"
import json, sys
r = json.load(open(sys.argv[1]))
doc = open(sys.argv[2]).read()
assert r["complete"] is False and r["stopped_by"] == "SIGINT", r.get("complete")
assert "`stopped_by`" in doc and "`complete`" in doc
(p,) = r["placements"]
assert p["placement"] == "unknown" and p["rounds"] > 0, p["rounds"]
for name in ("ours", "minimal", "xlib", "cairo"):
    assert p["runners"][name]["revolutions"] == p["rounds"], (name, p["runners"][name]["revolutions"])
assert r["requests"]["counted"] is False
PY
  "$bench" --compare "$tmp/given.json" "$tmp/int.json" >"$tmp/table" 2>"$tmp/err" &&
    grep -q 'incomplete: ended by SIGINT' "$tmp/table" || fail "--compare of an incomplete run: $(cat "$tmp/err")"

  signal_a_run TERM 143 "$tmp/term.txt"
  grep -q '^incomplete: ended by SIGTERM' "$tmp/term.txt" &&
    [ "$(grep -cE '^ +[0-9]+ reps @ .*: ours frame, unknown$' "$tmp/term.txt")" -eq 1 ] ||
    fail "the text of a run ended by SIGTERM: $(cat "$tmp/term.txt")"

  # Another client destroys a runner's window: the run ends with the rounds measured until
  # then, none of the failed frames among them, marked incomplete with the runner named, and
  # status 3, as for a lost display.
  for case in "torvane-bench: minimal:minimal" "Torvane for Windows:ours"; do
    title=${case%:*}; runner=${case##*:}
    "$bench" --display ":$number" --json --revolutions 1000000 >"$tmp/lost.json" 2>"$tmp/err" &
    pid=$!
    wait_for_peers || fail "the peers' windows never showed"
    sleep 1
    window=$(xwininfo -display ":$number" -name "$title" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    python3 - ":$number" "$window" <<'PY' || fail "the window '$title' ($window) could not be destroyed"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDestroyWindow.argtypes = x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(sys.argv[1].encode())
assert d and int(sys.argv[2], 16)
x.XDestroyWindow(d, int(sys.argv[2], 16))
x.XSync(d, 0)
x.XCloseDisplay(d)
PY
    wait_at_most 30 $pid
    rc=$?; seen $rc
    [ $rc -eq 3 ] && grep -q "^torvane-bench: the run ended when the runner $runner was lost: " "$tmp/err" ||
      fail "the loss of $runner's window exited $rc: $(cat "$tmp/err")"
    python3 - "$tmp/lost.json" "$runner" <<'PY' || fail "the report of a run that lost $runner is wrong"
import json, sys
r, runner = json.load(open(sys.argv[1])), sys.argv[2]
assert r["complete"] is False and "stopped_by" not in r, r["complete"]
assert r["lost"]["what"] == "runner" and r["lost"]["runner"] == runner, r["lost"]
(p,) = r["placements"]
assert p["rounds"] > 0 and all(f["revolutions"] == p["rounds"] for f in p["runners"].values())
assert r["requests"]["counted"] is False
PY
  done

  # The display dies under the run: the benchmark says so in its own name, with a status its
  # man page lists.
  "$bench" --display ":$number" --revolutions 1000000 >/dev/null 2>"$tmp/err" &
  pid=$!
  wait_for_peers || fail "the peers' windows never showed"
  stop_xvfb
  wait $pid
  rc=$?; seen $rc
  [ $rc -eq 3 ] && grep -q '^torvane-bench: the connection to the X server was lost$' "$tmp/err" ||
    fail "the display's death exited $rc: $(cat "$tmp/err")"
fi

# The private server dies under the run: status 3 with the message, and the rounds measured
# until then are reported, also with --quiet. A wrapper named Xvfb tells the test the server's
# display number and pid.
mkdir -p "$tmp/told"
cat >"$tmp/told/Xvfb" <<SH
#!/bin/bash
args=(); fd=
while [ \$# -gt 0 ]; do
  if [ "\$1" = -displayfd ]; then fd=\$2; shift 2; else args+=("\$1"); shift; fi
done
rm -f "$tmp/told/fifo"; mkfifo "$tmp/told/fifo"
"$real_xvfb" "\${args[@]}" -displayfd 3 3>"$tmp/told/fifo" &
echo \$! >"$tmp/told/pid"
read -r n <"$tmp/told/fifo"
echo "\$n" >"$tmp/told/number"
echo "\$n" >&"\$fd"
wait
SH
chmod +x "$tmp/told/Xvfb"
for mode in --quiet --json; do
  rm -f "$tmp/told/number" "$tmp/told/pid"
  DISPLAY= PATH="$tmp/told:$PATH" "$bench" $mode --revolutions 1000000 >"$tmp/died.out" 2>"$tmp/err" &
  pid=$!
  for _ in $(seq 200); do [ -s "$tmp/told/number" ] && break; sleep 0.1; done
  number=$(cat "$tmp/told/number" 2>/dev/null)
  wait_for_peers || fail "the peers' windows never showed on the private server"
  sleep 1
  kill -KILL "$(cat "$tmp/told/pid")"
  wait_at_most 30 $pid
  rc=$?; seen $rc
  [ $rc -eq 3 ] && grep -qx 'torvane-bench: the connection to the X server was lost' "$tmp/err" ||
    fail "the private server's death ($mode) exited $rc: $(cat "$tmp/err")"
  if [ $mode = --quiet ]; then
    [ "$(grep -cE "$headline" "$tmp/died.out")" -eq 8 ] && grep -q ' same-cpu$' "$tmp/died.out" ||
      fail "--quiet gave no partial report when the server died: $(cat "$tmp/died.out")"
  else
    python3 - "$tmp/died.out" <<'PY' || fail "the JSON of a run whose server died is wrong"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["complete"] is False and r["lost"] == {"what": "display", "why": "the connection to the X server was lost"}, r.get("lost")
(p,) = r["placements"]
assert p["placement"] == "same-cpu" and p["rounds"] > 0, p["rounds"]
assert r["requests"]["counted"] is False
PY
  fi
done
stop_xvfb

# The private server is a process group: a wrapper named Xvfb and the server it starts both
# end with the run.
DISPLAY= PATH="$tmp/wrap:$PATH" "$bench" --revolutions 1 >/dev/null 2>"$tmp/err" ||
  fail "the run on a wrapped Xvfb failed: $(cat "$tmp/err")"
if [ -s "$tmp/wrapped.pid" ]; then
  sleep 0.2
  ! kill -0 "$(cat "$tmp/wrapped.pid")" 2>/dev/null ||
    { fail "the server under the wrapper was left running"; kill "$(cat "$tmp/wrapped.pid")"; }
else
  fail "the wrapper did not start the server"
fi

# A server that does not start says what was seen.
for case in "dies:Xvfb did not start: Xvfb exited with status 5 before it took clients" \
            "none:Xvfb did not start: Xvfb cannot be run (is the xvfb package installed?)"; do
  dir=${case%%:*}; want=${case#*:}
  DISPLAY= PATH="$tmp/$dir" "$bench" --revolutions 1 >/dev/null 2>"$tmp/err"
  rc=$?; seen $rc
  [ $rc -eq 1 ] && grep -qxF "torvane-bench: $want" "$tmp/err" ||
    fail "an Xvfb that is '$dir' exited $rc: $(cat "$tmp/err")"
done
wait $silent
rc=$?; seen $rc
[ $rc -eq 1 ] && grep -qxF "torvane-bench: Xvfb did not start: it is running but gave no display number in 20 s" "$tmp/silent.err" ||
  fail "a silent Xvfb exited $rc: $(cat "$tmp/silent.err")"
[ -s "$tmp/silent.pid" ] && ! kill -0 "$(cat "$tmp/silent.pid")" 2>/dev/null ||
  fail "the silent server was left running"

# One signal ends a run that waits on a display that does not answer, at once, with a message:
# a server that takes the connection and stays silent (a socket of the test's own under a free
# display number, claimed by its lock file as servers claim it), and an authority file without
# end (/dev/zero), on a display that works.
python3 - "$tmp/silent.display" <<'PY' &
import os, signal, socket, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))  # the lock and the socket go with it
for n in range(300, 600):
    lock, path = "/tmp/.X%d-lock" % n, "/tmp/.X11-unix/X%d" % n
    try:
        fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    except FileExistsError:
        continue
    os.write(fd, b"%10d\n" % os.getpid()); os.close(fd)
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
    except OSError:
        os.unlink(lock); continue
    s.listen(4)
    try:
        open(sys.argv[1], "w").write("%d\n" % n)
        s.settimeout(60)
        conn, _ = s.accept()  # and never a byte in answer
        open(sys.argv[1] + ".accepted", "w").close()
        time.sleep(60)
    finally:
        os.unlink(path); os.unlink(lock)
    break
PY
mute=$!
for _ in $(seq 200); do [ -s "$tmp/silent.display" ] && break; sleep 0.05; done
start_xvfb 640x480x24
for case in "INT:130:silent" "TERM:143:zero"; do
  IFS=: read -r signal status kind <<<"$case"
  if [ "$kind" = silent ]; then
    display=":$(cat "$tmp/silent.display" 2>/dev/null)"
    "$bench" --display "$display" --revolutions 1 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    for _ in $(seq 200); do [ -e "$tmp/silent.display.accepted" ] && break; sleep 0.05; done
  else
    display=":$number"
    XAUTHORITY=/dev/zero "$bench" --display "$display" --revolutions 1 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    for _ in $(seq 200); do
      ls -l "/proc/$pid/fd" 2>/dev/null | grep -q ' /dev/zero$' && break
      sleep 0.05
    done
  fi
  sent=$(date +%s%N)
  kill -"$signal" $pid
  wait_at_most 10 $pid
  rc=$?; seen $rc
  took=$(( ($(date +%s%N) - sent) / 1000000 ))
  [ $rc -eq "$status" ] && [ ! -s "$tmp/out" ] &&
    grep -qxF "torvane-bench: ended by SIG$signal while connecting to the X display \"$display\", which has not answered" "$tmp/err" ||
    fail "SIG$signal while the $kind display ($display) did not answer exited $rc after $took ms: $(cat "$tmp/err")"
done
kill $mute 2>/dev/null; wait $mute 2>/dev/null
stop_xvfb

# The man page: every status seen here is in its list, and it names no file of the source tree,
# which the package does not install.
man="$root/man/torvane-bench.1"
listed=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man" | sed -n 's/^\.B \([0-9]*\)$/\1/p' | tr '\n' ' ')
for rc in $statuses; do
  case " $listed " in *" $rc "*) ;; *) fail "status $rc is not in the man page's list ($listed)" ;; esac
done
! grep -nE 'bench/companion|\.md\b|plot\.sh|figures\.sh' "$man" || fail "the man page names files the package does not install"

[ $failures -eq 0 ] && echo "torvane-bench command line: all checks passed"
exit $((failures > 0))
