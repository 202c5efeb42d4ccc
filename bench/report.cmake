# The report run over 100,000 objects against the host calls it makes, and the workbook write against
# libxlsxwriter writing the same cells directly.
metrolis_bench(report SOURCES ${CMAKE_CURRENT_LIST_DIR}/Report_bench.cpp LIBS mt_report_engine PkgConfig::XLSXWRITER)
metrolis_link_host(bench_report)
