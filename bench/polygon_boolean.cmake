# The peers of the polygon boolean benchmark: GEOS (C API) and Clipper.
find_library(LUMBRIX_BENCH_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
find_library(LUMBRIX_BENCH_CLIPPER NAMES polyclipping REQUIRED)
find_path(LUMBRIX_BENCH_CLIPPER_INCLUDE NAMES clipper.hpp PATH_SUFFIXES polyclipping REQUIRED)
target_include_directories(bench_polygon_boolean PRIVATE ${LUMBRIX_BENCH_GEOS_INCLUDE}
                           ${LUMBRIX_BENCH_CLIPPER_INCLUDE})
target_link_libraries(bench_polygon_boolean PRIVATE ${LUMBRIX_BENCH_GEOS_C} ${LUMBRIX_BENCH_CLIPPER})
