// A test suite with a real X server of its own (Xvfb) for the SDL2 backend:
// started once for the suite, its display exported for the backend; each
// test opens its own Xlib connection to read the screen back, and is
// skipped where Xvfb is not installed. Base is the suite's headless fixture.
// Xlib's macros must not meet the program's headers: include this last.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/backend.h"
#include "support/virtual_x_server.h"
#include "support/x_screen.h"

template <class Base>
class RealScreenSuite : public Base {
protected:
    static void SetUpTestSuite() {
        if (!xtest::VirtualServer::available()) return;
        server_ = new xtest::VirtualServer;
        if (!server_->start("1024x768x24")) return;
        setenv("DISPLAY", server_->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    static void TearDownTestSuite() {
        desktop::stopDesktop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_ || server_->display().empty()) GTEST_SKIP() << "Xvfb is not available";
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        Base::TearDown();
        if (x_) XCloseDisplay(x_);
    }

    static inline xtest::VirtualServer* server_ = nullptr;
    Display* x_ = nullptr;
};
