/*
 * Draws the look shared by the controls and does the window chores that control procedures hand
 * off. Lines are one-pixel fills, two nested rings make each bevel, and arrow buttons and fields
 * are built from those pieces. A control procedure offers a message to handleControlBasics and
 * goes on with it only when that returns false. No state is kept here: the font handle lives in
 * the caller's variable, and drawControlText uses whatever font the caller has selected.
 */
#include "desktop/control_look.h"

#include "desktop/controls.h"
#include "desktop/messages.h"

namespace desktop {

void fillSolid(HDC dc, const Rect& r, Color color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

namespace {

// The far end is exclusive: hline from 2 to 6 at y 3 fills pixels 2 to 5 of row 3.
void hline(HDC dc, int x0, int x1, int y, Color c) { fillSolid(dc, {x0, y, x1, y + 1}, c); }
void vline(HDC dc, int x, int y0, int y1, Color c) { fillSolid(dc, {x, y0, x + 1, y1}, c); }

// One ring of a bevel: top-left edges in one colour, bottom-right in another.
void ring(HDC dc, const Rect& r, Color topLeft, Color bottomRight) {
    if (r.empty()) return;
    // The first two lines stop a pixel short, so the top-right and bottom-left corners take the
    // bottom-right colour.
    hline(dc, r.left, r.right - 1, r.top, topLeft);
    vline(dc, r.left, r.top, r.bottom - 1, topLeft);
    hline(dc, r.left, r.right, r.bottom - 1, bottomRight);
    vline(dc, r.right - 1, r.top, r.bottom, bottomRight);
}

// Nothing is clamped: a 2 x 2 rectangle inset by 1 comes out empty, which ring then skips.
Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

}  // namespace

void drawRaisedEdge(HDC dc, const Rect& r) {
    ring(dc, r, kLightColor, kDarkShadowColor);
    ring(dc, inset(r, 1), kFaceColor, kShadowColor);
}

// Differs from drawSunkenEdge only in the order of the two dark tones: here the darkest is
// outside.
void drawPressedEdge(HDC dc, const Rect& r) {
    ring(dc, r, kDarkShadowColor, kLightColor);
    ring(dc, inset(r, 1), kShadowColor, kFaceColor);
}

void drawSunkenEdge(HDC dc, const Rect& r) {
    ring(dc, r, kShadowColor, kLightColor);
    ring(dc, inset(r, 1), kDarkShadowColor, kFaceColor);
}

// The inner ring swaps the outer one's colours, so on every side the dark line lies above or left
// of the light one.
void drawEtchedEdge(HDC dc, const Rect& r) {
    ring(dc, r, kShadowColor, kLightColor);
    ring(dc, inset(r, 1), kLightColor, kShadowColor);
}

void drawFocusRect(HDC dc, const Rect& r) {
    if (r.empty()) return;
    auto dot = [&](int x, int y) {
        const Rect p{x, y, x + 1, y + 1};
        InvertRect(dc, &p);
    };
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        // In a rectangle one pixel high, both rows are the same; a second inversion would erase
        // the dot.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // Starts below the top row and stops before the bottom one, which the first loop has already
    // dotted.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
}

void drawArrow(HDC dc, const Rect& r, ArrowDirection direction, bool enabled) {
    // The offset moves the arrow both right and down. With the centre at (10, 10), a down arrow
    // runs from x 7 to 13 in row 8 to the single pixel x 10 in row 11.
    auto paint = [&](int dx, Color color) {
        const int cx = (r.left + r.right) / 2 + dx, cy = (r.top + r.bottom) / 2 + dx;
        for (int i = 0; i < 4; ++i) {
            // Rows of 7, 5, 3, 1 pixels from the base to the tip.
            switch (direction) {
            case ArrowDirection::down:
                hline(dc, cx - 3 + i, cx + 4 - i, cy - 2 + i, color);
                break;
            case ArrowDirection::up:
                hline(dc, cx - 3 + i, cx + 4 - i, cy + 1 - i, color);
                break;
            case ArrowDirection::right:
                vline(dc, cx - 2 + i, cy - 3 + i, cy + 4 - i, color);
                break;
            case ArrowDirection::left:
                vline(dc, cx + 1 - i, cy - 3 + i, cy + 4 - i, color);
                break;
            }
        }
    };
    if (!enabled) paint(1, kLightColor);
    paint(0, enabled ? rgb(0, 0, 0) : kGrayTextColor);
}

void drawArrowButton(HDC dc, const Rect& r, ArrowDirection direction, bool pressed, bool enabled) {
    fillSolid(dc, r, kFaceColor);
    if (pressed)
        drawPressedEdge(dc, r);
    else
        drawRaisedEdge(dc, r);
    Rect a = r;
    // Moving all four edges by one moves the computed centre by one, so the arrow sinks with the
    // button.
    if (pressed) a = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    drawArrow(dc, a, direction, enabled);
}

HFONT controlFont(HFONT set) { return set ? set : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HDC beginFieldPaint(HWND hwnd, PAINTSTRUCT* ps, Rect* client, bool shaded) {
    HDC dc = BeginPaint(hwnd, ps);
    if (!dc) return nullptr;
    GetClientRect(hwnd, client);
    fillSolid(dc, *client, shaded ? kFaceColor : kWindowColor);
    drawSunkenEdge(dc, *client);
    return dc;
}

int fontHeight(HWND hwnd, HFONT set) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(set)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The caller's font must not stay selected in a device context that is being released.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

void drawControlText(HDC dc, const std::string& text, Rect r, unsigned format, bool enabled, Color color) {
    // With an opaque background the grey pass would paint over the light copy beneath it.
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
        Rect shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        SetTextColor(dc, kLightColor);
        DrawText(dc, text.c_str(), -1, &shifted, format);
        SetTextColor(dc, kGrayTextColor);
    } else {
        SetTextColor(dc, color);
    }
    DrawText(dc, text.c_str(), -1, &r, format);
}

bool handleControlBasics(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font, LRESULT* result) {
    switch (message) {
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(hwnd, nullptr, false);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(font);
        return true;
    case WM_SETTEXT:
    // The default procedure runs first, so the repaint finds the new text or enabled state.
    case WM_ENABLE:
        *result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, false);
        return true;
    default:
        return false;
    }
}

void registerLayerClass(const char* name, WNDPROC proc, UINT style) {
    WNDCLASS known;
    if (GetClassInfo(name, &known)) return;
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    // Room for the state pointer that attachControlState stores at offset 0.
    wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

HWND firstChildInDialogOrder(HWND parent) {
    // GW_CHILD gives the topmost child, the latest made. After creating A, B, C the stack is C, B,
    // A: the last is A, and GW_HWNDPREV leads from A to B.
    HWND top = GetWindow(parent, GW_CHILD);
    return top ? GetWindow(top, GW_HWNDLAST) : nullptr;
}

HWND nextInDialogOrder(HWND child) { return GetWindow(child, GW_HWNDPREV); }
HWND previousInDialogOrder(HWND child) { return GetWindow(child, GW_HWNDNEXT); }

void notifyParent(HWND control, UINT code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // The parent handles this before the call returns and may destroy the control meanwhile.
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), static_cast<int>(code)),
                reinterpret_cast<LPARAM>(control));
}

}  // namespace desktop
