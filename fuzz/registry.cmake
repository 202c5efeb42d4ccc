metrolis_fuzz(registry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Registry_fuzz.cpp LIBS pelorin-win)
