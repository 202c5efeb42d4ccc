metrolis_fuzz(stored_changes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Stored_changes_fuzz.cpp LIBS pelorin-host)
