/*
 * Wraps the frame's menu bar, the document view, resources, the clock and new-window placement in
 * small calls for the rest of the program. A menu entry is addressed as group + offset, which is
 * its command id, and calls that need its position search mainMenu through findMenuItem. The view
 * calls ask for the current document window each time rather than keeping it. State that outlives
 * a call includes the last view cursor, the font character set, the placement grid and the clock
 * in use.
 */
#include "app/windows_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_services.h"
#include "app/frame.h"
#include "app/input_window.h"
#include "app/tool_palette.h"
#include "tools/input_wcontrol.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/shell.h"
#include "desktop/text.h"
#include "desktop/window.h"
#include "database/document_record.h"
#include "docfile/record_stream.h"
#include "planview/view_services.h"
#include "platform/alerts.h"
#include "platform/log_stream.h"

using namespace desktop;

// ---- Menus ---------------------------------------------------------------------

namespace {

// Depth-first search for the command id; the position inside the menu that
// holds it, or -2.
int findCommand(HMENU menu, UINT id, HMENU* owner, int depth) {
    if (depth > 16) return -2;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            int pos = findCommand(sub, id, owner, depth + 1);
            if (pos >= 0) return pos;
            continue;
        }
        // Separators are passed over because insertMenuItem gives them an id of their own, and a
        // search for that id would otherwise stop on a line instead of a command.
        if (GetMenuItemID(menu, i) == id &&
            !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
            if (owner) *owner = menu;
            return i;
        }
    }
    return -2;
}

// Any command of the group (offsets 1 to 39): the menu that holds it, or null.
HMENU menuHoldingGroup(int group) {
    for (int offset = 1; offset <= 39; ++offset) {
        HMENU owner = nullptr;
        if (findMenuItem(mainMenu, group, offset, &owner) >= 0) return owner;
    }
    return nullptr;
}

}  // namespace

// Returns -1 for a null or empty menu and -2 when the id is not found in it, so callers test for
// >= 0. owner is written only on success.
int findMenuItem(HMENU menu, int group, int offset, HMENU* owner) {
    if (!menu || GetMenuItemCount(menu) <= 0) return -1;
    return findCommand(menu, static_cast<UINT>(group + offset), owner, 0);
}

void insertMenuItem(int group, int newOffset, int afterOffset, const char* text) {
    HMENU owner = nullptr;
    int index = -1;
    int pos = findMenuItem(mainMenu, group, afterOffset, &owner);
    if (pos >= 0) {
        index = pos + 1;
    } else {
        // afterOffset may name a separator, which the search cannot find. The entry is then taken
        // to sit right behind afterOffset - 1: with that command at position 3 the separator is at
        // 4 and the new item goes in at 5.
        pos = findMenuItem(mainMenu, group, afterOffset - 1, &owner);
        if (pos >= 0) index = pos + 2;
    }
    if (index < 0 || !owner) return;
    const bool separator = text && std::strcmp(text, "-") == 0;
    InsertMenu(owner, static_cast<UINT>(index), MF_BYPOSITION | (separator ? MF_SEPARATOR : MF_STRING),
               static_cast<UINT_PTR>(group + newOffset), separator ? nullptr : (text ? text : ""));
}

void deleteMenuItem(int group, int offset, int otherGroup) {
    if (otherGroup == 0) {
        HMENU owner = nullptr;
        int pos = findMenuItem(mainMenu, group, offset, &owner);
        if (pos >= 0) {
            DeleteMenu(owner, static_cast<UINT>(pos), MF_BYPOSITION);
            return;
        }
        // Same reasoning as in insertMenuItem: a separator is reached through the command in front
        // of it, so with offset - 1 at position 3 entry 4 is deleted.
        pos = findMenuItem(mainMenu, group, offset - 1, &owner);
        if (pos >= 0) DeleteMenu(owner, static_cast<UINT>(pos + 1), MF_BYPOSITION);
        return;
    }
    HMENU other = menuHoldingGroup(otherGroup);
    HMENU holder = menuHoldingGroup(group);
    if (!other || !holder) return;
    for (int i = 0; i < GetMenuItemCount(holder); ++i) {
        if (GetSubMenu(holder, i) == other) {
            DeleteMenu(holder, static_cast<UINT>(i), MF_BYPOSITION);
            return;
        }
    }
}

void deleteMenuGroup(int group) {
    // Top-level menus are numbered from group 200: 200 is position 0 and 350 is position 1.
    // Smaller groups would give a negative position.
    if (group > 199) DeleteMenu(mainMenu, static_cast<UINT>(group / 100 - 2), MF_BYPOSITION);
}

void enableMenuItem(int group, int offset, bool enable) {
    const UINT state = enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
    if (offset != 0)
        EnableMenuItem(mainMenu, static_cast<UINT>(group + offset), MF_BYCOMMAND | state);
    else
        EnableMenuItem(mainMenu, static_cast<UINT>(group / 100 - 2), MF_BYPOSITION | state);
}

void checkMenuItem(int group, int offset, bool on) {
    CheckMenuItem(mainMenu, static_cast<UINT>(group + offset), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void setMenuItemText(int group, int offset, const char* text) {
    if (!text || !*text) return;
    const UINT id = static_cast<UINT>(group + offset);
    UINT state = GetMenuState(mainMenu, id, MF_BYCOMMAND);
    if (state == kNoMenuItem) return;
    // The item keeps its greyed, disabled and checked states.
    ModifyMenu(mainMenu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id,
               text);
}

void redrawMenuBar() { DrawMenuBar(frameWindowHandle()); }

void getMenuResourceItemText(int menuId, int index, char* out) {
    if (menuId == 0 || index < 0 || !out) return;
    HMENU menu = LoadMenu(menuId);
    if (!menu) return;
    // A menu resource loads as a bar, so the texts are those of its first submenu. out needs room
    // for 255 characters and stays unchanged when the index is past the end.
    HMENU first = GetSubMenu(menu, 0);
    if (first && index < GetMenuItemCount(first))
        GetMenuString(first, static_cast<UINT>(index), out, 255, MF_BYPOSITION);
    DestroyMenu(menu);
}

// ---- Cursor ------------------------------------------------------------------------

namespace {

int lastViewCursor = -1;  // none set yet

}  // namespace

void setViewCursor(int id) {
    // Mapped before the comparison, so 303 after 307 is no change, and currentViewCursorId reports
    // 307.
    if (id == 303) id = 307;
    HWND view = currentDocumentWindow();
    if (id != lastViewCursor) {
        // The blank cursor first, so no stale shape shows while the new one loads.
        if (HCURSOR empty = LoadCursor("EMPTYCURSOR")) SetCursor(empty);
        lastViewCursor = id;
    }
    HCURSOR cursor = id == 71 ? LoadSystemCursor(IDC_WAIT) : LoadCursor(id);
    if (!cursor) return;
    // The class cursor is what default processing puts back when the mouse moves, so SetCursor
    // alone would last only until the next move.
    if (view) SetClassLongPtr(view, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    SetCursor(cursor);
}

int currentViewCursorId() { return lastViewCursor; }

// ---- Resources and the program file -----------------------------------------------

Handle loadOwnDataResource(int id) {
    const Resource* res = findResource(kResOwnData, id);
    if (!res || res->size() > 0x7FFFFFFFu) return nullptr;
    Handle h = newHandle(0);
    // The handle's own block is set aside and data points straight into the resource, without a
    // copy. The bytes must not be written, and the handle must go back through
    // releaseOwnDataResource.
    h->savedData = h->data;
    h->data = const_cast<unsigned char*>(res->data());
    h->size = static_cast<int32_t>(res->size());
    return h;
}

void releaseOwnDataResource(Handle& handle) {
    if (!handle) return;
    // The own block is put back first, or disposeHandle would be given memory that belongs to the
    // resource.
    if (handle->savedData) {
        handle->data = handle->savedData;
        handle->savedData = nullptr;
        handle->size = 0;
    }
    disposeHandle(handle);
}

bool loadBitmapHeader(const char* name, void* out) {
    if (!name || !out) return false;
    const Resource* res = findResource(kResBitmap, std::string_view(name));
    if (!res || res->size() < 40) return false;
    std::memcpy(out, res->data(), 40);
    return true;
}

int getModulePath(char* buffer) {
    if (!buffer) return 0;
    // readlink adds no terminator, so one byte is kept for it: the buffer needs 256 bytes, and a
    // longer path is cut at 255.
    ssize_t n = ::readlink("/proc/self/exe", buffer, 255);
    if (n <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int uiFontCharset = 1;

int selectFontCharset() {
    // The resources hold one language only, so the default character set.
    uiFontCharset = DEFAULT_CHARSET;
    return uiFontCharset;
}

int measurePromptWidth() {
    HWND input = inputWindowHandle();
    HDC dc = GetDC(input);
    if (!dc) return 0;
    HFONT font = CreateFont(uiFontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, static_cast<unsigned>(uiFontCharset), 0, 0,
                            0, 0, uiFontFace);
    HFONT old = font ? SelectObject(dc, font) : nullptr;
    int widest = 0;
    char text[256];
    for (int base : {1000, 2000, 3000, 6000, 7000, 10000}) {
        for (int i = 1; i <= 254; ++i) {
            if (loadEditionString(base + i, text, sizeof text) <= 0) continue;
            Rect r{0, 0, 0, 0};
            DrawText(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
            widest = std::max(widest, r.right - r.left);
        }
    }
    if (font) {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(input, dc);
    return widest;
}

// ---- Settings store and shell ---------------------------------------------------------

long readRegistryDefault(HKEY root, const char* key, int maximum, char* out) {
    HKEY k = nullptr;
    long rc = regOpenKey(root, key, &k);
    if (rc != kRegOk) return rc;
    char buf[260];
    std::uint32_t size = sizeof buf;
    std::uint32_t type = 0;
    rc = regQueryValue(k, nullptr, &type, buf, &size);
    regCloseKey(k);
    if (rc != kRegOk) return rc;
    // Stored data need not end in a zero, so one is added; with a full buffer it lands on the last
    // byte, index 259.
    buf[std::min<std::uint32_t>(size, sizeof buf - 1)] = '\0';
    const std::size_t length = std::strlen(buf);
    // maximum leaves out the terminator: with 10, a text of 10 characters passes and 11 bytes are
    // copied.
    if (maximum < 0 || length > static_cast<std::size_t>(maximum)) return kRegistryValueTooLong;
    if (out) std::memcpy(out, buf, length + 1);
    return kRegOk;
}

bool openHtmlFile(const char* target) { return target && *target && shellOpen(target); }

// ---- The view window ----------------------------------------------------------------

void getViewRectInFrame(Rect* out) {
    if (!out) return;
    HWND view = currentDocumentWindow();
    HWND frame = frameWindowHandle();
    Rect v, f;
    if (!GetWindowRect(view, &v) || !GetWindowRect(frame, &f)) {
        *out = Rect{};
        return;
    }
    // Turns screen coordinates into ones counted from inside the frame's border and below its
    // caption and menu. With the frame at x = 100 and a border of 4, a view at 150 comes out at
    // 46.
    const int dx = f.left + GetSystemMetrics(SM_CXFRAME);
    const int dy = f.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYMENU) +
                   GetSystemMetrics(SM_CYCAPTION);
    *out = Rect{v.left - dx, v.top - dy, v.right - dx, v.bottom - dy};
}

bool placeViewWindow(int left, int top, int right, int bottom) {
    HWND view = currentDocumentWindow();
    Rect f;
    if (!view || !GetWindowRect(frameWindowHandle(), &f)) return false;
    const int roomWidth = f.width() - 2 * GetSystemMetrics(SM_CXFRAME);
    const int roomHeight = f.height() - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) -
                           GetSystemMetrics(SM_CYMENU);
    // In a room of 800 x 600, (0, 0, 800, 600) meets both tests, so it is maximised and returns
    // true. (-5, -5, 810, 610) is maximised and returns false; (-5, 0, 400, 300) meets neither and
    // changes nothing.
    const bool maximise = left <= 0 && top <= 0 && right >= roomWidth && bottom >= roomHeight;
    const bool inside = left >= 0 && top >= 0 && right <= roomWidth && bottom <= roomHeight && right > left &&
                        bottom > top;
    if (!maximise && !inside) return false;

    // The flag is taken away before the window is moved and shown and put back afterwards, so
    // these steps start without it set.
    const bool created = takeWindowCreatedFlag();
    if (maximise) {
        ShowWindow(view, SW_MAXIMIZE);
    } else {
        MoveWindow(view, left, top, right - left, bottom - top, true);
        ShowWindow(view, SW_SHOW);
    }
    if (created) setWindowCreatedFlag();
    SendMessage(inputWindowHandle(), WM_PAINT, 0, -11111);
    SendMessage(paletteWindowHandle(), WM_PAINT, 0, -11111);
    return inside;
}

void scrollView(int dx, int dy) {
    HDC dc = currentDrawingDC;
    HWND view = currentDocumentWindow();
    Rect area;
    if (!dc || !GetClientRect(view, &area)) {
        traceMessage("ScrollError");
        return;
    }
    // The scroll bars take 18 pixels at the right and the bottom.
    area.right -= 18;
    area.bottom -= 18;
    // The area serves as both the moved part and the clip, so the scroll bars stay put. What the
    // move uncovers keeps old pixels until the strips below are filled.
    if (!ScrollDC(dc, dx, dy, &area, &area, nullptr, nullptr)) {
        traceMessage("ScrollError");
        return;
    }
    // The plan view's paper colour in the plan view, the other one elsewhere.
    const bool planView = !currentDocument || currentDocument->viewKind == 2;
    HBRUSH paper = CreateSolidBrush(paletteColor(planView ? planPaperColourIndex() : view3DPaperColourIndex()));
    if (!paper) {
        traceMessage(" No fill");
        return;
    }
    bool filled = true;
    if (dx > 0) {
        // Content moved right uncovers the left edge. The clamp keeps the strip inside the area: a
        // scroll of 150 pixels in an area 100 wide fills just 100.
        Rect strip{area.left, area.top, std::min(area.right, area.left + dx), area.bottom};
        filled &= FillRect(dc, &strip, paper) != 0;
    } else if (dx < 0) {
        Rect strip{std::max(area.left, area.right + dx), area.top, area.right, area.bottom};
        filled &= FillRect(dc, &strip, paper) != 0;
    }
    if (dy > 0) {
        Rect strip{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)};
        filled &= FillRect(dc, &strip, paper) != 0;
    } else if (dy < 0) {
        Rect strip{area.left, std::max(area.top, area.bottom + dy), area.right, area.bottom};
        filled &= FillRect(dc, &strip, paper) != 0;
    }
    if (!filled) traceMessage(" No fill");
    DeleteObject(paper);
}

namespace {

// The scroll-bar control messages.
constexpr UINT kSetScrollPos = 0x00E0;
constexpr UINT kGetScrollPos = 0x00E1;
constexpr UINT kSetScrollRange = 0x00E2;
constexpr UINT kGetScrollRange = 0x00E3;

// Any bar other than 1 or 2 gives null, and the four calls below then do nothing; their outputs
// keep their old values.
HWND scrollBar(int bar) { return (bar == 1 || bar == 2) ? viewScrollBar(bar) : nullptr; }

}  // namespace

void setViewScrollPos(int bar, int position) {
    if (HWND sb = scrollBar(bar)) SendMessage(sb, kSetScrollPos, static_cast<WPARAM>(position), 1);
}

void getViewScrollPos(int bar, int* out) {
    if (HWND sb = scrollBar(bar); sb && out) *out = static_cast<int>(SendMessage(sb, kGetScrollPos, 0, 0));
}

void setViewScrollRange(int bar, int minimum, int maximum) {
    if (HWND sb = scrollBar(bar)) SendMessage(sb, kSetScrollRange, static_cast<WPARAM>(minimum), maximum);
}

void getViewScrollRange(int bar, int* minimum, int* maximum) {
    HWND sb = scrollBar(bar);
    if (!sb || !minimum || !maximum) return;
    SendMessage(sb, kGetScrollRange, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
}

// GetAsyncKeyState returns a negative number while the key is down. The codes are taken one at a
// time: 3 is not Shift with Ctrl but gives false.
bool isModifierDown(int which) {
    switch (which) {
    case 1:
        return GetAsyncKeyState(VK_SHIFT) < 0;
    case 2:
        return GetAsyncKeyState(VK_CONTROL) < 0;
    case 4:
        return GetAsyncKeyState(VK_MENU) < 0;
    default:
        return false;
    }
}

// ---- Placement grid ------------------------------------------------------------------

CascadeGrid cascadeGrid(3, 19, 38, 415, 90);

// The grid above gets its first cell at (38 + 2 * 3, 3) = (44, 3), to the right of the palette,
// which createToolPalettes creates at x = 3 with a width of 38.
CascadeGrid::CascadeGrid(int margin, int pitch, int xOffset, int inputWidth, int inputHeight)
    : margin_(margin),
      pitch_(pitch),
      xOffset_(xOffset),
      originX_(xOffset + 2 * margin),
      originY_(margin),
      inputWidth_(inputWidth),
      inputHeight_(inputHeight) {}

CascadeGrid::~CascadeGrid() { delete[] cellWindows_; }

bool CascadeGrid::placeIn(const Rect& client, const std::vector<Point>& windows, Rect* out) {
    if (margin_ < 0 || pitch_ <= 0 || !out) return false;
    const int width = client.width() - pitch_;
    const int height = client.height() - pitch_;
    int n = std::min((width - originX_ - kMinDocumentWidth) / pitch_,
                     (height - originY_ - kMinDocumentHeight) / pitch_);
    n = std::max(n, 1);

    delete[] cellWindows_;
    cellCount_ = n;
    cellWindows_ = new int[static_cast<std::size_t>(n)]();
    for (const Point& p : windows) {
        const int dx = p.x - originX_;
        // A window takes a cell only if its corner lies exactly on the diagonal. With pitch 19 and
        // origin (44, 3), a corner at (63, 22) is cell 1, while (64, 22) takes none.
        if (dx < 0 || dx % pitch_ != 0) continue;
        const int k = dx / pitch_;
        if (k < n && p.y == originY_ + k * pitch_) ++cellWindows_[k];
    }
    // Stays the last cell when every cell is taken, so further windows share it.
    int k = n - 1;
    for (int i = 0; i < n; ++i) {
        if (cellWindows_[i] == 0) {
            k = i;
            break;
        }
    }
    delete[] cellWindows_;
    cellWindows_ = nullptr;
    cellCount_ = 0;

    out->left = originX_ + k * pitch_;
    out->top = originY_ + k * pitch_;
    // The size reaches to one pitch short of the client's edge, but never falls below the minimum,
    // even if that goes past the edge.
    out->right = std::max(width, out->left + kMinDocumentWidth);
    out->bottom = std::max(height, out->top + kMinDocumentHeight);
    return true;
}

namespace {

void collectCorner(HWND window, void* argument) {
    auto* corners = static_cast<std::vector<Point>*>(argument);
    Rect r;
    if (!GetWindowRect(window, &r)) return;
    Point p{r.left, r.top};
    // placeIn compares corners in the parent's client coordinates, and GetWindowRect gives screen
    // ones; the null source stands for the screen.
    MapWindowPoints(nullptr, GetParent(window), &p, 1);
    corners->push_back(p);
}

}  // namespace

bool CascadeGrid::place(Rect* out) {
    Rect client;
    if (margin_ < 0 || !GetClientRect(frameWindowHandle(), &client)) return false;
    std::vector<Point> corners;
    forEachDocumentWindow(collectCorner, &corners);
    return placeIn(client, corners, out);
}

bool CascadeGrid::lowerRightPositionIn(const Rect& client, int* x, int* y) const {
    if (margin_ < 0 || !x || !y) return false;
    *x = std::max(originX_, client.right - GetSystemMetrics(SM_CXFRAME) - 2 * pitch_ - margin_ - inputWidth_);
    *y = std::max(originY_, client.bottom - GetSystemMetrics(SM_CYFRAME) - 2 * pitch_ - margin_ - inputHeight_);
    return true;
}

bool CascadeGrid::lowerRightPosition(int* x, int* y) {
    Rect client;
    if (margin_ < 0 || !GetClientRect(frameWindowHandle(), &client)) return false;
    return lowerRightPositionIn(client, x, y);
}

bool CascadeGrid::origin(int* x, int* y) const {
    // createToolPalettes sets x and y beforehand and relies on a failure leaving them alone.
    if (margin_ < 0 || !x || !y) return false;
    *x = margin_;
    *y = margin_;
    return true;
}

// ---- Dates and small helpers ----------------------------------------------------------

namespace {

std::time_t systemTime() { return std::time(nullptr); }

WallClock wallClock = systemTime;

}  // namespace

WallClock setWallClock(WallClock clock) {
    // Null stands for the system clock, so passing the result back later restores whatever was in
    // use.
    WallClock previous = wallClock == systemTime ? nullptr : wallClock;
    wallClock = clock ? clock : systemTime;
    return previous;
}

std::time_t wallClockNow() { return wallClock(); }

int todayDayNumber() {
    std::time_t now = wallClock();
    std::tm local{};
    localtime_r(&now, &local);
    // A side effect for callers to know: each call starts the rand() sequence anew from the
    // current time.
    std::srand(static_cast<unsigned>(local.tm_sec * local.tm_mon));
    return dayNumberOf(local);
}

void formatDateTimeOf(const std::tm& when, char* buffer) {
    if (!buffer) return;
    // Brings a number into 0 to 99, so 124 gives 24 and -1 gives 99. Each field is then two
    // digits, and the text is 17 characters plus the terminator, the 18 given to snprintf.
    auto two = [](int v) { return static_cast<unsigned>(((v % 100) + 100) % 100); };
    std::snprintf(buffer, 18, "%02u/%02u/%02u %02u:%02u:%02u", two(when.tm_mon + 1), two(when.tm_mday),
                  two(when.tm_year), two(when.tm_hour), two(when.tm_min), two(when.tm_sec));
}

void formatDateTime(char* buffer) {
    std::time_t now = wallClock();
    std::tm local{};
    localtime_r(&now, &local);
    formatDateTimeOf(local, buffer);
}

void fillInts(std::int32_t* array, std::int32_t value, int count) {
    if (!array) return;
    for (int i = 0; i < count; ++i) array[i] = value;
}

int maxIntValue() { return 2147483647; }
