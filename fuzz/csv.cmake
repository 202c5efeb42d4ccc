metrolis_fuzz(csv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Csv_fuzz.cpp LIBS mt_zk_util)
