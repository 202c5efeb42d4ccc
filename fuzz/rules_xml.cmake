metrolis_fuzz(rules_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Rules_xml_fuzz.cpp LIBS mt_report_model)
