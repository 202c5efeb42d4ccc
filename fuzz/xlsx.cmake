metrolis_fuzz(xlsx SOURCES ${CMAKE_CURRENT_LIST_DIR}/Xlsx_fuzz.cpp LIBS pl_xls PkgConfig::LIBZIP PkgConfig::XLSXWRITER)
