# The component library's XML reader against pugixml on the same sheet XML.
metrolis_bench(xml_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/Xml_parse_bench.cpp
               LIBS mt_zk_util pugixml::pugixml PkgConfig::XLSXWRITER PkgConfig::LIBZIP)
