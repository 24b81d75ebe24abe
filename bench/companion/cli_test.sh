#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# torvane-bench from the outside: bad arguments get the usage and exit 2; --help and --version
# answer; an unwritable samples file and an unreachable display end non-zero with one message
# before any run; a short run on a private server of its own prints one JSON object with both
# placements and every key documented, and writes one CSV row per timed frame; a run on a
# display it did not start says the placement is unknown; the text output has its headline.
set -uo pipefail
bench=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for args in "--revolutions" "--revolutions 0" "--revolutions=0" "--seconds -2" "--samples" \
            "--bogus" "--cpus 1" "--seed x" "stray" "--xvfb --display :1"; do
  # shellcheck disable=SC2086
  DISPLAY= "$bench" $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] || fail "'$args' exited $rc, not 2"
  grep -q '^usage: ' "$tmp/err" || fail "'$args' printed no usage"
  [ "$(grep -c '^torvane-bench: ' "$tmp/err")" -eq 1 ] || fail "'$args' printed not one error line"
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
bash "$root/scripts/with-xvfb" "$bench" --json --revolutions 2 >"$tmp/given.json" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || { fail "the run on a given display exited $rc"; cat "$tmp/err" >&2; }
python3 - "$tmp/own.json" "$tmp/given.json" "$tmp/s.csv" "$here/report-keys.md" "$version" <<'PY' ||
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

for report in (own, given):
    missing = {k for k in keys(report) if "`%s`" % k not in doc}
    assert not missing, ("keys not in report-keys.md", missing)
    assert report["schema"] == 1 and report["version"] == version, report["version"]
    d = report["display"]
    assert re.fullmatch(r"\d+\.\d+\.\d+", d["release"]), d
    assert d["depth"] > 0 and d["width"] > 0 and d["height"] > 0 and d["name"], d
    assert report["requests"]["counted"], report["requests"]
    assert report["requests"]["round_trips_per_frame"] >= 1, report["requests"]
    assert report["picture"]["width"] > 0 and report["picture"]["height"] > 0
    assert report["start"]["to_first_frame_ms"] > 0
    for p in report["placements"]:
        for k in ("median", "p25", "p75"):
            assert p["round_trip_us"][k] > 0, p["round_trip_us"]
        for r in runners:
            f = p["runners"][r]
            assert f["revolutions"] == p["rounds"], (r, f["revolutions"], p["rounds"])
            for key in ("frame_us", "first_frame_us", "speed_rpm"):
                s = f[key]
                assert 0 < s["min"] <= s["p25"] <= s["median"] <= s["p75"] <= s["max"], (r, key, s)
        assert set(p["ratios"]) == {"ours_minimal", "ours_xlib", "ours_cairo"}, p["ratios"]
        assert all(v["count"] == p["rounds"] and v["median"] > 0 for v in p["ratios"].values())
        assert 0 < p["loop"]["untimed_share"]["median"] < 1, p["loop"]
        assert re.fullmatch(r" *\d+\.\d", p["readouts"]["current"]), p["readouts"]
        assert p["round_trip_limit_rpm"] > 0, p

assert own["display"]["private_server"] and own["seed"] == 5
assert [p["placement"] for p in own["placements"]] == ["same-cpu", "two-cpus"]
same, two = own["placements"]
assert same["client_cpu"] == same["server_cpu"] >= 0, same
assert two["client_cpu"] != two["server_cpu"] and two["server_cpu"] >= 0, two
assert not given["display"]["private_server"]
assert [(p["placement"], p["server_cpu"]) for p in given["placements"]] == [("unknown", -1)]

rows = list(csv.DictReader(open(sys.argv[3])))
for placement in ("same-cpu", "two-cpus"):
    for r in runners:
        frames = [x for x in rows if x["runner"] == r and x["placement"] == placement]
        assert len(frames) == 3 * 20, (placement, r, len(frames))
        assert [int(x["frame"]) for x in frames[:20]] == list(range(20))
PY
  fail "the JSON or the samples are wrong"

DISPLAY= "$bench" --revolutions 2 >"$tmp/text" 2>"$tmp/err" || fail "the text run failed: $(cat "$tmp/err")"
[ "$(grep -cE '^ +[0-9]+ reps @ +[0-9.]+ msec \( *[0-9.]+/sec\): ours frame, (same-cpu|two-cpus), [0-9]+ rpm$' "$tmp/text")" -eq 2 ] ||
  fail "no headline per placement in: $(cat "$tmp/text")"
grep -qE '^picture [0-9]+x[0-9]+; the order of each round drawn from seed [0-9]+$' "$tmp/text" ||
  fail "the text names no seed"

# The README's figures from one short run, into a copy with the marks, and the plot.
printf 'before\n<!-- figures:begin -->\nold\n<!-- figures:end -->\nafter\n' >"$tmp/README.md"
if bash "$here/figures.sh" "$bench" "$tmp/README.md" 2 9 "$tmp/plot.png" >"$tmp/out" 2>"$tmp/err"; then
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

[ $failures -eq 0 ] && echo "torvane-bench command line: all checks passed"
exit $((failures > 0))
