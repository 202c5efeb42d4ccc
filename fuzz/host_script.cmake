metrolis_fuzz(host_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Host_script_fuzz.cpp LIBS pelorin-host)
