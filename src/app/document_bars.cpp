/*
 * Runs the strip of child windows along a document window's right and bottom edges. Each document
 * window gets a status-bar child and a corner child, and creating the status bar also makes the
 * property bar and the two scroll bars. The classes must be registered before any bars are
 * created, and a layout must follow to move the children into view. Both window procedures keep
 * their object pointer in window long 0, from creation until close or destroy. Scroll messages
 * take another path: they are translated into the view's own codes and handed to the active view.
 */
#include "app/document_bars.h"

#include <memory>

#include "app/app_services.h"
#include "app/document_windows.h"
#include "app/property_bar_handler.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "desktop/controls.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "tools/earth_balance_readout.h"
#include "tools/view_scroll.h"
#include "ui/controls/picture_controls.h"

namespace dt = desktop;

bool documentWindowMoving = false;

namespace {

// The picture of the corner: a size grip.
constexpr int kCornerBitmap = 2;
// The scroll codes of the view for line up, line down, page up and page down
// of a bar, and the end-of-scroll codes that follow each of them.
constexpr int kViewScrollCodes[] = {1, 2, 3, 4};
// Like the table above, this is indexed directly by the SB_ code, 0 for line up to 3 for page
// down, so the order of the entries must stay.
constexpr int kViewEndScrollCodes[] = {6, 7, 8, 9};
constexpr int kViewThumbTrack = 5;
constexpr int kViewThumbPosition = 10;

// The code of the previous scroll message, shared by both bars and all document windows. Starting
// at SB_ENDSCROLL, it lies past the end of the tables, so an end of scroll that comes first looks
// nothing up.
dt::UINT lastScrollCode = dt::SB_ENDSCROLL;

// Moves without a repaint, then invalidates the whole child and paints it at once, so no stale
// pixels stay from the old position. A null child is skipped.
void place(dt::HWND child, int x, int y, int width, int height) {
    if (!child) return;
    dt::MoveWindow(child, x, y, width, height, false);
    dt::InvalidateRect(child, nullptr, true);
    dt::UpdateWindow(child);
}

}  // namespace

dt::LRESULT StatusBarWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE: {
        // The property bar lives in window long 0; the view's scroll bars are
        // made with it, as children of the document window.
        dt::SetWindowLongPtr(window, 0, reinterpret_cast<dt::LONG_PTR>(createDocumentControls(window)));
        break;
    }
    case dt::WM_LBUTTONDOWN: {
        const int x = dt::GET_X_LPARAM(lParam), y = dt::GET_Y_LPARAM(lParam);
        const bool doubleClick = detectDoubleClick(window, x, y);
        // A hidden bar (of a document window that is not active) takes no click.
        auto* bar = reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(window, 0));
        if (bar && bar->visible) bar->click(doubleClick, x, y);
        break;
    }
    case dt::WM_MOUSEMOVE: {
        // The earth-balance children explain themselves while the pointer
        // rests on them.
        auto* bar = reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(window, 0));
        // Child 0 stands for no child: it is passed when the bar is missing or hidden.
        showPropertyBarHint(
            bar && bar->visible ? bar->childAt(dt::GET_X_LPARAM(lParam), dt::GET_Y_LPARAM(lParam)) : 0);
        break;
    }
    case dt::WM_DESTROY:
    case dt::WM_CLOSE:
        // WM_CLOSE goes on to the default procedure, which destroys the window, so WM_DESTROY then
        // comes here as well. Clearing the slot keeps the second pass from deleting the same bar
        // again.
        deletePropertyBar(reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(window, 0)));
        dt::SetWindowLongPtr(window, 0, 0);
        break;
    case dt::WM_PAINT: {
        dt::PAINTSTRUCT ps;
        dt::BeginPaint(window, &ps);
        // Only the active document's bar is shown; the others stay hidden.
        auto* bar = reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(window, 0));
        if (bar && bar->visible) bar->redraw(true);
        dt::EndPaint(window, &ps);
        return 0;
    }
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

dt::LRESULT WindowCornerWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    auto* grip = reinterpret_cast<BitmapWControl*>(dt::GetWindowLongPtr(window, 0));
    switch (message) {
    case dt::WM_CREATE:
        dt::SetWindowLongPtr(window, 0,
                             reinterpret_cast<dt::LONG_PTR>(new BitmapWControl(window, kCornerBitmap)));
        break;
    case dt::WM_DESTROY:
    case dt::WM_CLOSE:
        // The slot is cleared before the delete, so when WM_DESTROY follows WM_CLOSE the grip read
        // above is null and the delete does nothing.
        dt::SetWindowLongPtr(window, 0, 0);
        delete grip;
        break;
    case dt::WM_PAINT: {
        dt::PAINTSTRUCT ps;
        // This pair only validates the update region; without it WM_PAINT would keep coming. The
        // grip is drawn afterwards, without the paint DC.
        dt::BeginPaint(window, &ps);
        dt::EndPaint(window, &ps);
        if (grip) {
            dt::Rect r;
            dt::GetClientRect(window, &r);
            grip->draw(r.left, r.top, r.right, r.bottom, false, dt::SRCCOPY);
        }
        return 0;
    }
    case dt::WM_LBUTTONDOWN: {
        // A press on the grip sizes the document window by its corner.
        dt::Point p{static_cast<std::int16_t>(dt::LOWORD(lParam)),
                    static_cast<std::int16_t>(dt::HIWORD(lParam))};
        // The press arrives in client coordinates, but WM_NCLBUTTONDOWN expects screen
        // coordinates.
        dt::ClientToScreen(window, &p);
        dt::SendMessage(dt::GetParent(window), dt::WM_NCLBUTTONDOWN, static_cast<dt::WPARAM>(dt::HTBOTTOMRIGHT),
                        dt::MAKELPARAM(p.x, p.y));
        return 0;
    }
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

bool registerDocumentBarClasses() {
    auto grey = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
    dt::WNDCLASS status;
    status.style = dt::CS_HREDRAW | dt::CS_VREDRAW;
    status.lpfnWndProc = StatusBarWndProc;
    // The extra bytes hold the object pointer at offset 0; without them window long 0 could not be
    // used.
    status.cbWndExtra = 16;
    status.hCursor = dt::LoadCursor(400);
    status.hbrBackground = grey;
    status.lpszClassName = kStatusBarClass;
    if (!dt::RegisterClass(&status)) return false;
    dt::WNDCLASS corner = status;
    corner.lpfnWndProc = WindowCornerWndProc;
    corner.lpszClassName = kCornerClass;
    return dt::RegisterClass(&corner) != 0;
}

void createDocumentBars(dt::HWND window) {
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    const std::uint32_t style = dt::WS_CHILD | dt::WS_VISIBLE;
    // WM_CREATE is handled inside this call, so the controls are made before the statusBar field
    // is set.
    doc->statusBar = dt::CreateWindow(kStatusBarClass, "", style, -100, -100, 10, 10, window, nullptr, nullptr,
                                      nullptr);
    doc->corner = dt::CreateWindow(kCornerClass, "", style, -100, -100, 10, 10, window, nullptr, nullptr,
                                   nullptr);
}

void layoutDocumentBars(dt::HWND window) {
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    DocumentRecord* saved = currentDocument;
    // The window laid out need not be the active one, so its document is made current for the
    // property bar calls below and the former one is put back at the end.
    currentDocument = doc->record.get();
    auto* bar = doc->statusBar ? reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(doc->statusBar, 0))
                               : nullptr;
    dt::Rect c;
    dt::GetClientRect(window, &c);
    const int width = propertyBarWidth(bar);
    // Keeps at least 100 pixels right of the split. With a client area 800 wide, a bar of 300
    // gives split 300 and a horizontal scroll bar of 800 - 17 - 300 = 483; a bar of 750 would
    // leave 50, so the split becomes 700.
    const int split = (c.right - c.left - width < 100) ? c.right - 100 : c.left + width;
    place(doc->verticalBar, c.right - 18, -1, kBarStrip, c.bottom - 16);
    place(doc->horizontalBar, split, c.bottom - 18, c.right - 17 - split, kBarStrip);
    place(doc->statusBar, -2, c.bottom - 18, split + 3, 21);
    place(doc->corner, c.right - 17, c.bottom - 17, 18, kBarStrip);
    showPropertyBar(bar, window == activeDocumentWindow);
    currentDocument = saved;
}

void showDocumentBars(dt::HWND window, bool show) {
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return;
    for (dt::HWND child : {doc->verticalBar, doc->horizontalBar, doc->statusBar, doc->corner})
        if (child) dt::ShowWindow(child, show ? dt::SW_SHOW : dt::SW_HIDE);
}

dt::HWND documentScrollBar(dt::HWND window, int bar) {
    OpenDocument* doc = documentOfWindow(window);
    if (!doc) return nullptr;
    return bar == 1 ? doc->verticalBar : bar == 2 ? doc->horizontalBar : nullptr;
}

dt::HWND viewScrollBar(int bar) { return documentScrollBar(activeDocumentWindow, bar); }

void forwardViewScroll(int bar, dt::WPARAM wParam) {
    const dt::UINT code = dt::LOWORD(wParam);
    switch (code) {
    case dt::SB_LINEUP:
    case dt::SB_LINEDOWN:
    case dt::SB_PAGEUP:
    case dt::SB_PAGEDOWN:
        handleViewScrollBar(bar, kViewScrollCodes[code]);
        break;
    case dt::SB_THUMBPOSITION:
        // The thumb is set before the view is called, since that call carries no position.
        dt::SetScrollPos(documentScrollBar(activeDocumentWindow, bar), dt::SB_CTL,
                         static_cast<int>(dt::HIWORD(wParam)), true);
        handleViewScrollBar(bar, kViewThumbPosition);
        break;
    case dt::SB_THUMBTRACK:
        handleViewScrollBar(bar, kViewThumbTrack);
        break;
    case dt::SB_ENDSCROLL:
        // A page down (3) sends 4, and its end of scroll sends 9. After a thumb drag the last code
        // is above SB_PAGEDOWN, so only the closing call with bar 3 is made.
        if (lastScrollCode <= dt::SB_PAGEDOWN) handleViewScrollBar(bar, kViewEndScrollCodes[lastScrollCode]);
        handleViewScrollBar(3, 0);
        break;
    default:
        break;
    }
    lastScrollCode = code;
}
