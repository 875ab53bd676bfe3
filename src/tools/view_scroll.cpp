#include "tools/view_scroll.h"

#include "app/app_services.h"
#include "desktop/window.h"
#include "planview/view_navigation.h"
#include "app/windows_helpers.h"

namespace {

constexpr int kLinePixels = 10;
// A page is the client extent less this, in steps of this many pixels.
constexpr int kPageMargin = 19;
constexpr int kPageDivisor = 30;

constexpr int kVerticalBar = 1;
constexpr int kHorizontalBar = 2;
constexpr int kEndOfScroll = 3;

enum ScrollCode : int {
    kLineUp = 1,
    kLineDown = 2,
    kPageUp = 3,
    kPageDown = 4,
    kThumbMoving = 5,
    kEndLineUp = 6,
    kEndPageDown = 9,
    kThumbReleased = 10,
};

// Lines scrolled since the scroll began (down and right count up), and the
// thumb's position when it started to move (-1: not moving).
struct ScrollSums {
    int lines = 0;
    int thumbStart = -1;
};
ScrollSums sums[2];

int pageLines(int bar) {
    desktop::Rect client{};
    if (desktop::HWND view = currentDocumentWindow()) desktop::GetClientRect(view, &client);
    const int extent = bar == kVerticalBar ? client.bottom - client.top : client.right - client.left;
    const int lines = (extent - kPageMargin) / kPageDivisor;
    return lines > 0 ? lines : 1;
}

// Scrolls the contents by whole lines at once and moves the bar with them.
void scrollLines(int bar, int lines) {
    const int pixels = -lines * kLinePixels;
    if (bar == kVerticalBar)
        scrollView(0, pixels);
    else
        scrollView(pixels, 0);
    int position = 0;
    getViewScrollPos(bar, &position);
    setViewScrollPos(bar, position + lines);
    sums[bar - 1].lines += lines;
}

// Moves the view's offsets by a distance in lines, as a drag of the paper the
// other way would.
void applyDistance(int bar, int lines) {
    if (lines == 0) return;
    const int pixels = lines * kLinePixels;
    if (bar == kVerticalBar)
        panView(0, pixels, 0, 0);
    else
        panView(pixels, 0, 0, 0);
}

}  // namespace

void handleViewScrollBar(int bar, int code) {
    if (bar == kEndOfScroll) {
        sums[0] = sums[1] = ScrollSums{};
        return;
    }
    if (bar != kVerticalBar && bar != kHorizontalBar) return;
    ScrollSums& s = sums[bar - 1];
    switch (code) {
    case kLineUp:
        scrollLines(bar, -1);
        break;
    case kLineDown:
        scrollLines(bar, 1);
        break;
    case kPageUp:
        scrollLines(bar, -pageLines(bar));
        break;
    case kPageDown:
        scrollLines(bar, pageLines(bar));
        break;
    case kThumbMoving:
        if (s.thumbStart < 0) getViewScrollPos(bar, &s.thumbStart);
        break;
    case kThumbReleased: {
        int position = 0;
        getViewScrollPos(bar, &position);
        if (s.thumbStart >= 0) applyDistance(bar, position - s.thumbStart);
        s = ScrollSums{};
        break;
    }
    default:
        if (code >= kEndLineUp && code <= kEndPageDown) {
            applyDistance(bar, s.lines);
            s.lines = 0;
        }
        break;
    }
}
