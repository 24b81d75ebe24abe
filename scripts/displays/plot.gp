# SPDX-License-Identifier: MIT
# The plot of `make displays`: per display system and placement, every run's pooled speed of
# the program, the bench's speed and the bound the round trip alone sets, in revolutions per
# minute on a logarithmic axis (the systems lie orders of magnitude apart). same-cpu to the
# left of a system's place, two-cpus to the right; the runs of a row side by side, so that the
# between-run spread shows as the spread of its points.
# gnuplot -e "data='plot.dat'; output='displays.png'; load 'plot-vars.gp'" plot.gp
set terminal pngcairo size 1100,600 font "DejaVu Sans,9"
set output output
set logscale y
set grid ytics
set xtics rotate by -25 nomirror
set key outside right top
set lmargin 10
set rmargin 34
set title "Revolutions per minute, every run (same-cpu left, two-cpus right of each system)"
set ylabel "rpm"
plot data index 0 using 1:2 with points pt 7 ps 1.2 lc rgb "#1f5fbf" title "program pooled, same-cpu", \
     ''   index 0 using 1:3 with points pt 4 ps 1.2 lc rgb "#1f5fbf" title "bench, same-cpu", \
     ''   index 0 using 1:4 with points pt 2 ps 1.4 lc rgb "#1f5fbf" title "round-trip bound, same-cpu", \
     ''   index 1 using 1:2 with points pt 7 ps 1.2 lc rgb "#d9641e" title "program pooled, two-cpus", \
     ''   index 1 using 1:3 with points pt 4 ps 1.2 lc rgb "#d9641e" title "bench, two-cpus", \
     ''   index 1 using 1:4 with points pt 2 ps 1.4 lc rgb "#d9641e" title "round-trip bound, two-cpus"
