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
#include "support/test_time.h"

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

// Waits until the deadline for the backend's top window of the size on the
// screen; present hands the backend's picture to the server between looks.
inline bool findWindowOfSize(Display* x, int width, int height, std::chrono::steady_clock::time_point deadline,
                             const std::function<void()>& present, TopWindow* window) {
    while (std::chrono::steady_clock::now() < deadline) {
        present();
        XSync(x, False);
        if (findTopWindow(
                x, [&](int w, int h) { return w == width && h == height; }, window))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Reads the window's picture back, presenting between reads, until done
// accepts it or the deadline passes; the last picture read.
inline desktop::Pixmap grabUntil(Display* x, const TopWindow& window, int width, int height,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::function<void()>& present,
                                 const std::function<bool(const desktop::Pixmap&)>& done) {
    desktop::Pixmap real;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        present();
        XSync(x, False);
        real = grabScreen(x, window.x, window.y, width, height);
    } while (!done(real) && std::chrono::steady_clock::now() < deadline);
    return real;
}

// Waits (a backstop of 20 s) for the backend's top window of the size on the screen,
// then reads it back until the region (left, top, right, bottom in its
// pixels) shows the expected pixels; present hands the backend's picture to
// the server between reads. The last picture read (empty when the window
// never showed) and, in differing, how many pixels of the region still
// differ.
inline desktop::Pixmap grabWhenMatching(Display* x, int width, int height, const desktop::Pixmap& expected,
                                        int left, int top, int right, int bottom,
                                        const std::function<void()>& present, int* differing) {
    using namespace std::chrono_literals;
    const auto deadline = test_time::deadlineAfter(20s);
    TopWindow window;
    *differing = -1;
    if (!findWindowOfSize(x, width, height, deadline, present, &window)) return {};
    return grabUntil(x, window, width, height, deadline, present, [&](const desktop::Pixmap& real) {
        *differing = 0;
        for (int row = top; row < bottom; ++row)
            for (int col = left; col < right; ++col)
                if (real.at(col, row) != expected.at(col, row)) ++*differing;
        return *differing == 0;
    });
}

}  // namespace xtest
