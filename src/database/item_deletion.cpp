#include "database/item_deletion.h"
#include "database/item_index.h"

#include <cmath>

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/feature_refresh.h"
#include "database/hatch_helpers.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/item_drawing.h"
#include "database/road_records.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"
#include "geometry/kernel/nearest_points.h"
#include "database/text_item.h"

namespace {

constexpr double EraseMargin = 0.05;

// The serial rule: a record the running operation made or changed is freed
// at once (serial 0, its slot reported to the slot search); any other record
// takes the running operation's serial.  True when the slot was freed.
bool applySerialRule(ItemHeader& h, ItemKind kind, int index, std::int32_t serial) {
    if (h.serial == serial) {
        h.serial = 0;
        noteSlotFreed(kind, index);
        return true;
    }
    stampRecordSerial(h, serial);
    return false;
}

void eraseRecord(ItemKind kind, int index, bool erase) {
    if (erase) redrawItem(kind, index, 0, EraseMargin);
}

// Removes a selected record's highlight before it is erased.
void unhighlightErase(ItemHeader& h, ItemKind kind, int index, bool erase) {
    if (!erase) return;
    if (h.state == StateSelected) drawItemHighlight(kind, index);
    redrawItem(kind, index, 0, EraseMargin);
}

// The state of a live record once deleted: -2 for a selected one, so that
// Undo brings it back selected, else -1.
ItemState deletedState(const ItemHeader& h) { return h.state == StateSelected ? -StateSelected : StateDeleted; }

// The kinds with lists: marked deleted and erased, then, when the serial
// rule frees the slot at once, their lists are emptied (the buffers stay for
// the next insertion to release).
template <class Clear>
void deleteClearing(ItemHeader& h, ItemKind kind, int index, bool erase, std::int32_t serial, Clear clear) {
    h.state = StateDeleted;
    eraseRecord(kind, index, erase);
    if (h.serial == serial) clear();
    applySerialRule(h, kind, index, serial);
}

// A lane freed at once becomes an empty lane in place: default header and
// property block of kind 32, no segments, zero bounds.
void resetLaneInPlace(DBLane& lane) {
    lane.header = emptyItemHeader();
    lane.header.kind = Kind::Lane;
    lane.ext = FeatureExtension{};
    lane.props = emptyPropertyBlock();
    lane.segments.reset(0, 0);
    for (double& b : lane.bounds) b = 0.0;
}

// Table locking for the kinds kept in growable arrays.
class TableLock {
public:
    TableLock(DocumentRecord* doc, ItemKind kind) : doc_(doc), kind_(kind) {
        if (kind == Kind::Point)
            doc->points.storage.lock();
        else if (kind == Kind::Text || kind == Kind::TextVariant)
            doc->texts.storage.lock();
        else if (kind == Kind::ContourLine)
            doc->contours.storage.lock();
    }
    ~TableLock() {
        if (kind_ == Kind::Point)
            doc_->points.storage.unlock();
        else if (kind_ == Kind::Text || kind_ == Kind::TextVariant)
            doc_->texts.storage.unlock();
        else if (kind_ == Kind::ContourLine)
            doc_->contours.storage.unlock();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    DocumentRecord* doc_;
    ItemKind kind_;
};

bool isDeletedHere(ItemKind kind) {
    switch (kind) {
    case Kind::BoundaryAlias:
    case Kind::VertexListScratch:
    case Kind::Block:
    case Kind::IndexTriples:
    case Kind::MarkedPoints:
    case Kind::Unused20:
    case Kind::Unused29:
    case Kind::LaneSegment:
        return false;
    default:
        return kind >= Kind::First && kind <= Kind::Crossing;
    }
}

}  // namespace

int deleteItem(ItemKind kind, int index, bool erase) {
    DocumentRecord* doc = currentDocument;
    if (!doc || index < 0) return 0;
    if (!isDeletedHere(kind)) return 1;
    doc->rolledBackSerial = -1;
    int count = 0;
    TableLock lock(doc, kind);
    ItemHeader* rec = kindRecordHeader(kind, index, count);
    if (!rec) return 0;
    ItemHeader& h = *rec;
    if (h.state <= 0) return 1;
    noteItemTablesChanged();
    const std::int32_t s = doc->currentSerial;
    switch (kind) {
    case Kind::Point:
        applySerialRule(h, kind, index, s);
        unhighlightErase(h, kind, index, erase);
        h.state = StateDeleted;
        break;
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::BlockReference:
    case Kind::Dimension:
    case Kind::DimensionVariant:
        applySerialRule(h, kind, index, s);
        h.state = StateDeleted;
        eraseRecord(kind, index, erase);
        break;
    case Kind::Text:
    case Kind::TextVariant:
        // A selected label goes with its highlight and comes back selected
        // on Undo.
        applySerialRule(h, kind, index, s);
        unhighlightErase(h, kind, index, erase);
        h.state = deletedState(h);
        break;
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        deleteClearing(h, kind, index, erase, s, [&] { clearVertexList(&recordAs<VertexListItem>(h)); });
        break;
    case Kind::Hatch:
        deleteClearing(h, kind, index, erase, s, [&] { clearHatchRecord(&recordAs<HatchItem>(h)); });
        break;
    case Kind::SectionDrawing:
        deleteClearing(h, kind, index, erase, s,
                       [&] { clearSectionDrawing(&recordAs<SectionDrawingItem>(h)); });
        break;
    case Kind::Road:
        deleteClearing(h, kind, index, erase, s, [&] { clearRoadRecord(&recordAs<RoadItem>(h)); });
        break;
    case Kind::Path:
        deleteClearing(h, kind, index, erase, s, [&] { clearPathRecord(&recordAs<PathItem>(h)); });
        break;
    case Kind::BlockModel: {
        // Marked -2 while the contours are cut again around the deleted
        // block models and house plots; it comes back on Undo selected
        // only when it was.
        const ItemState deleted = deletedState(h);
        unhighlightErase(h, kind, index, erase);
        applySerialRule(h, kind, index, s);
        h.state = -StateSelected;
        recutContoursAroundFeatures(-StateSelected);
        h.state = deleted;
        break;
    }
    case Kind::Plateau:
        // Not erased here: the caller erases plateaus and house plots.
        applySerialRule(h, kind, index, s);
        h.state = deletedState(h);
        break;
    case Kind::HousePlot: {
        const ItemState deleted = deletedState(h);
        applySerialRule(h, kind, index, s);
        h.state = -StateSelected;
        recutContoursAroundFeatures(-StateSelected);
        h.state = deleted;
        break;
    }
    case Kind::ContourLine:
        unhighlightErase(h, kind, index, erase);
        applySerialRule(h, kind, index, s);
        h.state = deletedState(h);
        break;
    case Kind::SiteBoundary:
        applySerialRule(h, kind, index, s);
        unhighlightErase(h, kind, index, erase);
        h.state = deletedState(h);
        doc->boundaryIndex = -1;
        break;
    case Kind::Lane: {
        // A selected lane or crossing goes with its highlight and comes
        // back selected on Undo.
        ItemState deleted = deletedState(h);
        unhighlightErase(h, kind, index, erase);
        DBLane& lane = recordAs<DBLane>(h);
        if (h.serial == s) {
            deleted = StateDeleted;
            resetLaneInPlace(lane);
            lane.header.serial = 0;
            noteSlotFreed(kind, index);
        } else {
            stampRecordSerial(h, s);
        }
        lane.header.state = deleted;
        break;
    }
    case Kind::Crossing:
        unhighlightErase(h, kind, index, erase);
        applySerialRule(h, kind, index, s);
        h.state = deletedState(h);
        break;
    default:
        break;
    }
    return 1;
}

void keepDeletedSelected(ItemKind kind, int index) {
    int count = 0;
    ItemHeader* h = kindRecordHeader(kind, index, count);
    if (h && h->state < 0) h->state = -StateSelected;
}

int deleteItemKeepingSelection(ItemKind kind, int index, bool erase) {
    int count = 0;
    const ItemHeader* h = kindRecordHeader(kind, index, count);
    const bool selected = h && h->state == StateSelected;
    const int result = deleteItem(kind, index, erase);
    if (selected) keepDeletedSelected(kind, index);
    return result;
}

int deleteLinkedLabels(const ItemHeader* item, bool erase) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !item || item->linkId < 1) return -1;
    const std::int32_t linkId = item->linkId;
    int last = -1;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int i) {
        if (h.state > 0 && h.ownerKind != 0 && h.linkId == linkId) {
            deleteItem(Kind::Text, i, erase);
            last = i;
        }
    });
    return last;
}

int setLinkedLabelsHidden(const ItemHeader* item, bool hide) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !item || item->linkId < 1) return 0;
    const std::int32_t linkId = item->linkId;
    int n = 0;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int i) {
        if (h.ownerKind == 0 || h.linkId != linkId) return;
        DBText& text = recordAs<DBText>(h);
        if (hide) {
            if (h.state > 0) redrawItem(Kind::Text, i, 0, EraseMargin);
            text.props.flags |= ItemFlag::Hidden;
            if (h.state == StateSelected) {
                drawItemHighlight(Kind::Text, i);
                h.state = StateNormal;
                noteItemTablesChanged();
            }
        } else {
            text.props.flags &= ~ItemFlag::Hidden;
            if (h.state > 0) redrawItem(Kind::Text, i, 1, EraseMargin);
        }
        ++n;
    });
    return n;
}

namespace {

// Moves a default record off the layer being removed: to the group's own
// layer when that exists (and is not the one removed), else to the general
// layer.
std::int32_t layerAfterRemoval(std::int32_t current, std::int32_t removed, std::int32_t own) {
    if (removed == own && current == own) return kGeneralLayer;
    if (current == removed) return layerIndexById(own) != -1 ? own : kGeneralLayer;
    return current;
}

void deleteLiveOnLayer(ItemTable table, std::int32_t layerId) {
    forEachRecord(table, [&](ItemHeader& h, int i) {
        if (h.state <= 0) return;
        const PropertyBlock* props = getItemPropPtr(&h);
        if (props && props->layerId == layerId) deleteItem(h.kind, i, true);
    });
}

}  // namespace

void deleteItemsOnLayer(std::int32_t layerId) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    auto move = [&](PropertyBlock& props, std::int32_t own) {
        props.layerId = layerAfterRemoval(props.layerId, layerId, own);
    };
    deleteLiveOnLayer(ItemTable::Dimensions, layerId);
    move(doc->defaultDimension.props, 124);
    deleteLiveOnLayer(ItemTable::Texts, layerId);
    move(doc->defaultText.props, 122);
    deleteLiveOnLayer(ItemTable::Points, layerId);
    move(doc->defaultHotspot.props, 116);
    deleteLiveOnLayer(ItemTable::Lines, layerId);
    move(doc->defaultLine.props, 117);
    deleteLiveOnLayer(ItemTable::Circles, layerId);
    // Arcs and circles share their layer; the arc defaults decide it.
    const std::int32_t arcLayer = layerAfterRemoval(doc->defaultArc.props.layerId, layerId, 119);
    if (arcLayer != doc->defaultArc.props.layerId) {
        doc->defaultArc.props.layerId = arcLayer;
        doc->defaultCircle.props.layerId = arcLayer;
    }
    deleteLiveOnLayer(ItemTable::VertexLists, layerId);
    move(doc->defaultPolyline.props, 118);
    move(doc->defaultSpline.props, 120);
    move(doc->defaultFreehand.props, 121);
    deleteLiveOnLayer(ItemTable::Hatches, layerId);
    move(doc->defaultHatch.props, 123);
    deleteLiveOnLayer(ItemTable::SectionDrawings, layerId);
    move(doc->defaultSectionDrawing.props, 115);
}

namespace {

// Moves a dimension's definition point onto the projection of the line's
// end onto the dimension's measured segment, when it lies elsewhere.
void followLineEnd(DimensionRecord& dim, const Point3D& lineEnd, int which) {
    Point2D p = toPoint2D(lineEnd);
    nearestPointOnSegment(dim.p1.x, dim.p1.y, dim.p2.x, dim.p2.y, p);
    Point3D& current = which == 0 ? dim.p1 : dim.p2;
    if (std::hypot(p.x - current.x, p.y - current.y) > 1e-8) current = Point3D{p.x, p.y, 0.0};
}

}  // namespace

void addRadiusDimension(ItemKind kind, int index) {
    DocumentRecord* doc = currentDocument;
    if (!doc || kind != Kind::Line) return;
    const LineItem* found = tableRecord<LineItem>(doc->lines, index);
    if (!found || found->header.state <= 0 || found->header.linkId <= 0) return;
    const LineItem line = *found;
    // The replacements are inserted into the table being walked; walk by
    // index over the records that were there before.
    const int count = doc->dimensions.count;
    for (int i = 0; i < count; ++i) {
        DimensionRecord* d = tableRecord<DimensionRecord>(doc->dimensions, i);
        if (!d || d->header.state <= 0 || d->header.ownerKind != Kind::Line ||
            d->header.linkId != line.header.linkId)
            continue;
        DimensionRecord copy;
        copyDimensionRecord(&copy, d);
        d->header.state = -d->header.state;
        noteItemTablesChanged();
        stampRecordSerial(d->header, doc->currentSerial);
        redrawItem(copy.header.kind, i, 0, EraseMargin);
        copy.p3 = line.start;
        copy.p4 = line.end;
        followLineEnd(copy, line.start, 0);
        followLineEnd(copy, line.end, 1);
        updateDimension(&copy, false, 0.0, 0.0, true);
        insertItem(&copy.header);
    }
}

int lockedLayerCount() {
    LayerTable* t = currentLayerTable();
    int n = 0;
    LayerRecord rec;
    for (int i = 0; t && i < t->count; ++i)
        if (getLayerAt(&rec, i) && rec.locked != 0) ++n;
    return n;
}

void showAllLayers() {
    LayerTable* t = currentLayerTable();
    LayerRecord rec;
    for (int i = 0; t && i < t->count; ++i) {
        if (!getLayerAt(&rec, i)) continue;
        rec.visible = 1;
        setLayerRecord(&rec, rec.id);
    }
    redrawDocumentView(1);
}

void clearTextPaperSizeFlags() {
    forEachRecord(ItemTable::Texts,
                  [](ItemHeader& h, int) { setTextPaperSizeFlag(&recordAs<DBText>(h), false); });
}
