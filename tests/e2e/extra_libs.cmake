# The end-to-end test starts the real program in its own X server: XTest
# presses the keys, Xlib reads the screen back.
find_library(LUMBRIX_X11_LIB X11 REQUIRED)
find_library(LUMBRIX_XTST_LIB Xtst REQUIRED)
target_link_libraries(test_e2e PRIVATE ${LUMBRIX_X11_LIB} ${LUMBRIX_XTST_LIB})
add_dependencies(test_e2e lumbrix)
target_compile_definitions(test_e2e PRIVATE LUMBRIX_EXECUTABLE="$<TARGET_FILE:lumbrix>")
