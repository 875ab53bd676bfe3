# CGAL's Surface_mesh is the peer of the site model's face assembly.
find_package(CGAL QUIET)
if(CGAL_FOUND)
  target_link_libraries(bench_site_model_store PRIVATE CGAL::CGAL)
else()
  find_path(LUMBRIX_CGAL_INCLUDE NAMES CGAL/Surface_mesh.h REQUIRED)
  target_include_directories(bench_site_model_store PRIVATE ${LUMBRIX_CGAL_INCLUDE})
endif()
