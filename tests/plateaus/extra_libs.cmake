# GEOS (its C API) is the independent oracle of the plateau table tests.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_plateaus PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_plateaus PRIVATE ${LUMBRIX_GEOS_C_LIB})
# CGAL's straight skeleton is the independent oracle of the slope faces,
# foot outlines and roofs.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL REQUIRED)
target_link_libraries(test_plateaus PRIVATE CGAL::CGAL)
