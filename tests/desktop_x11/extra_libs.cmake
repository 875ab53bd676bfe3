# The real-window smoke test talks to its own X server: XTest injects key
# presses and clicks, Xlib reads the screen back.
find_library(LUMBRIX_X11_LIB X11 REQUIRED)
find_library(LUMBRIX_XTST_LIB Xtst REQUIRED)
# XFixes reads back the cursor the server shows.
find_library(LUMBRIX_XFIXES_LIB Xfixes REQUIRED)
target_link_libraries(test_desktop_x11 PRIVATE ${LUMBRIX_X11_LIB} ${LUMBRIX_XTST_LIB} ${LUMBRIX_XFIXES_LIB})
