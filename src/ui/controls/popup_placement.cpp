/*
 * Finds places for pop-ups by arithmetic on rectangles alone; nothing is drawn or kept. One
 * function shifts a rectangle back, the other tries fixed positions beside a control.
 */
#include "ui/controls/popup_placement.h"

namespace {

// The high end is tested first: 1900 to 2000 on a screen ending at 1920 shifts by -81 and ends at
// 1919. A span beyond both ends keeps its low end outside.
int shiftInto(int low, int high, int screenLow, int screenHigh) {
    if (high >= screenHigh) return screenHigh - high - 1;
    if (low < screenLow) return screenLow - low + 1;
    return 0;
}

}  // namespace

RectI shiftOntoScreen(const RectI& r, const RectI& screen) {
    if (DrawSurface::rectInRect(r, screen)) return r;
    const int dx = shiftInto(r.left, r.right, screen.left, screen.right);
    const int dy = shiftInto(r.top, r.bottom, screen.top, screen.bottom);
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

RectI placeColourPopup(const RectI& control, int w, int h, int margin, int extraWidth, const RectI& screen,
                       int* placement) {
    const int rightOf = control.right;
    // With left 500, w 100, margin 4 and extraWidth 20 this is 377, so the pop-up ends at 477.
    const int leftOf = control.left + 1 - extraWidth - margin - w;
    const int topAligned = control.top;
    const int bottomAligned = control.bottom - margin - h;
    RectI popup{};
    // Each of the four positions is tried once: cycling through them again
    // could never find a place for a pop-up larger than the screen.
    for (int position = 1; position <= 4; ++position) {
        const int left = (position == 1 || position == 3) ? rightOf : leftOf;
        const int top = position <= 2 ? topAligned : bottomAligned;
        popup = {left, top, left + w, top + h};
        if (placement) *placement = position;
        if (DrawSurface::rectInRect(popup, screen)) break;
    }
    return popup;
}
