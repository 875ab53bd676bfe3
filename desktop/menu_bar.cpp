// The menu bar of top-level windows and the running of menus: drawing the bar
// and the popup windows, and the modal loop that lets the user move through
// the menus with the keyboard or the mouse and choose a command.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/menu.h"
#include "desktop/menu_internal.h"
#include "desktop/modal_loop.h"
#include "desktop/text.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"

namespace desktop {

namespace {

constexpr Color kFace = rgb(240, 240, 240);
constexpr Color kText = rgb(0, 0, 0);
constexpr Color kGreyText = rgb(128, 128, 128);
constexpr Color kHighlight = rgb(0, 84, 166);
constexpr Color kHighlightText = rgb(255, 255, 255);
constexpr Color kBorder = rgb(128, 128, 128);

constexpr int kBarPadding = 7;  // left and right of a bar item's text
constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 8;
// Wider than the one-pixel frame paintPopup draws, so items and their highlight stay clear of it.
constexpr int kPopupBorder = 2;
constexpr int kTextLeft = 20;     // room for the check mark
constexpr int kShortcutGap = 24;  // between the label and the shortcut
constexpr int kArrowRoom = 16;    // right of the text, for the submenu arrow

constexpr const char* kPopupClass = "#MenuPopup";

HFONT menuFont() { return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The label and the shortcut shown at the right (after the tab).
struct TextParts {
    std::string label;
    std::string shortcut;
};

// Splits at the first tab: "&Open\tCtrl+O" gives "&Open" and "Ctrl+O". Without a tab the shortcut
// is empty; a second tab would stay in the shortcut.
TextParts split(const std::string& text) {
    std::size_t tab = text.find('\t');
    if (tab == std::string::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// DT_CALCRECT makes DrawText size the rectangle instead of drawing, so the width depends on the
// font already selected into 'dc'. Callers select menuFont() first.
int textWidth(HDC dc, const std::string& s) {
    if (s.empty()) return 0;
    Rect r{0, 0, 0, 0};
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

// ---- The bar ----------------------------------------------------------------------

struct BarLayout {
    Rect bar;                 // window coordinates
    std::vector<Rect> items;  // window coordinates
};

// Computes the bar afresh on each call, so painting and hit testing follow the window's current
// size and menu. The bar sits directly above the client area: with the window at (100,100), the
// client origin at (104,143) and SM_CYMENU 20, left is 4, top is 43 and the bar spans y 23 to 43.
// Without a menu or a valid window, both the bar and the item list come back empty.
BarLayout layoutBar(HWND hwnd) {
    BarLayout out;
    Menu* m = menuOf(GetMenu(hwnd));
    Rect wr, cr;
    if (!m || !GetWindowRect(hwnd, &wr) || !GetClientRect(hwnd, &cr)) return out;
    Point origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int left = origin.x - wr.left;
    const int top = origin.y - wr.top;
    out.bar = Rect{left, top - GetSystemMetrics(SM_CYMENU), left + cr.width(), top};
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return out;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(menuFont()));
    int x = out.bar.left;
    // One rectangle is pushed for each item, separators included, so an index here is also the
    // item's position in the menu. A label 30 pixels wide gives an item of 30 + 2 * 7 = 44; a
    // separator is just a gap of 7.
    for (const MenuItem& item : m->items) {
        int w = (item.flags & MF_SEPARATOR) ? kBarPadding
                                            : textWidth(dc, split(item.text).label) + 2 * kBarPadding;
        out.items.push_back(Rect{x, out.bar.top, x + w, out.bar.bottom});
        x += w;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);
    return out;
}

// ---- The running menu -----------------------------------------------------------

struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int selected = -1;
    std::vector<Rect> items;  // client coordinates of the popup window
};

// State of the one menu that can run at a time. startBarMenu or TrackPopupMenu fills in the owner
// and opens the first popup, runMenu works on it until 'done', and assigning a fresh Tracker
// resets it.
struct Tracker {
    bool active = false;
    HWND owner = nullptr;      // gets WM_COMMAND
    HWND barWindow = nullptr;  // the window whose bar runs (null for a lone popup)
    int barSelected = -1;
    // Open popups from the outermost to the deepest; each later one was opened from an item of the
    // one before. Adding a level can move the elements, so a Level reference must not be used
    // after openPopup.
    std::vector<Level> levels;
    // Command id picked by activate; 0 means nothing was chosen.
    UINT chosen = 0;
    // Ends the loop in runMenu once the current message has been handled.
    bool done = false;
};

Tracker tracker;
bool altAlone = false;  // Alt went down and nothing else since

void paintBar(HWND hwnd);

Level* levelOfWindow(HWND w) {
    for (Level& l : tracker.levels)
        if (l.window == w) return &l;
    return nullptr;
}

// Fills the whole client area first, which is why repaintLevel can ask for no background erase. A
// window that belongs to no level gets just the face and the border.
void paintPopup(HWND hwnd, HDC dc) {
    Level* level = levelOfWindow(hwnd);
    Rect client;
    GetClientRect(hwnd, &client);
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &client, face);
    DeleteObject(reinterpret_cast<HGDIOBJ>(face));
    HBRUSH border = CreateSolidBrush(kBorder);
    FrameRect(dc, &client, border);
    DeleteObject(reinterpret_cast<HGDIOBJ>(border));
    Menu* m = level ? menuOf(level->menu) : nullptr;
    if (!m) return;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(menuFont()));
    SetBkMode(dc, TRANSPARENT);
    // Bounded by both lists, because the menu may gain or lose items after layoutPopup measured
    // it.
    for (std::size_t i = 0; i < m->items.size() && i < level->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        Rect r = level->items[i];
        if (item.flags & MF_SEPARATOR) {
            Rect line{r.left + 2, r.top + r.height() / 2, r.right - 2, r.top + r.height() / 2 + 1};
            HBRUSH b = CreateSolidBrush(kBorder);
            FillRect(dc, &line, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
            continue;
        }
        const bool selected = static_cast<int>(i) == level->selected;
        if (selected) {
            HBRUSH b = CreateSolidBrush(kHighlight);
            FillRect(dc, &r, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
        // Only MF_GRAYED changes the colour; an item with MF_DISABLED alone looks normal although
        // activate refuses it too. Grey text also wins over the highlight colour.
        SetTextColor(dc, (item.flags & (MF_GRAYED)) ? kGreyText : (selected ? kHighlightText : kText));
        TextParts parts = split(item.text);
        Rect text{r.left + kTextLeft, r.top, r.right - kArrowRoom, r.bottom};
        DrawText(dc, parts.label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        // Shares the label's rectangle but is right-aligned, so the shortcuts of all items line up
        // at the same edge. DT_NOPREFIX keeps an '&' in it literal.
        if (!parts.shortcut.empty())
            DrawText(dc, parts.shortcut.c_str(), -1, &text,
                     DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        if (item.flags & MF_CHECKED) {
            Rect mark{r.left + 6, r.top, r.left + kTextLeft, r.bottom};
            DrawText(dc, "v", 1, &mark, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (item.flags & MF_POPUP) {
            Rect arrow{r.right - kArrowRoom, r.top, r.right - 4, r.bottom};
            DrawText(dc, ">", 1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT popupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) paintPopup(hwnd, dc);
        // Called even when BeginPaint gave no DC, so each BeginPaint has its EndPaint.
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return 3;  // the menu does not take the activation
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Registers the class on first use; later calls find it and return at once.
bool ensurePopupClass() {
    WNDCLASS existing;
    if (GetClassInfo(kPopupClass, &existing)) return true;
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popupProc;
    wc.lpszClassName = kPopupClass;
    return RegisterClass(&wc) != 0;
}

// Sizes the items of a popup; returns the window size.
Size layoutPopup(Level& level) {
    level.items.clear();
    Menu* m = menuOf(level.menu);
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = dc ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(menuFont())) : nullptr;
    int labelWidth = 0, shortcutWidth = 0;
    if (m && dc) {
        for (const MenuItem& item : m->items) {
            if (item.flags & MF_SEPARATOR) continue;
            TextParts parts = split(item.text);
            labelWidth = std::max(labelWidth, textWidth(dc, parts.label));
            shortcutWidth = std::max(shortcutWidth, textWidth(dc, parts.shortcut));
        }
    }
    if (dc) {
        SelectObject(dc, oldFont);
        ReleaseDC(nullptr, dc);
    }
    // The shortcut column takes room only if some item has a shortcut. With a label of 60 and a
    // shortcut of 40 this is 20 + 60 + (24 + 40) + 16 = 160, and the window is 164 wide.
    const int inner = kTextLeft + labelWidth + (shortcutWidth ? kShortcutGap + shortcutWidth : 0) + kArrowRoom;
    // Rows are stacked below the top border: a command, a separator and a command occupy y 2-21,
    // 21-29 and 29-48, which makes the window 50 high.
    int y = kPopupBorder;
    if (m) {
        for (const MenuItem& item : m->items) {
            int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
            level.items.push_back(Rect{kPopupBorder, y, kPopupBorder + inner, y + h});
            y += h;
        }
    }
    return Size{inner + 2 * kPopupBorder, y + kPopupBorder};
}

// UpdateWindow paints at once, so the highlight follows the key or the mouse without waiting for a
// later WM_PAINT.
void repaintLevel(const Level& level) {
    if (IsWindow(level.window)) {
        InvalidateRect(level.window, nullptr, false);
        UpdateWindow(level.window);
    }
}

// Greyed and disabled items count as selectable: they can be highlighted, but activate does
// nothing with them. Only separators and bad positions are refused.
bool selectable(HMENU menu, int index) {
    Menu* m = menuOf(menu);
    return m && index >= 0 && static_cast<std::size_t>(index) < m->items.size() &&
           !(m->items[static_cast<std::size_t>(index)].flags & MF_SEPARATOR);
}

// The next item that can be highlighted, going by 'step' and wrapping.
int nextSelectable(HMENU menu, int from, int step) {
    int n = GetMenuItemCount(menu);
    if (n <= 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (selectable(menu, i)) return i;
    }
    return -1;
}

// Opens a popup at a screen point as the next level.
void openPopup(HMENU menu, Point at, bool selectFirst, int indexInParent) {
    if (!menuOf(menu) || !ensurePopupClass()) return;
    // Sent before the layout so that the owner can still change the items and have the new ones
    // measured. The handler may also destroy the menu, hence the second menuOf check.
    SendMessage(tracker.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, 0));
    if (!menuOf(menu)) return;
    Level level;
    level.menu = menu;
    Size size = layoutPopup(level);
    // Keep the popup on the screen.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Shifts the popup back by the amount it would stick out: on a screen 1024 wide, a popup of
    // 164 at x 950 moves to 1024 - 164 = 860. One larger than the screen starts at 0.
    if (sw > 0 && at.x + size.cx > sw) at.x = std::max(0, sw - size.cx);
    if (sh > 0 && at.y + size.cy > sh) at.y = std::max(0, sh - size.cy);
    level.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, at.x, at.y,
                                  size.cx, size.cy, tracker.owner, nullptr, nullptr, nullptr);
    if (!level.window) return;
    level.selected = selectFirst ? nextSelectable(menu, -1, 1) : -1;
    // Must come before the window is shown, because paintPopup finds its menu by looking the
    // window up in tracker.levels.
    tracker.levels.push_back(level);
    // SW_SHOWNA shows the popup without activating it, so the owner stays the active window.
    ShowWindow(level.window, SW_SHOWNA);
    repaintLevel(tracker.levels.back());
}

// The level leaves the list before its window is destroyed, so messages sent during the
// destruction no longer find it. The window may already be gone, hence the IsWindow check.
void closeTop() {
    if (tracker.levels.empty()) return;
    HWND w = tracker.levels.back().window;
    tracker.levels.pop_back();
    if (IsWindow(w)) DestroyWindow(w);
}

void closeAll() {
    while (!tracker.levels.empty()) closeTop();
}

// The lower left corner of the bar item, so that its popup drops down directly below the bar.
// Without such an item it falls back to the window's corner.
Point barItemScreenCorner(int index) {
    BarLayout layout = layoutBar(tracker.barWindow);
    Rect wr;
    GetWindowRect(tracker.barWindow, &wr);
    if (index < 0 || static_cast<std::size_t>(index) >= layout.items.size()) return Point{wr.left, wr.top};
    const Rect& r = layout.items[static_cast<std::size_t>(index)];
    return Point{wr.left + r.left, wr.top + r.bottom};
}

// Selects bar item 'index' and, when asked, opens its popup.
void selectBarItem(int index, bool open, bool selectFirst) {
    closeAll();
    tracker.barSelected = index;
    paintBar(tracker.barWindow);
    HMENU bar = GetMenu(tracker.barWindow);
    if (!open) return;
    if (HMENU sub = GetSubMenu(bar, index)) {
        if (!(GetMenuState(bar, static_cast<UINT>(index), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)))
            openPopup(sub, barItemScreenCorner(index), selectFirst, index);
    }
}

void moveOnBar(int step) {
    HMENU bar = GetMenu(tracker.barWindow);
    int next = nextSelectable(bar, tracker.barSelected, step);
    // Whether a popup is open is read before selectBarItem closes it. An open menu thus stays open
    // while moving along the bar, and a closed one stays closed.
    if (next >= 0) selectBarItem(next, !tracker.levels.empty(), true);
}

// Acts on the item: a popup opens, an active command is chosen.
void activate(Level& level, int index, bool selectFirst) {
    Menu* m = menuOf(level.menu);
    if (!m || index < 0 || static_cast<std::size_t>(index) >= m->items.size()) return;
    const MenuItem& item = m->items[static_cast<std::size_t>(index)];
    if (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
    if (item.flags & MF_POPUP) {
        Rect wr;
        GetWindowRect(level.window, &wr);
        const Rect& r = level.items[static_cast<std::size_t>(index)];
        HMENU sub = item.popup;
        // Deeper levels than this one close first.
        while (!tracker.levels.empty() && &tracker.levels.back() != &level) closeTop();
        // The submenu opens level with its item and overlaps the parent by 2 pixels: a window with
        // right edge 264 and top 100 and an item at y 21 give (262, 121). Neither 'level' nor 'r'
        // may be used after this call, which can reallocate the list.
        openPopup(sub, Point{wr.right - 2, wr.top + r.top}, selectFirst, index);
        return;
    }
    // An id of 0 still ends the menu, but runMenu then posts no WM_COMMAND and returns 0, as if
    // nothing had been chosen.
    tracker.chosen = item.id;
    tracker.done = true;
}

// An index of -1 removes the highlight. The early return avoids a repaint for each mouse move
// within the same item.
void setSelection(Level& level, int index) {
    if (level.selected == index) return;
    level.selected = index;
    repaintLevel(level);
}

// Keys go to the bar while no popup is open and otherwise to the deepest popup. Esc therefore
// steps back one level at a time: from a submenu to its parent, then to the bar, then out.
void handleKey(UINT vk) {
    const bool bar = tracker.barWindow != nullptr;
    // The loop takes this key press, so menuBarHandleMessage does not see it and does not set
    // altAlone; releasing that Alt does not open the bar again.
    if (vk == VK_MENU || vk == VK_F10) {
        tracker.done = true;
        return;
    }
    if (tracker.levels.empty()) {
        // Only the bar is active.
        HMENU menu = GetMenu(tracker.barWindow);
        if (!bar || !menu) {
            tracker.done = true;
            return;
        }
        if (vk == VK_ESCAPE)
            tracker.done = true;
        else if (vk == VK_LEFT)
            moveOnBar(-1);
        else if (vk == VK_RIGHT)
            moveOnBar(1);
        else if (vk == VK_DOWN || vk == VK_UP || vk == VK_RETURN)
            selectBarItem(tracker.barSelected, true, true);
        else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            Menu* m = menuOf(menu);
            // Key codes of letters and digits equal their upper-case ASCII characters, which is
            // also the form menuMnemonic returns, so they compare directly. The first matching
            // item wins.
            for (std::size_t i = 0; m && i < m->items.size(); ++i)
                if (menuMnemonic(m->items[i].text) == static_cast<char>(vk)) {
                    selectBarItem(static_cast<int>(i), true, true);
                    break;
                }
        }
        return;
    }
    // This reference dies when a level is closed or added, so every branch returns right after
    // such a call.
    Level& top = tracker.levels.back();
    switch (vk) {
    case VK_ESCAPE:
        closeTop();
        // A lone popup has no bar to fall back to, so closing its last level ends the menu.
        if (tracker.levels.empty() && !bar) tracker.done = true;
        return;
    case VK_UP:
        // With nothing selected the search starts from 0, so that Up lands on the last item: with
        // 5 items (0 - 1 + 5) % 5 = 4. Starting from -1 would give 3 and skip it.
        setSelection(top, nextSelectable(top.menu, top.selected < 0 ? 0 : top.selected, -1));
        return;
    case VK_DOWN:
        setSelection(top, nextSelectable(top.menu, top.selected, 1));
        return;
    case VK_LEFT:
        // Left leaves a submenu; in the first popup it moves to the previous bar item and opens
        // that popup instead. In a lone popup it does nothing at that level.
        if (tracker.levels.size() > 1)
            closeTop();
        else if (bar)
            moveOnBar(-1);
        return;
    case VK_RIGHT:
        // Right enters a submenu if the selected item has one, otherwise it goes on to the next
        // bar item, even from inside a submenu.
        if (top.selected >= 0 &&
            (GetMenuState(top.menu, static_cast<UINT>(top.selected), MF_BYPOSITION) & MF_POPUP))
            activate(top, top.selected, true);
        else if (bar)
            moveOnBar(1);
        return;
    case VK_RETURN:
        activate(top, top.selected, true);
        return;
    default:
        break;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        Menu* m = menuOf(top.menu);
        for (std::size_t i = 0; m && i < m->items.size(); ++i) {
            if (menuMnemonic(m->items[i].text) != static_cast<char>(vk)) continue;
            setSelection(top, static_cast<int>(i));
            activate(top, static_cast<int>(i), true);
            return;
        }
    }
}

// The level and item under a screen point (the deepest level first).
bool itemAt(Point screen, int& levelIndex, int& item) {
    for (int l = static_cast<int>(tracker.levels.size()) - 1; l >= 0; --l) {
        Level& level = tracker.levels[static_cast<std::size_t>(l)];
        Rect wr;
        if (!GetWindowRect(level.window, &wr) || !wr.contains(screen)) continue;
        levelIndex = l;
        item = -1;
        Point p{screen.x - wr.left, screen.y - wr.top};
        for (std::size_t i = 0; i < level.items.size(); ++i)
            if (level.items[i].contains(p)) item = static_cast<int>(i);
        return true;
    }
    return false;
}

int barItemAt(Point screen) {
    if (!tracker.barWindow) return -1;
    BarLayout layout = layoutBar(tracker.barWindow);
    Rect wr;
    GetWindowRect(tracker.barWindow, &wr);
    Point p{screen.x - wr.left, screen.y - wr.top};
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].contains(p)) return static_cast<int>(i);
    return -1;
}

// A press or a move highlights and opens submenus; a command is chosen on the release of the left
// button. The release after a click on the bar thus leaves the popup open, and a release outside
// the menu does nothing.
void handleMouse(const MSG& msg) {
    const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN ||
                      msg.message == WM_RBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN ||
                      msg.message == WM_MBUTTONDOWN || msg.message == WM_NCMBUTTONDOWN;
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    const bool move = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
    int levelIndex = -1, item = -1;
    if (itemAt(msg.pt, levelIndex, item)) {
        Level& level = tracker.levels[static_cast<std::size_t>(levelIndex)];
        // A separator is treated like the border: the pointer is inside the popup but on no item,
        // so the highlight is cleared.
        if (item >= 0 && !selectable(level.menu, item)) item = -1;
        if (move || down) {
            setSelection(level, item);
            // Entering a popup item opens its submenu with nothing highlighted. On any other spot
            // the levels deeper than this one close: with three open and the pointer on a command
            // of level 0, two are closed.
            if (item >= 0 && (GetMenuState(level.menu, static_cast<UINT>(item), MF_BYPOSITION) & MF_POPUP))
                activate(level, item, false);
            else
                while (static_cast<int>(tracker.levels.size()) > levelIndex + 1) closeTop();
        } else if (up && item >= 0) {
            activate(level, item, false);
        }
        return;
    }
    int barItem = barItemAt(msg.pt);
    if (barItem >= 0) {
        // Sliding along the bar switches popups only while one is open, and only on reaching a
        // different item; a press opens the item in either case.
        if (down || (move && barItem != tracker.barSelected && !tracker.levels.empty()))
            selectBarItem(barItem, true, false);
        return;
    }
    // A press anywhere else ends the menu.
    if (down) tracker.done = true;
}

// Covers both the client and the non-client range. runMenu hands all of these to handleMouse and
// dispatches none, so the windows under the pointer do not react while a menu runs.
bool isMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Expects the caller to have set tracker.owner and, for a bar, tracker.barWindow. It blocks until
// the menu ends, but still dispatches messages other than keys and mouse, so painting and timers
// go on.
UINT runMenu() {
    tracker.active = true;
    tracker.done = false;
    tracker.chosen = 0;
    const ModalLoop loop;
    while (!tracker.done) {
        MSG msg;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // The quit message belongs to the program's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            handleKey(static_cast<UINT>(msg.wParam));
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR ||
                   msg.message == WM_SYSCHAR) {
            // Taken by the menu.
        } else if (isMouseMessage(msg.message)) {
            handleMouse(msg);
        } else {
            DispatchMessage(&msg);
        }
        // A dispatched message may have destroyed the owner, and the menu cannot go on without it.
        if (!IsWindow(tracker.owner)) tracker.done = true;
    }
    // The order matters: popups are closed while the tracker still lists them, the values needed
    // later are copied, and the tracker is reset before paintBar so that the bar is drawn without
    // a highlight.
    closeAll();
    HWND bar = tracker.barWindow;
    HWND owner = tracker.owner;
    UINT chosen = tracker.chosen;
    tracker = Tracker{};
    if (bar) paintBar(bar);
    // Posted rather than sent, so the command is handled after the menu has been taken down, when
    // the owner's message loop gets to it.
    if (chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
    return chosen;
}

// Starts the menu of a window's bar: with a bar item (its popup open) or
// with only the bar active.
void startBarMenu(HWND hwnd, int barItem, bool open, bool selectFirst) {
    if (tracker.active) return;
    HMENU bar = GetMenu(hwnd);
    if (!bar || GetMenuItemCount(bar) <= 0) return;
    tracker = Tracker{};
    tracker.owner = hwnd;
    tracker.barWindow = hwnd;
    // Gives the window the chance to update its menu before anything opens. The handler may
    // destroy the window or set another menu, so both are checked again before 'bar' is used.
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (!IsWindow(hwnd) || GetMenu(hwnd) != bar) return;
    if (barItem < 0) barItem = nextSelectable(bar, -1, 1);
    selectBarItem(barItem, open, selectFirst);
    runMenu();
}

// Draws through the window DC because the bar lies outside the client area. The selected item is
// highlighted only while runMenu is active for this very window.
void paintBar(HWND hwnd) {
    HMENU menu = GetMenu(hwnd);
    Menu* m = menuOf(menu);
    if (!m || !IsWindow(hwnd)) return;
    BarLayout layout = layoutBar(hwnd);
    if (layout.bar.empty()) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &layout.bar, face);
    DeleteObject(reinterpret_cast<HGDIOBJ>(face));
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(menuFont()));
    SetBkMode(dc, TRANSPARENT);
    const bool tracking = tracker.active && tracker.barWindow == hwnd;
    for (std::size_t i = 0; i < m->items.size() && i < layout.items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if (item.flags & MF_SEPARATOR) continue;
        Rect r = layout.items[i];
        const bool selected = tracking && static_cast<int>(i) == tracker.barSelected;
        if (selected) {
            HBRUSH b = CreateSolidBrush(kHighlight);
            FillRect(dc, &r, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
        SetTextColor(dc, (item.flags & MF_GRAYED) ? kGreyText : (selected ? kHighlightText : kText));
        // Only the label is shown on the bar. Without DT_NOPREFIX, DrawText turns '&' into the
        // underline of the next letter.
        DrawText(dc, split(item.text).label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);
    windowPixelsChanged(hwnd);
}

// The top-level window whose bar the keyboard reaches from 'hwnd'.
HWND barOwnerFor(HWND hwnd) {
    HWND top = GetAncestorTopLevel(hwnd);
    return (top && GetMenu(top)) ? top : nullptr;
}

}  // namespace

Rect menuBarRect(HWND hwnd) { return layoutBar(hwnd).bar; }

Rect menuBarItemRect(HWND hwnd, int position) {
    BarLayout layout = layoutBar(hwnd);
    if (position < 0 || static_cast<std::size_t>(position) >= layout.items.size()) return Rect{};
    return layout.items[static_cast<std::size_t>(position)];
}

bool DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd) || !GetMenu(hwnd)) return false;
    paintBar(hwnd);
    return true;
}

void paintMenuBar(HWND hwnd) { paintBar(hwnd); }

bool menuTracking() { return tracker.active; }

void noteMousePressForMenuBar() { altAlone = false; }

// Returns false while a menu runs, since runMenu handles the input itself. Otherwise the calls
// that start a menu return only after it has closed. '*result' is set to 0 even when the message
// is not taken.
bool menuBarHandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (result) *result = 0;
    if (tracker.active) return false;
    switch (message) {
    case WM_NCLBUTTONDOWN: {
        if (wParam != static_cast<WPARAM>(HTMENU) || !GetMenu(hwnd)) return false;
        // This message carries screen coordinates, while the layout is relative to the window,
        // hence the subtraction below.
        Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Rect wr;
        GetWindowRect(hwnd, &wr);
        BarLayout layout = layoutBar(hwnd);
        Point local{p.x - wr.left, p.y - wr.top};
        for (std::size_t i = 0; i < layout.items.size(); ++i)
            if (layout.items[i].contains(local)) {
                startBarMenu(hwnd, static_cast<int>(i), true, false);
                return true;
            }
        // A press on the empty part of the bar is used up without opening anything.
        return true;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
        if (wParam == VK_MENU) {
            // Auto-repeat must not set the flag again: after Alt and another key, a repeated Alt
            // press would otherwise make the release look like Alt alone. False is returned so
            // that the default handling continues.
            if (!(lParam & KF_REPEAT_BIT)) altAlone = true;
            return false;
        }
        altAlone = false;
        if (wParam == VK_F10) {
            if (HWND top = barOwnerFor(hwnd)) {
                startBarMenu(top, -1, false, false);
                return true;
            }
        }
        return false;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // Alt opens the bar on release, not on press, because only then is it known that no other
        // key or mouse button came in between.
        if (wParam == VK_MENU && altAlone) {
            altAlone = false;
            if (HWND top = barOwnerFor(hwnd)) {
                startBarMenu(top, -1, false, false);
                return true;
            }
        }
        return false;
    case WM_SYSCHAR: {
        altAlone = false;
        HWND top = barOwnerFor(hwnd);
        if (!top) return false;
        // The mask keeps the value within the range toupper accepts. Alt+f gives 'F', which
        // matches an item "&File".
        const char letter = static_cast<char>(std::toupper(static_cast<int>(wParam & 0xFF)));
        Menu* m = menuOf(GetMenu(top));
        for (std::size_t i = 0; m && i < m->items.size(); ++i) {
            // Greyed and disabled items are passed over, so a later item with the same letter can
            // still be opened.
            if (menuMnemonic(m->items[i].text) == letter && !(m->items[i].flags & (MF_GRAYED | MF_DISABLED))) {
                startBarMenu(top, static_cast<int>(i), true, true);
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Shares the tracker with the bar but leaves barWindow null, so the keys that move along a bar
// have no effect. Returns 0 at once if a menu is already running, the popup or owner is invalid,
// or no window could be opened.
UINT TrackPopupMenu(HMENU popup, int x, int y, HWND owner) {
    if (tracker.active || !menuOf(popup) || !IsWindow(owner)) return 0;
    tracker = Tracker{};
    tracker.owner = owner;
    // Sent before openPopup, which checks the popup again, so a handler that destroys the menu
    // leads to the empty-level exit below.
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(popup), 0);
    openPopup(popup, Point{x, y}, false, 0);
    if (tracker.levels.empty()) {
        tracker = Tracker{};
        return 0;
    }
    return runMenu();
}

// The deepest popup when submenus are open; null while only the bar is active.
HWND openMenuWindow() { return tracker.levels.empty() ? nullptr : tracker.levels.back().window; }

}  // namespace desktop
