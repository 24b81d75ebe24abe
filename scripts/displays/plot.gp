# SPDX-License-Identifier: MIT
# The plot of `make displays`: per display system, the program's Current readout over the run,
# the bench's speed and the bound the round trip alone sets (above, rpm), and the bench's frame
# time (below, microseconds); medians with the quartiles as bars (the frame time's bars as
# frame_spread names them). Both axes are logarithmic:
# the systems lie orders of magnitude apart.
# gnuplot -e "data='plot.dat'; output='displays.png'; load 'plot-vars.gp'" plot.gp
set terminal pngcairo size 1000,720 font "DejaVu Sans,9"
set output output
set multiplot layout 2,1
set style data points
set logscale y
set grid ytics
set xtics rotate by -25 nomirror
set key outside right top
set xrange [-0.6:*]
set offsets 0, 0.6, 0, 0
set lmargin 10
set rmargin 30

set title "Revolutions per minute"
set ylabel "rpm"
plot data using ($1-0.15):3:4:5:xtic(2) with yerrorbars pt 7 ps 1 lw 1.5 title "program: Current readout", \
     ''   using ($1+0.15):6:7:8 with yerrorbars pt 5 ps 1 lw 1.5 title "bench: speed", \
     ''   using 1:9 with points pt 2 ps 2 lw 2 title "round-trip bound"

set title "Bench frame time (draw, copy, show); bars ".frame_spread
set ylabel "microseconds"
plot data using 1:10:11:12:xtic(2) with yerrorbars pt 7 ps 1 lw 1.5 title "bench: frame"
unset multiplot
