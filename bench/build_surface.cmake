# GDAL's linear grid and contour generator are the peer of Build Surface.
find_package(GDAL REQUIRED)
target_link_libraries(bench_build_surface PRIVATE GDAL::GDAL)
