# The peer of the side-slope benchmark: CGAL's exterior straight-skeleton offset.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(bench_side_slopes PRIVATE CGAL::CGAL)
