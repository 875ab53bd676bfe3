#include "view3d/point_readout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document_windows.h"
#include "database/document_units.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/site_boundary.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"

namespace dt = desktop;

namespace {

constexpr int kScanSurfaceTool = 1301;
constexpr int kScanChangeTool = 1302;
// Width of the saved background and of the slot the box sits in.
constexpr int kSlotWidth = 200;
constexpr int kRowHeight = 18;
constexpr int kThreeRowHeight = 54;
constexpr int kMaxTextLength = 24;
// The box keeps this far from the cursor: 10 pixels across, 30 up or down,
// which the leader line bridges.
constexpr int kGapX = 10;
constexpr int kGapY = 30;
// The view rectangle's right and bottom edges may be overrun by this much
// before the box changes side.
constexpr int kEdgeSlack = 20;
constexpr int kArrowColumn = 16;
constexpr int kNotXorDrawing = 10;
constexpr int kCopyDrawing = 8;
constexpr int kTextColour = 1;
constexpr int kLineColour = 1;

enum Arrow { Fell = 0, Rose = 1, Unchanged = 2 };

enum Corner { AboveRight = 0, AboveLeft = 1, BelowLeft = 2, BelowRight = 3 };

bool leftOfCursor(int corner) { return corner == AboveLeft || corner == BelowLeft; }
bool aboveCursor(int corner) { return corner == AboveRight || corner == AboveLeft; }

// The box between hide and show, program-wide.
struct ReadoutState {
    PointReadoutBox box;
    dt::Point leaderOffset{};  // box origin minus the cursor point
    Point3D previous{};        // the values shown last
    Point3D older{};           // the values shown before those
};
ReadoutState state;

// ------------------------------------------------------------------ texts

struct ReadoutTexts {
    char text[3][kMaxTextLength + 1] = {};
    int length[3] = {0, 0, 0};
    int longest = 0;
};

void formatValue(const UnitChoices& units, double value, int decimals, char* out, int& length) {
    char text[64] = {};
    formatLength(units, value, text, sizeof text, units.lengthUnitType, decimals);
    length = std::min(static_cast<int>(std::strlen(text)), kMaxTextLength);
    std::memcpy(out, text, static_cast<std::size_t>(length));
    out[length] = '\0';
}

// x and y carry the document's origin offset; z is shown as it is.
ReadoutTexts formatTexts(const DocumentRecord& doc, const Point3D& p, bool showXY) {
    ReadoutTexts t;
    const UnitChoices units = currentDocumentUnitChoices();
    if (showXY) {
        formatValue(units, p.x + doc.shift[0], doc.readoutDecimals, t.text[0], t.length[0]);
        formatValue(units, p.y + doc.shift[1], doc.readoutDecimals, t.text[1], t.length[1]);
    }
    formatValue(units, p.z, doc.readoutDecimals, t.text[2], t.length[2]);
    t.longest = std::max({t.length[0], t.length[1], t.length[2]});
    return t;
}

// ------------------------------------------------------------------ placement

// The corner the box moves to from `corner` so that it stays inside the view
// rectangle: it changes side when it would run over the right edge (or left
// edge), and goes below (or above) when it would run over the top (or
// bottom).
int nextCorner(int corner, dt::Point p, int w, int h, const int view[4]) {
    const bool topBlocked = p.y - h - kGapY < view[1];
    const bool bottomBlocked = view[3] + kEdgeSlack < p.y + h + kGapY;
    const bool rightBlocked = p.x + w + kGapX > view[2] + kEdgeSlack;
    const bool leftFits = p.x - w - kGapX >= view[0];
    switch (corner) {
    case AboveRight:
        if (rightBlocked) return topBlocked ? BelowLeft : AboveLeft;
        return topBlocked ? BelowRight : AboveRight;
    case AboveLeft:
        if (leftFits) return topBlocked ? BelowLeft : AboveLeft;
        return topBlocked ? BelowRight : AboveRight;
    case BelowLeft:
        if (leftFits) return bottomBlocked ? AboveLeft : BelowLeft;
        return bottomBlocked ? AboveRight : BelowRight;
    default:
        if (rightBlocked) return bottomBlocked ? AboveLeft : BelowLeft;
        return bottomBlocked ? AboveRight : BelowRight;
    }
}

// The corner for this drawing.  When an earlier call moved the current
// corner without drawing (it differs from the corner last drawn) and the
// rule leads back to the corner last drawn, the rule runs once more from the
// corner before that one.
int placeCorner(int current, int previous, dt::Point p, int w, int h, const int view[4]) {
    const int first = nextCorner(current, p, w, h, view);
    if (current == previous || first != previous) return first;
    const int steppedBack = first == AboveRight ? BelowRight : first - 1;
    return nextCorner(steppedBack, p, w, h, view);
}

dt::Point slotOrigin(int corner, dt::Point p, int h) {
    const int x = leftOfCursor(corner) ? p.x - kSlotWidth - kGapX : p.x + kGapX;
    const int y = aboveCursor(corner) ? p.y - h - kGapY : p.y + kGapY;
    return {x, y};
}

// The box inside its slot: right-aligned in the slots left of the cursor.
dt::Rect boxRect(int corner, dt::Point origin, int w, int h) {
    const int left = leftOfCursor(corner) ? origin.x + kSlotWidth - w : origin.x;
    return {left, origin.y, left + w, origin.y + h};
}

// ------------------------------------------------------------------ drawing

// The leader from the cursor point towards the box, in NOT-XOR so that a
// second drawing erases it.
void drawLeader(dt::Point cursor, int corner) {
    const int x = leftOfCursor(corner) ? cursor.x - 1 : cursor.x;
    const int dx = leftOfCursor(corner) ? -kGapX : kGapX;
    const int dy = aboveCursor(corner) ? -kGapY : kGapY;
    selectPen(kLineColour, 0, 1.0);
    setRasterOp(kNotXorDrawing);
    drawDeviceLine(x, cursor.y, x + dx, cursor.y + dy);
    setRasterOp(kCopyDrawing);
    restorePen();
}

Arrow arrowOf(double value, double older, double previous) {
    const double v = std::trunc(value * 1000000.0);
    double against = std::trunc(older * 1000000.0);
    if (v == against) against = std::trunc(previous * 1000000.0);
    if (v > against) return Rose;
    return v < against ? Fell : Unchanged;
}

void drawArrow(Arrow arrow, int left, int rowTop) {
    const int l = left;
    const int r = rowTop;
    if (arrow == Unchanged) {
        drawDeviceLine(l + 5, r + 9, l + 12, r + 9);
        return;
    }
    drawDeviceLine(l + 8, r + 4, l + 8, r + 14);
    const int tip = arrow == Rose ? r + 4 : r + 14;
    drawDeviceLine(l + 8, tip, l + 6, r + 9);
    drawDeviceLine(l + 6, r + 9, l + 10, r + 9);
    drawDeviceLine(l + 10, r + 9, l + 8, tip);
}

void drawBox(const dt::Rect& box, const ReadoutTexts& t, bool showXY, const Arrow arrows[3]) {
    static const char* const kLabels[3] = {"x = ", "y = ", "z = "};
    const int l = box.left;
    const int h = box.bottom - box.top;
    selectPen(kLineColour, 0, 1.0);
    dt::HGDIOBJ oldBrush = dt::SelectObject(currentDrawingDC, dt::GetStockObject(dt::WHITE_BRUSH));
    drawRectangle(box.left, box.top, box.right, box.bottom);
    if (oldBrush) dt::SelectObject(currentDrawingDC, oldBrush);
    drawDeviceLine(l + kArrowColumn, box.top, l + kArrowColumn, box.top + h - 1);
    if (showXY) {
        drawDeviceLine(l, box.top + kRowHeight, box.right, box.top + kRowHeight);
        drawDeviceLine(l, box.top + 2 * kRowHeight, box.right, box.top + 2 * kRowHeight);
    }
    const int firstRow = showXY ? 0 : 2;
    for (int k = firstRow; k < 3; ++k) drawArrow(arrows[k], l, box.top + (k - firstRow) * kRowHeight);
    restorePen();

    if (beginViewText(14, 5, 0, 0, 500, kTextColour, 0) != 1) return;
    const int oldMode = dt::SetBkMode(currentDrawingDC, dt::TRANSPARENT);
    for (int k = firstRow; k < 3; ++k) {
        char row[8 + kMaxTextLength] = {};
        std::strcpy(row, kLabels[k]);
        std::strcat(row, t.text[k]);
        drawTextInBox(row, l + kArrowColumn + 2, box.top + (k - firstRow) * kRowHeight, 6 * t.longest + 20,
                      kRowHeight);
    }
    dt::SetBkMode(currentDrawingDC, oldMode);
    endViewText();
}

// ------------------------------------------------------------------ background

// The rectangle a and b share; empty() when they do not meet.
dt::Rect overlap(const dt::Rect& a, const dt::Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The parts of a that b does not cover (at most four rectangles).
int rectMinus(const dt::Rect& a, const dt::Rect& b, dt::Rect out[4]) {
    const dt::Rect i = overlap(a, b);
    if (i.empty()) {
        out[0] = a;
        return 1;
    }
    int n = 0;
    if (a.top < i.top) out[n++] = {a.left, a.top, a.right, i.top};
    if (i.bottom < a.bottom) out[n++] = {a.left, i.bottom, a.right, a.bottom};
    if (a.left < i.left) out[n++] = {a.left, i.top, i.left, i.bottom};
    if (i.right < a.right) out[n++] = {i.right, i.top, a.right, i.bottom};
    return n;
}

// Moves the saved background from the old slot to the new one: the old
// slot's pixels that the new one leaves uncovered go back to the view, the
// shared part moves inside the buffer, and the view's pixels under the rest
// of the new slot are saved.
void moveBackground(const dt::Rect* oldSlot, const dt::Rect& newSlot) {
    dt::Rect parts[4];
    if (oldSlot) {
        const int n = rectMinus(*oldSlot, newSlot, parts);
        for (int k = 0; k < n; ++k)
            blitOffscreenToView(parts[k].left, parts[k].top, parts[k].width(), parts[k].height(),
                                parts[k].left - oldSlot->left, parts[k].top - oldSlot->top);
        const dt::Rect shared = overlap(*oldSlot, newSlot);
        if (!shared.empty())
            blitWithinOffscreen(shared.left - newSlot.left, shared.top - newSlot.top, shared.width(),
                                shared.height(), shared.left - oldSlot->left, shared.top - oldSlot->top);
    }
    const int n = oldSlot ? rectMinus(newSlot, *oldSlot, parts) : 1;
    if (!oldSlot) parts[0] = newSlot;
    for (int k = 0; k < n; ++k)
        blitViewToOffscreen(parts[k].left - newSlot.left, parts[k].top - newSlot.top, parts[k].width(),
                            parts[k].height(), parts[k].left, parts[k].top);
}

dt::Rect slotRect(dt::Point origin, int h) { return {origin.x, origin.y, origin.x + kSlotWidth, origin.y + h}; }

// ------------------------------------------------------------------ showing and hiding

// Puts the saved background back, erases the leader and forgets the box.
void hideBox() {
    PointReadoutBox& b = state.box;
    if (b.window && dt::IsWindow(b.window)) {
        selectDrawTarget(b.window, 0);
        blitOffscreenToView(b.origin.x, b.origin.y, kSlotWidth, b.height, 0, 0);
        drawLeader({b.origin.x - state.leaderOffset.x, b.origin.y - state.leaderOffset.y}, b.corner);
        if (activeDocumentWindow) selectDrawTarget(activeDocumentWindow, 0);
    }
    b.window = nullptr;
    b.origin = {kReadoutHiddenCoordinate, kReadoutHiddenCoordinate};
    b.rect = {b.origin.x, b.origin.y, b.origin.x, b.origin.y};
}

bool isScanTool(int tool) { return tool == kScanSurfaceTool || tool == kScanChangeTool; }

}  // namespace

bool PointReadout3D(dt::Point device, const Point3D& model, int code) {
    DocumentRecord* doc = currentDocument;
    if (!activeDocumentWindow || !doc) return false;
    if (doc->viewKind != kPlanView || code != kReadoutShow || !pointInsideBoundary(model.x, model.y)) {
        hideBox();
        return false;
    }
    // The box cannot be lifted off again without a place for the pixels under it.
    if (!offscreenBufferDC()) return false;
    // A box left in another window goes first: it is drawn in the active one.
    if (state.box.window && state.box.window != activeDocumentWindow) hideBox();

    Point3D p = model;
    if (doc->toolState.typingField == kTypingFieldZ) {
        // While z is typed the box stays with its last place and values.
        p = state.previous;
        device = worldToDevice(p.x, p.y);
    }
    if (doc->readoutDecimals < 0) return false;

    const bool showXY = doc->readoutShowXY != 0;
    const ReadoutTexts texts = formatTexts(*doc, p, showXY);
    const bool optionChanged = doc->readoutShowXY != doc->readoutShowXYDrawn;
    if (optionChanged) hideBox();

    const int h = showXY ? kThreeRowHeight : kRowHeight;
    const int w = 6 * (showXY ? texts.longest : texts.length[2]) + 46;
    const int* view = documentViews(doc)->forMode(kPlanView).clientRect;
    const int corner = placeCorner(doc->readoutCorner, doc->readoutPreviousCorner, device, w, h, view);
    doc->readoutCorner = corner;
    const dt::Point origin = slotOrigin(corner, device, h);
    PointReadoutBox& b = state.box;
    if (origin == b.origin && !optionChanged) return false;

    if (currentDrawWindow() != activeDocumentWindow || currentDrawKind() != 0)
        selectDrawTarget(activeDocumentWindow, 0);
    const bool shown = b.window != nullptr;
    if (shown) drawLeader({b.origin.x - state.leaderOffset.x, b.origin.y - state.leaderOffset.y}, b.corner);

    const Arrow arrows[3] = {arrowOf(p.x, state.older.x, state.previous.x),
                             arrowOf(p.y, state.older.y, state.previous.y),
                             arrowOf(p.z, state.older.z, state.previous.z)};
    const dt::Rect oldSlot = slotRect(b.origin, b.height);
    moveBackground(shown ? &oldSlot : nullptr, slotRect(origin, h));
    const dt::Rect box = boxRect(corner, origin, w, h);
    drawBox(box, texts, showXY, arrows);
    drawLeader(device, corner);

    b.rect = box;
    state.older = state.previous;
    state.previous = p;
    state.leaderOffset = {origin.x - device.x, origin.y - device.y};
    b.origin = origin;
    b.corner = corner;
    b.height = h;
    b.window = activeDocumentWindow;
    doc->readoutPreviousCorner = corner;
    doc->readoutShowXYDrawn = doc->readoutShowXY;
    return true;
}

// The document model hides the box through this before it draws.
[[maybe_unused]] static const bool pointReadoutServiceSet =
    (documentViewServices.hidePointReadout3D = &hidePointReadout3D, true);

void hidePointReadout3D() {
    if (openDocumentCount <= 0 || !isScanTool(currentToolCode())) return;
    PointReadout3D({kReadoutHiddenCoordinate, kReadoutHiddenCoordinate}, Point3D{0.0, 0.0, 0.0}, kReadoutHide);
}

int chooseViewCursor() {
    constexpr int kZoomTool = 700, kZoomPanTool = 704, kFirstPageExceptionTool = 705, kPanTool = 805;
    constexpr int kPasteDragTool = 1140;
    constexpr int kZoomIn = 1, kZoomOut = 2;
    constexpr int kFirstPalettePage = 1;
    constexpr int kZoomInCursor = 313, kZoomOutCursor = 314, kPanCursor = 311, kArrowCursor = 400,
                  kCrossCursor = 200;
    const int tool = currentToolCode();
    if ((tool == kZoomTool && zoomSubMode == kZoomIn) || tool == kZoomPanTool) return kZoomInCursor;
    if (tool == kZoomTool && zoomSubMode == kZoomOut) return kZoomOutCursor;
    if (tool == kPanTool) return kPanCursor;
    if ((currentToolFamily() == kFirstPalettePage && tool != kFirstPageExceptionTool) || tool == kPasteDragTool)
        return kArrowCursor;
    return kCrossCursor;
}

const PointReadoutBox& pointReadoutBox() { return state.box; }
