#include "tools/block_placing_tool.h"

#include <cmath>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "roads/element_sets.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/item_picking.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptSelectBlock = 1080;
constexpr int kPromptLocateBlock = 1082;
constexpr int kPromptShiftForOther = 1083;
constexpr int kPromptChangeAngle = 1084;
constexpr int kPromptLocateBlockOr = 1118;
// Selection category of the block models.
constexpr int kBlockModelCategory = 13;
constexpr int kTurningMode = 2;
constexpr double kDegreesPerRadian = 57.29577951307855;
constexpr double kSameAngle = 1e-8;
constexpr double kSameSpot = 1e-8;
// The copy under the cursor is drawn dashed and never picked (the low half
// of the flags word); the placed copy takes the model's own low half again.
constexpr std::uint32_t kLowFlags = 0xFFFF;
constexpr std::uint32_t kPlacingStyle = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackDashed;
// Before the first placement no point counts as the spot of the last one.
constexpr double kNoPlacement = 1e101;

struct BlockPlacing {
    BlockPlacing() = default;
    ~BlockPlacing() { freeBlockModelRecord(&record); }
    BlockPlacing(const BlockPlacing&) = delete;
    BlockPlacing& operator=(const BlockPlacing&) = delete;

    BlockModelItem record;
    bool filled = false;
    // The low half of the model's flags word, for the placed copies.
    std::uint32_t modelStyle = 0;
    double lastAngle = 0.0;
    Point2D lastPlacement{kNoPlacement, kNoPlacement};
    // The copy has left the spot of the last placement since then.
    bool moved = false;
};

BlockPlacing& placing() { return documentToolWork<BlockPlacing>(); }

bool exactlyOneBlockSelected() { return selectedCountOfKind(Kind::BlockModel, 0) == 1; }

// A click while no single block model is selected chooses the block model
// under it; a click on anything else is refused. The click is not a
// placement either way.
void chooseBlockAt(Point2D p, ToolEvent& event) {
    ItemReference found;
    if (unselectedItemAtPoint(p, found) > 0 && found.kind == Kind::BlockModel) {
        selectByCategory(kBlockModelCategory, true);
        toggleItemAtPoint(p);
    } else {
        PromptOut(kMessageNothingNear, 0, 0);
        beepTimes(2);
    }
    event = ToolEvent::Move;
}

// The copy follows the cursor with its anchor node: every outline node and
// both ends of every roof and wall line move by the same offset.
void followCursor(BlockPlacing& b, Point2D cursor, int mode) {
    if (!prepareBlockToPlace(b.record, mode)) return;
    BlockModelItem& r = b.record;
    Point3D anchor;
    getBlockModelNode(&r, anchor, r.referenceNode);
    const double dx = cursor.x - anchor.x, dy = cursor.y - anchor.y;
    for (int i = 0; i < r.nodeCount; ++i) {
        Point3D node;
        getBlockModelNode(&r, node, i);
        node.x += dx;
        node.y += dy;
        setBlockModelNode(&r, node, i);
    }
    for (int i = 0; i < r.lineCount; ++i) {
        BlockModelLine line;
        getBlockModelPart(&r, line, i);
        line.start.x += dx;
        line.start.y += dy;
        line.end.x += dx;
        line.end.y += dy;
        setBlockModelPart(&r, line, i);
    }
    setFeedbackItems(1, &r);
    if (std::fabs(cursor.x - b.lastPlacement.x) >= kSameSpot ||
        std::fabs(cursor.y - b.lastPlacement.y) >= kSameSpot)
        b.moved = true;
}

// A click places the copy where it is shown, unless it has not moved since
// the last placement: two copies on one spot are refused.
void placeCopy(ToolInputState& s, BlockPlacing& b) {
    if (!b.moved) {
        beepTimes(2);
        return;
    }
    b.moved = false;
    b.lastPlacement = s.cursorPoint;
    clearToolFeedback();
    newOperationSerial();
    BlockModelItem& r = b.record;
    r.header.state = StateNormal;
    r.props.flags = (r.props.flags & ~kLowFlags) | b.modelStyle;
    clearBlockModelParts(&r);
    assignItemId(&r.header);
    insertItemChecked(&r.header, -1);
    s.step = kToolNotStarted;
    s.idle = 1;
}

void startPlacing(ToolInputState& s, int mode) {
    if (exactlyOneBlockSelected())
        showPlaceBlockPrompts(mode);
    else
        PromptOut(kPromptSelectBlock, 0, 0);
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = 0;
}

}  // namespace

void showPlaceBlockPrompts(int mode) {
    if (mode == kTurningMode || liveBlockModelCount() >= 2) {
        PromptOut(kPromptLocateBlockOr, 0, 0);
        PromptOut(mode == kTurningMode ? kPromptChangeAngle : kPromptShiftForOther, 1, 0);
    } else {
        PromptOut(kPromptLocateBlock, 0, 0);
    }
}

bool prepareBlockToPlace(BlockModelItem& record, int mode) {
    const ToolInputState* s = currentToolInputState();
    if (!s) return false;
    double angle = 0.0;
    if (mode == kTurningMode && s->angleContinuation)
        angle = safeAtan2(s->toolDirection.y, s->toolDirection.x) * kDegreesPerRadian;
    else
        mode = 1;
    BlockPlacing& b = placing();
    if (s->step >= 1 && std::fabs(angle - b.lastAngle) < kSameAngle) return true;
    if (!editSelectedBlockModel(&record, angle, mode)) return false;
    b.modelStyle = record.props.flags & kLowFlags;
    record.props.flags = (record.props.flags & ~kLowFlags) | kPlacingStyle;
    b.lastAngle = angle;
    return true;
}

int placeBlockTool(ToolEvent event, int mode) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        cancelConstruction(*s);
        selectByCategory(kBlockModelCategory, true);
        return 1;
    }
    if (s->step == kToolNotStarted) startPlacing(*s, mode);
    BlockPlacing& b = placing();
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (!b.filled) {
            initItemFromDefaults(Kind::BlockModel, &b.record.header, false);
            b.filled = true;
        }
        if (event == ToolEvent::Point && !exactlyOneBlockSelected()) chooseBlockAt(p, event);
        if (!prepareBlockToPlace(b.record, mode)) return 1;
        s->step = 1;
        clearToolFeedback();
        showPlaceBlockPrompts(mode);
        setCancelEnabled(*s, true);
    }
    // The dispatcher hands every click over at step 0 (it may have chosen
    // another block model first), so a click goes on from there: the copy
    // comes to the cursor and is placed.
    if (event == ToolEvent::Move || event == ToolEvent::Redraw || event == ToolEvent::Point)
        followCursor(b, p, mode);
    if (event == ToolEvent::Point && !s->shiftDown) placeCopy(*s, b);
    return 1;
}
