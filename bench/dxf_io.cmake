# The peer script lives beside the benchmark.
target_compile_definitions(bench_dxf_io PRIVATE LUMBRIX_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
