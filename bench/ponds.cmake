# The Show Ponds benchmark builds its site with the tests' site helper.
target_include_directories(bench_ponds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
