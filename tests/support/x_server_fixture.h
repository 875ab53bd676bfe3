// A real X server (Xvfb) for the screen tests that run the SDL2 backend
// there: the test program's server, a display connection for each test, and
// the backend's window found on it. Includes Xlib: include this last.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "desktop/backend.h"
#include "support/virtual_x_server.h"
#include "support/x_screen.h"

namespace xtest {

// The fixture Base on the test program's X server (one for every suite: the
// backend's display connection must not see it go and another come); a test
// is skipped where Xvfb is not installed.
template <class Base>
class WithXServer : public Base {
protected:
    static void TearDownTestSuite() { desktop::stopDesktop(); }
    void SetUp() override {
        Base::SetUp();
        server_ = programServer();
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        Base::TearDown();
        if (x_) XCloseDisplay(x_);
    }

    // The backend's window of that size, waited for until the deadline while
    // the backend presents its picture.
    bool findBackendWindow(int width, int height, std::chrono::steady_clock::time_point deadline,
                           TopWindow* top) {
        return findWindowOfSize(x_, width, height, deadline, desktop::presentNow, top);
    }

    VirtualServer* server_ = nullptr;
    Display* x_ = nullptr;
};

}  // namespace xtest
