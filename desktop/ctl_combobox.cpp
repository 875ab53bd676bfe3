// The COMBOBOX class as a drop-down list: a face showing the selected entry
// with an arrow button, and a list that drops below it (a LISTBOX in a
// top-most pop-up window). While the list is down the combo box holds the
// mouse capture: a click on an entry chooses it, a click elsewhere closes the
// list unchanged. Every style (simple, drop-down, drop-down list) behaves as
// a drop-down list. The height the combo box is created or sized with is the
// height of the dropped list; the face keeps the height of one entry.
#include <algorithm>
#include <cstring>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/item_list.h"
#include "desktop/messages.h"

namespace desktop {

namespace {

// The state of one combo box. While the list is down, keys and mouse move the highlight in the
// list box alone; selected changes when closeUp accepts a pick or when a message or an item change
// sets it. A non-null list is the test for "dropped" throughout.
struct ComboState {
    HFONT font = nullptr;
    ItemList items;
    int selected = -1;
    // The value of selected at the moment the list dropped; closeUp compares the pick with it to
    // tell a new choice from none.
    int selectedWhenDropped = -1;
    int dropHeight = 100;  // height of the combo box with its list down
    bool focused = false;
    bool sizing = false;  // the face height is being restored
    HWND list = nullptr;  // the pop-up list while dropped
};

// The full window height of the face: the font height plus 8 pixels, so a 16-pixel font gives 24.
// CB_GETITEMHEIGHT takes the same 8 off again, so the two must change together.
int faceHeight(HWND hwnd, const ComboState& s) { return fontHeight(hwnd, s.font) + 8; }

// The arrow button sits inside the 2-pixel edge and is as wide as a scroll bar. With a client area
// of 150 by 24 and a bar width of 17 it spans x 131 to 148 and y 2 to 22.
Rect buttonRect(HWND hwnd) {
    Rect c;
    GetClientRect(hwnd, &c);
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    return {c.right - 2 - w, c.top + 2, c.right - 2, c.bottom - 2};
}

void paint(HWND hwnd, const ComboState& s) {
    PAINTSTRUCT ps;
    Rect c;
    const bool enabled = IsWindowEnabled(hwnd);
    HDC dc = beginFieldPaint(hwnd, &ps, &c, !enabled);
    if (!dc) return;
    const Rect button = buttonRect(hwnd);
    drawArrowButton(dc, button, ArrowDirection::down, s.list != nullptr, enabled);
    const Rect field{c.left + 3, c.top + 3, button.left - 1, c.bottom - 3};
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
    // While the list is down the highlight is shown there, so the face is drawn plain until it
    // closes.
    const bool highlight = s.focused && !s.list && enabled;
    const std::string& text = s.items.valid(s.selected) ? s.items.at(s.selected).text : std::string();
    // The highlight stands behind the entry's own text, two pixels round it,
    // not across the whole field: in a wide band a short entry such as "."
    // is lost, in a band of its own width it shows where it stands.
    Rect band = field;
    if (!text.empty()) {
        Rect calc{field.left + 2, field.top, field.right, field.bottom};
        // DT_CALCRECT draws nothing; it sets calc to the size of the text. DT_NOPREFIX has to
        // match the drawing call below, or an "&" in an entry would be measured differently from
        // how it is drawn.
        DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The text starts 2 pixels into the field and gets 2 more behind it: with field.left at 3
        // and a text 12 pixels wide, the band ends at 19. A long entry is held at the edge of the
        // field.
        band.right = std::min(field.right, field.left + 2 + calc.width() + 2);
    }
    if (highlight) fillSolid(dc, band, kHighlightColor);
    if (!text.empty())
        drawControlText(dc, text, {field.left + 2, field.top, field.right, field.bottom},
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled,
                        highlight ? kHighlightTextColor : rgb(0, 0, 0));
    if (highlight) drawFocusRect(dc, band);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

void closeUp(HWND hwnd, ComboState& s, bool accept);

// Tells the parent, builds the pop-up list from the items, fits its height to whole rows and takes
// the capture. It does nothing if the list is already down or the combo box is disabled.
void dropDown(HWND hwnd, ComboState& s) {
    if (s.list || !IsWindowEnabled(hwnd)) return;
    // Sent before the items are read, so that a parent which fills the combo box on this
    // notification sees its new entries in the list. The handler may also destroy the window or
    // drop the list itself, hence the second test.
    notifyParent(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd) || s.list) return;
    Rect r;
    GetWindowRect(hwnd, &r);
    // dropHeight counts the face too, so the list gets what is left, but at least 24 pixels.
    const int listHeight = std::max(s.dropHeight - r.height(), 24);
    s.list = CreateWindowEx(WS_EX_TOPMOST, "LISTBOX", "", WS_POPUP | WS_VSCROLL, r.left, r.bottom, r.width(),
                            listHeight, hwnd, nullptr, nullptr, nullptr);
    if (!s.list) return;
    SendMessage(s.list, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), 0);
    for (int i = 0; i < s.items.count(); ++i)
        SendMessage(s.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.items.at(i).text.c_str()));
    // The list shows whole entries: no more rows than it has.
    const int rowHeight = static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
    // With 76 pixels for the list and rows of 16, (76 - 4) / 16 gives 4 rows and a final height of
    // 68; the 4 pixels are the list's edges. An empty combo box still drops one blank row, and the
    // inner max keeps a row height of 0 from dividing by zero.
    const int rows = std::max(1, std::min(s.items.count(), (listHeight - 4) / std::max(1, rowHeight)));
    MoveWindow(s.list, r.left, r.bottom, r.width(), rows * rowHeight + 4, false);
    SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
    s.selectedWhenDropped = s.selected;
    // Shown without activation so that the keyboard focus stays with the combo box; losing the
    // focus would close the list again through WM_KILLFOCUS.
    ShowWindow(s.list, SW_SHOWNA);
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, false);
}

// A selection made by the user: the parent hears CBN_SELENDOK and CBN_SELCHANGE.
void choose(HWND hwnd, ComboState& s, int index) {
    // An index out of range or equal to the present selection is dropped silently, so the parent
    // is told of real changes only.
    if (!s.items.valid(index) || index == s.selected) return;
    // Stored before the parent is told, so that a handler asking for CB_GETCURSEL gets the new
    // entry.
    s.selected = index;
    InvalidateRect(hwnd, nullptr, false);
    notifyParent(hwnd, CBN_SELENDOK);
    // The first handler may have destroyed the combo box, and s with it; nothing after this point
    // touches s.
    if (IsWindow(hwnd)) notifyParent(hwnd, CBN_SELCHANGE);
}

// Takes the list down and reports the outcome: CBN_SELENDOK and CBN_SELCHANGE for an accepted new
// entry, CBN_SELENDCANCEL otherwise, then CBN_CLOSEUP. Accepting the entry that was selected at
// the drop counts as a cancel. Without a list it does nothing, so callers need not test first.
void closeUp(HWND hwnd, ComboState& s, bool accept) {
    if (!s.list) return;
    HWND list = s.list;
    // The pick has to be read while the list box still exists.
    const int picked = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    // Cleared before the window is destroyed and the capture released: ReleaseCapture brings
    // WM_CAPTURECHANGED back to this window, and that case would call closeUp again if list were
    // still set.
    s.list = nullptr;
    DestroyWindow(list);
    if (GetCapture() == hwnd) ReleaseCapture();
    InvalidateRect(hwnd, nullptr, false);
    if (accept && picked != s.selectedWhenDropped && s.items.valid(picked)) {
        choose(hwnd, s, picked);
    } else {
        notifyParent(hwnd, CBN_SELENDCANCEL);
    }
    if (IsWindow(hwnd)) notifyParent(hwnd, CBN_CLOSEUP);
}

// Mouse input while the list is down arrives here (the capture): in the
// combo box's client coordinates.
void mouseWhileDropped(HWND hwnd, ComboState& s, UINT message, Point p) {
    Point inList = p;
    MapWindowPoints(hwnd, s.list, &inList, 1);
    Rect listClient;
    GetClientRect(s.list, &listClient);
    const bool overList = listClient.contains(inList);
    const int scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    // The strip at the right edge, one scroll bar wide inside the 2-pixel border: with a client
    // width of 150 and a bar of 17, x from 131 on.
    const bool overBar = overList && inList.x >= listClient.right - 2 - scrollWidth;
    // The low word of the answer is the index of the nearest entry; the high word is non-zero when
    // the point lies outside the list's client area.
    const LRESULT hit = SendMessage(s.list, LB_ITEMFROMPOINT, 0, MAKELPARAM(inList.x, inList.y));
    const int index = static_cast<int>(LOWORD(static_cast<std::uintptr_t>(hit)));
    const bool onItem = overList && !overBar && HIWORD(static_cast<std::uintptr_t>(hit)) == 0;
    switch (message) {
    case WM_MOUSEMOVE:
        // The highlight follows the mouse without a button held; the combo box's own selection
        // stays as it is.
        if (onItem) SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        break;
    case WM_LBUTTONDOWN: {
        Rect c;
        GetClientRect(hwnd, &c);
        if (overBar) {
            // The list's scroll bar: the upper half scrolls up, the lower half down.
            const bool upper = inList.y < listClient.height() / 2;
            // The arrows are the top and bottom squares of the bar. With a height of 100 and a bar
            // width of 17, y below 19 scrolls a line up, 19 to 49 a page up, 50 to 80 a page down
            // and 81 on a line down.
            const bool arrow = inList.y < scrollWidth + 2 || inList.y >= listClient.height() - scrollWidth - 2;
            SendMessage(s.list, WM_VSCROLL,
                        upper ? (arrow ? SB_LINEUP : SB_PAGEUP) : (arrow ? SB_LINEDOWN : SB_PAGEDOWN), 0);
        } else if (!overList && !c.contains(p)) {
            closeUp(hwnd, s, false);
        } else if (c.contains(p)) {
            closeUp(hwnd, s, false);
        }
        break;
    }
    case WM_LBUTTONUP:
        // The choice is made on release, not on the press. The release that ends the opening click
        // on the face is not over an entry, so it leaves the list open.
        if (onItem) {
            SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            closeUp(hwnd, s, true);
        }
        break;
    default:
        break;
    }
}

void keyDown(HWND hwnd, ComboState& s, UINT vk) {
    const bool alt = GetKeyState(static_cast<int>(VK_MENU)) < 0;
    // Alt+arrow and F4 toggle the list; closing it this way accepts the highlighted entry, as
    // Return does.
    if (vk == VK_F1 + 3 || (alt && (vk == VK_DOWN || vk == VK_UP))) {  // F4 or Alt+arrow
        if (s.list)
            closeUp(hwnd, s, true);
        else
            dropDown(hwnd, s);
        return;
    }
    // Other keys go to the list box, which moves its own highlight; nothing is reported until the
    // list closes.
    if (s.list) {
        if (vk == VK_RETURN)
            closeUp(hwnd, s, true);
        else if (vk == VK_ESCAPE)
            closeUp(hwnd, s, false);
        else
            SendMessage(s.list, WM_KEYDOWN, vk, 0);
        return;
    }
    // With the list up, keys change the selection at once. The steps may overshoot, since the
    // result is clamped at the end.
    int next = s.selected;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        next = std::max(0, s.selected - 1);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        next = s.selected + 1;
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = s.items.count() - 1;
        break;
    case VK_PRIOR:
        next = std::max(0, s.selected - 8);
        break;
    case VK_NEXT:
        next = s.selected + 8;
        break;
    default:
        return;
    }
    // With 5 entries and entry 3 selected, Page Down asks for 11 and gets 4. With nothing selected
    // (-1), Down gives 0. The count test is needed because std::clamp requires its upper bound not
    // to lie below the lower one.
    if (s.items.count() > 0) choose(hwnd, s, std::clamp(next, 0, s.items.count() - 1));
}

constexpr ItemList::Messages kComboMessages{CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING,
                                            CB_RESETCONTENT, CB_GETCOUNT,     CB_GETLBTEXT,
                                            CB_GETLBTEXTLEN, CB_FINDSTRING,   CB_FINDSTRINGEXACT,
                                            CB_GETITEMDATA,  CB_SETITEMDATA};

LRESULT comboMessage(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    ItemList::Op op;
    if (ItemList::opOf(kComboMessages, message, &op)) {
        // The list box is filled once, in dropDown. A message that changes the items closes it
        // first, so that its rows cannot disagree with them; reading messages leave it open.
        if (s.list && !ItemList::reads(op)) closeUp(hwnd, s, false);
        bool changed = false;
        const LRESULT r = s.items.apply(op, wParam, lParam, &changed);
        if (changed) {
            s.selected = ItemList::selectionAfter(op, wParam, r, s.selected);
            InvalidateRect(hwnd, nullptr, false);
        }
        return r;
    }
    switch (message) {
    case CB_GETCURSEL:
        return s.selected;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // An index out of range, -1 included, clears the selection and returns CB_ERR. The parent
        // is not notified, as this is not a choice by the user.
        s.selected = s.items.valid(index) ? index : -1;
        if (s.list) SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
        InvalidateRect(hwnd, nullptr, false);
        return s.items.valid(index) ? index : CB_ERR;
    }
    case CB_SELECTSTRING: {
        const int found = s.items.find(static_cast<int>(static_cast<std::intptr_t>(wParam)),
                                       lParam ? reinterpret_cast<const char*>(lParam) : "", false);
        // Sent as a message so that an open list and the face are updated in the same way as for
        // CB_SETCURSEL.
        if (found >= 0) SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            dropDown(hwnd, s);
        else
            closeUp(hwnd, s, false);
        return 1;
    case CB_GETDROPPEDSTATE:
        return s.list ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
        Rect r;
        GetWindowRect(hwnd, &r);
        r.bottom = r.top + s.dropHeight;
        if (auto* out = reinterpret_cast<Rect*>(lParam)) *out = r;
        return 1;
    }
    case CB_GETITEMHEIGHT:
        return faceHeight(hwnd, s) - 8;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Keeps the face one entry high; a larger height given to the window becomes the dropped height.
void keepFaceHeight(HWND hwnd, ComboState& s) {
    // MoveWindow below sends WM_SIZE, which leads back here; the flag stops that inner call.
    if (s.sizing) return;
    Rect r;
    GetWindowRect(hwnd, &r);
    const int face = faceHeight(hwnd, s);
    if (r.height() == face) return;
    // Created 120 high with a face of 24, the window shrinks to 24 and dropHeight becomes 120,
    // which leaves 96 for the list. A height below the face is corrected without touching
    // dropHeight.
    if (r.height() > face) s.dropHeight = r.height();
    Point topLeft{r.left, r.top};
    // MoveWindow takes a child's position in its parent's client coordinates, while GetWindowRect
    // gives screen coordinates. GetParent can also return the owner of a pop-up, hence the
    // WS_CHILD test.
    if (HWND parent = GetParent(hwnd); parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        ScreenToClient(parent, &topLeft);
    s.sizing = true;
    MoveWindow(hwnd, topLeft.x, topLeft.y, r.width(), face, true);
    s.sizing = false;
}

}  // namespace

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Done before attachControlState gets this message, while the handle of the list can still be
    // read from the state.
    if (message == WM_NCDESTROY)
        if (ComboState* dying = controlState<ComboState>(hwnd); dying && dying->list)
            DestroyWindow(dying->list);
    ComboState* s = attachControlState<ComboState>(hwnd, message);
    LRESULT result = 0;
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    // Handled ahead of the shared code, which may consume the message and return; a disabled combo
    // box must not keep its list or the capture.
    if (message == WM_ENABLE && !wParam) closeUp(hwnd, *s, false);
    if (handleControlBasics(hwnd, message, wParam, lParam, s->font, &result)) {
        if (message == WM_SETFONT) keepFaceHeight(hwnd, *s);
        return result;
    }
    const Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE:
        s->items.setSorted((GetWindowLong(hwnd, GWL_STYLE) & CBS_SORT) != 0);
        keepFaceHeight(hwnd, *s);
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_SIZE:
        keepFaceHeight(hwnd, *s);
        return 0;
    case WM_GETDLGCODE:
        // With the list down, Return and Esc have to reach keyDown; otherwise a dialog would take
        // them for its own buttons.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        if (!s->focused) closeUp(hwnd, *s, false);
        InvalidateRect(hwnd, nullptr, false);
        // closeUp notifies the parent, which may have destroyed the window.
        if (IsWindow(hwnd)) notifyParent(hwnd, s->focused ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The second press of a quick pair arrives as a double-click and is treated as a plain
        // press, so fast clicking opens and closes the list.
        if (s->list) {
            mouseWhileDropped(hwnd, *s, WM_LBUTTONDOWN, p);
            return 0;
        }
        if (GetFocus() != hwnd) SetFocus(hwnd);
        if (IsWindow(hwnd)) dropDown(hwnd, *s);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (s->list) mouseWhileDropped(hwnd, *s, message, p);
        return 0;
    case WM_MOUSEWHEEL:
        // With the list up the wheel is swallowed, so it cannot change the selection by accident.
        if (s->list) SendMessage(s->list, WM_MOUSEWHEEL, wParam, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so clicks elsewhere would no longer arrive here; the list
        // closes unchanged.
        if (s->list && reinterpret_cast<HWND>(lParam) != hwnd) closeUp(hwnd, *s, false);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Other system keys, such as Alt+F4, keep their default handling.
        if (message == WM_SYSKEYDOWN && wParam != VK_DOWN && wParam != VK_UP)
            return DefWindowProc(hwnd, message, wParam, lParam);
        keyDown(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        // Control characters such as Return and Esc also arrive as WM_CHAR; they and the blank are
        // not used for the search.
        if (static_cast<unsigned>(wParam) <= ' ' || static_cast<unsigned>(wParam) > 255) return 0;
        const char c = static_cast<char>(wParam);
        const int found = s->items.find(s->selected, std::string_view(&c, 1), false);
        if (found < 0) return 0;
        // With the list down a letter moves its highlight; with it up the entry is chosen at once
        // and the parent is told.
        if (s->list)
            SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        else
            choose(hwnd, *s, found);
        return 0;
    }
    default:
        return comboMessage(hwnd, *s, message, wParam, lParam);
    }
}

}  // namespace desktop
