metrolis_fuzz(project_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Project_archive_fuzz.cpp LIBS pelorin-host)
