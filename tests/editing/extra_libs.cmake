# GEOS (its C API) nodes random segment sets as the judge of the boundary graph.
find_library(LUMBRIX_GEOS_C_LIB NAMES geos_c REQUIRED)
find_path(LUMBRIX_GEOS_INCLUDE NAMES geos_c.h REQUIRED)
target_include_directories(test_editing PRIVATE ${LUMBRIX_GEOS_INCLUDE})
target_link_libraries(test_editing PRIVATE ${LUMBRIX_GEOS_C_LIB})
# The contour settings test builds on the contour tests' document.
lumbrix_use_contour_fixture(test_editing)
# The road settings test builds on the database tests' element sets, which
# record what they draw.
target_sources(test_editing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/database/drawing_recorder.cpp)
