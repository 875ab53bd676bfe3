/*
 * Runs the floating window around the coordinate input bar, from class registration to
 * destruction. createInputWindow only asks for the window; the procedure stores the handle and
 * builds the bar on WM_CREATE, and WM_DESTROY clears both again. A press right of the drag strip
 * is not handled on the spot but left in inputClickX, inputClickY and pendingEvent for the main
 * loop, while a press on the strip is passed on as a caption press. The class must be registered
 * before the window is created.
 */
#include "app/input_window.h"

#include <memory>

#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"
#include "view3d/point_readout.h"

namespace dt = desktop;

dt::HWND inputWindow = nullptr;
bool inputMoving = false;
InputWControl* inputControl = nullptr;

namespace {

// The bar the input window owns; inputControl points at it while it lives.
std::unique_ptr<InputWControl> ownedBar;

// Clicks left of this column move the window, like a caption.
constexpr int kDragStripRight = 10;
constexpr dt::Color kActiveCaption = dt::rgb(0, 0, 128);

}  // namespace

desktop::HWND inputWindowHandle() { return inputWindow; }

void fillDragStrip(int left, int top, int right, int bottom) {
    if (!inputWindow) return;
    dt::HDC dc = dt::GetDC(inputWindow);
    if (!dc) return;
    dt::HBRUSH brush = dt::CreateSolidBrush(kActiveCaption);
    // FillRect leaves out the right and bottom edge, hence the added 1. The strip painted to
    // column 10 thus covers just the columns where a press moves the window.
    const dt::Rect r{left, top, right + 1, bottom + 1};
    dt::FillRect(dc, &r, brush);
    dt::DeleteObject(brush);
    dt::ReleaseDC(inputWindow, dc);
}

dt::LRESULT InputWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE:
        // Stored here because CreateWindow sends WM_CREATE before it returns, and
        // createInputWindow tests this handle.
        inputWindow = window;
        ownedBar = std::make_unique<InputWControl>();
        inputControl = ownedBar.get();
        inputControl->create(window);
        dt::SetWindowLongPtr(window, 0, 0);
        break;
    case dt::WM_PAINT: {
        dt::PAINTSTRUCT ps;
        dt::BeginPaint(window, &ps);
        dt::EndPaint(window, &ps);
        fillDragStrip(-1, -1, kDragStripRight, 150);
        if (activeDocumentWindow && inputControl) inputControl->paint();
        return 0;
    }
    case dt::WM_MOUSEMOVE:
        // The signed cast keeps a coordinate left of or above the client area negative: 0xFFFF is
        // -1, not 65535.
        inputClickX = static_cast<std::int16_t>(dt::LOWORD(lParam));
        inputClickY = static_cast<std::int16_t>(dt::HIWORD(lParam));
        hidePointReadout3D();
        break;
    case dt::WM_LBUTTONDOWN: {
        const int x = static_cast<std::int16_t>(dt::LOWORD(lParam));
        if (x > kDragStripRight) {
            inputClickX = x;
            inputClickY = static_cast<std::int16_t>(dt::HIWORD(lParam));
            pendingEvent = {kPendingInputClick, 0, 0};
        } else {
            // The strip stands for a caption; the move starts from the
            // press's place on the screen, as a caption press gives it.
            dt::Point screen{x, static_cast<std::int16_t>(dt::HIWORD(lParam))};
            dt::ClientToScreen(window, &screen);
            dt::SendMessage(window, dt::WM_NCLBUTTONDOWN, static_cast<dt::WPARAM>(dt::HTCAPTION),
                            dt::MAKELPARAM(screen.x, screen.y));
        }
        break;
    }
    case dt::WM_ENTERSIZEMOVE:
        inputMoving = true;
        break;
    case dt::WM_EXITSIZEMOVE:
        inputMoving = false;
        break;
    case dt::WM_DESTROY:
        // Cleared before the bar is freed, so that inputControl is not left dangling; a pointer
        // set to another bar is left alone.
        if (inputControl == ownedBar.get()) inputControl = nullptr;
        ownedBar.reset();
        inputWindow = nullptr;
        break;
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

bool registerInputWindowClass() {
    dt::WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = InputWndProc;
    // Room for the value WM_CREATE stores at offset 0.
    wc.cbWndExtra = 8;
    wc.hCursor = dt::LoadCursor(400);
    wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
    wc.lpszClassName = kInputClass;
    return dt::RegisterClass(&wc) != 0;
}

void createInputWindow() {
    // Without the MDI client there is no parent, and a second call keeps the existing window.
    if (!mdiClientWindow || inputWindow) return;
    int x = 0, y = 0;
    if (!cascadeGrid.lowerRightPosition(&x, &y)) x = y = 0;
    dt::CreateWindow(kInputClass, "Input",
                     dt::WS_CHILD | dt::WS_VISIBLE | dt::WS_CLIPSIBLINGS | dt::WS_DLGFRAME, x, y,
                     kInputWindowWidth, kInputWindowHeight, mdiClientWindow, nullptr, nullptr, nullptr);
    if (!inputWindow) return;
    dt::ShowWindow(inputWindow, dt::SW_HIDE);
    dt::UpdateWindow(inputWindow);
}

void destroyInputWindow() {
    // WM_DESTROY frees the bar; the assignment after it also drops a handle whose window is
    // already gone.
    if (inputWindow && dt::IsWindow(inputWindow)) dt::DestroyWindow(inputWindow);
    inputWindow = nullptr;
}

void raiseInputWindow() {
    if (inputWindow && dt::IsWindowVisible(inputWindow)) dt::BringWindowToTop(inputWindow);
}

void showInputWindow(bool show) {
    if (!inputWindow) return;
    if (!show) {
        dt::ShowWindow(inputWindow, dt::SW_HIDE);
        return;
    }
    // SW_SHOWNA shows the window without activating it, so the document window keeps the
    // activation.
    dt::ShowWindow(inputWindow, dt::SW_SHOWNA);
    dt::BringWindowToTop(inputWindow);
    if (inputControl) {
        inputControl->layoutBar(false);
        inputControl->refresh();
    }
    dt::InvalidateRect(inputWindow, nullptr, true);
}
