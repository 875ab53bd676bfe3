# The software OpenGL peer of the 3D view benchmark: OSMesa (libosmesa6-dev),
# optional; without it the benchmark is built without that peer.
find_library(LUMBRIX_BENCH_OSMESA_LIB NAMES OSMesa)
find_path(LUMBRIX_BENCH_OSMESA_INCLUDE NAMES GL/osmesa.h)
target_include_directories(bench_view3d_peers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(LUMBRIX_BENCH_OSMESA_LIB AND LUMBRIX_BENCH_OSMESA_INCLUDE)
  target_include_directories(bench_view3d_peers PRIVATE ${LUMBRIX_BENCH_OSMESA_INCLUDE})
  target_link_libraries(bench_view3d_peers PRIVATE ${LUMBRIX_BENCH_OSMESA_LIB})
  target_compile_definitions(bench_view3d_peers PRIVATE LUMBRIX_BENCH_OSMESA=1)
else()
  message(STATUS "OSMesa not found: bench_view3d_peers is built without its OpenGL peer")
endif()
