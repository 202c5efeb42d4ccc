metrolis_fuzz(shapes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Shapes_fuzz.cpp LIBS pelorin-host)
