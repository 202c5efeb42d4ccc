metrolis_fuzz(drawhtml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Drawhtml_fuzz.cpp LIBS mt_zk_util)
