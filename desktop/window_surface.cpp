// The pixels of windows and of the screen. Every window keeps its own client and
// frame pixels; the screen is composed from them in z-order, children over their
// parents, only where something changed, so that drawing done straight on the
// screen stays until the windows under it change.
#include "desktop/window_surface.h"

#include <algorithm>
#include <cstring>

#include "desktop/win_internal.h"

namespace desktop {

namespace {

constexpr std::uint32_t kDesktopPixel = 0x00408080;  // teal behind all windows
// The least time between two presents of a poll: while the mouse is held
// (a drag shows its feedback as it moves), and otherwise (a long job whose
// progress is read, not followed frame by frame).
constexpr std::uint32_t kTrackingPresentMs = 15;
constexpr std::uint32_t kJobPresentMs = 50;

// Copies the part of 'src' that falls inside 'clip' (destination coordinates)
// to 'dst', with src's top-left at (x, y).
void blit(Pixmap& dst, const Pixmap& src, int x, int y, const Rect& clip) {
    Rect r = intersectRect(clip, {x, y, x + src.width(), y + src.height()});
    r = intersectRect(r, {0, 0, dst.width(), dst.height()});
    if (r.empty()) return;
    std::size_t n = static_cast<std::size_t>(r.width()) * 4;
    for (int row = r.top; row < r.bottom; ++row)
        std::memcpy(dst.data() + static_cast<std::size_t>(row) * dst.width() + r.left,
                    src.data() + static_cast<std::size_t>(row - y) * src.width() + (r.left - x), n);
}

void fill(Pixmap& dst, const Rect& area, std::uint32_t pixel) {
    Rect r = intersectRect(area, {0, 0, dst.width(), dst.height()});
    for (int row = r.top; row < r.bottom; ++row)
        std::fill_n(dst.data() + static_cast<std::size_t>(row) * dst.width() + r.left, r.width(), pixel);
}

}  // namespace

// Paints a window and its shown children into 'dst', the window's top-left at
// (x, y), inside 'clip' (destination coordinates).
void paintWindowTree(const Window* w, Pixmap& dst, int x, int y, const Rect& clip) {
    Rect outer = intersectRect(clip, {x, y, x + w->rect.width(), y + w->rect.height()});
    if (outer.empty()) return;
    blit(dst, w->frame, x, y, outer);
    int cx = x + w->clientRect.left, cy = y + w->clientRect.top;
    Rect inner = intersectRect(outer, {cx, cy, cx + w->clientRect.width(), cy + w->clientRect.height()});
    if (inner.empty()) return;
    blit(dst, w->client, cx, cy, inner);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        const Window* c = *it;
        if (!c->visible) continue;
        paintWindowTree(c, dst, cx + c->rect.left, cy + c->rect.top, inner);
    }
}

void markScreenDirty(const Rect& r) {
    DesktopState& s = state();
    Rect c = intersectRect(r, {0, 0, s.screen.width(), s.screen.height()});
    s.screenDirty = unionRect(s.screenDirty, c);
}

void composeScreen() {
    DesktopState& s = state();
    if (s.screenDirty.empty()) return;
    Rect dirty = s.screenDirty;
    s.screenDirty = {};
    fill(s.screen, dirty, kDesktopPixel);
    const Window* d = s.desktop.get();
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        const Window* t = *it;
        if (!t->visible) continue;
        paintWindowTree(t, s.screen, t->rect.left, t->rect.top, dirty);
    }
    s.presentPending = true;
}

// A poll that is not forced neither composes nor presents before the
// interval has passed: a long job that polls for Esc between small drawings
// would otherwise compose the changed part of the screen at every poll.
void presentScreen(bool force) {
    DesktopState& s = state();
    std::uint32_t now = s.backend->ticks();
    const std::uint32_t interval = win(s.capture) ? kTrackingPresentMs : kJobPresentMs;
    if (!force && now - s.lastPresent < interval) return;
    composeScreen();
    if (!s.presentPending) return;
    s.backend->present(s.screen);
    s.lastPresent = now;
    s.presentPending = false;
}

void presentNow() { presentScreen(true); }

void resizeDisplay(Size size) { state().backend->resize(size); }

void resizeScreen(Size size) {
    DesktopState& s = state();
    Window* d = s.desktop.get();
    d->rect = {0, 0, size.cx, size.cy};
    d->clientRect = d->rect;
    s.screen.resize(size.cx, size.cy, kDesktopPixel);
    s.screenDirty = d->rect;
    // Maximised top-level windows follow the screen straight to its new
    // size: passing through their restored size would squeeze what they lay
    // out inside them to that size on the way.
    std::vector<HWND> tops = d->children;
    for (HWND t : tops) refitMaximized(t);
}

Pixmap* windowClientPixmap(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return nullptr;
    if (w == state().desktop.get()) return screenPixmap();
    return &w->client;
}

Pixmap* windowFramePixmap(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return nullptr;
    if (w == state().desktop.get()) return screenPixmap();
    return &w->frame;
}

Point windowClientOffset(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return {};
    return {w->clientRect.left, w->clientRect.top};
}

void windowPixelsChanged(HWND hwnd) {
    Window* w = win(hwnd);
    DesktopState& s = state();
    if (!w || w == s.desktop.get()) {
        // Drawing went straight to the screen.
        s.presentPending = true;
        return;
    }
    if (reallyVisible(w)) markScreenDirty(screenWindowRect(w));
}

Pixmap* screenPixmap() {
    DesktopState& s = state();
    composeScreen();
    s.presentPending = true;
    return &s.screen;
}

}  // namespace desktop
