# GEOS (its C API) is the independent oracle of the polygon boolean tests.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_geometry_kernel PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_geometry_kernel PRIVATE ${LUMBRIX_GEOS_C_LIB})
