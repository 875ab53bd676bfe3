/*
 * Reads the attributes that the selected items share and writes a new layer, colour or line style
 * to them. For reading, commonSettingsOfSelection folds the selected items of one table after
 * another into a single CommonSettings record, which takes its values from the first item and
 * drops a flag at each difference. For writing, applyAttributesToSelection runs two passes per
 * table, joined by a list of indices: retireChanging withdraws the items that must change, and
 * replaceRetired inserts changed copies. Both directions reach the colour through barColourOf and
 * setBarColour, because some kinds keep it outside their own property block.
 */
#include "editing/selection_attributes.h"
#include "database/item_index.h"

#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/table_walk.h"
#include "geometry/element_ref.h"
#include "planview/erase_repair.h"
#include "tools/tool_input.h"

namespace {

// A style above 5 is never reported as common, not even when all items have the same one; init and
// update both enforce this.
constexpr int kHighestCommonLineStyle = 5;
constexpr double kPenWidthTolerance = 1e-8;
constexpr double kRedrawStep = 0.05;
// The change bits of a point's flags word: colour written by hand.
constexpr std::uint32_t kColourChanged = 0x80;
// Cleared whenever the colour bit is set, so a point recoloured here carries the colour bit and
// not this one.
constexpr std::uint32_t kShapeChanged = 0x40;
constexpr std::uint32_t kMarkedPointBits = 0x10000 | 0x20000 | 0x40000;
// Plateaus built for roads and paths never take part.
constexpr std::uint32_t kRoadPlateauBits = 0x20000 | 0x40000;

bool isSiteFeatureTable(ItemTable t) {
    switch (t) {
    case ItemTable::BlockModels:
    case ItemTable::HousePlots:
    case ItemTable::Lanes:
    case ItemTable::Plateaus:
    case ItemTable::Crossings:
    case ItemTable::Contours:
    case ItemTable::Boundaries:
        return true;
    default:
        return false;
    }
}

// One selected item from any other table is enough to turn lineStyleApplies off for the whole
// selection.
bool hasOwnLineStyle(ItemTable t) {
    return t == ItemTable::Lines || t == ItemTable::Circles || t == ItemTable::VertexLists;
}

// ---- the change --------------------------------------------------------------------------

// How one table takes the change: which items qualify and which fields it
// writes.
struct TableRule {
    // Pass 1 walks by table and pass 2 fetches by kind, with the same indices. Both fields must
    // therefore lead to the same table.
    ItemTable table;
    ItemKind kind;  // the kind whose table it is
};

// The kind serves only to reach the table: the entry with Polyline also covers the arc polylines,
// splines and freehand lines stored there.
constexpr TableRule kChangedTables[] = {
    {ItemTable::Points, Kind::Point},         {ItemTable::Lines, Kind::Line},
    {ItemTable::VertexLists, Kind::Polyline}, {ItemTable::Circles, Kind::Circle},
    {ItemTable::Texts, Kind::Text},           {ItemTable::Hatches, Kind::Hatch},
    {ItemTable::Dimensions, Kind::Dimension}, {ItemTable::SectionDrawings, Kind::SectionDrawing},
};

bool isPoint(const ItemHeader& h) { return h.kind == Kind::Point; }
bool isHotspot(const ItemHeader& h, const PropertyBlock& p) {
    return isPoint(h) && (p.flags & ItemFlag::HotspotFlag) != 0;
}

// A hotspot is a point too, but its copy gets a new id. A point without a property block counts as
// a 3D point and keeps its id.
bool keepsItsId(const ItemHeader& h) {
    if (h.kind == Kind::SectionDrawing) return true;
    const PropertyBlock* p = getItemPropPtr(&h);
    return isPoint(h) && !(p && isHotspot(h, *p));
}

// Whether the item of the table takes part at all.
bool qualifies(ItemTable t, const ItemHeader& h, const PropertyBlock& p) {
    switch (t) {
    case ItemTable::Points:
        return isHotspot(h, p) || (p.flags & kMarkedPointBits) != 0;
    case ItemTable::Lines:
        return (p.flags & ItemFlag::PointSubKind1) == 0;  // section lines stay as they are
    case ItemTable::VertexLists:
        return h.kind == Kind::Polyline || h.kind == Kind::ArcPolyline || h.kind == Kind::Spline ||
               h.kind == Kind::Freehand;
    default:
        return true;
    }
}

// The fields the item takes: 3D points only their colour, texts, fills and
// dimensions no line style (fills and dimensions take the colour into their
// own colour field).
struct Writes {
    bool layer, colour, lineStyle;
};
// Shared by alreadyHolds and writeChange, so that the test and the write cover the same fields. If
// they drifted apart, an item could be replaced by an identical copy, or left out although a field
// of it should change.
Writes writesOf(ItemTable t, const ItemHeader& h, const PropertyBlock& p) {
    switch (t) {
    case ItemTable::Points:
        return isHotspot(h, p) ? Writes{true, true, false} : Writes{false, true, false};
    case ItemTable::Texts:
    case ItemTable::Hatches:
    case ItemTable::Dimensions:
    case ItemTable::SectionDrawings:
        return {true, true, false};
    default:
        return {true, true, true};
    }
}

// Fields the item does not take count as held. A change that sets only the layer therefore leaves
// a 3D point alone, and a text is not replaced for a line style.
bool alreadyHolds(ItemTable t, ItemHeader& h, PropertyBlock& p, const AttributeChange& c) {
    const Writes w = writesOf(t, h, p);
    if (w.layer && c.setLayer && p.layerId != c.layer) return false;
    if (w.colour && c.setColour && barColourOf(h, p) != c.colour) return false;
    if (w.lineStyle && c.setLineStyle && p.lineStyle != c.lineStyle) return false;
    return true;
}

void writeChange(ItemTable t, ItemHeader& h, const AttributeChange& c) {
    PropertyBlock* p = getItemPropPtr(&h);
    if (!p) return;
    const Writes w = writesOf(t, h, *p);
    if (w.layer && c.setLayer) p->layerId = c.layer;
    if (w.lineStyle && c.setLineStyle) p->lineStyle = c.lineStyle;
    if (w.colour && c.setColour) {
        setBarColour(h, *p, c.colour);
        // For example, flags 0x10040 become 0x10080: the colour bit goes on, the shape bit goes
        // off and the marking bit stays.
        if (isPoint(h)) p->flags = (p->flags | kColourChanged) & ~kShapeChanged;
    }
}

// Pass 1: the selected items that must change are deleted with the running
// operation's serial and erased; the indices of the retired ones.
std::vector<int> retireChanging(const TableRule& rule, const AttributeChange& change, std::int32_t serial) {
    // Only indices are collected here; the copies go in after the walk, because inserting must not
    // happen while the table is being walked.
    std::vector<int> retired;
    forEachRecord(rule.table, [&](ItemHeader& h, int index) {
        if (h.state != StateSelected) return;
        PropertyBlock* p = getItemPropPtr(&h);
        // The lock is tested on the layer the item lies on now, not on the layer it is to move to.
        // A locked item stays selected and unchanged.
        if (!p || !qualifies(rule.table, h, *p) || isLayerLocked(p->layerId)) return;
        if (alreadyHolds(rule.table, h, *p, change)) return;
        drawItemHighlight(&h);
        redrawItem(&h, kDrawErase, kRedrawStep);
        if (h.serial == serial) {
            h.serial = 0;
            noteSlotFreed(rule.kind, index);
        } else {
            stampRecordSerial(h, serial);
        }
        // The negated state takes the record out of every test for StateSelected, and pass 2
        // recognises by it the records that were retired here.
        h.state = -StateSelected;
        noteItemTablesChanged();
        retired.push_back(index);
    });
    return retired;
}

// Pass 2: a changed copy of every retired item goes in, selected and drawn.
int replaceRetired(const TableRule& rule, const std::vector<int>& retired, const AttributeChange& change) {
    int replaced = 0;
    for (int index : retired) {
        int count = 0;
        ItemHeader* old = kindRecordHeader(rule.kind, index, count);
        if (!old || old->state != -StateSelected) continue;
        ElementRef copy;
        copy.assign(old, index);
        ItemHeader* h = copy.held();
        if (!h) continue;
        // The change goes into the held copy; the retired record keeps its old values.
        writeChange(rule.table, *h, change);
        // A 3D point keeps its id (the surface refers to points by id), and
        // so does a section drawing (its fills and section lines refer to it).
        if (!keepsItsId(*h)) assignItemId(h);
        // The copy was taken from a retired record and so carries the negated state, which has to
        // be put right before it is inserted.
        h->state = StateSelected;
        const long at = insertItem(h);
        if (at < 0) continue;
        // Marking and drawing need the record as stored in the table, so it is fetched by its new
        // index instead of using the copy.
        ItemHeader* inserted = kindRecordHeader(h->kind, static_cast<int>(at), count);
        if (!inserted) continue;
        inserted->state = StateSelected;
        noteItemTablesChanged();
        redrawItem(inserted, kDrawNormal, kRedrawStep);
        drawItemHighlight(inserted);
        ++replaced;
    }
    return replaced;
}

}  // namespace

std::int32_t barColourOf(const ItemHeader& h, const PropertyBlock& own) {
    switch (h.kind) {
    case Kind::Hatch:
        return recordAs<HatchItem>(h).hatchProps.colour;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return recordAs<DimensionRecord>(h).lineColour;
    case Kind::BlockModel:
        return recordAs<BlockModelItem>(h).props2.colour;
    default:
        return own.colour;
    }
}

// Must write where barColourOf reads, or alreadyHolds would never see the new colour. A dimension
// takes it twice, as line and as witness colour, since the dimension settings read the witness
// colour and matching demands both.
void setBarColour(ItemHeader& h, PropertyBlock& own, std::int32_t colour) {
    switch (h.kind) {
    case Kind::Hatch:
        recordAs<HatchItem>(h).hatchProps.colour = colour;
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        DimensionRecord& d = recordAs<DimensionRecord>(h);
        d.lineColour = colour;
        d.witnessColour = colour;
        break;
    }
    case Kind::BlockModel:
        recordAs<BlockModelItem>(h).props2.colour = colour;
        break;
    default:
        own.colour = colour;
        break;
    }
}

bool CommonSettings::init(double width, std::int32_t layerId, std::int32_t colourIndex, std::int32_t style,
                          std::uint32_t flagsWord) {
    // The check comes before the first assignment: when the layer is refused, the record keeps
    // what it held before.
    if (!checkLayerBeforePlacing(layerId, 1)) return false;
    penWidthEqual = layerEqual = colourEqual = lineStyleEqual = flagsEqual = true;
    penWidth = width;
    layer = layerId;
    colour = colourIndex;
    lineStyle = style;
    flags = flagsWord;
    if (lineStyle > kHighestCommonLineStyle) lineStyleEqual = false;
    return true;
}

// Compares with the first item and only lowers flags. With pen widths 0.25, 0.5 and 0.25 the
// second item drops the flag and the third does not raise it again.
void CommonSettings::update(double width, std::int32_t layerId, std::int32_t colourIndex, std::int32_t style,
                            std::uint32_t flagsWord) {
    if (std::fabs(width - penWidth) > kPenWidthTolerance) penWidthEqual = false;
    if (layerId != layer) layerEqual = false;
    if (colourIndex != colour) colourEqual = false;
    if (style != lineStyle || style > kHighestCommonLineStyle) lineStyleEqual = false;
    if (flagsWord != flags) flagsEqual = false;
}

void CommonSettings::clearFlags() {
    penWidthEqual = layerEqual = colourEqual = lineStyleEqual = flagsEqual = false;
}

// The two flags for site features and line style are only ever set to false here, so the caller
// has to pass them in as true. The record stays untouched when nothing is selected.
bool commonSettingsOfSelection(CommonSettings& settings, bool& noSiteFeatureSelected, bool& lineStyleApplies,
                               bool& always) {
    always = true;
    bool found = false;
    // The order decides which item is first and so whose values the record holds where the
    // selection differs.
    constexpr ItemTable kOrder[] = {
        ItemTable::Points,      ItemTable::Lines,       ItemTable::Dimensions, ItemTable::Texts,
        ItemTable::Circles,     ItemTable::VertexLists, ItemTable::Hatches,    ItemTable::SectionDrawings,
        ItemTable::BlockModels, ItemTable::HousePlots,  ItemTable::Lanes,      ItemTable::Plateaus,
        ItemTable::Crossings,   ItemTable::Contours,    ItemTable::Boundaries,
    };
    for (ItemTable t : kOrder) {
        forEachRecord(t, [&](ItemHeader& h, int) {
            if (h.state != StateSelected) return;
            const PropertyBlock* p = getItemPropPtr(&h);
            if (!p) return;
            if (t == ItemTable::Plateaus && (p->flags & kRoadPlateauBits) != 0) return;
            const std::int32_t colour = barColourOf(h, *p);
            if (!found)
                settings.init(p->penWidth, p->layerId, colour, p->lineStyle, p->flags);
            else
                settings.update(p->penWidth, p->layerId, colour, p->lineStyle, p->flags);
            found = true;
            if (!hasOwnLineStyle(t)) lineStyleApplies = false;
            if (isSiteFeatureTable(t)) noSiteFeatureSelected = false;
        });
    }
    return found;
}

int applyAttributesToSelection(const AttributeChange& change) {
    if (!currentDocument) return 0;
    // The retired items are erased before their changed copies are drawn:
    // what lay under them is drawn again at the end.
    const EraseRepairScope repair;
    setFeedbackItems(0);
    // One serial covers all tables, so the whole change counts as a single operation.
    const std::int32_t serial = newOperationSerial();
    const bool savedDraw = drawOnInsert, savedRefresh = autoRefreshFeatures;
    // Switched off because replaceRetired draws each copy itself, once it is marked as selected.
    // The former values are put back at the end, whatever they were.
    drawOnInsert = false;
    autoRefreshFeatures = false;
    deselectSectionLines();
    int replaced = 0;
    for (const TableRule& rule : kChangedTables) {
        // Both passes finish for one table before the next begins. The new copies are selected as
        // well, but the walk that looks for selected items in their table is already over.
        const std::vector<int> retired = retireChanging(rule, change, serial);
        replaced += replaceRetired(rule, retired, change);
    }
    drawOnInsert = savedDraw;
    autoRefreshFeatures = savedRefresh;
    recordSingleSelection();
    return replaced;
}
