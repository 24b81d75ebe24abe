#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plots a torvane-bench samples file (--samples FILE): the time of every timed frame over the
# run in one CPU placement, one line per runner, as a PNG. Needs gnuplot (scripts/install-deps
# installs it).
#   plot.sh SAMPLES.csv OUT.png [PLACEMENT [TITLE]]     PLACEMENT: same-cpu (default), two-cpus,
#                                                       unknown
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: plot.sh SAMPLES.csv OUT.png [PLACEMENT [TITLE]]" >&2; exit 2; }
samples=$1 out=$2 placement=${3:-same-cpu}
title=${4:-"torvane-bench, $placement: time of each frame (draw, copy, round trip)"}
command -v gnuplot >/dev/null || { echo "plot.sh: gnuplot is not installed (scripts/install-deps)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Two files per runner: every frame (its number over the run and its time), and the mean frame
# time of each revolution. Revolutions are numbered from 0, so revolution * 20 + frame counts a
# runner's frames in order.
runners=(ours minimal xlib cairo)
for r in "${runners[@]}"; do
  awk -F, -v r="$r" -v p="$placement" 'NR > 1 && $1 == p && $2 == r { print $3 * 20 + $4, $5 }' \
    "$samples" >"$tmp/$r.dat"
  [ -s "$tmp/$r.dat" ] || { echo "plot.sh: no samples of '$r' in placement '$placement' in $samples" >&2; exit 1; }
  awk -F, -v r="$r" -v p="$placement" 'NR > 1 && $1 == p && $2 == r { s[$3] += $5; n[$3]++ }
    END { for (k in s) print k * 20 + 10, s[k] / n[k] }' "$samples" | sort -n >"$tmp/$r.mean"
done

# The scale ends a tenth above the 99.5th percentile of all frames (interpolated between the
# sorted frames at h = 0.995 (n - 1), as every quantile of the benchmark), so that a few stalls
# of the machine do not flatten everything else; how many lie above is said in the key.
cat "$tmp"/*.dat | awk '{ print $2 }' | sort -g >"$tmp/all"
count=$(wc -l <"$tmp/all")
ymax=$(awk '{ v[NR - 1] = $1 }
  END { h = 0.995 * (NR - 1); i = int(h); q = v[i]; if (i + 1 < NR) q += (h - i) * (v[i + 1] - v[i])
        printf "%d", q * 1.1 + 1 }' "$tmp/all")
above=$(awk -v y="$ymax" '$1 > y { n++ } END { print n + 0 }' "$tmp/all")

gnuplot <<GP
set terminal png size 900,480 font "DejaVuSans,9"
set output "$out"
set title "$title"
set xlabel "frame of the run (20 per revolution)"
set ylabel "microseconds"
set key top right
set grid ytics
set yrange [0:$ymax]
set label 1 "$above of $count frames lie above ${ymax} us" at graph 0.01, graph 0.96 left
# Dots: single frames; lines: the mean frame time of each revolution.
plot "$tmp/ours.dat" using 1:2 with dots lc rgb "#c00040" notitle, \
     "$tmp/xlib.dat" using 1:2 with dots lc rgb "#0040c0" notitle, \
     "$tmp/minimal.dat" using 1:2 with dots lc rgb "#a06000" notitle, \
     "$tmp/cairo.dat" using 1:2 with dots lc rgb "#008000" notitle, \
     "$tmp/ours.mean" using 1:2 with lines lw 2 lc rgb "#c00040" title "ours (the program's path)", \
     "$tmp/minimal.mean" using 1:2 with lines lw 2 lc rgb "#a06000" title "minimal Xlib client", \
     "$tmp/xlib.mean" using 1:2 with lines lw 2 lc rgb "#0040c0" title "raw Xlib, geometry per frame", \
     "$tmp/cairo.mean" using 1:2 with lines lw 2 lc rgb "#008000" title "cairo"
GP
echo "plot.sh: wrote $out"
