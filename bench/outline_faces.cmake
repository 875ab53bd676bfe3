# The peer of the outline triangulation benchmark: CGAL's constrained
# Delaunay triangulation.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(bench_outline_faces PRIVATE CGAL::CGAL)
