# GEOS (its C API) is the independent oracle of the crossings of lanes.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_database PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_database PRIVATE ${LUMBRIX_GEOS_C_LIB})
