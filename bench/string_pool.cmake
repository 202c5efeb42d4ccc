# Interning a million texts, a tenth of them distinct.
metrolis_bench(string_pool SOURCES ${CMAKE_CURRENT_LIST_DIR}/String_pool_bench.cpp LIBS mt_values)
