// A full-screen window on the headless backend for the drawing benchmarks:
// the desktop is started once, at the given size.
#pragma once

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"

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
