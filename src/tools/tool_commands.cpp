/*
 * Switches the active document to another tool by storing its code and group in the shared input
 * state, around the view, cursor and feedback calls that go with the change. The commands test for
 * that state first, so that without a document none of those calls is made. The selection check is
 * separate and joins one test per item table into a yes or no.
 */
#include "tools/tool_commands.h"

#include "app/app_services.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "app/windows_helpers.h"
#include "plateaus/outline_tests.h"
#include "tools/frame_tools.h"
#include "tools/item_settings_tools.h"
#include "tools/plateau_slants_tool.h"
#include "tools/view_change.h"
#include "tools/tool_input.h"

namespace {

// The three tool codes have entries in the dispatcher's table; dispatchTool calls no tool for a
// code that is not in it.
constexpr int kPanTool = 805;
constexpr int kPanZoomTool = 704;
constexpr int kTemplateScaleTool = 705;
constexpr int kDrawingGroup = 100;
constexpr int kNavigationGroup = 700;
constexpr int kZoomCursor = 313;

bool setTool(int tool, int group) {
    ToolInputState* s = currentToolInputState();
    if (!s) return false;
    s->currentTool = tool;
    s->toolGroup = group;
    return true;
}

}  // namespace

void selectTool805() {
    if (!currentToolInputState()) return;
    beginViewChange(0);
    setTool(kPanTool, kDrawingGroup);
    clearFeedbackBlock();
}

void selectPanZoomTool() {
    if (!currentToolInputState()) return;
    beginViewChange(0);
    setTool(kPanZoomTool, kNavigationGroup);
    setViewCursor(kZoomCursor);
    clearFeedbackBlock();
}

void selectTemplateScaleTool() {
    if (!currentToolInputState()) return;
    cancelTool(1);
    // The state is looked up again here, after cancelTool has run, and nothing is started if it is
    // gone.
    if (!setTool(kTemplateScaleTool, kDrawingGroup)) return;
    setFeedbackItems(0);
    templateScaleTool(ToolEvent::Move);
}

bool countSelectedItems(int includeSections) {
    if (!currentDocumentWindow() || !currentDocument) return false;
    const auto ownFill = [&](const ItemHeader& h) {
        return includeSections || h.ownerKind != Kind::SectionDrawing;
    };
    const auto freeDimension = [](const ItemHeader& h) { return h.ownerKind == 0; };
    const auto contour = [](const ItemHeader& h) { return isGripEditableContour(recordAs<ContourLine>(h)); };
    // The tests stop at the first hit, so the result says whether something qualifies, not how
    // many items do.
    return anySelectedVisible(ItemTable::Points) || anySelectedVisible(ItemTable::Lines) ||
           anySelectedVisible(ItemTable::Circles) || anySelectedVisible(ItemTable::VertexLists) ||
           anySelectedVisible(ItemTable::Hatches, ownFill) || anySelectedVisible(ItemTable::Plateaus) ||
           anySelectedVisible(ItemTable::HousePlots) || anySelectedVisible(ItemTable::BlockModels) ||
           anySelectedVisible(ItemTable::Contours, contour) || anySelectedVisible(ItemTable::Texts) ||
           anySelectedVisible(ItemTable::Boundaries) ||
           anySelectedVisible(ItemTable::Dimensions, freeDimension) ||
           (includeSections && anySelectedVisible(ItemTable::SectionDrawings));
}
