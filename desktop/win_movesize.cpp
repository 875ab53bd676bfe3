// Moving and sizing windows with the mouse: the sizing borders of thick
// frames and the loop that follows the mouse while the button is held.
#include <algorithm>

#include "desktop/modal_loop.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Finds which sizing grip lies under a point of a window's frame, and runs the nested message loop
// that moves or sizes a window while the button is held. DefWindowProc answers hit tests with
// sizingBorderAt and passes the code of a press to trackMoveSize. Each mouse message computes the
// rectangle afresh from the starting one, so clamping never builds up an error.
constexpr int kCornerLength = 16;  // how far along an edge a corner grip reaches
constexpr int kMinimumSize = 40;

}  // namespace

LRESULT sizingBorderAt(const Window* w, Point p) {
    if (!(w->style & WS_THICKFRAME) || w->maximized || w->minimized) return HTBORDER;
    const int width = w->rect.width(), height = w->rect.height();
    // The left inset of the client area serves as the border thickness on all four sides.
    const int e = w->clientRect.left;
    const bool left = p.x < e, right = p.x >= width - e, top = p.y < e, bottom = p.y >= height - e;
    const bool nearLeft = p.x < kCornerLength, nearRight = p.x >= width - kCornerLength;
    const bool nearTop = p.y < kCornerLength, nearBottom = p.y >= height - kCornerLength;
    // Corners are tested before plain edges. In a window 200 wide, a point on the bottom border is
    // a right corner from x = 184 and plain bottom at 183.
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTBORDER;
}

namespace {

// The rectangle (parent client coordinates) after the mouse moved by (dx, dy).
Rect followMouse(const Rect& start, LRESULT hit, int dx, int dy) {
    if (hit == HTCAPTION) return offsetRect(start, dx, dy);
    Rect r = start;
    // The opposite edge stays put: with left 100, right 300 and dx 250, left stops at 260, leaving
    // 40 pixels.
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
        r.left = std::min(start.left + dx, start.right - kMinimumSize);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
        r.right = std::max(start.right + dx, start.left + kMinimumSize);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
        r.top = std::min(start.top + dy, start.bottom - kMinimumSize);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
        r.bottom = std::max(start.bottom + dy, start.top + kMinimumSize);
    return r;
}

bool isInput(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void place(HWND hwnd, const Rect& r) { MoveWindow(hwnd, r.left, r.top, r.width(), r.height(), true); }

}  // namespace

void trackMoveSize(HWND hwnd, LRESULT hit, Point screenStart) {
    Window* w = win(hwnd);
    if (!w || w->maximized || w->minimized) return;
    if (hit != HTCAPTION && !(w->style & WS_THICKFRAME)) return;
    const Rect start = w->rect;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    // The handler of the message just sent may have destroyed the window.
    if (!win(hwnd)) return;
    SetCapture(hwnd);
    MSG msg;
    bool cancelled = false;
    const ModalLoop loop;
    // Losing the capture ends the loop too, and the window then stays where it was last placed.
    while (win(hwnd) && GetCapture() == hwnd) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // The quit message was taken by this inner loop, so it is posted again for the outer
            // one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            place(hwnd, followMouse(start, hit, msg.pt.x - screenStart.x, msg.pt.y - screenStart.y));
        } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            // The release may lie beyond the last move handled, so the window is placed once more.
            place(hwnd, followMouse(start, hit, msg.pt.x - screenStart.x, msg.pt.y - screenStart.y));
            break;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            cancelled = true;
            break;
        } else if (!isInput(msg.message)) {
            DispatchMessage(&msg);  // painting and timers go on; other input is dropped
        }
    }
    if (!win(hwnd)) return;
    if (cancelled) place(hwnd, start);
    // A capture that has passed to another window is left alone.
    if (GetCapture() == hwnd) ReleaseCapture();
    SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace desktop
