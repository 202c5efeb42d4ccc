# The host's picture of a model view against the load of the same tower (wall time).
metrolis_bench(render SOURCES ${CMAKE_CURRENT_LIST_DIR}/Render_bench.cpp LIBS pelorin-win)
metrolis_link_host(bench_render)
