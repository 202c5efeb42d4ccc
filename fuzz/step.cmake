metrolis_fuzz(step SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Step_fuzz.cpp LIBS pelorin-host)
