/*
 * Moves or copies the selection by the vector between two points, with a preview under the cursor.
 * One event can pass several steps: dragTool falls through from building the set to taking the
 * reference point, then waits for the placing point. The construction lives in DragState, one per
 * document, where preview and placing find the set and reference left by the earlier steps.
 * Placing, cancelling and a failed build all end in endDrag, which clears the feedback and that
 * work.
 */
#include "tools/drag_tool.h"

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/selection_transform.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kSelectionTool = 900;
constexpr int kPromptReferencePoint = 8057;
constexpr int kPromptPlace = 8048;

// The order counts: the test step <= kBuild takes in both start values.
enum Step : int {
    kFromReference = -2,
    kBuild = kToolNotStarted,
    kReference = 0,
    kPlacing = 1,
};

struct DragState {
    TransformWork work;
    Point2D reference;
};

DragState& dragState() { return documentToolWork<DragState>(); }

// The end of a move, placed or cancelled.
void endDrag(ToolInputState& s, bool external) {
    s.idle = 1;
    // An external caller's step stays as it is, so the caller has to set it again before the next
    // move.
    if (!external) {
        s.currentTool = kSelectionTool;
        s.step = kToolNotStarted;
    }
    clearToolFeedback();
    resetTransformWork(dragState().work);
    setCancelEnabled(s, false);
}

// The preview moved by cursor - reference, and the rubber band to the cursor.
void showMove(Point2D cursor) {
    DragState& d = dragState();
    if (cursor.x == d.reference.x && cursor.y == d.reference.y) return;
    d.work.rubberBand.end = {cursor.x, cursor.y, 0.0};
    updateTransformPreview(d.work);
    translatePreview(d.work.preview, cursor.x - d.reference.x, cursor.y - d.reference.y);
    setFeedbackItems(2, &d.work.rubberBand.header, previewRecord(d.work));
}

void place(Point2D cursor, bool copy) {
    DragState& d = dragState();
    // Holds off the Move and Redraw previews while the items change; the next reference point
    // clears it.
    d.work.busy = true;
    clearToolFeedback();
    // With the reference at (10, 5) and the cursor at (13, 9), each item shifts by (3, 4).
    const double dx = cursor.x - d.reference.x, dy = cursor.y - d.reference.y;
    ElementList& set = d.work.set;
    for (int i = 0; i < set.count(); ++i) set.at(i)->translate(dx, dy);
    const bool done = commitTransformSet(set, copy);
    if (done && !copy) recordMovedPoints(set);
}

}  // namespace

bool dragTool(ToolEvent event, int copy, int* externalStep) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return false;
    const bool external = externalStep != nullptr;
    int& step = external ? *externalStep : s->step;
    DragState& d = dragState();
    if (event == ToolEvent::Cancel) {
        endDrag(*s, external);
        return true;
    }
    // Started by the selection tool: the move takes hold where the press was.
    Point2D point = s->cursorPoint;
    // From -2 the stored press point acts as a click, so this one call builds the set, takes the
    // reference and stops at kPlacing.
    if (step == kFromReference && external) {
        point = s->referencePoint;
        event = ToolEvent::Point;
        step = kBuild;
    }
    if (step <= kBuild) {
        // Without a set the tool ends at once and gives true, although nothing was placed.
        if (!buildTransformSet(TransformMode::Move, copy != 0, d.work)) {
            endDrag(*s, external);
            return true;
        }
        PromptOut(kPromptReferencePoint, 0, 0);
        setCancelEnabled(*s, true);
        step = kReference;
        // A click that starts the tool also gives its reference point; other events only bring up
        // the prompt.
        if (event != ToolEvent::Point) return false;
    }
    if (step == kReference) {
        if (event != ToolEvent::Point) return false;
        PromptOut(kPromptPlace, 0, 0);
        startRubberBand(d.work.rubberBand, point);
        d.reference = point;
        s->idle = 0;
        d.work.busy = false;
        step = kPlacing;
        return false;
    }
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        if (!d.work.busy) showMove(s->cursorPoint);
        return false;
    case ToolEvent::Point:
        place(s->cursorPoint, copy != 0);
        endDrag(*s, external);
        return true;
    default:
        return false;
    }
}
