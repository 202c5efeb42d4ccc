# What a user waits for on each hostile shape file: its load and the first picture (wall time, peak size).
metrolis_bench(shapes SOURCES ${CMAKE_CURRENT_LIST_DIR}/Shapes_bench.cpp LIBS pelorin-win)
metrolis_link_host(bench_shapes)
