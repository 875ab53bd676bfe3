// Invalidation, paint messages, the default window procedure and the frames of
// windows with a border or caption.
#include <algorithm>
#include <cstring>

#include "desktop/gdi.h"
#include "desktop/gdi_objects.h"  // regions convert to HGDIOBJ
#include "desktop/text.h"
#include "desktop/window_surface.h"
#include "desktop/menu.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Tracks which client pixels of a window are stale, gets them painted, and supplies the default
// answers to window messages. addToUpdateRegion collects rectangles in the window's update list;
// findWindowToPaint finds a window with such a list, and UpdateWindow sends WM_PAINT at once.
// BeginPaint takes the list over as the clip region and empties it, and EndPaint releases the
// drawing context. Frames follow a separate path, through frameNeeded and WM_NCPAINT to
// paintFrame.
constexpr std::uint32_t kFacePixel = 0x00C0C0C0;
constexpr std::uint32_t kShadowPixel = 0x00808080;
constexpr std::uint32_t kDarkPixel = 0x00000000;
constexpr std::uint32_t kActiveCaptionPixel = 0x00000080;
constexpr std::uint32_t kInactiveCaptionPixel = 0x00808080;

Rect clientArea(const Window* w) { return {0, 0, w->clientRect.width(), w->clientRect.height()}; }

// Removes a rectangle from the update region (pieces of rectangles that stay).
void removeFromUpdate(Window* w, const Rect& r) {
    std::vector<Rect> next;
    for (const Rect& u : w->update) {
        Rect c = intersectRect(u, r);
        if (c.empty()) {
            next.push_back(u);
            continue;
        }
        // Up to four pieces remain around the hole. Cutting {20,30,60,70} out of {0,0,100,100}
        // leaves {0,0,100,30} above, {0,70,100,100} below, {0,30,20,70} at the left and
        // {60,30,100,70} at the right, none overlapping.
        if (u.top < c.top) next.push_back({u.left, u.top, u.right, c.top});
        if (c.bottom < u.bottom) next.push_back({u.left, c.bottom, u.right, u.bottom});
        if (u.left < c.left) next.push_back({u.left, c.top, c.left, c.bottom});
        if (c.right < u.right) next.push_back({c.right, c.top, u.right, c.bottom});
    }
    w->update.swap(next);
    // With nothing left to paint, a pending erase must not carry over to a later invalidation that
    // did not ask for one.
    if (w->update.empty()) w->eraseNeeded = false;
}

Rect updateBox(const Window* w) {
    Rect box;
    for (const Rect& u : w->update) box = unionRect(box, u);
    return box;
}

// Draws the frame, caption and menu-bar strip of a window into its frame pixels.
void paintFrame(Window* w) {
    Pixmap& f = w->frame;
    int width = f.width(), height = f.height();
    if (width <= 0 || height <= 0) return;
    auto fillRect = [&](Rect r, std::uint32_t px) {
        r = intersectRect(r, {0, 0, width, height});
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) f.set(x, y, px);
    };
    fillRect({0, 0, width, height}, kFacePixel);
    Rect c = w->clientRect;
    int e = c.left;
    // A window without a border gets no edge lines, which would otherwise lie over its client
    // area.
    if (e > 0) {
        fillRect({0, 0, width, 1}, kShadowPixel);
        fillRect({0, 0, 1, height}, kShadowPixel);
        fillRect({0, height - 1, width, height}, kDarkPixel);
        fillRect({width - 1, 0, width, height}, kDarkPixel);
    }
    // The whole mask is compared, because a window may have some of these style bits without
    // having a caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        bool active = state().active == w;
        // The bar ends one row short of the caption height, leaving a line in the face colour
        // beneath it.
        Rect bar{e, e, width - e, e + GetSystemMetrics(SM_CYCAPTION) - 1};
        fillRect(bar, active ? kActiveCaptionPixel : kInactiveCaptionPixel);
        if (!w->text.empty()) {
            // The title in white on the bar.
            HDC dc = GetWindowDC(w);
            if (dc) {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, rgb(255, 255, 255));
                Rect r{bar.left + 4, bar.top, bar.right - 2, bar.bottom};
                DrawText(dc, w->text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
                ReleaseDC(w, dc);
            }
        }
    }
}

// Windows needing paint, parents before children, top-level windows in z-order.
HWND findIn(Window* w, HWND filter) {
    // A hidden window hides its whole subtree, so the search does not descend into it.
    if (!w->visible) return nullptr;
    if (w->frameNeeded) {
        // Cleared before sending, so that a request for a new frame made by the handler is kept
        // for the next search.
        w->frameNeeded = false;
        SendMessage(w, WM_NCPAINT, 1, 0);
        if (!win(w)) return nullptr;
    }
    // The filter limits which window is returned, not which frames are painted: WM_NCPAINT has
    // already gone out to windows passed on the way.
    if (!w->update.empty() && (!filter || w == filter || IsChild(filter, w))) return w;
    // A copy, since paint handlers below may create, destroy or reorder children; win() then skips
    // those that are gone.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (win(c))
            if (HWND found = findIn(c, filter)) return found;
    return nullptr;
}

}  // namespace

HWND findWindowToPaint(HWND filter) {
    DesktopState& s = state();
    std::vector<HWND> tops = s.desktop->children;
    for (HWND t : tops)
        if (win(t))
            if (HWND found = findIn(t, filter)) return found;
    return nullptr;
}

bool InvalidateRect(HWND hwnd, const Rect* rect, bool erase) {
    Window* w = hwnd ? win(hwnd) : state().desktop.get();
    if (!w) return false;
    // A null handle or the desktop itself ends up here, and the rectangle is ignored.
    if (w == state().desktop.get()) {
        // The whole screen: every top-level window repaints.
        for (Window* t : w->children) addToUpdateRegion(t, clientArea(t), erase);
        return true;
    }
    addToUpdateRegion(w, rect ? *rect : clientArea(w), erase);
    return true;
}

bool InvalidateRgn(HWND hwnd, HRGN region, bool erase) {
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    Rect box;
    if (GetRgnBox(region, &box) == RGN_ERROR) return false;
    // The bounding box: painting a little more than asked is always safe.
    return InvalidateRect(hwnd, &box, erase);
}

bool ValidateRect(HWND hwnd, const Rect* rect) {
    Window* w = win(hwnd);
    if (!w) return false;
    if (!rect) {
        w->update.clear();
        w->eraseNeeded = false;
    } else {
        removeFromUpdate(w, *rect);
    }
    return true;
}

bool GetUpdateRect(HWND hwnd, Rect* rect, bool erase) {
    Window* w = win(hwnd);
    if (!w) return false;
    Rect box = updateBox(w);
    if (rect) *rect = box;
    // An erase handler that returns 0 leaves the flag set, so BeginPaint will ask again. The
    // update region itself is not changed here.
    if (erase && !box.empty() && w->eraseNeeded) {
        HDC dc = GetDC(hwnd);
        if (dc) {
            w->eraseNeeded = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
            ReleaseDC(hwnd, dc);
        }
    }
    return !box.empty();
}

bool UpdateWindow(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return false;
    // A hidden window keeps its pending frame and update region until a call finds it visible.
    if (w->frameNeeded && reallyVisible(w)) {
        w->frameNeeded = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!win(hwnd)) return false;
    }
    if (!w->update.empty() && reallyVisible(w)) SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

namespace {
void redrawTree(Window* w, const Rect* rect, HRGN region, UINT flags, bool top) {
    HWND h = w;
    Rect box = rect ? *rect : clientArea(w);
    // The region's box takes the place of the rectangle, for the top window alone; children are
    // treated over their whole client area.
    if (top && region) GetRgnBox(region, &box);
    if (!top) box = clientArea(w);
    if (flags & RDW_INVALIDATE) addToUpdateRegion(w, box, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE) removeFromUpdate(w, box);
    // A window without frame pixels has nothing to draw, so its flag is left false.
    if (flags & RDW_FRAME) w->frameNeeded = w->frame.width() > 0;
    if (flags & RDW_ALLCHILDREN) {
        std::vector<HWND> kids = w->children;
        for (HWND c : kids)
            if (Window* cw = win(c)) redrawTree(cw, nullptr, nullptr, flags, false);
    }
    // Runs after the recursion, so children are updated before their parent. The handle is checked
    // again inside UpdateWindow, as painting them may have destroyed this window.
    if (flags & RDW_UPDATENOW) UpdateWindow(h);
}
}  // namespace

bool RedrawWindow(HWND hwnd, const Rect* rect, HRGN region, UINT flags) {
    Window* w = win(hwnd);
    if (!w) return false;
    redrawTree(w, rect, region, flags, true);
    return true;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = win(hwnd);
    if (!w || !ps) return nullptr;
    Rect box = updateBox(w);
    // Saved for the clip below, because the list is emptied before any message is sent. What the
    // erase handler invalidates thus starts a new region instead of being lost.
    std::vector<Rect> parts = w->update;
    bool erase = w->eraseNeeded;
    w->update.clear();
    w->eraseNeeded = false;
    HDC dc = GetDC(hwnd);
    if (!dc) return nullptr;
    // Drawing stays inside the update region.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (const Rect& r : parts) {
        HRGN piece = CreateRectRgnIndirect(&r);
        CombineRgn(clip, clip, piece, RGN_OR);
        DeleteObject(piece);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    ps->hdc = dc;
    ps->rcPaint = box;
    ps->fErase = false;
    // Sent after the clip is set, so the background fill is confined to the stale part. fErase
    // ends up true when the handler returned 0, telling the painter to erase for itself.
    if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return false;
    ReleaseDC(hwnd, ps->hdc);
    windowPixelsChanged(hwnd);
    return true;
}

void addToUpdateRegion(Window* w, const Rect& r, bool erase) {
    const Rect c = intersectRect(r, clientArea(w));
    if (c.empty()) return;
    // Set before the coverage test, so that an erase request counts even if the rectangle adds
    // nothing. The flag covers the whole region, including parts added without erase.
    if (erase) w->eraseNeeded = true;
    for (const Rect& u : w->update)
        if (intersectRect(u, c) == c) return;  // already covered
    // Rectangles the new one covers go; past 16 pieces the region becomes its bounding box.
    w->update.erase(std::remove_if(w->update.begin(), w->update.end(),
                                   [&](const Rect& u) { return intersectRect(u, c) == u; }),
                    w->update.end());
    w->update.push_back(c);
    // The 17th piece triggers the merge; the box can take in pixels that were never invalidated,
    // at the price of some extra painting.
    if (w->update.size() > 16) {
        Rect box;
        for (const Rect& u : w->update) box = unionRect(box, u);
        w->update.assign(1, box);
    }
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = win(hwnd);
    if (!w) return 0;
    LRESULT menuResult = 0;
    // The menu bar sees each message first and may answer it in place of the cases below.
    if (menuBarHandleMessage(hwnd, message, wParam, lParam, &menuResult)) return menuResult;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing drawn, this pair empties the update region; otherwise the window would
        // be found for painting again and again.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->wc.hbrBackground;
        // Without a class brush the answer 0 reports that the background was not erased.
        if (!brush) return 0;
        Rect all = clientArea(w);
        FillRect(reinterpret_cast<HDC>(wParam), &all, brush);
        return 1;
    }
    case WM_NCPAINT:
        paintFrame(w);
        paintMenuBar(hwnd);
        windowPixelsChanged(hwnd);
        return 0;
    case WM_NCHITTEST: {
        Point p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Rect wr = screenWindowRect(w);
        if (!wr.contains(p)) return HTNOWHERE;
        if (screenClientRect(w).contains(p)) return HTCLIENT;
        // From here on positions count from the window's top. With a border of 4 and a caption
        // height of 20, rows 4 to 23 are caption, and the menu bar runs from 24 to the client
        // area.
        int y = p.y - wr.top;
        int e = w->clientRect.left;
        bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
        int captionBottom = e + (caption ? GetSystemMetrics(SM_CYCAPTION) : 0);
        if (caption && y >= e && y < captionBottom) return HTCAPTION;
        if (!(w->style & WS_CHILD) && w->menu && y >= captionBottom && y < w->clientRect.top) return HTMENU;
        return sizingBorderAt(w, {p.x - wr.left, y});
    }
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        w->frameNeeded = w->frame.width() > 0 && (w->style & WS_CAPTION) == WS_CAPTION;
        return 1;
    case WM_GETTEXT: {
        auto size = static_cast<std::size_t>(wParam);
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || size == 0) return 0;
        // One byte is kept for the closing zero: a buffer of 5 receives "Wind" from "Window", and
        // the result is 4.
        std::size_t n = std::min(size - 1, w->text.size());
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR:
        if (static_cast<LRESULT>(LOWORD(static_cast<std::uintptr_t>(lParam))) == HTCLIENT) {
            if (HCURSOR c = w->cls->wc.hCursor) {
                SetCursor(c);
                return 1;
            }
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w->minimized) {
            HWND focus = GetFocus();
            // A child that already has the focus keeps it when its window is activated.
            if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION) ||
            (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT))) {
            // Returns only when the drag is over. Its loop dispatches messages that may destroy
            // the window, so w must not be used afterwards.
            trackMoveSize(hwnd, static_cast<LRESULT>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        return 0;
    case WM_MOUSEACTIVATE:
        // A child asks its parent first (an MDI child activates itself there).
        if ((w->style & WS_CHILD) && w->parent) {
            // A nonzero answer from the parent is final. A parent that also ends up here asks its
            // own parent in turn, until a window that is not a child answers 1.
            if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        }
        return 1;
    case WM_QUERYENDSESSION:
        return 1;
    default:
        return 0;
    }
}

}  // namespace desktop
