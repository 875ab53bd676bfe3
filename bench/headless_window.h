// A full-screen window on the headless backend for the drawing benchmarks:
// the desktop is started once, at the given size; and such a window as the
// plan view's output target.
#pragma once

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "geometry/segment_pair_intersection.h"
#include "planview/drawing_primitives.h"

inline desktop::LRESULT benchWindowProc(desktop::HWND hwnd, desktop::UINT message, desktop::WPARAM wParam,
                                        desktop::LPARAM lParam) {
    return desktop::DefWindowProc(hwnd, message, wParam, lParam);
}

inline desktop::HWND headlessBenchWindow(const char* className, int width, int height) {
    using namespace desktop;
    startDesktop(BackendKind::headless, {width, height});
    WNDCLASS wc;
    wc.lpfnWndProc = benchWindowProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    return CreateWindow(className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                        nullptr);
}

// A headless window that the plan view draws into as its output target.
inline desktop::HWND headlessPlanTarget(const char* className, int width, int height) {
    desktop::HWND window = headlessBenchWindow(className, width, height);
    selectDrawTarget(window, 0);
    setOutputTarget(1);
    return window;
}
