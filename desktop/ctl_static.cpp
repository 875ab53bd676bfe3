// The STATIC class: text, filled rectangles, frames and the standard icons.
#include <cstdlib>
#include <string>
#include <strings.h>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/messages.h"

namespace desktop {

// Ids other than the three tested below keep the yellow fill and "!", but only IDI_EXCLAMATION
// gets the triangle and the black mark; the others get a circle with a white mark. The brush and
// font are put back at the end, while the text colour and background mode stay changed in the
// caller's DC.
void drawStandardIcon(HDC dc, int x, int y, int icon) {
    constexpr int kSize = 32;
    const Rect r{x, y, x + kSize, y + kSize};
    Color fill = rgb(255, 204, 0);
    const char* mark = "!";
    if (icon == IDI_HAND)
        fill = rgb(204, 0, 0), mark = "X";
    else if (icon == IDI_QUESTION)
        fill = rgb(0, 80, 200), mark = "?";
    else if (icon == IDI_ASTERISK)
        fill = rgb(0, 80, 200), mark = "i";
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
    if (icon == IDI_EXCLAMATION) {
        // The right and bottom of the rectangle lie just outside it, hence the - 1: at (0, 0) the
        // corners are (16, 0), (31, 31) and (0, 31).
        const Point tri[3] = {{r.left + kSize / 2, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    // A brush must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, oldBrush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    Rect t = r;
    // Centring in rows 6 to 32 instead of 0 to 32 moves the middle from 16 to 19, into the wider
    // part of the triangle.
    t.top += 6;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, icon == IDI_EXCLAMATION ? rgb(0, 0, 0) : rgb(255, 255, 255));
    DrawText(dc, mark, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

namespace {

struct StaticState {
    HFONT font = nullptr;
};

// The icon a static control's text names: "#32515" or a word.
int iconOfText(const std::string& text) {
    // "#32515" gives 32515. A lone "#" fails the size test and ends as 0, as does a number that
    // atoi cannot read.
    if (text.size() > 1 && text[0] == '#') return std::atoi(text.c_str() + 1);
    if (strcasecmp(text.c_str(), "warning") == 0) return IDI_EXCLAMATION;
    if (strcasecmp(text.c_str(), "question") == 0) return IDI_QUESTION;
    if (strcasecmp(text.c_str(), "error") == 0) return IDI_HAND;
    if (strcasecmp(text.c_str(), "information") == 0) return IDI_ASTERISK;
    return 0;
}

void frame(HDC dc, const Rect& r, Color c) {
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

void paint(HWND hwnd, const StaticState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    Rect client;
    GetClientRect(hwnd, &client);
    const auto style = static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE));
    const std::uint32_t kind = style & SS_TYPEMASK;
    // One extra character holds the terminating null: "OK" needs 3, and the resize to the returned
    // length cuts the string back to 2.
    std::string text(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    // Filled for each kind, because a frame covers only the border and text only part of the area.
    fillSolid(dc, client, kFaceColor);
    switch (kind) {
    case SS_BLACKRECT:
        fillSolid(dc, client, rgb(0, 0, 0));
        break;
    case SS_GRAYRECT:
        fillSolid(dc, client, kShadowColor);
        break;
    case SS_WHITERECT:
        fillSolid(dc, client, kLightColor);
        break;
    case SS_BLACKFRAME:
        frame(dc, client, rgb(0, 0, 0));
        break;
    case SS_GRAYFRAME:
        frame(dc, client, kShadowColor);
        break;
    case SS_WHITEFRAME:
        frame(dc, client, kLightColor);
        break;
    case SS_ETCHEDFRAME:
        drawEtchedEdge(dc, client);
        break;
    case SS_ICON:
        drawStandardIcon(dc, 0, 0, iconOfText(text));
        break;
    default: {
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(controlFont(s.font)));
        unsigned format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        // These three kinds wrap; a kind with no case of its own becomes one left-aligned line.
        if (kind == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (kind == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (kind == SS_LEFT)
            format |= DT_LEFT | DT_WORDBREAK;
        else
            format |= DT_LEFT | DT_SINGLELINE;
        // DT_VCENTER works only together with DT_SINGLELINE, so wrapping has to go: a centred
        // label becomes one line, centred both ways.
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        format |= DT_EXPANDTABS;
        drawControlText(dc, text, client, format, IsWindowEnabled(hwnd));
        SelectObject(dc, oldFont);
        break;
    }
    }
    // Drawn last, so that the fills and text above cannot cover the edge.
    if (style & SS_SUNKEN) drawSunkenEdge(dc, client);
    EndPaint(hwnd, &ps);
}

}  // namespace

// The shared handling runs before the switch, so a message it answers does not reach the cases
// below. Without a state the window gets only the default behaviour.
LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState* s = attachControlState<StaticState>(hwnd, message);
    LRESULT result = 0;
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    if (handleControlBasics(hwnd, message, wParam, lParam, s->font, &result)) return result;
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    // The dialog code reads this flag: a label's mnemonic passes the focus on to a later control,
    // and the arrow keys skip the label.
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace desktop
