# Object information over a host model of 100,000 objects with 20 properties each, against the bare
# host calls that each operation needs.
metrolis_bench(object_info SOURCES ${CMAKE_CURRENT_LIST_DIR}/Object_info_bench.cpp LIBS mt_rules_engine)
metrolis_link_host(bench_object_info)
