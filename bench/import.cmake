# Import of a 100,000-row data workbook against a bare libzip + pugixml pass over the same parts.
metrolis_bench(import SOURCES ${CMAKE_CURRENT_LIST_DIR}/Import_bench.cpp
               LIBS mt_data PkgConfig::XLSXWRITER PkgConfig::LIBZIP pugixml::pugixml)
metrolis_link_host(bench_import)
target_compile_definitions(bench_import PRIVATE METROLIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
