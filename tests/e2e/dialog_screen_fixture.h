// Dialogs shown by this test program itself on a real X server (its own
// Xvfb, the SDL2 backend): the suite's server, the backend started for each
// case, and the photograph of the running dialog read back from the X screen.
// Xlib comes last: include this after the program's headers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "desktop/backend.h"
#include "desktop/png.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/dialog_shot_checks.h"
#include "support/virtual_x_server.h"

#include "support/x_screen.h"

template <class Param>
class DialogScreenFixture : public ::testing::TestWithParam<Param> {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override {
        if (!xtest::VirtualServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        // One server for every suite of the program: the backend's display
        // connection must not see it go and another come.
        const xtest::VirtualServer* server = xtest::programServer();
        ASSERT_NE(server, nullptr) << "Xvfb did not start";
        x_ = XOpenDisplay(server->display().c_str());
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::sdl, {kWidth, kHeight}));
        ensureProgramResources();
        loadPaletteTable();
    }
    void TearDown() override {
        desktop::stopDesktop();
        if (x_) XCloseDisplay(x_);
    }

    // Called while the dialog runs: the places of its texts and the X
    // screen's picture of it written to the path once its default button
    // shows its frame (a busy server may show the box in steps). False when
    // the window or the frame never showed.
    bool photograph(const std::string& path, dialog_shot::Places* places, std::string* caption) {
        using namespace std::chrono_literals;
        desktop::HWND box = desktop::GetActiveWindow();
        char text[128] = {};
        desktop::GetWindowText(box, text, sizeof text);
        *caption = text;
        *places = dialog_shot::placesOf(box);
        // The backend's window, waited for while the dialog's loop runs (the
        // picture is presented, never taken from the queue).
        xtest::TopWindow window;
        if (!xtest::findWindowOfSize(x_, kWidth, kHeight, test_time::deadlineAfter(20s), desktop::presentNow,
                                     &window))
            return false;
        const dialog_shot::Places& p = *places;
        const auto framed = [&](const desktop::Pixmap& real) {
            return real.at(p.defaultButton.left, p.defaultButton.top + 5) == 0;
        };
        const desktop::Pixmap real = xtest::grabUntil(x_, window, kWidth, kHeight,
                                                      test_time::deadlineAfter(10s), desktop::presentNow,
                                                      framed);
        return desktop::writePng(real, path) && framed(real);
    }

    Display* x_ = nullptr;
};
