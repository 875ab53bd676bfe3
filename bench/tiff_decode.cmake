# libtiff writes the benchmark's G4 image and decodes it as the peer.
find_package(TIFF REQUIRED)
target_link_libraries(bench_tiff_decode PRIVATE TIFF::TIFF)
