# The benchmark table as bars: each contender's median time over the limit
# (cat of the expected output), per corpus. Set data and out with -e.
set terminal pngcairo size 2000,520 font "sans,10"
set output out
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set key top left
set grid ytics
set ylabel "time / cat of expected output"
# One colour per contender in every panel.
set linetype 1 lc rgb "#7b3294"
set linetype 2 lc rgb "#1b9e77"
set linetype 3 lc rgb "#4a90d9"
set linetype 4 lc rgb "#999999"
set linetype 5 lc rgb "#d95f02"
set multiplot layout 1,4 title "minicc --lex against its peers and the limit (lower is better)"
set title "64 MiB, stdout to /dev/null"
set yrange [0:*]
# The goals: at most 3 times the limit on the realistic corpus, 5 on the
# others.
set arrow 1 from graph 0, first 3 to graph 0.333, first 3 nohead dashtype 2 lc rgb "#d7301f"
set arrow 2 from graph 0.333, first 5 to graph 1, first 5 nohead dashtype 2 lc rgb "#d7301f"
plot data index 0 using 2:xtic(1) title columnheader(2) lt 1, \
     '' index 0 using 3 title columnheader(3) lt 2, \
     '' index 0 using 4 title columnheader(4) lt 3, \
     '' index 0 using 5 title columnheader(5) lt 4
set title "64 MiB, stdout to a file"
plot data index 1 using 2:xtic(1) title columnheader(2) lt 1, \
     '' index 1 using 3 title columnheader(3) lt 2, \
     '' index 1 using 4 title columnheader(4) lt 3, \
     '' index 1 using 5 title columnheader(5) lt 4
unset arrow 1
unset arrow 2
set title "1 MiB, stdout to /dev/null (log scale)"
set logscale y
set yrange [0.1:*]
plot data index 2 using 2:xtic(1) title columnheader(2) lt 1, \
     '' index 2 using 3 title columnheader(3) lt 2, \
     '' index 2 using 4 title columnheader(4) lt 3, \
     '' index 2 using 5 title columnheader(5) lt 5, \
     '' index 2 using 6 title columnheader(6) lt 4
set title "64 MiB, /dev/null, 2 cores, with the 32-bit build"
unset logscale y
set yrange [0:*]
plot data index 3 using 2:xtic(1) title columnheader(2) lt 1, \
     '' index 3 using 3 title columnheader(3) lt 5, \
     '' index 3 using 4 title columnheader(4) lt 2, \
     '' index 3 using 5 title columnheader(5) lt 3
unset multiplot
