# GEOS (its C API) nodes random segment sets as the judge of the boundary graph.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_editing PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_editing PRIVATE ${LUMBRIX_GEOS_C_LIB})
