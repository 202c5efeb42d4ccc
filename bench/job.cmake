# The inputs of the user's-job benchmark (bench/job_bench.py), which drives the pelorin program.
add_executable(bench_job_inputs ${CMAKE_CURRENT_LIST_DIR}/Job_inputs.cpp)
metrolis_target(bench_job_inputs)
target_link_libraries(bench_job_inputs PRIVATE PkgConfig::XLSXWRITER PkgConfig::LIBZIP)
set_target_properties(bench_job_inputs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
