# The `model` command over a file of 50 property values per object, with the plug-in loaded against the
# host alone (wall time).
metrolis_bench(plugin_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/Plugin_load_bench.cpp LIBS pelorin-win)
metrolis_link_host(bench_plugin_load)
add_dependencies(bench_plugin_load metrolis)
target_compile_definitions(bench_plugin_load PRIVATE METROLIS_BINARY_DIR="${CMAKE_BINARY_DIR}")
