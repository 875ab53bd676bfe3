# CGAL's Delaunay triangulation is the peer of the terrain network benchmark.
find_package(CGAL REQUIRED)
target_link_libraries(bench_terrain_network PRIVATE CGAL::CGAL)
