/*
 * Runs the splash window and the About box, two kinds of one window class whose state is a heap
 * object kept in window long 0. The kind arrives as creation data; WM_CREATE builds the state from
 * it and WM_DESTROY frees it, so handlers accept a null state. Painting draws the still pictures,
 * and an About box's first paint starts the timer whose ticks scroll the list picture. The class
 * must be registered before either window is created.
 */
#include "app/about_windows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/frame.h"
#include "app/picture_windows.h"
#include "app/shortcut_window.h"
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

// Set by showSplash and cleared by release when that window is destroyed, so a later
// showSplash(true) can create a new one.
dt::HWND splashWindow = nullptr;
// Not reset when a box opens or closes: a new About box goes on from the row the last one reached.
int aboutScrollRow = 0;

namespace {

constexpr dt::UINT kScrollTimer = 1;
constexpr dt::UINT kScrollMs = 40;
constexpr int kAboutCommand = 706;
constexpr dt::Size kMissingPictureSize{480, 350};
// Where the About box draws over its main picture.
constexpr dt::Point kSecondPictureAt{6, 92};
constexpr dt::Point kBuildDateAt{19, 124};
// 130 pixels wide and 119 rows high; scrollBlit takes both from here.
constexpr dt::Rect kListArea{186, 159, 316, 278};

// What window long 0 of an "About" window owns.
struct AboutWindow {
    std::intptr_t kind = 0;
    dt::HBITMAP mainPicture = nullptr;
    dt::HBITMAP secondPicture = nullptr;
    dt::HBITMAP listPicture = nullptr;
    dt::HPALETTE palette = nullptr;
    int colourCount = 0;
    dt::Size size = kMissingPictureSize;
    bool painted = false;
    bool timerRunning = false;

    // Pictures and palette belong to this object, and any of them may be null when its resource
    // gave nothing.
    ~AboutWindow() {
        if (palette) dt::DeleteObject(palette);
        for (dt::HBITMAP picture : {mainPicture, secondPicture, listPicture})
            if (picture) dt::DeleteObject(picture);
    }
};

// Null when creation was refused, and again once release has cleared the long.
AboutWindow* aboutOf(dt::HWND window) {
    return reinterpret_cast<AboutWindow*>(dt::GetWindowLongPtr(window, 0));
}

const dt::Resource* pictureResource(const char* name) {
    ensureProgramResources();
    return dt::findResource(dt::kResBitmap, std::string_view(name));
}

// A palette of the colour table of a picture with 4 or 8 bits per pixel;
// none for other depths. The number of its colours goes to colourCount.
dt::HPALETTE paletteFromDib(const char* name, int* colourCount) {
    *colourCount = 0;
    const dt::Resource* res = pictureResource(name);
    if (!res) return nullptr;
    const auto bytes = res->bytes();
    constexpr std::size_t kHeaderSize = 40;
    if (bytes.size() < kHeaderSize) return nullptr;
    // The bit count is a little-endian 16-bit value at offset 14 of the bitmap header.
    const int bitCount = bytes[14] | (bytes[15] << 8);
    const int colours = bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // The whole colour table must be there before it is read: 40 + 4 x 16 = 104 bytes for 4 bits
    // per pixel, 40 + 4 x 256 = 1064 for 8.
    if (colours == 0 || bytes.size() < kHeaderSize + 4u * static_cast<std::size_t>(colours)) return nullptr;
    dt::PALETTEENTRY entries[256];
    for (int i = 0; i < colours; ++i) {
        const unsigned char* quad = bytes.data() + kHeaderSize + 4 * i;  // blue, green, red, reserved
        entries[i] = {quad[2], quad[1], quad[0], 0};
    }
    *colourCount = colours;
    return dt::CreatePalette(entries, colours);
}

bool create(dt::HWND window, const dt::CREATESTRUCT* cs) {
    const auto kind = cs ? reinterpret_cast<std::intptr_t>(cs->lpCreateParams) : 0;
    // A window created without a kind is refused; AboutWndProc turns the false into -1, which
    // makes the creation fail.
    if (kind == 0) return false;
    auto about = std::make_unique<AboutWindow>();
    about->kind = kind;
    about->mainPicture = loadPictureResource(kSplashPicture);
    // Without its main picture the window is still created, but hidden; paint hides it again
    // should it be shown later.
    if (!about->mainPicture) dt::ShowWindow(window, dt::SW_HIDE);
    about->secondPicture = loadPictureResource(kAboutSecondPicture);
    about->listPicture = loadPictureResource(kAboutListPicture);
    about->palette = paletteFromDib(kSplashPicture, &about->colourCount);
    if (about->mainPicture) about->size = dt::GetBitmapSize(about->mainPicture);
    placeClientCentred(window, about->size);
    // From here the window owns the state, and release deletes it.
    dt::SetWindowLongPtr(window, 0, reinterpret_cast<dt::LONG_PTR>(about.release()));
    return true;
}

void release(dt::HWND window) {
    AboutWindow* about = aboutOf(window);
    if (!about) return;
    if (about->timerRunning) dt::KillTimer(window, kScrollTimer);
    // The long is cleared before the delete, so that a message handled afterwards finds null and
    // not a freed object.
    dt::SetWindowLongPtr(window, 0, 0);
    delete about;
    if (window == splashWindow) splashWindow = nullptr;
}

void drawBuildDate(dt::HDC dc) {
    dt::HFONT font = dt::CreateFont(14, 0, 0, 0, 600, 0, 0, 0, dt::DEFAULT_CHARSET, 0, 0, 0, 0, uiFontFace);
    dt::HGDIOBJ old = dt::SelectObject(dc, static_cast<dt::HGDIOBJ>(font));
    dt::SetBkMode(dc, dt::TRANSPARENT);
    dt::SetTextColor(dc, paletteColor(1));
    dt::TextOut(dc, kBuildDateAt.x, kBuildDateAt.y, kBuildDate, static_cast<int>(std::strlen(kBuildDate)));
    // The old font goes back first, since a font must not be deleted while a device context holds
    // it.
    dt::SelectObject(dc, old);
    dt::DeleteObject(font);
}

// The About box starts its list scrolling and takes its title from the
// About item of the Help menu on its first paint.
void firstAboutPaint(dt::HWND window, AboutWindow* about) {
    // Marks the box so that later paints neither restart the timer nor set the title again.
    about->painted = true;
    about->timerRunning = dt::SetTimer(window, kScrollTimer, kScrollMs, nullptr) != 0;
    char item[256] = "";
    if (mainMenu) dt::GetMenuString(mainMenu, kAboutCommand, item, sizeof item, dt::MF_BYCOMMAND);
    dt::SetWindowText(window, stripMenuText(item).c_str());
}

void paint(dt::HWND window) {
    AboutWindow* about = aboutOf(window);
    dt::PAINTSTRUCT ps;
    // Called even when there is no state, because BeginPaint validates the window; otherwise
    // WM_PAINT would keep coming back.
    dt::HDC dc = dt::BeginPaint(window, &ps);
    if (about && !about->mainPicture) {
        dt::ShowWindow(window, dt::SW_HIDE);
    } else if (about) {
        if (about->kind == kAboutKindBox && !about->painted) firstAboutPaint(window, about);
        // There is a palette only for a main picture of 4 or 8 bits per pixel; it must be selected
        // before the pictures are drawn.
        dt::HPALETTE oldPalette = about->palette ? dt::SelectPalette(dc, about->palette, false) : nullptr;
        if (about->palette) dt::RealizePalette(dc);
        drawPicture(dc, about->mainPicture, 0, 0);
        if (about->kind == kAboutKindBox) {
            drawPicture(dc, about->secondPicture, kSecondPictureAt.x, kSecondPictureAt.y);
            drawBuildDate(dc);
        }
        if (oldPalette) dt::SelectPalette(dc, oldPalette, false);
    }
    dt::EndPaint(window, &ps);
}

}  // namespace

// A space before the bracket stays: "&Info (F1)" gives "Info ".
std::string stripMenuText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(') break;
        if (c != '&') out += c;
    }
    return out;
}

dt::Color greyLevel(int n) {
    // The cast comes before the modulo, so a negative n still gives 0 to 255: n = 11 gives 275 -
    // 256 = 19, n = -1 gives 231.
    const unsigned level = static_cast<unsigned>(25 * n) % 256;
    return dt::rgb(level, level, level);
}

// Draws straight to the window, outside WM_PAINT. As paint leaves the list out, a repaint shows
// the main picture in this area until the next tick.
void scrollBlit(dt::HWND window) {
    AboutWindow* about = aboutOf(window);
    if (!about || !about->listPicture) return;
    const dt::Size list = dt::GetBitmapSize(about->listPicture);
    const int last = list.cy - 1;
    const int rows = kListArea.bottom - kListArea.top;
    const int width = kListArea.right - kListArea.left;
    // A picture without rows would make take 0 below, and the loop would never end.
    if (last < 0) return;
    // Keeps from within the picture, so that take is at least 1 and the loop moves on.
    if (aboutScrollRow > last) aboutScrollRow = 0;
    dt::HDC dc = dt::GetDC(window);
    dt::HDC memory = dt::CreateCompatibleDC(dc);
    dt::HBITMAP old = dt::SelectObject(memory, about->listPicture);
    // Rows to the end of the picture first, then from its top again below them.
    int done = 0;
    int from = aboutScrollRow;
    while (done < rows) {
        // With 300 rows (last 299) and top row 250, the first pass copies 50 rows and the second
        // the remaining 69 from row 0. A picture shorter than the area is repeated until the area
        // is full.
        const int take = std::min(rows - done, last - from + 1);
        dt::BitBlt(dc, kListArea.left, kListArea.top + done, width, take, memory, 0, from, dt::SRCCOPY);
        done += take;
        from = 0;
    }
    dt::SelectObject(memory, old);
    dt::DeleteDC(memory);
    dt::ReleaseDC(window, dc);
    aboutScrollRow = aboutScrollRow == last ? 0 : aboutScrollRow + 1;
}

dt::LRESULT AboutWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE:
        return create(window, reinterpret_cast<const dt::CREATESTRUCT*>(lParam)) ? 0 : -1;
    case dt::WM_DESTROY:
        release(window);
        break;
    case dt::WM_KILLFOCUS:
    case dt::WM_KEYDOWN:
    case dt::WM_LBUTTONDOWN:
        // Only the About box closes on a key, a click or loss of focus; the splash window passes
        // these to the default handling. DestroyWindow frees the state through WM_DESTROY, so
        // about must not be used after it.
        if (AboutWindow* about = aboutOf(window); about && about->kind == kAboutKindBox) {
            dt::DestroyWindow(window);
            return 0;
        }
        break;
    case dt::WM_PAINT:
        paint(window);
        return 0;
    case dt::WM_TIMER:
        if (wParam == kScrollTimer) scrollBlit(window);
        return 0;
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

bool registerAboutClass() {
    dt::WNDCLASS wc;
    wc.style = dt::CS_HREDRAW | dt::CS_VREDRAW;
    wc.lpfnWndProc = AboutWndProc;
    // The state pointer lies at offset 0 of these extra bytes, so there must be room for at least
    // a pointer.
    wc.cbWndExtra = 40;
    wc.hCursor = dt::LoadCursor(400);
    wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
    wc.lpszClassName = kAboutClass;
    return dt::RegisterClass(&wc) != 0;
}

dt::HWND createAboutWindow(std::intptr_t kind) {
    std::uint32_t style = 0;
    // The splash window starts without WS_VISIBLE and appears when showSplash shows it; the About
    // box is visible from its creation.
    if (kind == kAboutKindSplash)
        style = dt::WS_POPUP | dt::WS_BORDER;
    else if (kind == kAboutKindBox)
        style = dt::WS_POPUP | dt::WS_CAPTION | dt::WS_VISIBLE;
    else
        return nullptr;
    // The size of 100 x 100 is provisional: create fits the window to its main picture while
    // WM_CREATE is handled.
    return dt::CreateWindow(kAboutClass, "", style, 2, 2, 100, 100, frameWindow, nullptr, nullptr,
                            reinterpret_cast<void*>(kind));
}

dt::HWND createHelpWindow(int which) {
    if (which == 2) return createShortcutWindow();
    if (which != 1) return nullptr;
    dt::HWND box = createAboutWindow(kAboutKindBox);
    // The box needs the focus to receive keys, and to get the WM_KILLFOCUS that closes it when the
    // user turns elsewhere.
    if (box) dt::SetFocus(box);
    return box;
}

void showSplash(bool show) {
    if (!show) {
        // The close is only posted, so splashWindow stays set until the message is handled and the
        // window destroyed.
        if (splashWindow) dt::PostMessage(splashWindow, dt::WM_CLOSE, 0, 0);
        return;
    }
    if (!splashWindow) splashWindow = createAboutWindow(kAboutKindSplash);
    if (!splashWindow) return;
    dt::ShowWindow(splashWindow, dt::SW_SHOW);
    AboutWindow* about = aboutOf(splashWindow);
    if (!about || !about->mainPicture) return;
    // Invalidating gives UpdateWindow something to paint; it then sends WM_PAINT directly, so the
    // picture appears without waiting for the message loop.
    dt::InvalidateRect(splashWindow, nullptr, false);
    dt::UpdateWindow(splashWindow);
}
