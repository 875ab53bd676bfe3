# CGAL's Delaunay triangulation is the peer of the terrain network benchmark.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(bench_terrain_network PRIVATE CGAL::CGAL)
