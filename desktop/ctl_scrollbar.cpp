// The SCROLLBAR class: a horizontal or vertical bar with two arrows, a track
// and a thumb. It tells its parent what the user did (WM_HSCROLL or
// WM_VSCROLL with the scroll code and, for the thumb codes, the position);
// the parent moves the thumb with SBM_SETPOS. Held arrows and track parts
// repeat on a timer.
#include <algorithm>

#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/controls_internal.h"
#include "desktop/messages.h"

namespace desktop {

namespace {

// Ordered along the bar from its start, the top or the left end. A horizontal bar uses the same
// names, so lineUp is its left arrow.
enum class Part { none, lineUp, pageUp, thumb, pageDown, lineDown };

// State of one bar. pos changes when the owner sets it or when a new range or page forces it into
// bounds; user input alone only produces notifications. While the thumb is dragged, trackPos runs
// ahead of pos and is what paint shows.
struct ScrollState {
    int minPos = 0;
    int maxPos = 100;
    int page = 0;
    int pos = 0;
    Part pressed = Part::none;
    bool inside = false;  // the cursor is over the pressed part
    int dragOffset = 0;   // cursor to thumb start, along the bar
    int trackPos = 0;     // position shown while the thumb is dragged
    bool focused = false;
};

constexpr UINT kRepeatTimer = 1;
// In milliseconds: a held arrow or track part waits 350 after the first step and then repeats
// every 50, about 20 times a second.
constexpr UINT kFirstDelay = 350;
constexpr UINT kRepeatDelay = 50;

bool vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// maxPos is inclusive and a page covers several positions, so the thumb stops early: a range of 0
// to 19 with page 6 ends at 14. A page of 0 or 1 allows the whole range.
int highestPos(const ScrollState& s) { return s.maxPos - std::max(s.page - 1, 0); }

struct Geometry {
    int length = 0;  // along the bar
    int thickness = 0;
    int arrow = 0;        // length of each arrow button
    int thumbStart = 0;   // from the start of the bar
    int thumbLength = 0;  // 0: no thumb
};

// Lays out the bar for shownPos. Take a bar 132 long and 16 thick with range 0 to 19 and page 6:
// the arrows take 16 each, the track is 100, the thumb is 100 * 6 / 20 = 30 long, and position 7
// puts its start at 16 + 70 * 7 / 14 = 51. The products use long long so that large ranges do not
// overflow.
Geometry geometryOf(HWND hwnd, const ScrollState& s, int shownPos) {
    Rect c;
    GetClientRect(hwnd, &c);
    Geometry g;
    const bool v = vertical(hwnd);
    g.length = v ? c.height() : c.width();
    g.thickness = v ? c.width() : c.height();
    // On a very short bar each arrow gets at most half the length, so the two do not overlap.
    g.arrow = std::min(g.thickness, g.length / 2);
    const int track = g.length - 2 * g.arrow;
    const int range = highestPos(s) - s.minPos;
    // Returning here leaves thumbLength at 0, which partAt and paint read as no thumb. The 8 is
    // also the smallest thumb drawn below, so a shorter track has no room for one.
    if (range <= 0 || track < 8 || !IsWindowEnabled(hwnd)) return g;
    g.thumbLength = s.page > 0 ? std::max(8, static_cast<int>(static_cast<long long>(track) * s.page /
                                                              (s.maxPos - s.minPos + 1)))
                               : std::min(track, g.thickness);
    g.thumbLength = std::min(g.thumbLength, track);
    const int clamped = std::clamp(shownPos, s.minPos, highestPos(s));
    g.thumbStart = g.arrow + static_cast<int>(static_cast<long long>(track - g.thumbLength) *
                                              (clamped - s.minPos) / range);
    return g;
}

Rect partRect(HWND hwnd, const Geometry& g, int from, int to) {
    return vertical(hwnd) ? Rect{0, from, g.thickness, to} : Rect{from, 0, to, g.thickness};
}

// Only the coordinate along the bar is tested, so a cursor that drifts off sideways during a press
// still counts as over the part. Without a thumb the track answers none, but the arrows are still
// found.
Part partAt(HWND hwnd, const ScrollState& s, Point p) {
    const Geometry g = geometryOf(hwnd, s, s.pos);
    const int at = vertical(hwnd) ? p.y : p.x;
    if (at < 0 || at >= g.length) return Part::none;
    if (at < g.arrow) return Part::lineUp;
    if (at >= g.length - g.arrow) return Part::lineDown;
    if (g.thumbLength == 0) return Part::none;
    if (at < g.thumbStart) return Part::pageUp;
    if (at >= g.thumbStart + g.thumbLength) return Part::pageDown;
    return Part::thumb;
}

void paint(HWND hwnd, const ScrollState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    // The arrows look disabled when there is nothing to scroll, even if the window itself is
    // enabled.
    const bool enabled = IsWindowEnabled(hwnd) && highestPos(s) > s.minPos;
    const Geometry g = geometryOf(hwnd, s, s.pressed == Part::thumb ? s.trackPos : s.pos);
    const bool v = vertical(hwnd);
    fillSolid(dc, partRect(hwnd, g, g.arrow, g.length - g.arrow), rgb(236, 234, 230));
    if (s.pressed == Part::pageUp && s.inside)
        fillSolid(dc, partRect(hwnd, g, g.arrow, g.thumbStart), kDarkShadowColor);
    if (s.pressed == Part::pageDown && s.inside)
        fillSolid(dc, partRect(hwnd, g, g.thumbStart + g.thumbLength, g.length - g.arrow), kDarkShadowColor);
    drawArrowButton(dc, partRect(hwnd, g, 0, g.arrow), v ? ArrowDirection::up : ArrowDirection::left,
                    s.pressed == Part::lineUp && s.inside, enabled);
    drawArrowButton(dc, partRect(hwnd, g, g.length - g.arrow, g.length),
                    v ? ArrowDirection::down : ArrowDirection::right, s.pressed == Part::lineDown && s.inside,
                    enabled);
    if (g.thumbLength > 0) {
        const Rect thumb = partRect(hwnd, g, g.thumbStart, g.thumbStart + g.thumbLength);
        fillSolid(dc, thumb, kFaceColor);
        drawRaisedEdge(dc, thumb);
        if (s.focused) drawFocusRect(dc, {thumb.left + 3, thumb.top + 3, thumb.right - 3, thumb.bottom - 3});
    }
    EndPaint(hwnd, &ps);
}

// SendMessage returns after the parent has handled the notification. By then the parent may have
// moved the thumb or destroyed this bar, so callers check IsWindow before using the window again.
// The bar's handle in lParam tells the parent which bar is meant.
void notify(HWND hwnd, UINT code, int pos = 0) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessage(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<int>(code), pos),
                reinterpret_cast<LPARAM>(hwnd));
}

// Thumb and none have no repeating code and fall to SB_ENDSCROLL; mouseDown and the timer rule
// them out before calling.
UINT codeOf(Part p) {
    switch (p) {
    case Part::lineUp:
        return SB_LINEUP;
    case Part::pageUp:
        return SB_PAGEUP;
    case Part::pageDown:
        return SB_PAGEDOWN;
    case Part::lineDown:
        return SB_LINEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

// The inverse of the thumb placement in geometryOf, rounded to the nearest position by adding half
// the track. On a bar with a 16 arrow, 70 of free track and positions 0 to 14, a thumb start of 54
// gives (38 * 14 + 35) / 70 = 8, where plain division would give 7.
int positionForThumbAt(HWND hwnd, const ScrollState& s, int thumbStart) {
    const Geometry g = geometryOf(hwnd, s, s.pos);
    const int track = g.length - 2 * g.arrow - g.thumbLength;
    if (track <= 0) return s.minPos;
    const int range = highestPos(s) - s.minPos;
    const int at = std::clamp(thumbStart - g.arrow, 0, track);
    return s.minPos + static_cast<int>((static_cast<long long>(at) * range + track / 2) / track);
}

void setPos(HWND hwnd, ScrollState& s, int pos, bool redraw) {
    // If the range shrinks after the page was set, highestPos can fall below minPos: range 0 to 3
    // with page 10 gives -6. The inner max keeps the bounds of the clamp in order.
    s.pos = std::clamp(pos, s.minPos, std::max(s.minPos, highestPos(s)));
    if (redraw) InvalidateRect(hwnd, nullptr, false);
}

void mouseDown(HWND hwnd, ScrollState& s, Point p) {
    const Part part = partAt(hwnd, s, p);
    if (part == Part::none || !IsWindowEnabled(hwnd)) return;
    s.pressed = part;
    s.inside = true;
    // Taken before the parent is notified, so the bar gets the later moves and the release even
    // outside its window.
    SetCapture(hwnd);
    if (part == Part::thumb) {
        const Geometry g = geometryOf(hwnd, s, s.pos);
        // Remembers where the thumb was gripped so that it does not jump to the cursor. With the
        // thumb start at 51 and a press at 60 the offset is 9, and a move to 63 then asks for a
        // thumb start of 54.
        s.dragOffset = (vertical(hwnd) ? p.y : p.x) - g.thumbStart;
        s.trackPos = s.pos;
    } else {
        notify(hwnd, codeOf(part));
        if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
    }
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, false);
}

void mouseMove(HWND hwnd, ScrollState& s, Point p) {
    if (s.pressed == Part::none) return;
    if (s.pressed == Part::thumb) {
        const int pos = positionForThumbAt(hwnd, s, (vertical(hwnd) ? p.y : p.x) - s.dragOffset);
        // One notification per changed position, not per mouse move. trackPos is stored first, so
        // a parent that asks for SIF_TRACKPOS in its handler gets the new value.
        if (pos != s.trackPos) {
            s.trackPos = pos;
            InvalidateRect(hwnd, nullptr, false);
            notify(hwnd, SB_THUMBTRACK, pos);
        }
        return;
    }
    // Leaving a held arrow or track part does not end the press; it only stops the notifications
    // from the timer until the cursor returns.
    const bool inside = partAt(hwnd, s, p) == s.pressed;
    if (inside != s.inside) {
        s.inside = inside;
        InvalidateRect(hwnd, nullptr, false);
    }
}

void mouseUp(HWND hwnd, ScrollState& s) {
    const Part was = s.pressed;
    if (was == Part::none) return;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for a press
    // cut short. The local copy still tells which part was held.
    s.pressed = Part::none;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    InvalidateRect(hwnd, nullptr, false);
    if (was == Part::thumb) notify(hwnd, SB_THUMBPOSITION, s.trackPos);
    if (IsWindow(hwnd)) notify(hwnd, SB_ENDSCROLL);
}

void keyDown(HWND hwnd, const ScrollState& s, UINT vk) {
    const bool v = vertical(hwnd);
    // Doubles as the mark for no action: arrow keys that run across the bar's direction leave it
    // unchanged and nothing is sent.
    UINT code = SB_ENDSCROLL;
    switch (vk) {
    case VK_UP:
        if (v) code = SB_LINEUP;
        break;
    case VK_LEFT:
        if (!v) code = SB_LINEUP;
        break;
    case VK_DOWN:
        if (v) code = SB_LINEDOWN;
        break;
    case VK_RIGHT:
        if (!v) code = SB_LINEDOWN;
        break;
    case VK_PRIOR:
        code = SB_PAGEUP;
        break;
    case VK_NEXT:
        code = SB_PAGEDOWN;
        break;
    case VK_HOME:
        code = SB_TOP;
        break;
    case VK_END:
        code = SB_BOTTOM;
        break;
    default:
        return;
    }
    if (code == SB_ENDSCROLL) return;
    notify(hwnd, code, s.pos);
    // Closes the key step with the same end code that a mouse press gets on release.
    if (IsWindow(hwnd)) notify(hwnd, SB_ENDSCROLL);
}

// Reads or writes just the fields named in fMask. When writing, the order counts: the range comes
// first, the page is limited to its size, and the position is clamped against both. With range 0
// to 19 a page of 50 becomes 20, which leaves nothing to scroll. The result of a write is the
// position after clamping.
LRESULT scrollInfo(HWND hwnd, ScrollState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
    if (!info) return 0;
    if (message == SBM_GETSCROLLINFO) {
        if (info->fMask & SIF_RANGE) info->nMin = s.minPos, info->nMax = s.maxPos;
        if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s.page);
        if (info->fMask & SIF_POS) info->nPos = s.pos;
        if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.pressed == Part::thumb ? s.trackPos : s.pos;
        return 1;
    }
    if (info->fMask & SIF_RANGE) s.minPos = info->nMin, s.maxPos = std::max(info->nMin, info->nMax);
    if (info->fMask & SIF_PAGE)
        s.page = static_cast<int>(std::min<UINT>(info->nPage, static_cast<UINT>(s.maxPos - s.minPos + 1)));
    // Runs without SIF_POS too, since a new range or page can put the old position out of bounds.
    setPos(hwnd, s, (info->fMask & SIF_POS) ? info->nPos : s.pos, wParam != 0);
    return s.pos;
}

}  // namespace

LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollState* s = attachControlState<ScrollState>(hwnd, message);
    LRESULT result = 0;
    if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
    // handleControlBasics needs a font variable to work on, but the bar draws no text and keeps
    // none.
    HFONT unused = nullptr;
    if (handleControlBasics(hwnd, message, wParam, lParam, unused, &result)) return result;
    const Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_LBUTTONDOWN:
    // The second of two quick clicks arrives as a double click; handling it as a press keeps fast
    // clicking on an arrow from losing steps.
    case WM_LBUTTONDBLCLK:
        // Focus is taken only with WS_TABSTOP. The list box creates its bar without that style, so
        // clicking the bar leaves the focus where it was.
        if ((GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
        if (IsWindow(hwnd)) mouseDown(hwnd, *s, p);
        return 0;
    case WM_MOUSEMOVE:
        mouseMove(hwnd, *s, p);
        return 0;
    case WM_LBUTTONUP:
        mouseUp(hwnd, *s);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture during a press, so no button release may arrive here;
        // the press and its timer end now.
        if (s->pressed != Part::none && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->pressed = Part::none;
            KillTimer(hwnd, kRepeatTimer);
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && s->pressed != Part::none && s->pressed != Part::thumb) {
            // Setting the same timer id again replaces the long first delay with the short one.
            // This comes before notify, after which the window may be gone. The timer runs on
            // while the cursor is outside, so repeating can resume.
            SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
            if (s->inside) notify(hwnd, codeOf(s->pressed));
        }
        return 0;
    case WM_KEYDOWN:
        keyDown(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case SBM_SETPOS: {
        const int old = s->pos;
        setPos(hwnd, *s, static_cast<int>(static_cast<std::intptr_t>(wParam)), lParam != 0);
        return old;
    }
    case SBM_GETPOS:
        return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = s->pos;
        s->minPos = static_cast<int>(static_cast<std::intptr_t>(wParam));
        s->maxPos = std::max(s->minPos, static_cast<int>(lParam));
        // Setting the old position again clamps it to the new range.
        setPos(hwnd, *s, s->pos, message == SBM_SETRANGEREDRAW);
        if (message == SBM_SETRANGE) InvalidateRect(hwnd, nullptr, false);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only one end of the range.
        if (wParam) *reinterpret_cast<int*>(wParam) = s->minPos;
        if (lParam) *reinterpret_cast<int*>(lParam) = s->maxPos;
        return 0;
    case SBM_SETSCROLLINFO:
    case SBM_GETSCROLLINFO:
        return scrollInfo(hwnd, *s, message, wParam, lParam);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// This function and the ones below wrap the SBM_ messages and accept only SB_CTL, a bar that is a
// window of its own; other values of bar return 0 or false.
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw ? 1 : 0));
}

int GetScrollPos(HWND hwnd, int bar) {
    return bar == SB_CTL ? static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0)) : 0;
}

bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
    if (bar != SB_CTL || !IsWindow(hwnd)) return false;
    SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    if (bar != SB_CTL || !IsWindow(hwnd)) return false;
    SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return true;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
    if (bar != SB_CTL || !info) return 0;
    // The message carries a pointer to non-const data, so a copy is sent to leave the caller's
    // structure untouched.
    SCROLLINFO copy = *info;
    return static_cast<int>(
        SendMessage(hwnd, SBM_SETSCROLLINFO, redraw ? 1 : 0, reinterpret_cast<LPARAM>(&copy)));
}

// The caller must set fMask first, as it selects which fields are filled in.
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    if (bar != SB_CTL || !info || !IsWindow(hwnd)) return false;
    return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}

}  // namespace desktop
