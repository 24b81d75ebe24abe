#!/usr/bin/env bash
# torvane-bench from the outside: bad arguments get the usage and exit 2, a display that cannot
# be reached ends non-zero with a message, and a short run on a private Xvfb prints one JSON
# object with every figure and writes one CSV row per timed frame.
set -uo pipefail
bench=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for args in "--revolutions" "--revolutions 0" "--seconds -2" "--samples" "--bogus"; do
  # shellcheck disable=SC2086
  DISPLAY= "$bench" $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] || fail "'$args' exited $rc, not 2"
  grep -q '^usage: ' "$tmp/err" || fail "'$args' printed no usage"
done

DISPLAY=:9999 "$bench" --revolutions 1 >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -ne 0 ] || fail "an unreachable display exited 0"
grep -q 'torvane-bench: ' "$tmp/err" || fail "an unreachable display printed no message"

bash "$root/scripts/with-xvfb" "$bench" --json --revolutions 3 --samples "$tmp/s.csv" \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || { fail "the run exited $rc"; cat "$tmp/err" >&2; }
python3 - "$tmp/out" "$tmp/s.csv" <<'PY' || fail "the JSON or the samples are wrong"
import csv, json, sys
report = json.load(open(sys.argv[1]))
for runner in ("ours", "xlib", "xlib_woken", "cairo"):
    r = report[runner]
    assert r["revolutions"] == 3, (runner, r["revolutions"])
    for key in ("frame_us", "issue_us", "wait_us", "untimed_us", "rpm"):
        s = r[key]
        assert s["count"] > 0 and 0 < s["min"] <= s["median"] <= s["p95"] <= s["max"], (runner, key, s)
    f = r["frame_us"]
    # The frame is the issue plus the wait, up to the clock reading between them.
    mean = r["issue_us"]["mean"] + r["wait_us"]["mean"]
    assert abs(f["mean"] - mean) < 0.01 * f["mean"] + 1, (runner, f["mean"], mean)
assert report["program"]["steps"] == 3 + 1  # the warm-up step counts in the readouts too
assert report["program"]["current"].strip(), report["program"]
assert report["start"]["to_first_frame_ms"] > 0
assert report["memory"]["rss_peak_kib"] >= report["memory"]["rss_after_first_frame_kib"] > 0
assert report["width"] > 0 and report["height"] > 0
rows = list(csv.DictReader(open(sys.argv[2])))
for runner in ("ours", "xlib", "xlib_woken", "cairo"):
    frames = [r for r in rows if r["runner"] == runner]
    assert len(frames) == 3 * 20, (runner, len(frames))
    assert [int(r["frame"]) for r in frames[:20]] == list(range(20))
PY

[ $failures -eq 0 ] && echo "torvane-bench command line: all checks passed"
exit $((failures > 0))
