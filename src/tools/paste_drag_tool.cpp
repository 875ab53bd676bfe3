/*
 * Runs as a state machine on the document's tool input state, while the frame, rubber band and
 * zoom flag sit in per-document work shared by the steps. startPasteDrag sends the first event, on
 * which openFrame builds the frame and starts to wait. A press inside it leads through startDrag,
 * followCursor and placeDrag back to waiting, so drags can be repeated before the drop. During a
 * drag only the feedback moves; the block's members are shifted once, at its end. drop and
 * throwAway both empty the block before endPaste closes the tool.
 */
#include "tools/paste_drag_tool.h"

#include <algorithm>

#include "app/app_services.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "desktop/window.h"
#include "geometry/block_contents.h"
#include "geometry/element_list.h"
#include "geometry/item_extents.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "platform/saturating.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "roads/element_sets.h"
#include "terrain/boundary_insertion.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/selection_transform.h"
#include "tools/tool_steps.h"
#include "tools/view_change.h"

namespace {

constexpr int kPasteTool = 1140;
constexpr int kNavigationGroup = 700;
constexpr int kPasteCursor = 400;
constexpr int kPromptDragInside = 3029;
constexpr int kPromptDropOutside = 3032;
constexpr int kPromptDragTo = 3035;
constexpr int kQuestionShowAll = 8019;
constexpr int kYesNo = 1;
// The frame stands this many pixels off the items.
constexpr int kFrameMargin = 10;
// Four corners and the first one again, which closes the outline.
constexpr int kFrameVertices = 5;
// A vertex-list member with this flag becomes the site boundary.
constexpr std::uint32_t kBoundaryOutline = 0x100000;
// A pasted contour line is a hand-drawn one with this pen.
constexpr std::uint32_t kHandDrawnContour = 0x20000;
constexpr double kHandDrawnContourPen = 2.0;
constexpr int kInsertionFailed = 2;

// kShowFrame equals the not-started value, so the first event after startPasteDrag opens the frame
// whatever its kind, except Cancel.
enum Step : int { kShowFrame = kToolNotStarted, kWaiting = 0, kDragging = 1 };

// Owns the frame's vertices and frees them when destroyed; copying is disabled because two copies
// would free the same buffer.
struct PasteState {
    PasteState() = default;
    ~PasteState() { freeVertexList(&frame); }
    PasteState(const PasteState&) = delete;
    PasteState& operator=(const PasteState&) = delete;

    VertexListItem frame;
    LineItem rubberBand;
    // World coordinates, kept ordered as minimum and maximum so that insideFrame can compare
    // directly.
    Point2D frameMin, frameMax;
    // The cursor at the latest drag event; followCursor shifts the frame by the distance from
    // here.
    Point2D last;
    // Set while the zoom that shows the whole paste runs: the redraw it
    // causes must not build the frame a second time.
    bool zoomOnce = false;
};

PasteState& paste() { return documentToolWork<PasteState>(); }

BlockItem& pasteBlock() { return currentDocument->pasteBlock; }

// First 0 with last -1 is an empty range, so no feedback item is left to draw.
void clearFeedbackState() {
    currentDocument->feedbackDrawFirst = 0;
    currentDocument->feedbackDrawLast = -1;
}

void showFrame() { setFeedbackItems(1, &paste().frame.header); }

// Goes round from the lower left corner: (0,0) and (4,2) give (0,0), (4,0), (4,2), (0,2), (0,0).
void setFrameVertices() {
    PasteState& p = paste();
    const Point2D lo = p.frameMin, hi = p.frameMax;
    const Point2D corners[kFrameVertices] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}, lo};
    for (int i = 0; i < kFrameVertices; ++i) {
        const Point3D v{corners[i].x, corners[i].y, 0.0};
        setCurveVertex(&p.frame, &v, i);
    }
}

void showPrompts() {
    PromptOut(kPromptDragInside, 0, 0);
    PromptOut(kPromptDropOutside, 1, 0);
}

// The client rectangle of the plan view in pixels.
desktop::Rect viewClient() {
    desktop::Rect r{};
    if (desktop::HWND view = currentDocumentWindow()) {
        desktop::GetClientRect(view, &r);
        return r;
    }
    // Without a window, the client rectangle stored for view mode 2 stands in.
    const int* c = documentViews(currentDocument)->forMode(2).clientRect;
    return {c[0], c[1], c[2], c[3]};
}

bool insideClient(const desktop::Rect& r, desktop::Point p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The frame: the members' box widened by the margin in pixels; its pixel
// corners are given back.
void measureFrame(desktop::Point& a, desktop::Point& b) {
    PasteState& p = paste();
    Point3D lo, hi;
    GetItemBox(&pasteBlock().header, lo, hi);
    const desktop::Point p1 = worldToDevice(lo.x, lo.y), p2 = worldToDevice(hi.x, hi.y);
    // Device y runs downwards: a is the lower left corner, b the upper right.
    // A box far outside the view maps to the ends of the pixel range.
    const auto widen = [](int v, int by) { return saturatingInt(static_cast<long long>(v) + by); };
    // A pixel box of x 100 to 200 and y 50 to 80 gives a = (90, 90) and b = (210, 40).
    a = {widen(std::min(p1.x, p2.x), -kFrameMargin), widen(std::max(p1.y, p2.y), kFrameMargin)};
    b = {widen(std::max(p1.x, p2.x), kFrameMargin), widen(std::min(p1.y, p2.y), -kFrameMargin)};
    const Point2D wa = deviceToWorld(a.x, a.y), wb = deviceToWorld(b.x, b.y);
    p.frameMin = {std::min(wa.x, wb.x), std::min(wa.y, wb.y)};
    p.frameMax = {std::max(wa.x, wb.x), std::max(wa.y, wb.y)};
}

// The members shown, or the question whether the view should change to
// show them all (which redraws them with the view).
void showMembers(desktop::Point a, desktop::Point b) {
    const desktop::Rect client = viewClient();
    // a and b are opposite corners, so both being inside means the whole frame is visible.
    if (insideClient(client, a) && insideClient(client, b)) {
        redrawItem(&pasteBlock().header, 1, 0.0);
        return;
    }
    // Any answer but yes keeps the view; openFrame still goes on to show the frame.
    if (alertQuestion(kYesNo, kQuestionShowAll) != kAnswerYes) return;
    // The step is still kShowFrame here, so a redraw during the zoom enters openFrame again, which
    // uses up this flag and returns.
    paste().zoomOnce = true;
    // Ordered as left, top, right, bottom: a = (90, 90) and b = (210, 40) become {90, 40, 210,
    // 90}.
    pendingZoomRect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (applyZoomWindow()) return;
    restoreViewWindow();
    reportRefusedZoom();
}

// Shared by drop, cancel and the empty block. endPasteDrag comes last because it brings back the
// earlier tool's state, which the resets above it would otherwise overwrite.
void endPaste(ToolInputState& s) {
    s.step = kToolNotStarted;
    s.idle = 1;
    freeVertexList(&paste().frame);
    paste().zoomOnce = false;
    endPasteDrag();
}

void openFrame(ToolInputState& s) {
    PasteState& p = paste();
    setOkEnabled(s, true);
    setCancelEnabled(s, true);
    // Nothing to place, so the paste ends before a frame is measured or a prompt shown.
    if (blockMemberCount(&pasteBlock()) == 0) {
        clearToolFeedback();
        endPaste(s);
        return;
    }
    if (p.zoomOnce) {
        p.zoomOnce = false;
        return;
    }
    desktop::Point a, b;
    measureFrame(a, b);
    showMembers(a, b);
    showPrompts();
    freeVertexList(&p.frame);
    initItemFromDefaults(Kind::Polyline, &p.frame.header, false);
    markAsFeedback(p.frame.props);
    setFrameVertices();
    showFrame();
    // From here on events go to waitingStep instead of back into this function.
    s.step = kWaiting;
}

// The first vertex-list element marked as an outline becomes the site
// boundary and leaves the set; true when the boundary was made.
bool makeBoundary(ElementList& set) {
    for (int i = 0; i < set.count(); ++i) {
        ItemHeader* h = set.at(i)->held();
        if (!h || (h->kind != Kind::Polyline && h->kind != Kind::ArcPolyline && h->kind != Kind::Spline &&
                   h->kind != Kind::Freehand))
            continue;
        if (!(getItemPropPtr(h)->flags & kBoundaryOutline)) continue;
        int status = 0;
        const int made = insertBoundaryObject(status, reinterpret_cast<VertexListItem*>(h), nullptr, -1);
        // Released even when the insertion failed, so the outline is not inserted a second time
        // with the other members.
        set.at(i)->release();
        // The loop ends at the first marked outline; further ones stay in the set as ordinary
        // members.
        if (status != kInsertionFailed) return made >= 0;
        // The boundary is taken back; the other members go in under an
        // operation of their own.
        rollbackOperation();
        newOperationSerial();
        return false;
    }
    return false;
}

// The link id of the document's boundary, given one when it has none.
std::int32_t boundaryLinkId() {
    // Returns 0 when there is no boundary record. With nextLinkId at 12, an unlinked boundary gets
    // 12 and the counter moves to 13.
    DocumentRecord& doc = *currentDocument;
    if (doc.boundaryIndex < 0) return 0;
    ItemHeader* boundary = itemRecordPtr(Kind::SiteBoundary, doc.boundaryIndex);
    if (!boundary) return 0;
    if (boundary->linkId == 0) boundary->linkId = doc.nextLinkId++;
    return boundary->linkId;
}

// Must run after renumberLinks, or the boundary's link id written here would be renumbered with
// the rest.
void prepareMembers(ElementList& set, bool boundaryMade) {
    const std::int32_t link = boundaryMade ? boundaryLinkId() : 0;
    for (int i = 0; i < set.count(); ++i) {
        ItemHeader* h = set.at(i)->held();
        if (!h) continue;
        if (h->kind == Kind::ContourLine) {
            PropertyBlock* props = getItemPropPtr(h);
            // Assigned, not combined, so other flags the contour brought along are dropped.
            props->flags = kHandDrawnContour;
            props->penWidth = kHandDrawnContourPen;
        } else if (h->kind == Kind::SiteBoundary && boundaryMade) {
            h->linkId = link;
        }
    }
}

// The paste goes into the drawing as new items under one operation.
void drop(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    // Takes the members off the view while the block still holds them.
    redrawItem(&pasteBlock().header, 0, 0.0);
    newOperationSerial();
    ElementList set(5, 5);
    set.addBlockMembers(&pasteBlock());
    // Comes before the ids are assigned, because the outline must leave the set and a failure here
    // starts a new operation for the rest.
    const bool boundaryMade = makeBoundary(set);
    set.assignNewIds();
    set.renumberLinks();
    prepareMembers(set, boundaryMade);
    int status = 0;
    insertElementsResolved(set, status);
    // Undoes the current operation as a whole. The block is emptied and the paste ends in this
    // case too.
    if (status == kInsertionFailed) rollbackOperation();
    clearBlockMembers(&pasteBlock());
    inputBarClearPrompt();
    clearToolFeedback();
    deselectAll();
    endPaste(s);
}

// Reached from any step, even in mid-drag, since pasteDragTool tests for Cancel before it looks at
// the step.
void throwAway(ToolInputState& s) {
    clearFeedbackState();
    redrawItem(&pasteBlock().header, 0, 0.0);
    clearBlockMembers(&pasteBlock());
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    clearToolFeedback();
    deselectAll();
    endPaste(s);
}

// Points on the border count as inside and so start a drag, not a drop.
bool insideFrame(Point2D p) {
    const PasteState& f = paste();
    return p.x >= f.frameMin.x && p.x <= f.frameMax.x && p.y >= f.frameMin.y && p.y <= f.frameMax.y;
}

void startDrag(ToolInputState& s) {
    PasteState& p = paste();
    PromptOut(kPromptDragTo, 0, 0);
    // OK is off while dragging, and Finish has no effect in that step; Cancel stays available.
    setOkEnabled(s, false);
    clearFeedbackState();
    showFrame();
    startRubberBand(p.rubberBand, s.cursorPoint);
    // Starts at the press point, so the first followCursor shifts the frame only by the movement
    // since then.
    p.last = s.cursorPoint;
    s.idle = 0;
    s.step = kDragging;
}

void waitingStep(ToolInputState& s, ToolEvent event) {
    switch (event) {
    case ToolEvent::Redraw:
        showFrame();
        break;
    case ToolEvent::Point:
        if (insideFrame(s.cursorPoint))
            startDrag(s);
        else
            drop(s);
        break;
    // Drops at the present place, wherever the cursor is.
    case ToolEvent::Finish:
        drop(s);
        break;
    default:
        break;
    }
}

// Moves the frame in increments: with last (1,1) and cursor (3,2), a frame from (0,0) to (4,2)
// goes to (2,1) and (6,3). The rubber band keeps its start and so holds the total shift.
void followCursor(ToolInputState& s) {
    PasteState& p = paste();
    const double dx = s.cursorPoint.x - p.last.x, dy = s.cursorPoint.y - p.last.y;
    p.frameMin = {p.frameMin.x + dx, p.frameMin.y + dy};
    p.frameMax = {p.frameMax.x + dx, p.frameMax.y + dy};
    setFrameVertices();
    p.rubberBand.end = {s.cursorPoint.x, s.cursorPoint.y, 0.0};
    p.last = s.cursorPoint;
    setFeedbackItems(2, &p.rubberBand.header, &p.frame.header);
}

// The end of a drag: the members move by the rubber band.
void placeDrag(ToolInputState& s) {
    PasteState& p = paste();
    // Taken from the band as followCursor last left it, not from this click's cursor, so members
    // and frame shift by the same amount.
    const double dx = p.rubberBand.end.x - p.rubberBand.start.x, dy = p.rubberBand.end.y - p.rubberBand.start.y;
    if (dx != 0.0 || dy != 0.0) {
        clearToolFeedback();
        BlockItem& block = pasteBlock();
        // Erased at the old place before the coordinates change; the tile mask is then computed
        // anew for the new place before drawing.
        redrawItem(&block.header, 0, 0.0);
        moveBlockMembers(&block, dx, dy);
        computeBlockTileMask(&block, currentDocument->tiles);
        redrawItem(&block.header, 1, 0.0);
        showFrame();
    }
    s.step = kWaiting;
    s.idle = 1;
    setOkEnabled(s, true);
    showPrompts();
}

}  // namespace

int pasteDragTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        throwAway(*s);
        return 1;
    }
    switch (s->step) {
    case kShowFrame:
        openFrame(*s);
        break;
    case kWaiting:
        waitingStep(*s, event);
        break;
    case kDragging:
        // A redraw repeats the last move, which puts the frame and band back as feedback.
        if (event == ToolEvent::Move || event == ToolEvent::Redraw)
            followCursor(*s);
        else if (event == ToolEvent::Point)
            placeDrag(*s);
        break;
    default:
        break;
    }
    return 1;
}

std::int32_t startPasteDrag() {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 0;
    clearToolFeedback();
    // Must precede the assignments below, which overwrite the interrupted tool's number, group and
    // step.
    saveToolStateForDrag();
    s->currentTool = kPasteTool;
    s->toolGroup = kNavigationGroup;
    s->step = kToolNotStarted;
    s->idle = 1;
    computeBlockTileMask(&pasteBlock(), currentDocument->tiles);
    setViewCursor(kPasteCursor);
    // Keeps the interrupted tool's prompts before openFrame puts its own in their place.
    inputBarPushPrompt();
    // Serves only as a trigger: the step is not started, so this event runs openFrame at once.
    pasteDragTool(ToolEvent::Move);
    return 1;
}
