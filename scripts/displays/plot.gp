# SPDX-License-Identifier: MIT
# The plot of `make displays`: per row (display system and placement) the program's pooled
# speed over the ceiling of its frame's copy and round trip, every clean run as a dot, the runs
# left out (a stall, foreign work) as crosses, and the row's median with the interval of the
# median as a bar. At 1 a frame is its copy and round trip alone; below it, the rest of the
# frame is the drawing (or, on a link, the drawing's bytes).
# gnuplot -e "data='plot.dat'; output='displays.png'; load 'plot-vars.gp'" plot.gp
set terminal pngcairo size 1100,650 font "DejaVu Sans,9"
set output output
set yrange [0:1.15]
set ytics 0.1
set grid ytics
set xtics rotate by 35 right nomirror
set key outside top center horizontal
set bmargin 11
set rmargin 4
set lmargin 18
set title "Pooled speed / ceiling, per row (the ceiling: 60000 / (20 x the frame's copy and round trip))"
set ylabel "pooled / ceiling"
set arrow from graph 0, first 1 to graph 1, first 1 nohead dt 2 lc rgb "#555555"
plot data index 2 using 1:2:3:4 with yerrorbars pt 5 ps 1.3 lc rgb "#1f5fbf" title "median, its interval", \
     ''   index 0 using 1:2 with points pt 7 ps 0.6 lc rgb "#d9641e" title "clean run", \
     ''   index 1 using 1:2 with points pt 2 ps 0.9 lc rgb "#888888" title "run left out"
