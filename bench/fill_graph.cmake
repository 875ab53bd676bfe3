# The peer of the fill graph benchmark: GEOS (C API) noding the same segments.
find_library(LUMBRIX_BENCH_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(bench_fill_graph PRIVATE ${LUMBRIX_BENCH_GEOS_INCLUDE})
target_link_libraries(bench_fill_graph PRIVATE ${LUMBRIX_BENCH_GEOS_C})
