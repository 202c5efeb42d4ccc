metrolis_fuzz(xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Xml_fuzz.cpp LIBS mt_zk_util)
