#!/usr/bin/env bash
# Plots a torvane-bench samples file (--samples FILE): the time of every timed frame over the
# run, one line per runner, as a PNG. Needs gnuplot (scripts/install-deps installs it).
#   plot.sh SAMPLES.csv OUT.png [TITLE]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: plot.sh SAMPLES.csv OUT.png [TITLE]" >&2; exit 2; }
samples=$1 out=$2 title=${3:-"torvane-bench: time of each frame (draw, copy, round trip)"}
command -v gnuplot >/dev/null || { echo "plot.sh: gnuplot is not installed (scripts/install-deps)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Two files per runner: every frame (its number over the run and its time), and the mean frame
# time of each revolution. Revolutions are numbered from 0, so revolution * 20 + frame counts a
# runner's frames in order.
runners=(ours xlib xlib_woken cairo)
for r in "${runners[@]}"; do
  awk -F, -v r="$r" 'NR > 1 && $1 == r { print $2 * 20 + $3, $4 }' "$samples" >"$tmp/$r.dat"
  [ -s "$tmp/$r.dat" ] || { echo "plot.sh: no samples of '$r' in $samples" >&2; exit 1; }
  awk -F, -v r="$r" 'NR > 1 && $1 == r { s[$2] += $4; n[$2]++ }
    END { for (k in s) print k * 20 + 10, s[k] / n[k] }' "$samples" | sort -n >"$tmp/$r.mean"
done

# The scale ends at the 99.5th percentile of all frames, so that a few stalls of the machine do
# not flatten everything else; how many lie above is said in the key.
cat "$tmp"/*.dat | awk '{ print $2 }' | sort -g >"$tmp/all"
count=$(wc -l <"$tmp/all")
ymax=$(awk -v n="$count" 'NR == int(n * 0.995) + 1 { printf "%d", $1 * 1.1 + 1; exit }' "$tmp/all")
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
     "$tmp/xlib_woken.dat" using 1:2 with dots lc rgb "#40a0a0" notitle, \
     "$tmp/cairo.dat" using 1:2 with dots lc rgb "#008000" notitle, \
     "$tmp/ours.mean" using 1:2 with lines lw 2 lc rgb "#c00040" title "ours (the program's path)", \
     "$tmp/xlib.mean" using 1:2 with lines lw 2 lc rgb "#0040c0" title "raw Xlib", \
     "$tmp/xlib_woken.mean" using 1:2 with lines lw 2 lc rgb "#40a0a0" title "raw Xlib, server woken before each frame", \
     "$tmp/cairo.mean" using 1:2 with lines lw 2 lc rgb "#008000" title "cairo"
GP
echo "plot.sh: wrote $out"
