# CGAL's Delaunay triangulation is the independent oracle of the terrain
# network tests, and its Surface_mesh judges that the faces of the site model
# close into a consistently oriented surface. The largest comparisons are
# left out of the sanitizer build (LUMBRIX_SANITIZED_BUILD, set for every test
# program there).
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(test_terrain PRIVATE CGAL::CGAL)
# GEOS (its C API) judges the site model's faces against the outlines they
# cover and clips the earth balance oracle's terrain to the site boundary.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_terrain PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_terrain PRIVATE ${LUMBRIX_GEOS_C_LIB})
