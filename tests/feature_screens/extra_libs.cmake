# The settings dialogs of the site features in a real X server of this test
# program's own: Xlib reads the screen back. A program of its own, so that
# no other suite's X server comes and goes under the display connection it
# keeps.
find_library(LUMBRIX_X11_LIB X11 REQUIRED)
target_link_libraries(test_feature_screens PRIVATE ${LUMBRIX_X11_LIB})
