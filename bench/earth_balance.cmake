# The peer of the earth-balance benchmark: GEOS (C API) clips the boundary
# cells and a prepared polygon sorts the inner ones.
find_library(LUMBRIX_BENCH_GEOS_C NAMES geos_c REQUIRED)
find_path(LUMBRIX_BENCH_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(bench_earth_balance PRIVATE ${LUMBRIX_BENCH_GEOS_INCLUDE})
target_link_libraries(bench_earth_balance PRIVATE ${LUMBRIX_BENCH_GEOS_C})
# The peer of the site model run: CGAL's Surface_mesh takes the same grid's
# triangles with a wall ring and a floor and checks that they close.
lumbrix_use_cgal(bench_earth_balance)
