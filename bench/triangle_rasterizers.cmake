# The rasteriser benchmark renders through the tests' plane sink.
target_include_directories(bench_triangle_rasterizers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
