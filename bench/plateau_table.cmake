# The peer of the plateau table benchmark: GEOS (C API) unary union.
find_library(LUMBRIX_BENCH_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(bench_plateau_table PRIVATE ${LUMBRIX_BENCH_GEOS_INCLUDE})
target_link_libraries(bench_plateau_table PRIVATE ${LUMBRIX_BENCH_GEOS_C})
