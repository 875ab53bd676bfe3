#include "tools/view_change.h"

#include <algorithm>

#include "app/app_services.h"
#include "app/document_windows.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "desktop/window.h"
#include "planview/active_view.h"
#include "planview/view_switching.h"
#include "app/windows_helpers.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_input.h"

namespace {

constexpr int kZoomTool = 700;
constexpr int kNormalCursor = 200;
constexpr int kShiftKey = 1;
constexpr int kCtrlKey = 2;
// The view's scroll bars: vertical 1, horizontal 2; each is this many pixels
// thick.
constexpr int kVerticalBar = 1;
constexpr int kHorizontalBar = 2;
constexpr int kScrollBarPixels = 19;
// The document's copies of the tool input state: set aside by a view change,
// and kept through a paste.
constexpr int kViewChangeCopy = 0;
constexpr int kDragCopy = 1;

void keepScrollBars(DocumentRecord& doc) {
    for (int bar : {kVerticalBar, kHorizontalBar}) {
        const int i = bar - 1;
        getViewScrollRange(bar, &doc.viewChangeScrollMin[i], &doc.viewChangeScrollMax[i]);
        getViewScrollPos(bar, &doc.viewChangeScrollPos[i]);
    }
}

void putBackScrollBars(const DocumentRecord& doc) {
    for (int bar : {kVerticalBar, kHorizontalBar}) {
        const int i = bar - 1;
        setViewScrollRange(bar, doc.viewChangeScrollMin[i], doc.viewChangeScrollMax[i]);
        setViewScrollPos(bar, doc.viewChangeScrollPos[i]);
    }
}

// Each bar spans a fifth of twice the view's extent less the bars, with its
// thumb in the middle. A view smaller than the bars gives an empty range
// rather than a negative one.
void centreScrollBars() {
    desktop::Rect client{};
    if (desktop::HWND view = currentDocumentWindow()) desktop::GetClientRect(view, &client);
    const int extents[2] = {client.bottom - client.top, client.right - client.left};
    for (int bar : {kVerticalBar, kHorizontalBar}) {
        const int twice = 2 * std::max(0, extents[bar - 1] - kScrollBarPixels);
        setViewScrollRange(bar, 0, twice / 10);
        setViewScrollPos(bar, twice / 20);
    }
}

// The marker the state shows for relative input: the origin marker while a
// relative mode is on, else the point marker at the user origin. Both are
// plain ink on the origin's own mark, so calling this twice leaves the view
// as it was.
void showOriginMarkerOf(const ToolInputState& s) {
    if (s.relativeMode || s.polarRelativeMode) {
        drawOriginMarker();
    } else {
        const Point2D origin = userOriginPoint();
        drawUserOriginMarker(origin.x, origin.y);
    }
}

// The tool follows the mouse again from the last position the view saw it
// at; a view the mouse never entered has none.
void trackCursorAtMouse() {
    const OpenDocument* doc = activeDocument();
    if (!doc || doc->lastCursor.x < 0 || doc->lastCursor.y < 0) return;
    trackCursor(doc->lastCursor.x, doc->lastCursor.y, kRouteMove);
}

}  // namespace

void beginViewChange(int mode) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (isNavigationMode()) {
        setFeedbackItemArray(0, nullptr);
    } else if (doc->viewKind == kPlanView) {
        // Only the plan view has a tool at work; in a 3D view the copy holds
        // the plan's state, set aside by the view switch, and stays as it is.
        saveInputState();
        doc->viewChangeStateSaved = true;
        saveFeedbackToHoldingBlock();
        inputBarPushPrompt();
    }
    inputBarFocusView();
    if (mode != kViewChangeKeepScrollBars) keepScrollBars(*doc);
}

void endViewChange(int mode) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (mode == kViewChangeKeepScrollBars)
        putBackScrollBars(*doc);
    else
        centreScrollBars();
    // A second end, or one without a beginning, has nothing to put back: the
    // current tool keeps its state and its prompts.
    if (!doc->viewChangeStateSaved) return;
    doc->viewChangeStateSaved = false;
    restoreToolInputState(doc->savedToolStates[kViewChangeCopy]);
    inputBarPopPrompt();
    doc->feedbackDrawFirst = 0;
    doc->feedbackDrawLast = -1;
    setViewCursor(kNormalCursor);
    dispatchTool(currentToolCode(), ToolEvent::Redraw);
    trackCursorAtMouse();
}

void restoreToolInputState(const ToolInputState& copy) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    showOriginMarkerOf(*s);
    *s = copy;
    showOriginMarkerOf(*s);
    s->ctrlDown = isModifierDown(kCtrlKey) ? 1 : 0;
    s->shiftDown = isModifierDown(kShiftKey) ? 1 : 0;
    if (inputControl) inputControl->refresh();
}

void saveToolStateForDrag() {
    if (DocumentRecord* doc = currentDocument) doc->savedToolStates[kDragCopy] = doc->toolState;
}

void endPasteDrag() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    restoreToolInputState(doc->savedToolStates[kDragCopy]);
    clearFeedbackBlock();
    doc->feedbackDrawFirst = 0;
    doc->feedbackDrawLast = -1;
    setViewCursor(kNormalCursor);
    inputBarPopPrompt();
    trackCursorAtMouse();
}

void startZoomTool() {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    s->currentTool = kZoomTool;
    s->toolGroup = kZoomTool;
    s->step = kToolNotStarted;
    s->idle = 1;
}
