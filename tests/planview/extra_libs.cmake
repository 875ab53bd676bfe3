# The contour label and pond drawing tests build on the contour tests' document.
lumbrix_use_contour_fixture(test_planview)
