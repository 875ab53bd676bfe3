# The peer of the road building benchmark: GEOS (C API).
find_library(LUMBRIX_BENCH_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(bench_road_objects PRIVATE ${LUMBRIX_BENCH_GEOS_INCLUDE})
target_link_libraries(bench_road_objects PRIVATE ${LUMBRIX_BENCH_GEOS_C})
