metrolis_fuzz(expression SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Expression_fuzz.cpp LIBS mt_rules_model)
