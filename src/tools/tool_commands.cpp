#include "tools/tool_commands.h"

#include "app/app_services.h"
#include "database/blocks.h"
#include "database/contour_line.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "platform/windows_helpers.h"
#include "tools/pending_tools.h"
#include "tools/pending_view_change.h"
#include "tools/tool_input.h"

namespace {

constexpr int kPanTool = 805;
constexpr int kPanZoomTool = 704;
constexpr int kTemplateScaleTool = 705;
constexpr int kDrawingGroup = 100;
constexpr int kNavigationGroup = 700;
constexpr int kZoomCursor = 313;

// Editable contour lines: the user's own lines, and traced lines whose
// pieces were smoothed into curves.
constexpr std::uint32_t kContourTraced = 0x10000;
constexpr std::uint32_t kContourUser = 0x20000;
constexpr std::uint32_t kContourEdited = 0x40000;

bool setTool(int tool, int group) {
    ToolInputState* s = currentToolInputState();
    if (!s) return false;
    s->currentTool = tool;
    s->toolGroup = group;
    return true;
}

bool selectedAndVisible(const ItemHeader& h) {
    return h.state == StateSelected && isItemVisible(getItemPropPtr(&h));
}

bool editableContour(const ContourLine& line) {
    const std::uint32_t subKind = line.props.flags & (kContourTraced | kContourUser | kContourEdited);
    if (subKind & kContourUser) return true;
    return (subKind & (kContourTraced | kContourEdited)) && line.smooth;
}

// Whether a selected, visible record of the table passes the test.
template <class Test>
bool anySelected(ItemTable table, Test test) {
    bool found = false;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (!found && selectedAndVisible(h) && test(h)) found = true;
    });
    return found;
}

bool anySelected(ItemTable table) {
    return anySelected(table, [](const ItemHeader&) { return true; });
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
    const auto contour = [](const ItemHeader& h) { return editableContour(recordAs<ContourLine>(h)); };
    return anySelected(ItemTable::Points) || anySelected(ItemTable::Lines) || anySelected(ItemTable::Circles) ||
           anySelected(ItemTable::VertexLists) || anySelected(ItemTable::Hatches, ownFill) ||
           anySelected(ItemTable::Plateaus) || anySelected(ItemTable::HousePlots) ||
           anySelected(ItemTable::BlockModels) || anySelected(ItemTable::Contours, contour) ||
           anySelected(ItemTable::Texts) || anySelected(ItemTable::Boundaries) ||
           anySelected(ItemTable::Dimensions, freeDimension) ||
           (includeSections && anySelected(ItemTable::SectionDrawings));
}
