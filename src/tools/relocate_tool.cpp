#include "tools/relocate_tool.h"

#include <cmath>

#include "app/app_services.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/tile_index.h"
#include "database/window_selection.h"
#include "editing/grip_editor.h"
#include "geometry/element_list.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "roads/crossing_rounding_step.h"
#include "tools/document_tool_work.h"
#include "tools/drag_tool.h"
#include "tools/input_wcontrol.h"
#include "tools/item_picking.h"
#include "plateaus/outline_tests.h"
#include "tools/rubber_rectangle.h"
#include "tools/tool_input.h"

namespace {

constexpr int kSelectionTool = 900;
constexpr int kPromptClickOrRectangle = 1004;
constexpr int kPromptShiftClick = 1007;
constexpr int kPromptPlaceGrip = 8048;
constexpr int kLockedItemBeeps = 20;
// The grips the editor reports for a Ctrl press on the body of a curve (7)
// and on one of its vertices (8).
constexpr int kGripOnBody = GripCode::Insert;
constexpr int kGripOnVertex = GripCode::Delete;
// The drag tool starts its move from the reference point.
constexpr int kDragFromReference = -2;
constexpr double kSmallestRectangle = 1e-7;

enum Step : int {
    kNotStarted = kToolNotStarted,
    kWaiting = 0,
    kRectangleOpen = 1,
    kPressed = 2,
    kGripEdit = 3,
    kMoving = 4,
};

// The tool's working state, one set per document.
struct RelocateState {
    Point2D pressPoint;
    PickedState pickResult = PickedState::Nothing;
    int selectedCount = 0;
    bool changedByPress = false;
    bool gripMoved = false;
    bool commitOnRelease = false;
    int rememberedCtrl = 0;
    int rememberedShift = 0;
    RubberRectangle rectangle;
    int dragState = kDragFromReference;
};

RelocateState& tool() { return documentToolWork<RelocateState>(); }

void refreshCount() { tool().selectedCount = selectedItemCount(); }

double toleranceWorld() { return deviceToWorldLength(pickTolerance); }

bool beyondTolerance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y) > toleranceWorld(); }

void settle(ToolInputState& s) {
    s.step = kNotStarted;
    s.idle = 1;
}

void clearFlags() {
    tool().gripMoved = false;
    tool().commitOnRelease = false;
    tool().changedByPress = false;
}

void showPrompts(ToolInputState& s) {
    if (s.currentTool == kSelectionTool) {
        PromptOut(kPromptClickOrRectangle, 0, 0);
        PromptOut(kPromptShiftClick, 1, 0);
    } else {
        inputBarFocusView();
        PromptOut(kPromptShiftClick, 0, 0);
    }
}

// Esc or the right button: whatever is open (rectangle, grip edit, move)
// goes. With nothing open the selection itself goes, with one toggle of
// each highlight.
void cancel(ToolInputState& s) {
    const bool nothingOpen = s.step <= kWaiting;
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    settle(s);
    gripEditor().cancel();
    setFeedbackItemArray(0, nullptr);
    tool().rectangle.release();
    clearFlags();
    tool().dragState = kDragFromReference;
    if (nothingOpen && selectedItemCount() > 0) deselectAll();
    refreshCount();
}

void start(ToolInputState& s) {
    showPrompts(s);
    s.step = kWaiting;
    gripEditor().reset();
    tool().rectangle.release();
    clearFlags();
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
}

// ---- tangent vectors ----------------------------------------------------------

bool showsTangentVectors(const ItemHeader& h) {
    if (h.kind == Kind::Spline || h.kind == Kind::Freehand) return true;
    return h.kind == Kind::ContourLine && recordAs<ContourLine>(h).smooth != 0;
}

// Ctrl and Shift went down together over the one selected curve: its
// tangent vectors show or hide. True when the event ends here.
bool toggleTangentVectors(const ToolInputState& s) {
    RelocateState& t = tool();
    if (s.ctrlDown == t.rememberedCtrl && s.shiftDown == t.rememberedShift) return false;
    SelectedItem first;
    t.selectedCount = listSelectedItems(&first, 1);
    t.rememberedCtrl = s.ctrlDown;
    t.rememberedShift = s.shiftDown;
    if (t.selectedCount != 1 || !s.ctrlDown || !s.shiftDown) return false;
    ItemHeader* h = itemRecordPtr(first.kind, first.index);
    if (!h || !showsTangentVectors(*h)) return false;
    PropertyBlock* props = getItemPropPtr(h);
    if (!props) return false;
    drawItemHighlight(h->kind, first.index);
    props->flags ^= ItemFlag::ShowHandles;
    computeTileMask(h, documentTiles());
    drawItemHighlight(h->kind, first.index);
    return true;
}

// ---- step 0 -------------------------------------------------------------------

void openRectangle(ToolInputState& s) {
    setCancelEnabled(s, true);
    tool().rectangle.open(tool().pressPoint);
    s.idle = 0;
    s.step = kRectangleOpen;
}

// A press on empty paper: a press over a locked item beeps; without Shift a
// selection goes; otherwise the selection tool itself opens a rectangle.
void pressOnEmptyPaper(ToolInputState& s) {
    RelocateState& t = tool();
    if (lockedLayerCount() > 0 && lockedItemAtPoint(t.pressPoint)) beepTimes(kLockedItemBeeps);
    if (!s.shiftDown && t.selectedCount > 0) {
        deselectAll();
        refreshCount();
        settle(s);
    } else if (s.currentTool == kSelectionTool) {
        openRectangle(s);
    }
}

void pressTaken(ToolInputState& s) {
    s.idle = 0;
    s.step = kPressed;
}

void toggleUnderPress() {
    toggleItemAtPoint(tool().pressPoint);
    refreshCount();
    tool().changedByPress = true;
}

void handleStepEvent(ToolInputState& s, ToolEvent event);

// A press on one of the selected items: the road tools may take it, a Ctrl
// grip of the single selected item starts its edit, anything else waits
// for the release or a drag.
void pressOnSelected(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    GripEditor& grips = gripEditor();
    if (handleRoadPointClick(t.pressPoint)) {
        settle(s);
        return;
    }
    if (t.selectedCount == 1 && selectionHasGrips() && grips.hitTest(t.pressPoint) &&
        (grips.gripCode == kGripOnBody || grips.gripCode == kGripOnVertex)) {
        grips.prepare();
        if (grips.begin(s.cursorPoint) != 1) {
            s.step = kNotStarted;
            return;
        }
        setCancelEnabled(s, true);
        s.idle = 0;
        s.step = kGripEdit;
        if (grips.gripCode == kGripOnVertex)
            handleStepEvent(s, event);
        else
            t.commitOnRelease = true;
        return;
    }
    pressTaken(s);
}

void press(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    DocumentRecord& doc = *currentDocument;
    t.pressPoint = s.cursorPoint;
    t.pickResult = pickNextItemState(t.pressPoint, doc.singleSelectionKind, doc.singleSelectionIndex + 1);
    refreshCount();
    if (t.pickResult == PickedState::Nothing) {
        pressOnEmptyPaper(s);
        return;
    }
    ItemReference selected;
    const bool selectedHere = selectedItemAtPoint(t.pressPoint, selected) > 0;
    if (s.shiftDown) {
        if (t.pickResult == PickedState::Normal) {
            toggleUnderPress();
            if (t.selectedCount != 0) showPrompts(s);
        }
        pressTaken(s);
    } else if (t.selectedCount > 0 && selectedHere) {
        pressOnSelected(s, event);
    } else if (t.selectedCount > 0) {
        deselectAll();
        if (s.currentTool == kSelectionTool || s.shiftDown) {
            toggleUnderPress();
            pressTaken(s);
        } else {
            refreshCount();
            settle(s);
        }
    } else {
        toggleUnderPress();
        pressTaken(s);
    }
}

// ---- step 1 -------------------------------------------------------------------

void applyRectangle(ToolInputState& s) {
    RelocateState& t = tool();
    setFeedbackItemArray(0, nullptr);
    t.rectangle.release();
    Point2D second = s.cursorPoint;
    const double tolerance = toleranceWorld();
    if (std::hypot(second.x - t.pressPoint.x, second.y - t.pressPoint.y) < tolerance) {
        const double e = tolerance > kSmallestRectangle ? tolerance : kSmallestRectangle;
        second = {t.pressPoint.x + e, t.pressPoint.y + e};
    }
    toggleSelectionInRect(t.pressPoint.x, t.pressPoint.y, second.x, second.y);
    refreshCount();
    setCancelEnabled(s, false);
    settle(s);
}

void rectangleStep(ToolInputState& s, ToolEvent event) {
    RubberRectangle& r = tool().rectangle;
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        r.stretchTo(s.cursorPoint);
        setFeedbackItems(1, &r.record());
        break;
    case ToolEvent::Point:
    case ToolEvent::Finish:
        // A second press near the first corner reaches the tool as a finish
        // (the routing's click on the reference point): it closes the
        // rectangle all the same.
        applyRectangle(s);
        break;
    default:
        break;
    }
}

// ---- step 2 -------------------------------------------------------------------

// The release of a click: a plain click leaves the item under it alone
// selected, a Shift- or Ctrl-click toggles it.
void releaseClick(ToolInputState& s) {
    RelocateState& t = tool();
    if (!beyondTolerance(s.cursorPoint, t.pressPoint)) {
        if (!t.changedByPress) {
            if (!s.shiftDown && !s.ctrlDown) deselectAll();
            toggleItemAtPoint(s.cursorPoint);
            refreshCount();
        }
        t.changedByPress = false;
        settle(s);
    }
}

void enterMove(ToolInputState& s, ToolEvent event) {
    s.idle = 0;
    s.step = kMoving;
    tool().dragState = kDragFromReference;
    handleStepEvent(s, event);
}

// A drag of the single selected item: by its grip, or the item itself.
void dragSingleItem(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    GripEditor& grips = gripEditor();
    if (!t.changedByPress && selectionHasGrips() && grips.hitTest(t.pressPoint)) {
        grips.prepare();
        if (grips.begin(t.pressPoint) == 1) {
            setCancelEnabled(s, true);
            s.idle = 0;
            PromptOut(kPromptPlaceGrip, 0, 0);
            s.step = kGripEdit;
            handleStepEvent(s, event);
        } else {
            settle(s);
        }
        return;
    }
    const DocumentRecord& doc = *currentDocument;
    if (isDraggableItem(doc.singleSelectionKind, doc.singleSelectionIndex))
        enterMove(s, event);
    else
        settle(s);
}

// The selection with the items linked to it; a selected item the set does
// not take loses its selection. False when the event ends here.
bool gatherDragSet(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    ElementList set(5, 5);
    set.collectSelection();
    set.addLinkedItems();
    deselectItemsNotInList(set);
    refreshCount();
    if (isSelectedItemAtPoint(t.pressPoint) > 0) {
        Point3D lo, hi;
        if (t.selectedCount > 1 && set.bounds(lo, hi, false)) {
            enterMove(s, event);
            return false;
        }
        return t.selectedCount == 1;
    }
    deselectAll();
    toggleItemAtPoint(s.cursorPoint);
    refreshCount();
    settle(s);
    return t.selectedCount == 1;
}

void pressedStep(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    if (event == ToolEvent::ButtonReleased) {
        releaseClick(s);
        return;
    }
    if (event != ToolEvent::Move || !beyondTolerance(s.cursorPoint, t.pressPoint)) return;
    if (t.selectedCount > 1 && !gatherDragSet(s, event)) return;
    if (t.selectedCount == 1) dragSingleItem(s, event);
}

// ---- step 3 -------------------------------------------------------------------

void commitGrip(ToolInputState& s) {
    GripEditor& grips = gripEditor();
    const bool wasPrepared = grips.prepared;
    if (grips.commit(s.cursorPoint)) {
        if (!grips.secondStepPending) {
            setCancelEnabled(s, false);
            settle(s);
        }
    } else {
        // A refused deletion ends the edit; so does a commit that found the
        // item changed under the drag (the editor dropped it).
        const bool dropped = wasPrepared && !grips.prepared;
        if (dropped || (grips.gripCode == kGripOnVertex && !grips.secondStepPending)) {
            grips.cancel();
            setCancelEnabled(s, false);
            settle(s);
        }
        beepTimes(1);
    }
    updateLastSelected();
}

void gripStep(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        if (!t.gripMoved && beyondTolerance(s.cursorPoint, t.pressPoint)) t.gripMoved = true;
        gripEditor().track(s.cursorPoint);
        break;
    case ToolEvent::ButtonReleased:
        if (t.commitOnRelease && !t.gripMoved) commitGrip(s);
        break;
    case ToolEvent::Point:
    case ToolEvent::Finish:
        commitGrip(s);
        break;
    default:
        break;
    }
}

// ---- step 4 -------------------------------------------------------------------

void moveStep(ToolInputState& s, ToolEvent event) {
    RelocateState& t = tool();
    if (dragTool(event, 0, &t.dragState)) {
        t.dragState = kDragFromReference;
        s.step = kNotStarted;
        s.idle = 1;
    }
}

void handleStepEvent(ToolInputState& s, ToolEvent event) {
    switch (s.step) {
    case kWaiting:
        if (toggleTangentVectors(s)) return;
        if (event == ToolEvent::Point) press(s, event);
        break;
    case kRectangleOpen:
        rectangleStep(s, event);
        break;
    case kPressed:
        pressedStep(s, event);
        break;
    case kGripEdit:
        gripStep(s, event);
        break;
    case kMoving:
        moveStep(s, event);
        break;
    default:
        break;
    }
}

}  // namespace

int relocateTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        cancel(*s);
        return 1;
    }
    if (s->step == kNotStarted) start(*s);
    handleStepEvent(*s, event);
    return 1;
}

bool selectionHasGrips() { return currentDocumentWindow() && selectedItemsHaveGrips(); }
