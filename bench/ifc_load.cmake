metrolis_bench(ifc_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Ifc_load_bench.cpp LIBS pelorin-host)
