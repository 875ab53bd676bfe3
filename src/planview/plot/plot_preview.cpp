// The preview window "Plotter": the front end's pens, lines and circles
// drawn on the screen, world units from the drawing's lower-left corner
// fitted to the window.
#include <algorithm>
#include <cmath>

#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/modal_loop.h"
#include "desktop/window.h"
#include "planview/plot/plot_destinations.h"

namespace dt = desktop;

namespace {

constexpr const char* kPreviewClass = "Test Plot";
constexpr const char* kPreviewTitle = "Plotter";
constexpr int kPreviewX = 40, kPreviewY = 40, kPreviewWidth = 520, kPreviewHeight = 416;

}  // namespace

class PlotPreview {
public:
    dt::HWND window = nullptr;
    double scale = 1.0;
    int bottom = 0;

    int x(double v) const {
        return static_cast<int>(std::clamp(std::trunc(scale * v + 0.5), -32767.0, 32767.0));
    }
    int y(double v) const { return bottom - x(v); }
};

namespace {

PlotPreview preview;

dt::LRESULT previewProc(dt::HWND hwnd, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    return dt::DefWindowProc(hwnd, message, wParam, lParam);
}

// Window pixels per world unit: the smaller factor of width and height; a
// drawing without width or height is fitted by its other side.
double fitScale(const dt::Rect& client, double w, double h) {
    const double cw = client.right - client.left, ch = client.bottom - client.top;
    const double sw = w > 0.0 ? cw / w : HUGE_VAL, sh = h > 0.0 ? ch / h : HUGE_VAL;
    const double s = std::min(sw, sh);
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

// The messages that end the wait: a key, the left button's release, or
// closing the window or the program.
bool endsWait(const dt::MSG& m) {
    return m.message == dt::WM_KEYDOWN || m.message == dt::WM_SYSKEYDOWN || m.message == dt::WM_LBUTTONUP ||
           m.message == dt::WM_CLOSE;
}

void drawLine(int x1, int y1, int x2, int y2) {
    dt::HDC dc = dt::GetDC(preview.window);
    if (!dc) return;
    dt::MoveToEx(dc, x1, y1, nullptr);
    dt::LineTo(dc, x2, y2);
    dt::ReleaseDC(preview.window, dc);
}

}  // namespace

bool plotPreviewBegin(PlotterState& s, double extentWidth, double extentHeight) {
    dt::WNDCLASS wc;
    wc.style = dt::CS_HREDRAW | dt::CS_VREDRAW;
    wc.lpfnWndProc = previewProc;
    wc.hCursor = dt::LoadCursor(dt::IDC_ARROW);
    wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::WHITE_BRUSH));
    wc.lpszClassName = kPreviewClass;
    dt::RegisterClass(&wc);
    s.pen = s.style = 0;
    s.width = 0.0;
    preview.window = dt::CreateWindow(kPreviewClass, kPreviewTitle, dt::WS_OVERLAPPEDWINDOW, kPreviewX,
                                      kPreviewY, kPreviewWidth, kPreviewHeight, nullptr, nullptr, nullptr,
                                      nullptr);
    if (!preview.window) {
        s.preview = nullptr;
        return false;
    }
    dt::ShowWindow(preview.window, dt::SW_SHOW);
    dt::Rect client{};
    dt::GetClientRect(preview.window, &client);
    preview.scale = fitScale(client, extentWidth, extentHeight);
    preview.bottom = client.bottom;
    s.preview = &preview;
    return true;
}

void plotPreviewPen(PlotterState& s, const PlotPen& pen) {
    s.pen = pen.pen;
    s.width = pen.width;
}

void plotPreviewLine(PlotterState& s, double x1, double y1, double x2, double y2) {
    if (!s.preview) return;
    drawLine(preview.x(x1), preview.y(y1), preview.x(x2), preview.y(y2));
}

void plotPreviewCircle(PlotterState& s, double x1, double y1, double x2, double y2) {
    if (!s.preview) return;
    const int left = preview.x(x1), right = preview.x(x2);
    const int top = preview.y(y2), low = preview.y(y1);
    const int middle = top + (low - top) / 2;
    dt::HDC dc = dt::GetDC(preview.window);
    if (!dc) return;
    dt::Arc(dc, left, top, right, low, right, middle, right, middle);
    dt::ReleaseDC(preview.window, dc);
}

void plotPreviewEnd(PlotterState& s) {
    if (s.preview && dt::IsWindow(preview.window)) {
        const dt::HWND focus = dt::GetFocus();
        dt::SetCapture(preview.window);
        dt::SetFocus(preview.window);
        dt::MSG m;
        bool quit = false;
        const dt::ModalLoop loop;
        while (dt::IsWindow(preview.window)) {
            if (!dt::GetMessage(&m, nullptr, 0, 0)) {
                quit = true;
                break;
            }
            if (m.hwnd == preview.window && endsWait(m)) break;
            // Nothing else runs meanwhile; only painting and the timers of
            // controls go on, so that no window waits for them again and again.
            if (m.message == dt::WM_PAINT || m.message == dt::WM_TIMER) dt::DispatchMessage(&m);
        }
        dt::ReleaseCapture();
        if (dt::IsWindow(preview.window)) dt::DestroyWindow(preview.window);
        if (focus && dt::IsWindow(focus)) dt::SetFocus(focus);
        // A quit that arrived while waiting is handed on to the main loop.
        if (quit) dt::PostQuitMessage(static_cast<int>(m.wParam));
    }
    preview.window = nullptr;
    s.preview = nullptr;
    dt::UnregisterClass(kPreviewClass);
}

double plotPreviewScale() { return preview.window ? preview.scale : 0.0; }
