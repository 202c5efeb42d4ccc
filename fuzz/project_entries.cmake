metrolis_fuzz(project_entries SOURCES ${CMAKE_CURRENT_LIST_DIR}/Project_entries_fuzz.cpp LIBS mt_data mt_report_model)
