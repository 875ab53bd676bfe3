# GDAL's contour generator is the independent oracle of the contour finder.
find_package(GDAL REQUIRED)
target_link_libraries(test_contours PRIVATE GDAL::GDAL)
