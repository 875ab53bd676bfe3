/*
 * Shows a series of pictures, one at a time, in a small window with two page buttons. HelpWndProc
 * drives everything: WM_CREATE loads the pages into a ShortcutWindow held by window long 0,
 * WM_PAINT draws the current one, and WM_DESTROY frees it. A press on a button changes the page
 * number and draws the button pressed, and the release then repaints the window with the new page.
 * The class must be registered before createShortcutWindow is called.
 */
#include "app/shortcut_window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/about_windows.h"
#include "app/frame.h"
#include "app/picture_windows.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/text.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"

namespace dt = desktop;

namespace {

constexpr int kShortcutsCommand = 701;
// The two faces of the page buttons.
constexpr int kButtonUpBitmap = 2520;
constexpr int kButtonDownBitmap = 3520;
constexpr int kTextPrevious = 9018;
constexpr int kTextNext = 9017;

// What window long 0 of a shortcut window owns.
struct ShortcutWindow {
    // Counts from 1, so the picture shown is pages[page - 1]. buttonDown keeps it between 1 and
    // the number of pages.
    int page = 1;
    dt::Size size{0, 0};
    std::vector<dt::HBITMAP> pages;
    dt::Rect previous{};
    dt::Rect next{};

    // The struct owns its bitmaps, so deleting it releases every loaded page.
    ~ShortcutWindow() {
        for (dt::HBITMAP p : pages) dt::DeleteObject(p);
    }
};

// Null until create has stored the struct and again once WM_DESTROY has cleared it, which is why
// the callers test the result.
ShortcutWindow* shortcutsOf(dt::HWND window) {
    return reinterpret_cast<ShortcutWindow*>(dt::GetWindowLongPtr(window, 0));
}

std::string pageName(int page) {
    char name[16];
    std::snprintf(name, sizeof name, "PAGE%d", page);
    return name;
}

bool inside(const dt::Rect& r, dt::LPARAM lParam) {
    // The coordinates are signed 16-bit halves. Without the cast a point 3 pixels left of the
    // client area would read as 65533 instead of -3. The right and bottom edges do not belong to
    // the button.
    const int x = static_cast<std::int16_t>(dt::LOWORD(lParam));
    const int y = static_cast<std::int16_t>(dt::HIWORD(lParam));
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The window takes the size of the first page; D is the gap between the
// buttons and the edges.
void create(dt::HWND window) {
    auto help = std::make_unique<ShortcutWindow>();
    char item[256] = "";
    if (mainMenu) dt::GetMenuString(mainMenu, kShortcutsCommand, item, sizeof item, dt::MF_BYCOMMAND);
    dt::SetWindowText(window, stripMenuText(item).c_str());
    // The first page is loaded here just for its size and released again; the loop below loads it
    // once more as a page to keep.
    dt::HBITMAP first = loadPictureResource(pageName(1));
    if (first) {
        help->size = dt::GetBitmapSize(first);
        dt::DeleteObject(first);
        const int w = help->size.cx, h = help->size.cy;
        placeClientCentred(window, help->size);
        // The width left over by the two buttons is split into three equal gaps. At a width of
        // 620, d = (620 - 124) / 3 = 165, so Previous spans 165 to 227 and Next 392 to 454. Both
        // start 45 pixels above the bottom edge and end 25 above it.
        const int d = (w - 2 * kPageButtonWidth) / 3;
        help->previous = {d, h - 45, d + kPageButtonWidth, h - 45 + kPageButtonHeight};
        help->next = {2 * d + kPageButtonWidth, h - 45, 2 * d + 2 * kPageButtonWidth,
                      h - 45 + kPageButtonHeight};
        for (int page = 1; page <= kMaxShortcutPages; ++page) {
            dt::HBITMAP picture = loadPictureResource(pageName(page));
            // The pages must be numbered without a gap, since the first missing number ends the
            // loading.
            if (!picture) break;
            help->pages.push_back(picture);
        }
    }
    // From here the window owns the struct. It is stored even when no page was found; the page
    // count is then 0 and paint draws neither picture nor buttons.
    dt::SetWindowLongPtr(window, 0, reinterpret_cast<dt::LONG_PTR>(help.release()));
}

void paint(dt::HWND window) {
    dt::PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even with nothing to draw, because they mark the window as
    // painted; otherwise WM_PAINT would keep coming.
    dt::HDC dc = dt::BeginPaint(window, &ps);
    ShortcutWindow* help = shortcutsOf(window);
    const int count = help ? static_cast<int>(help->pages.size()) : 0;
    if (help && count > 0) drawPicture(dc, help->pages[static_cast<std::size_t>(help->page - 1)], 0, 0);
    dt::EndPaint(window, &ps);
    if (count > 0) {
        // The buttons lie on top of the picture, so they are drawn after it, through a device
        // context of their own. Previous is greyed on the first page and Next on the last, so a
        // single page greys both.
        drawPageButton(window, kPreviousButton, true, help->page == 1);
        drawPageButton(window, kNextButton, true, help->page == count);
    }
}

void buttonDown(dt::HWND window, dt::LPARAM lParam) {
    ShortcutWindow* help = shortcutsOf(window);
    if (!help) return;
    const int count = static_cast<int>(help->pages.size());
    // On the first or last page the press in that direction is ignored. Otherwise the number
    // changes at once, but the old picture stays until the repaint that follows the release.
    if (inside(help->previous, lParam) && help->page > 1) {
        --help->page;
        drawPageButton(window, kPreviousButton, false, false);
    } else if (inside(help->next, lParam) && help->page < count) {
        ++help->page;
        drawPageButton(window, kNextButton, false, false);
    }
}

}  // namespace

int shortcutPage(dt::HWND window) {
    ShortcutWindow* help = shortcutsOf(window);
    return help ? help->page : 0;
}

int shortcutPageCount(dt::HWND window) {
    ShortcutWindow* help = shortcutsOf(window);
    return help ? static_cast<int>(help->pages.size()) : 0;
}

dt::Rect pageButtonRect(dt::HWND window, int which) {
    ShortcutWindow* help = shortcutsOf(window);
    if (!help) return {};
    return which == kPreviousButton ? help->previous : help->next;
}

void drawPageButton(dt::HWND window, int which, bool raised, bool greyed) {
    ShortcutWindow* help = shortcutsOf(window);
    if (!help) return;
    dt::Rect r = pageButtonRect(window, which);
    dt::HDC dc = dt::GetDC(window);
    // The face is loaded and released on each call; if it cannot be loaded, the text is still
    // drawn.
    if (dt::HBITMAP face = loadPictureResource(raised ? kButtonUpBitmap : kButtonDownBitmap)) {
        drawPicture(dc, face, r.left, r.top);
        dt::DeleteObject(face);
    }
    dt::HFONT font = dt::CreateFont(14, 0, 0, 0, 400, 0, 0, 0, dt::DEFAULT_CHARSET, 0, 0, 0, 0, uiFontFace);
    dt::HGDIOBJ old = dt::SelectObject(dc, static_cast<dt::HGDIOBJ>(font));
    dt::SetBkMode(dc, dt::TRANSPARENT);
    dt::SetTextColor(dc, greyed ? greyLevel(5) : paletteColor(1));
    const std::string text = dt::loadString(which == kPreviousButton ? kTextPrevious : kTextNext);
    dt::DrawText(dc, text.c_str(), -1, &r, dt::DT_CENTER | dt::DT_VCENTER | dt::DT_SINGLELINE);
    // The old font goes back before the new one is deleted, since a font must not be deleted while
    // it is selected into a device context.
    dt::SelectObject(dc, old);
    dt::DeleteObject(font);
    dt::ReleaseDC(window, dc);
}

dt::LRESULT HelpWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE:
        create(window);
        return 0;
    case dt::WM_DESTROY: {
        ShortcutWindow* help = shortcutsOf(window);
        // Window long 0 is cleared before the delete, so a message that still arrives during
        // destruction finds null instead of a freed struct.
        dt::SetWindowLongPtr(window, 0, 0);
        delete help;
        break;
    }
    case dt::WM_KILLFOCUS:
    case dt::WM_KEYDOWN:
        dt::DestroyWindow(window);
        return 0;
    case dt::WM_PAINT:
        paint(window);
        return 0;
    case dt::WM_LBUTTONDOWN:
        buttonDown(window, lParam);
        return 0;
    case dt::WM_LBUTTONUP:
        // A release over either button repaints the whole window, which shows the new page and
        // draws the buttons raised again.
        if (ShortcutWindow* help = shortcutsOf(window);
            help && (inside(help->previous, lParam) || inside(help->next, lParam)))
            dt::InvalidateRect(window, nullptr, true);
        return 0;
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

bool registerHelpClass() {
    dt::WNDCLASS wc;
    wc.style = dt::CS_HREDRAW | dt::CS_VREDRAW;
    wc.lpfnWndProc = HelpWndProc;
    // Window long 0 lives in these extra bytes, so there must be at least enough of them for a
    // pointer.
    wc.cbWndExtra = 20;
    wc.hCursor = dt::LoadCursor(400);
    wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::WHITE_BRUSH));
    wc.lpszClassName = kHelpClass;
    return dt::RegisterClass(&wc) != 0;
}

dt::HWND createShortcutWindow() {
    // The 2 x 2 size is only a start: create, run by WM_CREATE within this call, fits the window
    // to the first page and sets its title.
    dt::HWND window = dt::CreateWindow(kHelpClass, "Lumbrix",
                                       dt::WS_VISIBLE | dt::WS_CAPTION | dt::WS_SYSMENU | dt::WS_THICKFRAME, 2,
                                       2, 2, 2, frameWindow, nullptr, nullptr, nullptr);
    // The window needs the focus for a key press to reach it and for the later loss of focus to
    // close it.
    if (window) dt::SetFocus(window);
    return window;
}
