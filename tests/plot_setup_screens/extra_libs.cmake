# The plot setup pages in a real X server of this test program's own: Xlib
# reads the screen back. A program of its own, so that no other suite's X
# server comes and goes under the display connection the backend keeps.
find_library(LUMBRIX_X11_LIB X11 REQUIRED)
find_library(LUMBRIX_XTST_LIB Xtst REQUIRED)
target_link_libraries(test_plot_setup_screens PRIVATE ${LUMBRIX_X11_LIB} ${LUMBRIX_XTST_LIB})
