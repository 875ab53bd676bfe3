# CGAL's Surface_mesh is the peer of the site model's face assembly.
lumbrix_use_cgal(bench_site_model_store)
