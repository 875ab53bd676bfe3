// Reading a real X server for the tests that run the SDL2 backend there:
// where a top-level window is, and the screen's pixels. Xlib's macros (None,
// Bool, Status...) must not meet the program's headers: include this last.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <thread>

#include "desktop/pixmap.h"

namespace xtest {

struct TopWindow {
    Window window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Xlib's default error handler ends the process; a window listed by the
// server may be gone by the time it is asked about (the program opens and
// closes windows while the test looks), which the caller takes as not found.
inline int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The first mapped, viewable child of the root whose size the test accepts.
inline bool findTopWindow(Display* x, const std::function<bool(int width, int height)>& accept,
                          TopWindow* out) {
    Window root = DefaultRootWindow(x), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, root, &root, &parent, &children, &count)) return false;
    XSync(x, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
            accept(a.width, a.height)) {
            *out = {children[i], a.x, a.y, a.width, a.height};
            found = true;
        }
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    if (children) XFree(children);
    return found;
}

// Waits (up to the limit) for a top-level window of the size, calling present
// before each look: a backend that shows its picture only when asked while a
// modal loop of the test runs.
inline bool waitForTopWindow(Display* x, int width, int height, const std::function<void()>& present,
                             TopWindow* out, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        present();
        XSync(x, False);
        if (findTopWindow(
                x, [&](int w, int h) { return w == width && h == height; }, out))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The screen's pixels (0x00RRGGBB) of the rectangle at (left, top).
inline desktop::Pixmap grabScreen(Display* x, int left, int top, int width, int height) {
    desktop::Pixmap out(width, height, 0);
    XImage* img = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < height; ++y)
        for (int col = 0; col < width; ++col)
            out.set(col, y, static_cast<std::uint32_t>(XGetPixel(img, col, y)) & 0x00FFFFFF);
    XDestroyImage(img);
    return out;
}

}  // namespace xtest
