# GEOS (its C API) judges whether random polylines are simple and whether a
# new segment crosses the ones before it.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_tools PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_tools PRIVATE ${LUMBRIX_GEOS_C_LIB})
