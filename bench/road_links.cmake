# The road link benchmark builds its grid and the full pass it is measured
# against with the tests' helpers.
target_include_directories(bench_road_links PRIVATE ${PROJECT_SOURCE_DIR}/tests)
