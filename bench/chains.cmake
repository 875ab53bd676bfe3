# GEOS (C API) clips the same hatch lines as the peer of the hatch benchmark.
find_library(LUMBRIX_BENCH_CHAINS_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_CHAINS_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(bench_chains PRIVATE ${LUMBRIX_BENCH_CHAINS_GEOS_INCLUDE})
target_link_libraries(bench_chains PRIVATE ${LUMBRIX_BENCH_CHAINS_GEOS_C})
