# GDAL's contour generator is the independent oracle of the contour finder.
find_package(GDAL REQUIRED)
target_link_libraries(test_contours PRIVATE GDAL::GDAL)
# GEOS (its C API) judges which parts of a section line lie inside a polygon.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_contours PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_contours PRIVATE ${LUMBRIX_GEOS_C_LIB})
