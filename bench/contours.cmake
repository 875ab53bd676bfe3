# GDAL's contour generator is the peer of the contour finder benchmark.
find_package(GDAL REQUIRED)
target_link_libraries(bench_contours PRIVATE GDAL::GDAL)
