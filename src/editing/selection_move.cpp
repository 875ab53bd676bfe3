#include "editing/selection_move.h"

#include <vector>

#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "geometry/element_list.h"
#include "geometry/item_transforms.h"
#include "platform/alerts.h"
#include "roads/element_sets.h"
#include "roads/road_network.h"
#include "database/change_records.h"

namespace {

// The drag and paste tool moves items on locked layers as well.
constexpr int kDragTool = 1140;
constexpr std::uint32_t kEditablePointBits = 0x10000 | 0x20000;
constexpr std::uint32_t kHandSetPoint = 0x40000;
constexpr std::uint32_t kHandSetContour = 0x20000;
// A contour whose level was set by hand is drawn with this pen width.
constexpr double kHandSetContourPen = 2.0;
// Number of beeps (30 ms each) for a contour label selected without its
// contour.
constexpr int kLoneLabelBeeps = 2;
// The moved copies' list starts with room for five and grows as needed.
constexpr int kListRoom = 5;

// The tables in the order their items are moved.
constexpr ItemTable kMovedTables[] = {
    ItemTable::Points,      ItemTable::Dimensions,      ItemTable::Circles,    ItemTable::Texts,
    ItemTable::VertexLists, ItemTable::SectionDrawings, ItemTable::Hatches,    ItemTable::Lines,
    ItemTable::BlockModels, ItemTable::Plateaus,        ItemTable::HousePlots, ItemTable::BlockReferences,
    ItemTable::Contours,
};

// Every selected contour label is deselected with a beep: labels move only
// with their contour, which selects them again below.
void dropLoneContourLabels() {
    forEachRecord(ItemTable::Texts, [](ItemHeader& h, int) {
        if (h.state != StateSelected || h.ownerKind != Kind::ContourLine) return;
        drawItemHighlight(&h);
        h.state = 1;
        beepTimes(kLoneLabelBeeps);
    });
}

bool takesPart(ItemTable table, const ItemHeader& h, std::int32_t serial, bool dragTool) {
    if (h.state != StateSelected || h.serial == serial) return false;
    if (table == ItemTable::BlockReferences || dragTool) return true;
    const PropertyBlock* p = getItemPropPtr(&h);
    return p && !isLayerLocked(p->layerId);
}

// Moves the copy as its kind asks; a plateau or house plot whose level
// changes is listed in `levels`.
void moveCopy(ItemHeader& h, const Point3D& v, std::vector<FeatureLevelChange>& levels) {
    DocumentRecord* doc = currentDocument;
    if (h.kind == Kind::Point) {
        PointItem& p = recordAs<PointItem>(h);
        if (p.props.flags & kEditablePointBits) {
            recordPointChange(&p);
            p.props.flags = (p.props.flags & 0xffff) | kHandSetPoint;
            p.props.colour = doc->settings.changedPointColour;
        }
    }
    translateAnyItem(&h, v.x, v.y);
    switch (h.kind) {
    case Kind::BlockModel: {
        BlockModelItem& b = recordAs<BlockModelItem>(h);
        setBlockModelSlopeAngle(&b, b.pitchAngle);
        clearBlockModelParts(&b);
        break;
    }
    case Kind::Plateau:
        recordAs<PlateauItem>(h).level += v.z;
        if (v.z != 0.0) levels.push_back(featureLevelChange(h, v.z));
        break;
    case Kind::HousePlot:
        recordAs<HousePlotItem>(h).baseLevel += v.z;
        if (v.z != 0.0) levels.push_back(featureLevelChange(h, v.z));
        break;
    case Kind::ContourLine: {
        ContourLine& c = recordAs<ContourLine>(h);
        c.props.flags = (c.props.flags & 0xffff) | kHandSetContour;
        c.props.penWidth = kHandSetContourPen;
        break;
    }
    default:
        break;
    }
}

// Inserts the list, replacing the stored items, and empties it; the
// insertion's status.
int insertMoved(ElementList& list) {
    if (list.count() == 0) return kMoveInserted;
    drawOnInsert = true;
    autoRefreshFeatures = true;
    int status = kMoveInserted;
    insertElementsResolved(list, status);
    drawOnInsert = false;
    autoRefreshFeatures = false;
    list.setSize(kListRoom, kListRoom);
    return status == kMoveFailed ? kMoveFailed : kMoveInserted;
}

}  // namespace

void prepareSelectionForMove() {
    deselectAttachedDimensions();
    selectSectionsOfSelectedFills();
    dropLoneContourLabels();
    selectFillsOfSelectedSections();
    selectLabelsOfSelected();
}

int moveSelectionBy(const Point3D& vector) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return kMoveInserted;
    prepareSelectionForMove();

    const std::int32_t serial = doc->currentSerial;
    const bool dragTool = doc->toolState.currentTool == kDragTool;
    const bool savedDraw = drawOnInsert, savedRefresh = autoRefreshFeatures;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    int result = kMoveInserted;
    ElementList list(kListRoom, kListRoom);
    std::vector<FeatureLevelChange> levels;
    for (ItemTable table : kMovedTables) {
        // The indices first: a full list is inserted between items, which
        // must not happen inside a walk of the table.
        std::vector<int> moved;
        forEachRecord(table, [&](ItemHeader& h, int index) {
            if (takesPart(table, h, serial, dragTool)) moved.push_back(index);
        });
        for (int index : moved) {
            ItemHeader* h = tableRecordHeader(table, index);
            if (!h || h->state != StateSelected || h->serial == serial) continue;
            // A full list goes in before the next item: every item moves,
            // all of them under the one operation serial.
            if (!list.appendRecord(h, index)) {
                if (insertMoved(list) == kMoveFailed) result = kMoveFailed;
                // The insertion may have moved the table's storage.
                h = tableRecordHeader(table, index);
                if (!h || !list.appendRecord(h, index)) continue;
            }
            if (ItemHeader* copy = list.at(list.count() - 1)->held()) {
                moveCopy(*copy, vector, levels);
                copy->state = StateSelected;
            }
        }
    }
    if (insertMoved(list) == kMoveFailed) result = kMoveFailed;
    // The roads and paths attached to a raised or lowered feature follow it.
    if (result != kMoveFailed && !levels.empty()) liftLaneEndsWithFeatures(levels);
    drawOnInsert = savedDraw;
    autoRefreshFeatures = savedRefresh;
    return result;
}
