# CGAL's Delaunay triangulation is the independent oracle of the terrain
# network tests. The largest comparisons are left out of the sanitizer build.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(test_terrain PRIVATE CGAL::CGAL)
if(LUMBRIX_SANITIZE)
  target_compile_definitions(test_terrain PRIVATE LUMBRIX_SANITIZED_BUILD=1)
endif()
