# GEOS (its C API) judges that the triangles of a polygon cover it exactly.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_view3d PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_view3d PRIVATE ${LUMBRIX_GEOS_C_LIB})
