// A real X server (Xvfb) of a test suite's own for the screen tests that run
// the SDL2 backend there: started once for the suite, with a display
// connection for each test, and the backend's window found on it. Includes
// Xlib: include this last.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "desktop/backend.h"
#include "support/virtual_x_server.h"
#include "support/x_screen.h"

namespace xtest {

// The fixture Base with the suite's own server; a test is skipped where
// Xvfb is not installed.
template <class Base>
class WithOwnXServer : public Base {
protected:
    static void SetUpTestSuite() {
        if (!VirtualServer::available()) return;
        server_ = new VirtualServer;
        if (!server_->start("1024x768x24")) return;
        server_->exportDisplay();
    }
    static void TearDownTestSuite() {
        desktop::stopDesktop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        Base::SetUp();
        if (!server_ || server_->display().empty()) GTEST_SKIP() << "Xvfb is not available";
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

    static inline VirtualServer* server_ = nullptr;
    Display* x_ = nullptr;
};

}  // namespace xtest
