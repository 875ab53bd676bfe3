# GDAL grids and contours the surveyed points independently: the judge of
# the contour lines a point list gives once its surface is built.
find_package(GDAL REQUIRED)
target_link_libraries(test_io PRIVATE GDAL::GDAL)
# The ponds-on-open test builds on the contour tests' document.
lumbrix_use_contour_fixture(test_io)
