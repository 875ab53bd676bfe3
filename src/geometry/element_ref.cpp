/*
 * Keeps one item record in a private memory block and carries it between that block and the
 * document's tables. A record enters through `assign`, `createOfKind` or `loadFromDatabase`, which
 * size and lay out the block by kind; it is then changed in place and written back with
 * `insertIntoDatabase`. Nearly every step switches on the kind in the record header, and
 * `elementKindMask` decides which kinds can be held at all. The held copy and the table record
 * have separate states: deletion checks the table's state for whether there is something to
 * delete, and the held one for whether the surface copy goes too.
 */
#include "geometry/element_ref.h"
#include "database/item_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/feature_records.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "database/record_copies.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "geometry/item_transforms.h"
#include "database/view_mapping.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "terrain/changed_lists.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"

namespace {

// Largest difference per axis at which the two ends of a vertex list still count as the same
// point.
constexpr double kEps = 1e-8;
// The low half of the flags word holds style bits and the high half the sub-kind; this mask keeps
// style changes out of the sub-kind.
constexpr std::uint32_t kLowBits = 0xffffu;
// Flags of database points and contours that have a copy in the surface model.
constexpr std::uint32_t kSurfacePointFlag = 0x40000;
constexpr std::uint32_t kSurfaceContourFlag = 0x20000;

// In-memory size of a held record of the kind; 0 for kinds without a bit.
std::size_t heldRecordSize(std::int32_t kind) { return elementKindMask(kind) ? itemRecordMemorySize(kind) : 0; }

// The kinds that are objects are constructed in the zero-filled block; the
// others are valid empty records as zeros (no buffers), a boundary with the
// empty bounding box.
void layOutEmpty(std::int32_t kind, void* memory) {
    // Each kind constructed here with placement new needs a matching destructor call in
    // `releaseHeldRecord`, because freeing the block runs no destructor.
    switch (kind) {
    case Kind::ContourLine:
        new (memory) ContourLine();
        break;
    case Kind::LaneSegment:
        new (memory) DBLaneSegment();
        break;
    case Kind::Lane:
        new (memory) DBLane();
        break;
    case Kind::Crossing:
        new (memory) DBCrossing();
        break;
    case Kind::SiteBoundary: {
        auto* b = static_cast<BoundaryItem*>(memory);
        // Minimum above maximum: the first point merged in by minimum and maximum replaces both
        // corners.
        b->extentMin = {kHugeValue, kHugeValue, kHugeValue};
        b->extentMax = {-kHugeValue, -kHugeValue, -kHugeValue};
        break;
    }
    default:
        break;
    }
    // Written after the constructors so that the requested kind stands whatever they leave in the
    // header; releasing, copying and transforming all dispatch on it.
    static_cast<ItemHeader*>(memory)->kind = kind;
}

// Frees what the held record owns and ends the objects among the kinds.
void releaseHeldRecord(ItemHeader* record) {
    // Only what the record owns ends here. The block itself stays allocated, and `release` frees
    // it afterwards, since the owned buffers can be reached only through the record.
    switch (record->kind) {
    case Kind::ContourLine: {
        auto* c = reinterpret_cast<ContourLine*>(record);
        freeContourLine(c);
        c->~ContourLine();
        break;
    }
    case Kind::LaneSegment:
        reinterpret_cast<DBLaneSegment*>(record)->~DBLaneSegment();
        break;
    case Kind::Lane:
        reinterpret_cast<DBLane*>(record)->~DBLane();
        break;
    case Kind::Crossing:
        reinterpret_cast<DBCrossing*>(record)->~DBCrossing();
        break;
    default:
        releaseItemBuffers(record);
        break;
    }
}

// The flags word of the held record: the property block's, or the lane
// segment's own word; null for kinds without one.
std::uint32_t* flagsWordOf(ItemHeader* record) {
    if (record->kind == Kind::LaneSegment) return &reinterpret_cast<DBLaneSegment*>(record)->props.flags;
    // For these kinds `setStyleFlags` finds no word and returns 0.
    if (record->kind == Kind::BlockReference || record->kind == Kind::Block ||
        record->kind == Kind::VertexListPlain || elementKindMask(record->kind) == 0)
        return nullptr;
    PropertyBlock* props = getItemPropPtr(record);
    return props ? &props->flags : nullptr;
}

// Compares x and y only, so a list from (0, 0, 5) back to (0, 0, 9) is closed although its ends
// differ in height. Fewer than two vertices are never closed.
bool vertexListClosed(const VertexListItem& item) {
    if (item.vertexCount < 2) return false;
    Point3D first{}, last{};
    if (item.header.kind == Kind::Polyline) {
        getCurveVertex(&item, &first, 0);
        getCurveVertex(&item, &last, item.vertexCount - 1);
    } else {
        // Lists other than polylines are read as nodes with a start and an end, so the shape
        // closes when the end of the last node meets the start of the first. The buffer passed to
        // `getCurveVertex` has to match the kind.
        CurveNode a{}, b{};
        getCurveVertex(&item, &a, 0);
        getCurveVertex(&item, &b, item.vertexCount - 1);
        first = a.start;
        last = b.end;
    }
    return std::fabs(first.x - last.x) <= kEps && std::fabs(first.y - last.y) <= kEps;
}

// The kinds whose rotation and mirror the element supports.
bool rotatable(std::int32_t kind) {
    switch (kind) {
    case Kind::VertexListPlain:
    case Kind::BlockReference:
    case Kind::SectionDrawing:
    case Kind::Road:
    case Kind::Path:
        return false;
    default:
        return elementKindMask(kind) != 0;
    }
}

// Wider than `rotatable`: block references and section drawings can be moved but not turned or
// mirrored.
bool translatable(std::int32_t kind) {
    return elementKindMask(kind) != 0 && kind != Kind::VertexListPlain && kind != Kind::Road &&
           kind != Kind::Path;
}

// A marked point (sub-kind 0x10000 or 0x20000) that is moved becomes a plain
// sub-kind 0x40000 point in the default point colour.
void unmarkMovedPoint(ItemHeader* record) {
    if (record->kind != Kind::Point) return;
    auto* p = reinterpret_cast<PointItem*>(record);
    if (!(p->props.flags & (ItemFlag::PointSubKind1 | ItemFlag::PointSubKind2))) return;
    // Keeps the style bits and replaces the whole sub-kind half: flags 0x10003 become 0x40003.
    p->props.flags = (p->props.flags & kLowBits) | ItemFlag::PointSubKind3;
    if (currentDocument) p->props.colour = currentDocument->defaultPoint.props.colour;
}

// A moved block model loses its roof and wall parts, which the surface
// build makes again.
void afterTransform(ItemHeader* record) {
    // Has to follow the transform, as the parts cleared here would no longer fit the moved
    // outline.
    if (record->kind == Kind::BlockModel) clearBlockModelParts(reinterpret_cast<BlockModelItem*>(record));
}

// The outline of a feature as a temporary polyline from the defaults, with
// the feature's property block.  The caller frees its vertex list.
void outlinePolyline(const ItemHeader* feature, VertexListItem& outline) {
    // The defaults are loaded first, so the caller gets a polyline it can free even when the
    // feature yields no outline.
    initItemFromDefaults(Kind::Polyline, &outline.header, false);
    FeatureOutlineRef ref;
    if (!featureOutlineOf(feature, ref)) return;
    if (ref.props) outline.props = *ref.props;
    const Point3D* nodes = handleData<Point3D>(ref.nodes);
    // The copy stops at the smaller of the recorded count and what the storage holds: a count of 6
    // with room for 4 points copies 4.
    const int room = getHandleSize(ref.nodes) / static_cast<int>(sizeof(Point3D));
    for (int i = 0; nodes && i < ref.count && i < room; ++i) setCurveVertex(&outline, &nodes[i], i);
}

}  // namespace

// Variants share a bit (both dimension kinds 0x4, both text kinds 0x8, circle and arc 0x10), so a
// mask narrows a search but cannot tell these apart. The result 0 also serves as the test for
// kinds an element cannot hold: `heldRecordSize` then gives 0 and no block is allocated. A new
// kind needs a bit here before anything else in the class accepts it.
std::uint32_t elementKindMask(std::int32_t kind) {
    switch (kind) {
    case Kind::Point:
        return 0x1;
    case Kind::Line:
        return 0x2;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return 0x4;
    case Kind::Text:
    case Kind::TextVariant:
        return 0x8;
    case Kind::Circle:
    case Kind::Arc:
        return 0x10;
    case Kind::Polyline:
        return 0x20;
    case Kind::ArcPolyline:
        return 0x40;
    case Kind::Spline:
        return 0x80;
    case Kind::Freehand:
        return 0x100;
    case Kind::VertexListPlain:
        return 0x200;
    case Kind::Hatch:
        return 0x400;
    case Kind::SectionDrawing:
        return 0x800;
    case Kind::BlockReference:
        return 0x1000;
    case Kind::Block:
        return 0x2000;
    case Kind::Road:
        return 0x4000;
    case Kind::Path:
        return 0x8000;
    case Kind::BlockModel:
        return 0x10000;
    case Kind::Plateau:
        return 0x20000;
    case Kind::HousePlot:
        return 0x40000;
    case Kind::ContourLine:
        return 0x80000;
    case Kind::SiteBoundary:
        return 0x100000;
    case Kind::LaneSegment:
        return 0x200000;
    case Kind::Lane:
        return 0x400000;
    case Kind::Crossing:
        return 0x800000;
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ life cycle

ElementRef::~ElementRef() {
    release();
    // `release` skips a block whose lock count is not 0, so the destructor asks for the block to
    // be freed itself.
    record_.free();
}

// Assignment begins by releasing the target, which works here because the default member values
// already form an empty element.
ElementRef::ElementRef(const ElementRef& other) { *this = other; }

ElementRef& ElementRef::operator=(const ElementRef& other) {
    // Without this test the release below would destroy the record about to be copied.
    if (this == &other) return *this;
    release();
    if (!other.isEmpty()) {
        // Locking is not a const operation on the block, hence the cast. The source stays locked
        // while `assign` reads from it and is unlocked straight after.
        auto& source = const_cast<DMemBlock&>(other.record_);
        const auto* held = static_cast<const ItemHeader*>(source.lock());
        assign(held, other.index_);
        source.unlock();
    }
    // Copied outside the branch because an empty element can carry an index too, given by
    // `setIndex`.
    index_ = other.index_;
    return *this;
}

// A positive lock count still gives the record; a negative one gives null, which the other methods
// treat like an empty element.
ItemHeader* ElementRef::held() const {
    if (isEmpty() || record_.lockCount < 0) return nullptr;
    return static_cast<ItemHeader*>(record_.data);
}

std::int32_t ElementRef::kind() const {
    const ItemHeader* h = held();
    return h ? h->kind : 0;
}

bool ElementRef::isEmpty() const { return !record_.data || record_.byteSize() == 0; }

// The owned buffers go before the block that points to them. A block that is locked keeps its
// record, but the index is reset in either case.
void ElementRef::release() {
    if (ItemHeader* h = held(); h && record_.lockCount == 0) {
        releaseHeldRecord(h);
        record_.free();
    }
    index_ = -1;
}

// Callers release the old record first, since nothing here frees what it owned. A kind without a
// bit has size 0 and fails before any allocation.
bool ElementRef::allocateRecord(std::int32_t kind) {
    const std::size_t size = heldRecordSize(kind);
    if (size == 0 || !record_.allocate(static_cast<std::int64_t>(size))) return false;
    layOutEmpty(kind, record_.data);
    return true;
}

// The null test comes before the release, so a null record leaves the element as it was. The
// record must not be the one this element holds: `release` would free it before the copy is made.
// The mask is set to 0 first and gets its bit only once the copy exists, so a failed allocation
// reports 0.
void ElementRef::assign(const ItemHeader* record, std::int32_t index, std::uint32_t* kindMask) {
    if (!record) return;
    release();
    if (kindMask) *kindMask = 0;
    if (!allocateRecord(record->kind)) return;
    copyItemRecord(static_cast<ItemHeader*>(record_.data), record);
    index_ = index;
    if (kindMask) *kindMask = elementKindMask(record->kind);
}

bool ElementRef::createOfKind(std::int32_t kind, std::uint32_t* kindMask) {
    release();
    if (kindMask) *kindMask = 0;
    if (!allocateRecord(kind)) return false;
    auto* record = static_cast<ItemHeader*>(record_.data);
    initItemFromDefaults(kind, record, false);
    // Set again after the defaults so that the requested kind stands whatever they wrote to the
    // header.
    record->kind = kind;
    if (kindMask) *kindMask = elementKindMask(kind);
    return true;
}

bool ElementRef::loadFromDatabase(std::int32_t kind, std::int32_t index) {
    // Tested before `createOfKind`, which would already discard the held record.
    if (index < 0) return false;
    if (!createOfKind(kind)) return false;
    auto* record = static_cast<ItemHeader*>(record_.data);
    // The copy brings its own buffers: the empty ones of the new record go.
    if (kind != Kind::Lane && kind != Kind::Crossing && kind != Kind::LaneSegment) releaseItemBuffers(record);
    // The slot holds no item: the prepared record is dropped again, so the caller never sees bare
    // defaults as if they had been loaded.
    if (getItemRecord(record, kind, index) == 0) {
        release();
        return false;
    }
    index_ = index;
    return true;
}

// ------------------------------------------------------------------ database

void ElementRef::deleteFromDatabase(bool redraw) {
    ItemHeader* heldRecord = held();
    // An index below 0 means the record has no slot in the table, so there is nothing to delete.
    if (!heldRecord || index_ < 0) return;
    const std::int32_t kind = heldRecord->kind;
    int count = 0;
    switch (kind) {
    case Kind::Point: {
        // The lock spans the whole case because `db` is read again after `deleteItem`, for its
        // flags and item id.
        lockKindTable(Kind::Point);
        const ItemHeader* db = kindRecordHeader(kind, index_, count);
        if (db && db->state > 0) deleteItem(kind, index_, redraw);
        const auto* point = reinterpret_cast<const PointItem*>(db);
        if (db && heldRecord->state < 0 && (point->props.flags & kSurfacePointFlag) && currentDocument)
            discardChangedPointCopy(db->itemId);
        unlockKindTable(Kind::Point);
        return;
    }
    case Kind::ContourLine: {
        // Here the surface copy is discarded before the item is deleted, the reverse of the point
        // case, and the contour is deleted without a redraw whatever the caller asked for.
        lockKindTable(Kind::ContourLine);
        const ItemHeader* db = kindRecordHeader(kind, index_, count);
        const auto* contour = reinterpret_cast<const ContourLine*>(db);
        if (db && heldRecord->state < 0 && (contour->props.flags & kSurfaceContourFlag) && currentDocument)
            discardChangedContourCopy(db->itemId);
        if (db && db->state > 0) deleteItem(kind, index_, false);
        unlockKindTable(Kind::ContourLine);
        return;
    }
    case Kind::SectionDrawing: {
        // Deleted in place under the undo rule of the insertion.
        ItemHeader* db = kindRecordHeader(kind, index_, count);
        DocumentRecord* doc = currentDocument;
        if (!db || !doc) return;
        // Runs before the state changes, while the record still says it is selected.
        if (redraw && db->state == StateSelected) drawItemHighlight(kind, index_);
        if (db->state <= 0) return;
        // With current serial 12, a drawing made under 12 gets serial 0 and its slot is reported
        // free below, because undo has no earlier state to return to. One from serial 9 is stamped
        // 12 and stays in its slot as deleted, so that undoing operation 12 can restore it.
        stampRecordSerial(*db, db->serial == doc->currentSerial ? 0 : doc->currentSerial);
        db->state = StateDeleted;
        noteItemTablesChanged();
        if (db->serial == 0) noteSlotFreed(kind, index_);
        if (redraw) redrawItem(kind, index_, 0, kRedrawStep);
        return;
    }
    case Kind::BlockModel: {
        const ItemHeader* db = kindRecordHeader(kind, index_, count);
        if (db && db->state > 0) deleteItem(kind, index_, redraw);
        return;
    }
    // These kinds can be held, but deleting them through an element does nothing.
    case Kind::Block:
    case Kind::LaneSegment:
        return;
    default:
        break;
    }
    if (elementKindMask(kind) == 0) return;
    const bool text = kind == Kind::Text || kind == Kind::TextVariant;
    // Both text kinds lock the table of `Kind::Text`. The state is copied out under the lock, so
    // the deletion below no longer needs the record pointer.
    if (text) lockKindTable(Kind::Text);
    const ItemHeader* db = kindRecordHeader(kind, index_, count);
    const ItemState state = db ? db->state : StateFree;
    if (redraw && state == StateSelected) drawItemHighlight(kind, index_);
    if (text) unlockKindTable(Kind::Text);
    if (state > 0) deleteItem(kind, index_, redraw);
}

std::int32_t ElementRef::insertIntoDatabase(bool replace, bool redraw) {
    ItemHeader* heldRecord = held();
    if (!heldRecord) return -1;
    const std::int32_t kind = heldRecord->kind;
    if (kind < 1 || kind > 33) return -1;
    switch (kind) {
    // Section drawings, roads, paths, blocks and lane segments can be held and edited but not
    // inserted this way. Returning before any deletion keeps the old item even when `replace` is
    // set.
    case Kind::BoundaryAlias:
    case Kind::VertexListScratch:
    case Kind::Block:
    case Kind::SectionDrawing:
    case Kind::IndexTriples:
    case Kind::MarkedPoints:
    case Kind::Unused20:
    case Kind::Road:
    case Kind::Path:
    case Kind::Unused29:
    case Kind::LaneSegment:
        return -1;
    default:
        break;
    }
    // `replace` with an index of -1 is a plain insertion.
    const bool replacing = replace && index_ >= 0;
    // Each case calls this at its own point, since a plateau may still be refused after its
    // outline is built.
    auto deleteOld = [&]() {
        if (replacing) deleteFromDatabase(redraw);
    };
    std::int32_t result = -1;
    VertexListItem outline;
    switch (kind) {
    case Kind::BlockModel: {
        const auto* model = reinterpret_cast<const BlockModelItem*>(heldRecord);
        deleteOld();
        outlinePolyline(heldRecord, outline);
        // Only the temporary outline is normalized; the held model keeps its own point order.
        normalizeItemPolygon(&outline);
        result = insertNewObject(&outline, kind, model->elevation, model->referenceNode, heldRecord, index_);
        freeVertexList(&outline);
        return result;
    }
    case Kind::Plateau: {
        const auto* plateau = reinterpret_cast<const PlateauItem*>(heldRecord);
        outlinePolyline(heldRecord, outline);
        // Tested before the old plateau is deleted, so a refused outline returns -1 and leaves the
        // database as it was.
        if (polylineCrossesOthers(&outline, index_)) {
            freeVertexList(&outline);
            return -1;
        }
        copyChainProfiles(&outline, heldRecord, -1);
        deleteOld();
        result = insertNewObject(&outline, kind, plateau->level, 0, heldRecord, index_);
        freeVertexList(&outline);
        return result;
    }
    case Kind::HousePlot: {
        const auto* plot = reinterpret_cast<const HousePlotItem*>(heldRecord);
        deleteOld();
        outlinePolyline(heldRecord, outline);
        // As for the other outline features, the polyline supplies the shape while the held record
        // is handed over for the rest; the polyline's vertices are temporary and freed on each way
        // out.
        result = insertNewObject(&outline, kind, plot->baseLevel, 0, heldRecord, index_);
        freeVertexList(&outline);
        return result;
    }
    case Kind::SiteBoundary:
        // The database replaces the site boundary itself.
        outlinePolyline(heldRecord, outline);
        result = insertNewObject(&outline, kind, 0.0, 0, heldRecord, index_);
        freeVertexList(&outline);
        return result;
    default:
        deleteOld();
        result = static_cast<std::int32_t>(insertItem(kind, heldRecord));
        // The highlight follows the state of the held copy, so an item that was selected when it
        // was loaded appears selected again after it is replaced.
        if (result >= 0 && heldRecord->state == StateSelected) drawItemHighlight(kind, result);
        return result;
    }
}

// ------------------------------------------------------------------ settings

std::uint32_t ElementRef::setStyleFlags(std::uint32_t setBits, std::uint32_t clearBits) {
    ItemHeader* heldRecord = held();
    if (!heldRecord) return 0;
    std::uint32_t* flags = flagsWordOf(heldRecord);
    if (!flags) return 0;
    // Clearing comes before setting, so a bit named in both ends up set: flags 0x20006 with set
    // 0x5 and clear 0x4 go to 0x20002 and then 0x20007. High bits in either argument are masked
    // away.
    if (clearBits & kLowBits) *flags &= ~(clearBits & kLowBits);
    *flags |= setBits & kLowBits;
    return *flags;
}

std::int32_t ElementRef::setSelected(bool selected) {
    ItemHeader* heldRecord = held();
    if (!heldRecord) return 0;
    const ItemState target = selected ? StateSelected : StateNormal;
    const ItemState opposite = selected ? StateNormal : StateSelected;
    // Only the exact opposite state is switched, so a record marked deleted is not brought back to
    // life by selecting it. The return value is the requested state even when nothing changed.
    if (heldRecord->state == opposite) heldRecord->state = target;
    return target;
}

// ------------------------------------------------------------------ transforms

void ElementRef::rotate(const Point2D& pivot, double radians) {
    // The three transforms share one order: refuse unsupported kinds before touching anything,
    // unmark a marked point, transform, then clear what no longer fits. A refused kind therefore
    // keeps its sub-kind as well.
    ItemHeader* heldRecord = held();
    if (!heldRecord || !rotatable(heldRecord->kind)) return;
    unmarkMovedPoint(heldRecord);
    rotateItem(heldRecord, pivot, radians);
    afterTransform(heldRecord);
}

void ElementRef::mirror(const LineItem& axis, const Point2D& normal) {
    ItemHeader* heldRecord = held();
    if (!heldRecord || !rotatable(heldRecord->kind)) return;
    unmarkMovedPoint(heldRecord);
    mirrorItem(heldRecord, axis, normal);
    afterTransform(heldRecord);
}

void ElementRef::translate(double dx, double dy) {
    ItemHeader* heldRecord = held();
    // Uses the wider test, so section drawings and block references pass here though `rotate` and
    // `mirror` refuse them.
    if (!heldRecord || !translatable(heldRecord->kind)) return;
    unmarkMovedPoint(heldRecord);
    translateAnyItem(heldRecord, dx, dy);
    afterTransform(heldRecord);
}

// ------------------------------------------------------------------ shape queries

bool ElementRef::enclosesArea() const {
    const ItemHeader* h = held();
    if (!h) return false;
    switch (h->kind) {
    // These kinds count by kind alone; only polylines, splines and freehand lines have their end
    // points compared.
    case Kind::Circle:
    case Kind::Text:
    case Kind::TextVariant:
    case Kind::Hatch:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
    case Kind::LaneSegment:
    case Kind::Lane:
    case Kind::Crossing:
        return true;
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Freehand:
        return vertexListClosed(*reinterpret_cast<const VertexListItem*>(h));
    default:
        return false;
    }
}

bool ElementRef::hasFirstSubKind() const {
    const ItemHeader* h = held();
    if (!h) return false;
    switch (h->kind) {
    // Texts answer true whatever their flags say; the kinds below depend on the flag.
    case Kind::Text:
    case Kind::TextVariant:
        return true;
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Hatch:
    case Kind::Freehand:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        const PropertyBlock* props = getItemPropPtr(h);
        return props && (props->flags & ItemFlag::PointSubKind1) != 0;
    }
    default:
        return false;
    }
}

bool ElementRef::setRectangle(double x1, double y1, double x2, double y2) {
    ItemHeader* h = held();
    if (!h || h->kind != Kind::Polyline) return false;
    auto* polyline = reinterpret_cast<VertexListItem*>(h);
    // The corners may come in any order: (4, 1) and (0, 3) give (0, 3), (4, 3), (4, 1), (0, 1) and
    // again (0, 3). The repeated fifth point is what makes `vertexListClosed` accept the result.
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const double xs[5] = {minX, maxX, maxX, minX, minX};
    const double ys[5] = {maxY, maxY, minY, minY, maxY};
    // A polyline that already has five vertices keeps its storage. Only x and y are written below,
    // which is how the elevations survive.
    if (polyline->vertexCount != 5) {
        if (!polyline->vertices) polyline->vertices = newHandle(0);
        setHandleSize(polyline->vertices, 5 * static_cast<int>(sizeof(Point3D)));
        polyline->vertexCount = 5;
    }
    Point3D* v = handleData<Point3D>(polyline->vertices);
    for (int i = 0; i < 5; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
    }
    return true;
}

// ------------------------------------------------------------------ free functions

bool featureOutline(const ItemHeader* record, const Point3D*& points, std::int32_t& count) {
    if (!record) return false;
    switch (record->kind) {
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
        break;
    default:
        return false;
    }
    FeatureOutlineRef ref;
    featureOutlineOf(record, ref);
    // The pointer leads into the record's own storage: it is borrowed, and must not be used once
    // the record is released or its nodes are resized.
    points = ref.nodes ? handleData<Point3D>(ref.nodes) : nullptr;
    // A recorded count of 8 with storage for 5 points gives 5, and a negative count gives 0, so
    // callers can loop to `count` without a check of their own.
    count = ref.nodes ? std::clamp(ref.count, 0, getHandleSize(ref.nodes) / static_cast<int>(sizeof(Point3D)))
                      : 0;
    return true;
}

bool featureOutline2D(const ItemHeader* record, Handle& points, std::int32_t& count) {
    const Point3D* nodes = nullptr;
    std::int32_t n = 0;
    if (!featureOutline(record, nodes, n)) return false;
    // A handle created here passes to the caller, who has to free it; a handle passed in is reused
    // at its new size.
    if (!points) points = newHandle(0);
    setHandleSize(points, n * static_cast<int>(sizeof(Point2D)));
    Point2D* out = handleData<Point2D>(points);
    // With no outline points `n` is 0, so the null `nodes` is never read.
    for (int i = 0; i < n; ++i) out[i] = {nodes[i].x, nodes[i].y};
    count = n;
    return true;
}

void constructTextParts(DBText* text) {
    // A valid string marks the parts as already made, so calling this again on a finished text
    // does not initialize it a second time and lose what it owns.
    if (text && !text->text.isValid()) initTextItem(text);
}

void releaseTextParts(DBText* text) {
    // Only the parts are released; the memory of the text record itself stays with the caller.
    if (!text) return;
    text->text.release();
    text->lines.free();
}
