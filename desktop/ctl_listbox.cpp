// The LISTBOX class: a single-selection list of texts with a vertical scroll
// bar (a SCROLLBAR child, with WS_VSCROLL), mouse and keyboard selection and
// type-ahead by first letter.
#include <algorithm>
#include <cctype>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/item_list.h"
#include "desktop/messages.h"

namespace desktop {

namespace {

// Shared by itemArea and placeScrollBar, so the entries and the scroll bar keep the same distance
// from the window edge.
constexpr int kBorder = 2;

// State of one list window. selected is -1 while nothing is selected, and top is the index of the
// first entry drawn. Change them through select and setTop where possible, since those also
// repaint and keep the view and the scroll bar in step.
struct ListState {
    HFONT font = nullptr;
    ItemList items;
    int selected = -1;
    int top = 0;
    bool focused = false;
    bool tracking = false;
    HWND scrollBar = nullptr;
};

std::uint32_t styleOf(HWND hwnd) { return static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)); }

// At least 1, because visibleRows and itemAt divide by it.
int itemHeight(HWND hwnd, const ListState& s) { return std::max(1, fontHeight(hwnd, s.font) + 1); }

// The area the entries are drawn in: inside the border, left of the scroll bar.
Rect itemArea(HWND hwnd, const ListState& s) {
    Rect c;
    GetClientRect(hwnd, &c);
    Rect a{c.left + kBorder, c.top + kBorder, c.right - kBorder, c.bottom - kBorder};
    if (s.scrollBar) a.right -= GetSystemMetrics(SM_CXVSCROLL);
    return a;
}

// Counts whole rows only: an area 100 high with rows of 16 gives 6, although paint also draws the
// cut-off seventh. With 0 rows ensureVisible would scroll past the entry it has to show, hence the
// minimum of 1.
int visibleRows(HWND hwnd, const ListState& s) {
    return std::max(1, itemArea(hwnd, s).height() / itemHeight(hwnd, s));
}

// With 20 entries and 6 visible rows the last page starts at 14. A list that fits gives 0.
int maxTop(HWND hwnd, const ListState& s) { return std::max(0, s.items.count() - visibleRows(hwnd, s)); }

void updateScrollBar(HWND hwnd, const ListState& s) {
    if (!s.scrollBar) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range holds the first and last entry index and the page is the row count, so the bar's
    // own upper limit agrees with maxTop: 20 entries and 6 rows give 19 - (6 - 1) = 14. An empty
    // list sends 0 instead of -1.
    info.nMax = std::max(0, s.items.count() - 1);
    info.nPage = static_cast<UINT>(visibleRows(hwnd, s));
    info.nPos = s.top;
    SetScrollInfo(s.scrollBar, SB_CTL, &info, true);
    EnableWindow(s.scrollBar, s.items.count() > visibleRows(hwnd, s));
}

// The bar is created with a size of 1 by 1, so both WM_CREATE and WM_SIZE come here to give it its
// real place. The update follows because a new height changes the number of visible rows, which is
// the bar's page size.
void placeScrollBar(HWND hwnd, const ListState& s) {
    if (!s.scrollBar) return;
    Rect c;
    GetClientRect(hwnd, &c);
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    MoveWindow(s.scrollBar, c.right - kBorder - w, c.top + kBorder, w, c.height() - 2 * kBorder, true);
    updateScrollBar(hwnd, s);
}

void setTop(HWND hwnd, ListState& s, int top) {
    // Clamping before the comparison lets callers pass positions beyond either end, and a request
    // that ends at the current top causes no repaint.
    top = std::clamp(top, 0, maxTop(hwnd, s));
    if (top == s.top) return;
    s.top = top;
    updateScrollBar(hwnd, s);
    InvalidateRect(hwnd, nullptr, false);
}

// Scrolls by the smallest amount that shows the entry: with 6 rows and top at 0, index 8 moves top
// to 3, so entries 3 to 8 are visible. A negative index leaves the view alone.
void ensureVisible(HWND hwnd, ListState& s, int index) {
    if (index < 0) return;
    const int rows = visibleRows(hwnd, s);
    if (index < s.top)
        setTop(hwnd, s, index);
    else if (index >= s.top + rows)
        setTop(hwnd, s, index - rows + 1);
}

// An invalid index clears the selection. The view is adjusted before the check for an unchanged
// selection, so choosing the same entry again still brings it back after it was scrolled away.
void select(HWND hwnd, ListState& s, int index, bool notify) {
    index = s.items.valid(index) ? index : -1;
    ensureVisible(hwnd, s, index);
    if (index == s.selected) return;
    s.selected = index;
    InvalidateRect(hwnd, nullptr, false);
    // The parent hears of the change after the state is updated, so its handler can already read
    // the new selection. That handler may also destroy the list, so nothing here touches the state
    // afterwards.
    if (notify && (styleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_SELCHANGE);
}

// Turns a client point into an entry index. The height is clamped to the area, so a point above or
// below still gives the nearest row, which dragging relies on. With top 3, rows of 16 and the area
// starting at 2, y = 40 gives row 2 and index 5. Points under the last entry give the last entry;
// an empty list gives 0 with outside set.
int itemAt(HWND hwnd, const ListState& s, Point p, bool* outside) {
    const Rect a = itemArea(hwnd, s);
    *outside = !a.contains(p);
    const int row = (std::clamp(p.y, a.top, a.bottom - 1) - a.top) / itemHeight(hwnd, s);
    const int index = std::min(s.top + row, s.items.count() - 1);
    if (index < 0) *outside = true;
    return std::max(index, 0);
}

void paint(HWND hwnd, const ListState& s) {
    PAINTSTRUCT ps;
    Rect c;
    HDC dc = beginFieldPaint(hwnd, &ps, &c, false);
    if (!dc) return;
    const bool enabled = IsWindowEnabled(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
    const Rect a = itemArea(hwnd, s);
    const int h = itemHeight(hwnd, s);
    // The loop also draws a last row that fits only partly; the clip keeps it off the border.
    IntersectClipRect(dc, a.left, a.top, a.right, a.bottom);
    for (int i = s.top, y = a.top; i < s.items.count() && y < a.bottom; ++i, y += h) {
        const Rect row{a.left, y, a.right, y + h};
        const bool sel = i == s.selected;
        if (sel) fillSolid(dc, row, enabled ? kHighlightColor : kShadowColor);
        drawControlText(dc, s.items.at(i).text, {row.left + 2, row.top, row.right, row.bottom},
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled || sel,
                        sel ? kHighlightTextColor : rgb(0, 0, 0));
        if (sel && s.focused) drawFocusRect(dc, row);
    }
    // Without a selection the focus is shown on the first row's place, even in an empty list.
    if (s.focused && s.selected < 0) drawFocusRect(dc, {a.left, a.top, a.right, a.top + h});
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Computes a wished index and lets the clamp correct it. Paging moves by one row less than the
// view holds: from entry 10 with 6 rows, page down goes to 15.
void keyDown(HWND hwnd, ListState& s, UINT vk) {
    const int rows = visibleRows(hwnd, s);
    const int cur = s.selected;
    int next = cur;
    switch (vk) {
    case VK_UP:
        next = cur < 0 ? 0 : cur - 1;
        break;
    case VK_DOWN:
        next = cur + 1;
        break;
    case VK_PRIOR:
        next = cur - (rows - 1);
        break;
    case VK_NEXT:
        next = cur + (rows - 1);
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = s.items.count() - 1;
        break;
    default:
        return;
    }
    // Must precede the clamp, whose upper bound would be -1 for an empty list.
    if (s.items.count() == 0) return;
    select(hwnd, s, std::clamp(next, 0, s.items.count() - 1), true);
}

// Moves the view only; the selection stays. pos matters just for the two thumb codes, and
// SB_ENDSCROLL ends in the default branch without effect.
void scroll(HWND hwnd, ListState& s, UINT code, int pos) {
    const int rows = visibleRows(hwnd, s);
    switch (code) {
    case SB_LINEUP:
        setTop(hwnd, s, s.top - 1);
        break;
    case SB_LINEDOWN:
        setTop(hwnd, s, s.top + 1);
        break;
    case SB_PAGEUP:
        setTop(hwnd, s, s.top - rows);
        break;
    case SB_PAGEDOWN:
        setTop(hwnd, s, s.top + rows);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        setTop(hwnd, s, pos);
        break;
    case SB_TOP:
        setTop(hwnd, s, 0);
        break;
    case SB_BOTTOM:
        setTop(hwnd, s, maxTop(hwnd, s));
        break;
    default:
        break;
    }
}

constexpr ItemList::Messages kListMessages{LB_ADDSTRING,    LB_INSERTSTRING, LB_DELETESTRING,
                                           LB_RESETCONTENT, LB_GETCOUNT,     LB_GETTEXT,
                                           LB_GETTEXTLEN,   LB_FINDSTRING,   LB_FINDSTRINGEXACT,
                                           LB_GETITEMDATA,  LB_SETITEMDATA};

LRESULT listMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    ItemList::Op op;
    if (ItemList::opOf(kListMessages, message, &op)) {
        bool changed = false;
        const LRESULT r = s.items.apply(op, wParam, lParam, &changed);
        if (changed) {
            s.selected = ItemList::selectionAfter(op, wParam, r, s.selected);
            // Removing entries can leave top beyond the last page, so it is lowered before the
            // scroll bar is given the new position.
            s.top = std::min(s.top, maxTop(hwnd, s));
            updateScrollBar(hwnd, s);
            InvalidateRect(hwnd, nullptr, false);
        }
        return r;
    }
    switch (message) {
    case LB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Selections made by message pass false for notify, so the parent gets LBN_SELCHANGE only
        // for user input.
        select(hwnd, s, index, false);
        return s.items.valid(index) ? index : LB_ERR;
    }
    case LB_GETCURSEL:
        return s.selected;
    case LB_SELECTSTRING: {
        const int found = s.items.find(static_cast<int>(static_cast<std::intptr_t>(wParam)),
                                       lParam ? reinterpret_cast<const char*>(lParam) : "", false);
        if (found >= 0) select(hwnd, s, found, false);
        return found;
    }
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        setTop(hwnd, s, static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return itemHeight(hwnd, s);
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int index = itemAt(hwnd, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        return static_cast<LRESULT>(MAKELPARAM(index, outside ? 1 : 0));
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState* s = attachControlState<ListState>(hwnd, message);
    LRESULT result = 0;
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    // Done ahead of handleControlBasics, which may finish the message and return. The child bar
    // has its own enabled state and has to be told.
    if (message == WM_ENABLE && s->scrollBar) EnableWindow(s->scrollBar, wParam != 0);
    if (message == WM_SETFONT) updateScrollBar(hwnd, *s);
    if (handleControlBasics(hwnd, message, wParam, lParam, s->font, &result)) return result;
    const Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE:
        s->items.setSorted((styleOf(hwnd) & LBS_SORT) != 0);
        if (styleOf(hwnd) & WS_VSCROLL) {
            s->scrollBar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 1, 1,
                                          hwnd, nullptr, nullptr, nullptr);
            placeScrollBar(hwnd, *s);
        }
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_SIZE:
        placeScrollBar(hwnd, *s);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys and characters to the list instead of using them
        // for navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, false);
        if (styleOf(hwnd) & LBS_NOTIFY) notifyParent(hwnd, s->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // SetFocus makes the list send LBN_SETFOCUS, and the parent's handler may destroy it.
        if (!IsWindow(hwnd)) return 0;
        bool outside = false;
        const int index = itemAt(hwnd, *s, p, &outside);
        if (!outside) select(hwnd, *s, index, true);
        s->tracking = true;
        // Capture keeps mouse moves coming after the cursor leaves the list, which the scrolling
        // in WM_MOUSEMOVE needs.
        if (IsWindow(hwnd)) SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking && s->items.count() > 0) {
            bool outside = false;
            const Rect a = itemArea(hwnd, *s);
            if (p.y < a.top)
                setTop(hwnd, *s, s->top - 1);
            else if (p.y >= a.bottom)
                setTop(hwnd, *s, s->top + 1);
            select(hwnd, *s, itemAt(hwnd, *s, p, &outside), true);
        }
        return 0;
    case WM_LBUTTONUP:
        s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        bool outside = false;
        const int index = itemAt(hwnd, *s, p, &outside);
        if (!outside) {
            select(hwnd, *s, index, true);
            if (IsWindow(hwnd) && (styleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        s->tracking = false;
        return 0;
    case WM_MOUSEWHEEL:
        // Multiplying before dividing keeps small wheel steps useful: a delta of 120 moves three
        // rows up, and 40 still moves one.
        setTop(hwnd, *s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    case WM_VSCROLL:
        scroll(hwnd, *s, LOWORD(wParam), static_cast<int>(static_cast<std::int16_t>(HIWORD(wParam))));
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        const char c = static_cast<char>(wParam);
        // Control characters and the space are not searched for, nor are codes that do not fit in
        // one byte.
        if (static_cast<unsigned>(wParam) <= ' ' || static_cast<unsigned>(wParam) > 255) return 0;
        const int found = s->items.find(s->selected, std::string_view(&c, 1), false);
        if (found >= 0) select(hwnd, *s, found, true);
        return 0;
    }
    default:
        return listMessage(hwnd, *s, message, wParam, lParam);
    }
}

}  // namespace desktop
