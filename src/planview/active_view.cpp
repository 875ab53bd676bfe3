#include "planview/active_view.h"

#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "database/table_walk.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "tools/input_routing.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_input.h"

unsigned char activeRedrawFlag = 0;

namespace {

constexpr int kPlanView = 2;
constexpr int kPondColourIndex = 36;
constexpr double kItemStep = 0.05;

// Draws every live item and the highlight of every selected one, so that
// the selection stays visible across the redraw.
void drawAllItems() {
    DocumentRecord* doc = currentDocument;
    drawBlockMembers(&doc->pasteBlock, kDrawNormal);
    // The tables in the fixed order of the database.
    for (int t = 0; t <= static_cast<int>(ItemTable::Crossings); ++t) {
        forEachRecord(static_cast<ItemTable>(t), [](ItemHeader& h, int) {
            if (h.state <= 0) return;
            redrawItem(&h, kDrawNormal, kItemStep);
            if (h.state == StateSelected) drawItemHighlight(&h);
        });
    }
}

}  // namespace

bool isNavigationMode() {
    const int tool = currentToolCode();
    return tool == 700 || tool == 704 || tool == 805;
}

void redrawPlanView() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    drawRasterTemplate();
    drawPondResults(doc->ponds, kPondColourIndex);
    drawDrawingGrid();
    drawAllItems();
}

void redrawActiveView(int flag) {
    activeRedrawFlag = static_cast<unsigned char>(flag);
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (doc->viewKind != 4) setFeedbackItemArray(0, nullptr);
    if (doc->viewKind != kPlanView) return;
    if (currentDrawWindow()) selectDrawTarget(currentDrawWindow(), 0);
    fillViewBackground();
    // The redrawn view shows the cursor shape of the next tracking again.
    trackCursor(0, 0, kTrackForgetCursor);
    refreshCursorOverlay(kEraseCursorDot);
    redrawPlanView();
    if (!isNavigationMode()) dispatchTool(currentToolCode(), ToolEvent::Redraw);
}
