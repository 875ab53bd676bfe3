#pragma once
// A headless desktop with one plain window for the controls to draw into,
// and the window's pixels as an independent decoder (PIL) reads its PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "support/png_folder.h"
#include "support/pil_images.h"

namespace ui_test {

// Rows of colours of a PNG as PIL decodes it; empty when it cannot.
inline std::vector<std::vector<desktop::Color>> decodePng(const std::string& path) {
    return pil::decodeImage(path);
}

inline void pump() {
    desktop::MSG m;
    while (desktop::PeekMessage(&m, nullptr, 0, 0, desktop::PM_REMOVE)) desktop::DispatchMessage(&m);
}

constexpr desktop::Color kWhite = desktop::rgb(255, 255, 255);
constexpr desktop::Color kBlack = desktop::rgb(0, 0, 0);
constexpr desktop::Color kDarkGrey = desktop::rgb(128, 128, 128);
constexpr desktop::Color kLightGrey = desktop::rgb(192, 192, 192);
constexpr desktop::Color kCaption = desktop::rgb(0, 0, 128);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {800, 600}));
        desktop::WNDCLASS wc;
        wc.lpfnWndProc = desktop::DefWindowProc;
        wc.hbrBackground = static_cast<desktop::HBRUSH>(desktop::GetStockObject(desktop::WHITE_BRUSH));
        wc.lpszClassName = "UiControlsTest";
        desktop::RegisterClass(&wc);
        window = desktop::CreateWindow("UiControlsTest", "", desktop::WS_POPUP | desktop::WS_VISIBLE, 0, 0, 640,
                                       400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        pump();
    }
    void TearDown() override {
        desktop::DestroyWindow(window);
        desktop::stopDesktop();
    }

    // The window's client pixels through its PNG.
    std::vector<std::vector<desktop::Color>> shot(const std::string& name) {
        const std::string path = pngFolder() + "/" + name + ".png";
        EXPECT_TRUE(desktop::saveWindowPng(window, path, true));
        return decodePng(path);
    }

    void fillBlack(const desktop::Rect& r) {
        desktop::HDC dc = desktop::GetDC(window);
        desktop::FillRect(dc, &r, static_cast<desktop::HBRUSH>(desktop::GetStockObject(desktop::BLACK_BRUSH)));
        desktop::ReleaseDC(window, dc);
    }

    // Queues the release of a click at a client point, the cursor put there.
    void releaseAt(int x, int y) {
        desktop::Point p{x, y};
        desktop::ClientToScreen(window, &p);
        desktop::SetCursorPos(p.x, p.y);
        desktop::PostMessage(window, desktop::WM_LBUTTONUP, 0, desktop::MAKELPARAM(x, y));
    }

    desktop::HWND window = nullptr;
};

}  // namespace ui_test
