// A headless plan view for drawing tests: starts the headless desktop, opens
// a window whose client area is `width` x `height` pixels, maps the
// document's plan view one world unit to one pixel, makes the window the
// drawing target, fills its paper, and reads its pixels back.
#pragma once

#include <vector>

#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "geometry/segment_pair_intersection.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"

class PlanViewWindow {
public:
    using Image = std::vector<desktop::Color>;

    PlanViewWindow(int width, int height) : width_(width), height_(height) {}

    // True when the window is open, the drawing target and filled with paper.
    bool open(DocumentRecord* doc, const char* className) {
        using namespace desktop;
        ensureProgramResources();
        if (!loadPaletteTable() || !startDesktop(BackendKind::headless, {800, 600})) return false;
        WNDCLASS wc;
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = className;
        RegisterClass(&wc);
        window_ = CreateWindow(className, "", WS_POPUP | WS_VISIBLE, 0, 0, width_ + 18, height_ + 18, nullptr,
                               nullptr, nullptr, nullptr);
        if (!window_) return false;
        ViewWindow& v = documentViews(doc)->forMode(2);
        v = ViewWindow{};
        v.scaleX = v.scaleY = 1.0;
        v.clientRect[2] = width_;
        v.clientRect[3] = height_;
        if (selectDrawTarget(window_, 0) != 0) return false;
        setOutputTarget(1);
        fillViewBackground();
        return true;
    }

    void close() {
        selectDrawTarget(nullptr, -1);
        if (window_) desktop::DestroyWindow(window_);
        window_ = nullptr;
        desktop::stopDesktop();
    }

    // The window's pixels, row by row.
    Image snapshot() const {
        Image img;
        img.reserve(static_cast<std::size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) img.push_back(desktop::GetPixel(currentDrawingDC, x, y));
        return img;
    }

    desktop::HWND window() const { return window_; }

private:
    int width_, height_;
    desktop::HWND window_ = nullptr;
};
