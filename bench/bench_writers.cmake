# bench_writers has its own main (the --smoke run), so it links benchmark without its main,
# and CTest runs the short run.
add_executable(bench_writers ${CMAKE_CURRENT_SOURCE_DIR}/bench_writers.cpp ${QV_BENCH_SHARED})
target_link_libraries(bench_writers PRIVATE quarvel_logic quarvel_test_support benchmark::benchmark)
qv_target_warnings(bench_writers)
add_test(NAME bench_writers_smoke COMMAND bench_writers --smoke)
