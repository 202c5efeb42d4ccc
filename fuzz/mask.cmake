metrolis_fuzz(mask SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Mask_fuzz.cpp LIBS mt_rules_model)
