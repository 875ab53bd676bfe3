// The BUTTON class: push buttons, check boxes (two- and three-state), radio
// buttons and group boxes.
#include <string>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/messages.h"

namespace desktop {

namespace {

// One per button window. The kind of button is not kept here but read from the style bits each
// time, so a BM_SETSTYLE takes effect with the next message.
struct ButtonState {
    HFONT font = nullptr;
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed (mouse or Space held)
    bool tracking = false;  // the mouse button went down on it
    // Set by Space going down and cleared by its release or by losing the focus; a release without
    // it does not click.
    bool spaceDown = false;
};

constexpr int kBoxSize = 13;

std::uint32_t kindOf(HWND hwnd) {
    // The mask drops the other style bits: 0x23 (BS_LEFTTEXT with BS_AUTOCHECKBOX) gives 3.
    return static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool isPush(std::uint32_t kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }
bool isRadio(std::uint32_t kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isCheck(std::uint32_t kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

std::string textOf(HWND hwnd) {
    // One byte more than the text for the closing zero, then cut to the length copied: "OK" needs
    // 3 bytes and ends as 2.
    std::string t(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    t.resize(static_cast<std::size_t>(GetWindowText(hwnd, t.data(), static_cast<int>(t.size()))));
    return t;
}

// A push button shows the default frame when it has the focus, or when it is
// the dialog's default button and no other push button has the focus.
bool showsDefault(HWND hwnd) {
    if (GetFocus() == hwnd) return true;
    if (kindOf(hwnd) != BS_DEFPUSHBUTTON) return false;
    HWND focus = GetFocus();
    // Only a focused sibling can take the default frame away, and only if it answers as a push
    // button. A focused check box answers plain DLGC_BUTTON, so the default button keeps its
    // frame.
    if (focus && GetParent(focus) == GetParent(hwnd)) {
        const LRESULT code = SendMessage(focus, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) return false;
    }
    return true;
}

void drawCheckMark(HDC dc, const Rect& box, Color color) {
    // The classic tick: a 7-pixel wide V, three pixels thick.
    HBRUSH brush = CreateSolidBrush(color);
    const int x0 = box.left + 3, y0 = box.top + 5;
    // Top of each column below y0. In a box at (0, 0) the tick spans x 3 to 9; its lowest column
    // covers y 9 to 11 and its last y 5 to 7.
    const int rows[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i) {
        const Rect r{x0 + i, y0 + rows[i], x0 + i + 1, y0 + rows[i] + 3};
        FillRect(dc, &r, brush);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

void paintPush(HWND hwnd, HDC dc, const ButtonState& s, const Rect& client, bool enabled) {
    fillSolid(dc, client, kFaceColor);
    Rect r = client;
    const bool framed = showsDefault(hwnd);
    if (framed) {
        HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(dc, &r, black);
        // The bevel, caption and focus rectangle all move in by the pixel the black frame took.
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (s.pushed) {
        HBRUSH grey = CreateSolidBrush(kShadowColor);
        FrameRect(dc, &r, grey);
        DeleteObject(reinterpret_cast<HGDIOBJ>(grey));
    } else {
        drawRaisedEdge(dc, r);
    }
    Rect text = r;
    // The caption moves down and right with the press, while the focus rectangle stays in place.
    if (s.pushed) text = {text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    drawControlText(dc, textOf(hwnd), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (GetFocus() == hwnd) drawFocusRect(dc, {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

// The text rectangle beside a check box or radio button, shrunk to the text
// for the focus rectangle.
Rect labelRect(HDC dc, const std::string& text, const Rect& area) {
    Rect calc = area;
    // DT_CALCRECT draws nothing and only sets calc to the size of the text, in the font already
    // selected.
    DrawText(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    const int h = calc.height();
    // Centres the text as DT_VCENTER does when it is drawn: a 14-pixel line in a 20-pixel area
    // starts at 3.
    const int top = area.top + (area.height() - h) / 2;
    return {area.left, top, std::min(area.right, area.left + calc.width() + 2), top + h};
}

void paintCheckOrRadio(HWND hwnd, HDC dc, const ButtonState& s, const Rect& client, bool enabled, bool radio) {
    fillSolid(dc, client, kFaceColor);
    const bool leftText = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
    // A client height of 20 puts the 13-pixel box at rows 3 to 15.
    const int boxTop = (client.height() - kBoxSize) / 2;
    const int boxLeft = leftText ? client.right - kBoxSize : 0;
    const Rect box{boxLeft, boxTop, boxLeft + kBoxSize, boxTop + kBoxSize};
    const bool sunkenFace = s.pushed || !enabled;
    if (radio) {
        HBRUSH fill = CreateSolidBrush(sunkenFace ? kFaceColor : kWindowColor);
        HPEN dark = CreatePen(PS_SOLID, 1, kShadowColor);
        HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(fill));
        HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dark));
        Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
        // The old objects go back first, since a brush or pen should not be deleted while it is
        // selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(reinterpret_cast<HGDIOBJ>(fill));
        DeleteObject(reinterpret_cast<HGDIOBJ>(dark));
        if (s.check == BST_CHECKED) {
            HBRUSH dot = CreateSolidBrush(enabled ? rgb(0, 0, 0) : kGrayTextColor);
            HGDIOBJ ob = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dot));
            HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
            // Offsets 4 to 9 of the 13-pixel box leave 4 pixels on either side of the dot.
            Ellipse(dc, box.left + 4, box.top + 4, box.left + 9, box.top + 9);
            SelectObject(dc, ob);
            SelectObject(dc, op);
            DeleteObject(reinterpret_cast<HGDIOBJ>(dot));
        }
    } else {
        const bool indeterminate = s.check == BST_INDETERMINATE;
        // The third state shows a grey tick on the face colour, which sets it apart from a plain
        // check mark when enabled.
        fillSolid(dc, box, sunkenFace || indeterminate ? kFaceColor : kWindowColor);
        drawSunkenEdge(dc, box);
        if (s.check != BST_UNCHECKED)
            drawCheckMark(dc, box, (enabled && !indeterminate) ? rgb(0, 0, 0) : kGrayTextColor);
    }
    const Rect area = leftText ? Rect{0, 0, box.left - 4, client.bottom}
                               : Rect{box.right + 4, 0, client.right, client.bottom};
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
    const std::string text = textOf(hwnd);
    const Rect label = labelRect(dc, text, area);
    drawControlText(dc, text, area, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
    // Without a label there is nothing to frame, so the focus is not shown.
    if (GetFocus() == hwnd && !text.empty())
        drawFocusRect(dc, {label.left - 1, label.top, label.right, label.bottom});
    SelectObject(dc, oldFont);
}

void paintGroup(HWND hwnd, HDC dc, const Rect& client, bool enabled) {
    fillSolid(dc, client, kFaceColor);
    const std::string text = textOf(hwnd);
    Rect calc{0, 0, client.right, client.bottom};
    // An empty caption is measured as a space, so the frame's top line still lies half a text line
    // down.
    DrawText(dc, text.empty() ? " " : text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    const int lineY = calc.height() / 2;
    drawEtchedEdge(dc, {0, lineY, client.right, client.bottom});
    if (!text.empty()) {
        // The filled label interrupts the line drawn before it. A caption 30 wide clears x 6 to 39
        // and starts at 8, leaving 2 pixels on each side.
        const Rect label{6, 0, std::min(client.right - 2, 10 + calc.width()), calc.height()};
        fillSolid(dc, label, kFaceColor);
        drawControlText(dc, text, {8, 0, label.right, label.bottom}, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled);
    }
}

void paint(HWND hwnd, const ButtonState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Nothing was begun in this case, so EndPaint is skipped too.
    if (!dc) return;
    Rect client;
    GetClientRect(hwnd, &client);
    // Selected before the kind is looked at, because the painting functions measure their text
    // with the current font.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
    const bool enabled = IsWindowEnabled(hwnd);
    const std::uint32_t kind = kindOf(hwnd);
    if (isPush(kind))
        paintPush(hwnd, dc, s, client, enabled);
    else if (kind == BS_GROUPBOX)
        paintGroup(hwnd, dc, client, enabled);
    else
        paintCheckOrRadio(hwnd, dc, s, client, enabled, isRadio(kind));
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// The radio buttons of the group the button belongs to: from the last
// sibling with WS_GROUP at or before it up to the next one.
void uncheckGroupRadios(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    HWND first = hwnd;
    // Without a WS_GROUP sibling the walk ends at the first child, so the group starts there.
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = previousInDialogOrder(first);
        if (!prev) break;
        first = prev;
    }
    for (HWND c = first; c; c = nextInDialogOrder(c)) {
        // The first button normally carries WS_GROUP itself and must not end the loop. With A and
        // D marked among A, B, C, D, a click on C clears A and B and stops at D.
        if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
        if (c == hwnd || GetParent(c) != parent) continue;
        // Asking for the dialog code passes over other controls in the group. BM_SETCHECK does not
        // notify the parent, so only the clicked button reports.
        if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A click: automatic buttons change their state, then the parent is told.
void click(HWND hwnd, ButtonState& s) {
    // The kinds that are not automatic keep their state here; the parent can change it with
    // BM_SETCHECK when it gets BN_CLICKED.
    switch (kindOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // The cycle is unchecked, checked, indeterminate and back to unchecked.
        s.check = s.check == BST_UNCHECKED ? BST_CHECKED
                  : s.check == BST_CHECKED ? BST_INDETERMINATE
                                           : BST_UNCHECKED;
        break;
    case BS_AUTORADIOBUTTON:
        s.check = BST_CHECKED;
        uncheckGroupRadios(hwnd);
        break;
    default:
        break;
    }
    InvalidateRect(hwnd, nullptr, false);
    // Must stay last: the parent may destroy the button while handling this, and the state object
    // goes with it. The callers likewise return without touching the state again.
    notifyParent(hwnd, BN_CLICKED);
}

void setPushed(HWND hwnd, ButtonState& s, bool pushed) {
    // Mouse moves and key repeats call this over and over; only a real change causes a repaint.
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    InvalidateRect(hwnd, nullptr, false);
}

// Repaints the dialog's default push button when the focus moves between
// push buttons (it shows the default frame only while no other has it).
void refreshDefaultButton(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    // Stacking order serves here because each sibling is checked independently. The button itself
    // is left out, as its focus handler has already invalidated it.
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != hwnd && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            InvalidateRect(c, nullptr, false);
}

}  // namespace

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = attachControlState<ButtonState>(hwnd, message);
    LRESULT result = 0;
    // There is no state before WM_CREATE, nor once WM_NCDESTROY has deleted it; such messages get
    // the default treatment.
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    if (handleControlBasics(hwnd, message, wParam, lParam, s->font, &result)) return result;
    const std::uint32_t kind = kindOf(hwnd);
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_GETDLGCODE:
        // These answers also drive this class: showsDefault, refreshDefaultButton and
        // uncheckGroupRadios recognise their siblings by them.
        if (kind == BS_GROUPBOX) return DLGC_STATIC;
        if (isRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_KILLFOCUS) {
            // Space released after the focus has gone must not click. A mouse press still being
            // tracked keeps its pressed look, since the capture decides how that ends.
            s->spaceDown = false;
            if (!s->tracking) setPushed(hwnd, *s, false);
        }
        InvalidateRect(hwnd, nullptr, false);
        if (isPush(kind)) refreshDefaultButton(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // Moving the focus runs other handlers, which may destroy this button; its state must not
        // be used then.
        if (!IsWindow(hwnd)) return 0;
        SetCapture(hwnd);
        s->tracking = true;
        setPushed(hwnd, *s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            Rect c;
            GetClientRect(hwnd, &c);
            // The pressed look follows the pointer while the button is held, so dragging off and
            // releasing there cancels the click.
            setPushed(hwnd, *s, c.contains({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s->tracking) return 0;
        s->tracking = false;
        // Read before the look is reset, and before ReleaseCapture, whose WM_CAPTURECHANGED would
        // clear it as well.
        const bool inside = s->pushed;
        setPushed(hwnd, *s, false);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (inside) click(hwnd, *s);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture abandons the press without a click.
        s->tracking = false;
        setPushed(hwnd, *s, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
            s->spaceDown = true;
            setPushed(hwnd, *s, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->spaceDown) {
            s->spaceDown = false;
            setPushed(hwnd, *s, false);
            click(hwnd, *s);
        }
        return 0;
    case BM_CLICK:
        // Goes straight to the click without showing a press; a disabled button ignores it.
        if (IsWindowEnabled(hwnd)) click(hwnd, *s);
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(isCheck(kind) || isRadio(kind) ? s->check : BST_UNCHECKED);
    case BM_SETCHECK: {
        WPARAM v = wParam;
        // Only the three-state kinds accept indeterminate: 2 sent to a BS_AUTOCHECKBOX becomes 1,
        // as does a value above 2 for any kind.
        if (v == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) v = BST_CHECKED;
        if (v > BST_INDETERMINATE) v = BST_CHECKED;
        if (v != s->check) {
            s->check = v;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check value takes the low two bits, below the two flags: checked and focused gives 1
        // | 8 = 9.
        return static_cast<LRESULT>(s->check) | (s->pushed ? BST_PUSHED : 0) |
               (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        setPushed(hwnd, *s, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        const auto style = static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE));
        // Only the low 16 bits are replaced, so WS_GROUP, WS_TABSTOP and the other upper bits
        // survive: 0x50010000 with wParam 1 becomes 0x50010001.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<std::int32_t>((style & ~0xFFFFu) | (wParam & 0xFFFF)));
        if (lParam) InvalidateRect(hwnd, nullptr, false);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace desktop
