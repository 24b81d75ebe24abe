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

# One file per runner: the frame's number over the run, and its time. The runner's revolutions
# are numbered from 0, so revolution * 20 + frame counts its frames in order.
runners=(ours xlib xlib_woken cairo)
for r in "${runners[@]}"; do
  awk -F, -v r="$r" 'NR > 1 && $1 == r { print $2 * 20 + $3, $4 }' "$samples" >"$tmp/$r.dat"
  [ -s "$tmp/$r.dat" ] || { echo "plot.sh: no samples of '$r' in $samples" >&2; exit 1; }
done

gnuplot <<GP
set terminal pngcairo size 900,480 font "sans,10"
set output "$out"
set title "$title"
set xlabel "frame of the run (20 per revolution)"
set ylabel "microseconds"
set key top right
set grid ytics
set yrange [0:*]
plot "$tmp/ours.dat" using 1:2 with lines lw 1 lc rgb "#c00040" title "ours (the program's path)", \
     "$tmp/xlib.dat" using 1:2 with lines lw 1 lc rgb "#0040c0" title "raw Xlib", \
     "$tmp/xlib_woken.dat" using 1:2 with lines lw 1 lc rgb "#40a0a0" title "raw Xlib, server woken before each frame", \
     "$tmp/cairo.dat" using 1:2 with lines lw 1 lc rgb "#008000" title "cairo"
GP
echo "plot.sh: wrote $out"
