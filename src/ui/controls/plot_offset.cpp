/*
 * Draws a small preview of a sheet of paper with its printable area and the drawing placed on it,
 * and lets the mouse drag the drawing to a new offset. The layout arrives as packed words;
 * recompute turns it into rectangles in paper units, with y pointing up, and then into pixel
 * rectangles, with y pointing down, which draw uses. Setters that change the layout run recompute
 * before draw. Dragging goes the other way: it moves the pixel rectangle first and derives the
 * offsets from it.
 */
#include "ui/controls/plot_offset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "ui/controls/control_drawing.h"
#include "ui/dialog_manager.h"

using namespace desktop;

namespace {

constexpr int kInnerMargin = 5;
// Old guide lines are painted over in this colour, so it has to match the background they were
// drawn on.
constexpr Color kGuideEraseColour = rgb(192, 192, 192);

std::uint64_t bitsOf(double v) {
    std::uint64_t b = 0;
    // Copying the bytes is the defined way to read a double's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double doubleOf(std::uint32_t low, std::uint32_t high) {
    const std::uint64_t b = (static_cast<std::uint64_t>(high) << 32) | low;
    double v = 0.0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double* doubleFields(PlotLayout& l, int i) {
    // The order is the word format: field i fills words 2i and 2i + 1, so reordering the list
    // changes what both conversions read and write. The index must stay within 0 to 10.
    double* fields[] = {&l.paperWidth,  &l.paperHeight,  &l.marginLeft,   &l.marginTop,
                        &l.marginRight, &l.marginBottom, &l.drawingWidth, &l.drawingHeight,
                        &l.xOffset,     &l.yOffset,      &l.scale};
    return fields[i];
}
constexpr int kDoubleFields = 11;

int pixel(double v) {
    // NaN fails the comparison and gives -32767. Converting an out-of-range double to int is
    // undefined, hence the clamp below.
    if (!std::isfinite(v)) return v > 0 ? 32767 : -32767;
    return static_cast<int>(std::clamp(v, -32767.0, 32767.0));
}

}  // namespace

void plotLayoutToWords(const PlotLayout& layout, std::uint32_t words[kPlotLayoutWords]) {
    // A copy, because doubleFields hands out writable pointers and the argument is const.
    PlotLayout l = layout;
    for (int i = 0; i < kDoubleFields; ++i) {
        const std::uint64_t b = bitsOf(*doubleFields(l, i));
        // The low half goes first: 1.0 becomes 0 followed by 0x3FF00000.
        words[2 * i] = static_cast<std::uint32_t>(b);
        words[2 * i + 1] = static_cast<std::uint32_t>(b >> 32);
    }
    // The eleven doubles fill words 0 to 21, so the two integers follow at 22 and 23.
    words[22] = l.orientationWord;
    words[23] = static_cast<std::uint32_t>(l.lastWord);
}

PlotLayout plotLayoutFromWords(const std::uint32_t words[kPlotLayoutWords]) {
    PlotLayout l;
    for (int i = 0; i < kDoubleFields; ++i) *doubleFields(l, i) = doubleOf(words[2 * i], words[2 * i + 1]);
    l.orientationWord = words[22];
    l.lastWord = static_cast<std::int32_t>(words[23]);
    return l;
}

PlotOffsetWControl::PlotOffsetWControl(HWND w, const RectI& r) {
    setRect(r);
    // The pixel area that the sheet is scaled into: a control of {0, 0, 110, 90} leaves {5, 5,
    // 105, 85}.
    inner = {r.left + kInnerMargin, r.top + kInnerMargin, r.right - kInnerMargin, r.bottom - kInnerMargin};
    init(w);
}

void PlotOffsetWControl::setParams(const std::uint32_t words[kPlotLayoutWords]) {
    layout = plotLayoutFromWords(words);
    recompute();
    draw(true);
}

void PlotOffsetWControl::getParams(std::uint32_t words[kPlotLayoutWords]) const {
    plotLayoutToWords(layout, words);
}

void PlotOffsetWControl::setOffset(double x, double y) {
    // Unchanged values return early and spare a repaint.
    if (x == layout.xOffset && y == layout.yOffset) return;
    layout.xOffset = x;
    layout.yOffset = y;
    recompute();
    draw(true);
}

void PlotOffsetWControl::setOrientation(int orientation) {
    if ((orientation != 1 && orientation != 2) ||
        orientation == static_cast<int>(layout.orientationWord & 0xFF))
        return;
    // Only the low byte holds the orientation; the other bits are kept for getParams. 0x0501 set
    // to 2 becomes 0x0502.
    layout.orientationWord = (layout.orientationWord & ~0xFFu) | static_cast<std::uint32_t>(orientation);
    recompute();
    draw(true);
}

void PlotOffsetWControl::setScale(double scale) {
    // Zero and negative scales are refused here, but setParams can still bring them in, so
    // recompute guards against them as well.
    if (scale <= 0.0 || scale == layout.scale) return;
    layout.scale = scale;
    recompute();
    draw(true);
}

RectI PlotOffsetWControl::toPixels(const PaperRect& r) const {
    auto px = [&](double x) { return pixel(inner.left + (x - extent.left) * pixelsPerUnit); };
    // Paper y grows upward and pixel y downward, so the distance is taken from the top. With inner
    // starting at (5, 5), a sheet 100 high and 0.5 pixels per unit, the point (20, 90) lands on
    // (15, 10).
    auto py = [&](double y) { return pixel(inner.top + (extent.top - y) * pixelsPerUnit); };
    return {px(r.left), py(r.top), px(r.right), py(r.bottom)};
}

// The drawing's size comes from the layout as the plot dialog filled it.
// A paper side or a scale of 0 leaves an empty sheet: no division by zero.
void PlotOffsetWControl::recompute() {
    const PlotLayout& l = layout;
    paper = {0.0, l.paperHeight, l.paperWidth, 0.0};
    printable = {l.marginLeft, l.paperHeight - l.marginTop, l.paperWidth - l.marginRight, l.marginBottom};
    double w = l.drawingWidth, h = l.drawingHeight;
    // Any orientation other than 1 swaps the drawing's sides; the paper's sides stay as given.
    if ((l.orientationWord & 0xFF) != 1) std::swap(w, h);
    const double n = l.scale > 0.0 ? l.scale : 0.0;
    // Offsets count from the lower left corner of the printable area, not from the paper's edge.
    drawing.left = l.xOffset + l.marginLeft;
    drawing.bottom = l.yOffset + l.marginBottom;
    // The scale divides: a width of 300 at scale 2 covers 150 units of paper.
    drawing.right = drawing.left + (n > 0.0 ? w / n : 0.0);
    drawing.top = drawing.bottom + (n > 0.0 ? h / n : 0.0);
    extent = paper;
    const double spanX = extent.right - extent.left, spanY = extent.top - extent.bottom;
    if (spanX <= 0.0 || spanY <= 0.0 || !std::isfinite(spanX) || !std::isfinite(spanY)) {
        // Zero also tells drag to refuse, which keeps its divisions by this value from running.
        pixelsPerUnit = 0.0;
        paperPixels = drawingPixels = printablePixels = {inner.left, inner.top, inner.left, inner.top};
        return;
    }
    const double sx = (inner.right - inner.left) / spanX;
    const double sy = (inner.bottom - inner.top) / spanY;
    // The smaller ratio lets both sides fit: 200 by 100 units in 100 by 80 pixels give 0.5 and
    // 0.8, so 0.5 is used.
    pixelsPerUnit = sy < sx ? sy : sx;
    paperPixels = toPixels(paper);
    drawingPixels = toPixels(drawing);
    printablePixels = toPixels(printable);
}

void PlotOffsetWControl::drawGuides() {
    HDC dc = drawingDC();
    // All zeros means no guides are on screen. Otherwise the old pair is painted over before new
    // lines are drawn elsewhere.
    if (guideLines.left || guideLines.top || guideLines.right || guideLines.bottom) {
        HPEN grey = CreatePen(PS_SOLID, 1, kGuideEraseColour);
        HGDIOBJ old = SelectObject(dc, grey);
        MoveToEx(dc, guideLines.left, guideLines.bottom, nullptr);
        LineTo(dc, guideLines.right, guideLines.bottom);
        MoveToEx(dc, guideLines.right, guideLines.bottom, nullptr);
        LineTo(dc, guideLines.right, guideLines.top);
        SelectObject(dc, old);
        DeleteObject(grey);
    }
    const RectI& p = printablePixels;
    const RectI& d = drawingPixels;
    // Guides are drawn only when the drawing's lower left corner lies to the right of and above
    // that of the printable area; otherwise there is no gap to show.
    if (p.left < d.left && d.bottom < p.bottom) {
        // A GDI dotted pen needs width 1; a wider one would draw solid.
        HPEN dotted = CreatePen(PS_DOT, 1, rgb(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, dotted);
        MoveToEx(dc, p.left + 1, d.bottom, nullptr);
        LineTo(dc, d.left, d.bottom);
        MoveToEx(dc, d.left, d.bottom, nullptr);
        LineTo(dc, d.left, p.bottom - 1);
        // The pen must be out of the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(dotted);
        // Stored as the ends of the lines, not as a normal rectangle: top is the foot of the
        // upright line and lies at or below bottom, as the erasing code above expects.
        guideLines = {p.left + 1, p.bottom - 1, d.left, d.bottom};
    } else {
        guideLines = {};
    }
}

void PlotOffsetWControl::drawCornerMark(int l, int b) {
    selectPen(kPenBlack, 2, kPenSolid);
    moveTo(l + 1, b - 1);
    lineTo(l + 4, b - 1);
    moveTo(l + 1, b - 1);
    lineTo(l + 1, b - 4);
    // The slanted stroke joins the ends of the other two, closing a small triangle in the corner.
    moveTo(l + 1, b - 4);
    lineTo(l + 4, b - 1);
}

void PlotOffsetWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    HDC dc = drawingDC();
    // Clipping is lifted first because the sunken edge lies outside the inner area.
    SelectClipRgn(dc, nullptr);
    drawSunkenEdge(rect);
    if (erase) eraseRect({rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2});
    // Everything but the drawing itself: the guides and outlines stay off it.
    HRGN clip = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
    // A region leaves out its right and bottom edges, so 1 is added to cover the drawing's frame.
    HRGN hole = CreateRectRgn(drawingPixels.left, drawingPixels.top, drawingPixels.right + 1,
                              drawingPixels.bottom + 1);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    SelectClipRgn(dc, clip);
    drawGuides();
    selectPen(kPenBlack, 1, kPenSolid);
    frameRect(printablePixels.left, printablePixels.top, printablePixels.right, printablePixels.bottom);
    selectPen(kPenBlack, 2, kPenSolid);
    frameRect(paperPixels.left, paperPixels.top, paperPixels.right, paperPixels.bottom);
    // The DC works with its own copy of a region, so this one can be reshaped and selected again.
    // Clipping to the paper cuts off a drawing that is larger than the sheet.
    SetRectRgn(clip, paperPixels.left, paperPixels.top, paperPixels.right + 1, paperPixels.bottom + 1);
    SelectClipRgn(dc, clip);
    // A drawing without area, as with a scale of 0, gets no fill or frame; its corner mark is
    // still drawn.
    if (drawingPixels.right > drawingPixels.left && drawingPixels.bottom > drawingPixels.top) {
        fillPattern(drawingPixels);
        selectPen(kPenBlack, 1, kPenSolid);
        frameRect(drawingPixels.left, drawingPixels.top, drawingPixels.right, drawingPixels.bottom);
    }
    drawCornerMark(printablePixels.left, printablePixels.bottom);
    drawCornerMark(drawingPixels.left, drawingPixels.bottom);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    DeleteObject(hole);
    showOffsets();
    endDraw();
}

void PlotOffsetWControl::showOffsets() {
    char text[32];
    // A partner of 0 means there is no text field to fill. The text drops the fraction, so -0.5
    // shows as 0, while the layout keeps the full value.
    if (xPartner) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(layout.xOffset)));
        setItemText(dialogSlot, xPartner + 100, text);
    }
    if (yPartner) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(layout.yOffset)));
        setItemText(dialogSlot, yPartner + 100, text);
    }
}

// The high bit is set while the button is down, so the drag ends when it clears or when
// pollMessage returns true.
bool PlotOffsetWControl::buttonReleased() { return pollMessage() || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }

bool PlotOffsetWControl::drag(bool, int x, int y) {
    // Only a press on the drawing starts a drag, and the scale test keeps the divisions below from
    // dividing by zero.
    if (!hitTest({x, y}, drawingPixels) || pixelsPerUnit <= 0.0) return false;
    beginDraw();
    capture();
    Point last{x, y};
    for (;;) {
        Point p{};
        cursorPos(&p);
        screenToClient(&p);
        trackHook(p);
        // Outside the printable area last is not updated, so when the pointer comes back the
        // drawing catches up with the whole distance at once.
        if (hitTest(p, printablePixels) && (p.x != last.x || p.y != last.y)) {
            const RectI old = drawingPixels;
            drawingPixels.left += p.x - last.x;
            drawingPixels.right += p.x - last.x;
            drawingPixels.top += p.y - last.y;
            drawingPixels.bottom += p.y - last.y;
            // draw(false) erases nothing but the guides, so the old place has to be cleared here.
            eraseRect(old);
            // Reverses toPixels: a left edge at pixel 15 with inner.left 5 and 0.5 pixels per unit
            // is 20 units, and a left margin of 10 leaves an offset of 10.
            const double px = extent.left + (drawingPixels.left - inner.left) / pixelsPerUnit;
            const double py = extent.top - (drawingPixels.bottom - inner.top) / pixelsPerUnit;
            // Offsets become whole units, but the pixel rectangle is not rebuilt from them, so it
            // follows the mouse without snapping.
            layout.xOffset = std::trunc(px - printable.left);
            layout.yOffset = std::trunc(py - printable.bottom);
            draw(false);
            last = p;
        }
        // A release that never arrived (the capture was lost) ends the drag too.
        if (buttonReleased()) break;
    }
    ReleaseCapture();
    draw(false);
    endDraw();
    // True even if the mouse never moved: the press itself was used.
    return true;
}
