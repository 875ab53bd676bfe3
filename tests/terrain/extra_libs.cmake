# CGAL's Delaunay triangulation is the independent oracle of the terrain
# network tests. The largest comparisons are left out of the sanitizer build
# (LUMBRIX_SANITIZED_BUILD, set for every test program there).
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(test_terrain PRIVATE CGAL::CGAL)
