/*
 * Stores the members of a block as records packed in lists, one list for each group of kinds that
 * share a record type, and copies, shifts and releases them together with the buffers they own.
 * addItemToBlock is the way in: it finds the list by kind, makes room and lets copyItemInto build
 * a deep copy in the next slot; whole-block copies feed their members through it one by one. The
 * document's feedback block and a single holding block swap contents by clearing the target and
 * then copying. Members have to be released before their list shrinks, since only the records know
 * their buffers.
 */
#include "database/blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/feature_records.h"
#include "database/hatch_helpers.h"
#include "database/record_copies.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "terrain/terrain_elevation.h"

namespace {

// Shared by the whole program through holdingBlock(); its kind and empty lists come from
// initHoldingBlock, so that call has to precede any save into it.
BlockItem gHoldingBlock;

// Nothing checks that T fits the list: the caller must pair them as blockMemberMemorySize does,
// such as PointItem with list 0, or the stride is wrong.
template <class T>
T* listRecords(const BlockMemberList& list) {
    return handleData<T>(list.members);
}

// Faces of a side: a new array with every face's points duplicated.
Handle duplicateFaces(Handle faces, int count) {
    // This first copy is shallow and still holds the source's point Handles. The loop gives every
    // face its own, otherwise both records would free the same points.
    Handle copy = duplicateHandle(faces);
    SlopeFace* f = handleData<SlopeFace>(copy);
    const int room = copy ? getHandleSize(copy) / static_cast<int>(sizeof(SlopeFace)) : 0;
    // Faces beyond the count are spare storage: the copy must not point at
    // the source's point buffers there.
    for (int i = 0; f && i < room; ++i) f[i].points = i < count ? duplicateHandle(f[i].points) : nullptr;
    return copy;
}

// Works on two levels like duplicateFaces: the entry array is copied first, then the points of
// each counted entry, and entries in spare room get null.
void duplicatePointListList(PointListList& list) {
    list.entries = duplicateHandle(list.entries);
    PointListEntry* e = handleData<PointListEntry>(list.entries);
    const int room = list.entries ? getHandleSize(list.entries) / static_cast<int>(sizeof(PointListEntry)) : 0;
    for (int i = 0; e && i < room; ++i) e[i].points = i < list.count ? duplicateHandle(e[i].points) : nullptr;
}


void translateOutline(Handle nodes, int count, double dx, double dy) {
    Point3D* p = handleData<Point3D>(nodes);
    // Stops at the smaller of the count and the room in the Handle; z is not touched, as the shift
    // is horizontal.
    const int room = nodes ? getHandleSize(nodes) / static_cast<int>(sizeof(Point3D)) : 0;
    for (int i = 0; p && i < count && i < room; ++i) {
        p[i].x += dx;
        p[i].y += dy;
    }
}

void translateText(DBText& t, double dx, double dy) {
    t.box.x += dx;
    t.box.y += dy;
    // The corners depend on the anchor that has just moved, so the old ones are dropped and worked
    // out again.
    t.box.invalidate();
    t.box.calcCorners();
}

void translateVertexList(VertexListItem& v, double dx, double dy) {
    // The element size depends on the kind, so it has to be known before the room can be counted;
    // a kind without vertex elements ends here.
    const std::size_t size = vertexElementSize(v.header.kind);
    if (size == 0 || !v.vertices) return;
    const int room = getHandleSize(v.vertices) / static_cast<int>(size);
    const int n = v.vertexCount < room ? v.vertexCount : room;
    switch (v.header.kind) {
    case Kind::Polyline:
    case Kind::VertexListPlain:
        translateOutline(v.vertices, n, dx, dy);
        break;
    case Kind::ArcPolyline: {
        ArcVertex* a = handleData<ArcVertex>(v.vertices);
        for (int i = 0; i < n; ++i) {
            // The centre and the direction point are positions too, not offsets, so they move with
            // the vertex and the arc keeps its shape.
            for (Point3D* p : {&a[i].point, &a[i].centre, &a[i].directionPoint}) {
                p->x += dx;
                p->y += dy;
            }
        }
        break;
    }
    case Kind::Spline:
    case Kind::Freehand: {
        CurveNode* c = handleData<CurveNode>(v.vertices);
        for (int i = 0; i < n; ++i) {
            c[i].start.x += dx;
            c[i].start.y += dy;
            c[i].end.x += dx;
            c[i].end.y += dy;
        }
        break;
    }
    default:
        break;
    }
}

// Grows member list k when it is full: to twice its count, at least by
// kBlockListGrowth records, and by only those near the handle size limit;
// false when the list is not kept or cannot grow. Doubling lets a paste of
// many items copy each record a bounded number of times; only the count is
// ever saved, never the room behind it.
bool makeRoom(BlockItem* block, int k) {
    const int size = blockMemberMemorySize(k);
    if (size == 0) return false;
    BlockMemberList& list = block->lists[k];
    if (!list.members) list.members = newHandle(0);
    if (list.count >= blockListCapacity(block, k)) {
        // Computed in 64 bits, so the product cannot wrap before it is compared with the limit. An
        // empty list asks for kBlockListGrowth records; once the count exceeds that number,
        // doubling is the larger request.
        const long long least = static_cast<long long>(list.count) + kBlockListGrowth;
        long long bytes = std::max(least, 2LL * list.count) * size;
        if (bytes > blockListByteLimit) bytes = least * size;
        if (bytes > blockListByteLimit) return false;
        setHandleSize(list.members, static_cast<std::int32_t>(bytes));
    }
    return true;
}

// Points, lines, circles and arcs, and block references own no buffers: their
// lists are emptied without a walk over their members.
bool membersOwnBuffers(int k) {
    return k != blockListOfKind(Kind::Point) && k != blockListOfKind(Kind::Line) &&
           k != blockListOfKind(Kind::Circle) && k != blockListOfKind(Kind::BlockReference);
}

void releaseListMembers(BlockItem* block) {
    for (int k = 0; k < BlockMemberListCount; ++k) {
        BlockMemberList& list = block->lists[k];
        // A size of 0 skips the walk for members without buffers and for lists that are not kept,
        // but the count is still reset below.
        const int size = membersOwnBuffers(k) ? blockMemberMemorySize(k) : 0;
        auto* bytes = handleData<unsigned char>(list.members);
        const int n = list.count < blockListCapacity(block, k) ? list.count : blockListCapacity(block, k);
        for (int i = 0; size && bytes && i < n; ++i) {
            auto* member = reinterpret_cast<ItemHeader*>(bytes + static_cast<std::size_t>(i) * size);
            // Every slot of the text list holds a constructed text, even one
            // whose read stopped before its kind was set or that read a wrong
            // kind: release it as a text.
            if (k == blockListOfKind(Kind::Text) && member->kind != Kind::TextVariant)
                member->kind = Kind::Text;
            // Every slot of the lane and crossing lists holds a constructed
            // record, whose lists only its destructor ends.
            if (k == blockListOfKind(Kind::Lane))
                reinterpret_cast<DBLane*>(member)->~DBLane();
            else if (k == blockListOfKind(Kind::Crossing))
                destroyCrossings(reinterpret_cast<DBCrossing*>(member), 1);
            else
                releaseItemBuffers(member);
        }
        // Only the count goes to 0 here; the storage keeps its size and stale bytes, so the
        // callers shrink or dispose it next.
        list.count = 0;
    }
}

void copyBlockInOrder(BlockItem* target, const BlockItem* source) {
    // List numbers 1, 2, 4, 3, 5, 6, 7, 8, 10, 9, 11 to 17, 0-based here.
    static const int order[] = {0, 1, 3, 2, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16};
    // Runs over every list in the order above, including the dimensions, lanes and crossings that
    // addItemToBlock leaves out when it is handed a whole block. A member that cannot be added is
    // passed over and the rest still follow.
    for (int k : order) {
        const int size = blockMemberMemorySize(k);
        const BlockMemberList& list = source->lists[k];
        const auto* bytes = handleData<unsigned char>(list.members);
        const int n = list.count < blockListCapacity(source, k) ? list.count : blockListCapacity(source, k);
        for (int i = 0; size && bytes && i < n; ++i)
            addItemToBlock(target,
                           reinterpret_cast<const ItemHeader*>(bytes + static_cast<std::size_t>(i) * size));
    }
}

}  // namespace

// Null stays null and an empty Handle gives a new empty one. The bytes are copied as they are, so
// Handles stored inside the data still point at the source's buffers and the caller must duplicate
// those itself.
Handle duplicateHandle(Handle h) {
    if (!h) return nullptr;
    const std::int32_t size = getHandleSize(h);
    Handle copy = newHandle(size);
    if (size > 0) std::memcpy(copy->data, h->data, static_cast<std::size_t>(size));
    return copy;
}

// Kinds with the same record type share a list: circles and arcs are both CircleItem records, so
// both go to list 3. A kind that blocks do not keep gives -1, for which blockMemberMemorySize
// returns 0, and callers test that before they index a list.
int blockListOfKind(ItemKind kind) {
    switch (kind) {
    case Kind::Point:
        return 0;
    case Kind::Line:
        return 1;
    case Kind::Text:
    case Kind::TextVariant:
        return 2;
    case Kind::Circle:
    case Kind::Arc:
        return 3;
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return 4;
    case Kind::Hatch:
        return 5;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return 6;
    case Kind::BlockReference:
        return 7;
    case Kind::Road:
        return 8;
    case Kind::Path:
        return 9;
    case Kind::BlockModel:
        return 10;
    case Kind::Plateau:
        return 11;
    case Kind::HousePlot:
        return 12;
    case Kind::ContourLine:
        return 13;
    case Kind::LaneSegment:
        return 14;
    case Kind::Lane:
        return 15;
    case Kind::Crossing:
        return 16;
    default:
        return -1;
    }
}

// These sizes are the strides of the packed lists and have to agree with blockListOfKind and with
// the type that copyItemInto writes. A size that is too small would make neighbouring members
// overlap.
int blockMemberMemorySize(int list) {
    switch (list) {
    case 0:
        return sizeof(PointItem);
    case 1:
        return sizeof(LineItem);
    case 2:
        return sizeof(DBText);
    case 3:
        return sizeof(CircleItem);
    case 4:
        return sizeof(VertexListItem);
    case 5:
        return sizeof(HatchItem);
    case 6:
        return sizeof(DimensionRecord);
    case 7:
        return sizeof(BlockReferenceItem);
    case 8:
        return sizeof(RoadItem);
    case 9:
        return sizeof(PathItem);
    case 10:
        return sizeof(BlockModelItem);
    case 11:
        return sizeof(PlateauItem);
    case 12:
        return sizeof(HousePlotItem);
    case 13:
        return sizeof(ContourLine);
    case 14:
        return sizeof(DBLaneSegment);
    case 15:
        return sizeof(DBLane);
    case 16:
        return sizeof(DBCrossing);
    default:
        return 0;
    }
}

// Kept out of line: inlined into the member loops below, GCC reports their
// reads of the member lists as out of bounds.
[[gnu::noinline]] int blockListCapacity(const BlockItem* block, int list) {
    // Counts whole records only: a Handle of 1000 bytes with records of 48 bytes holds 20. Loops
    // take the smaller of this and the stored count, so a wrong count cannot lead past the
    // storage.
    const int size = blockMemberMemorySize(list);
    if (!block || size == 0 || list < 0 || list >= BlockMemberListCount) return 0;
    return getHandleSize(block->lists[list].members) / size;
}

// Replaces the Handles without releasing what they held, so it suits a new block or one already
// freed; the header is left to the caller.
void initBlockRecord(BlockItem* block) {
    if (!block) return;
    for (BlockMemberList& list : block->lists) {
        list.count = 0;
        list.members = newHandle(0);
    }
}

// The members give up their own buffers first, then the lists shrink to nothing. The list Handles
// stay, so the block can be filled again at once.
void clearBlockMembers(BlockItem* block) {
    if (!block) return;
    releaseListMembers(block);
    for (BlockMemberList& list : block->lists) setHandleSize(list.members, 0);
}

// Like clearBlockMembers, but the list Handles go as well, so the block needs initBlockRecord
// before it is used again.
void freeBlockRecord(BlockItem* block) {
    if (!block) return;
    releaseListMembers(block);
    for (BlockMemberList& list : block->lists) disposeHandle(list.members);
}

int blockMemberCount(const BlockItem* block) {
    if (!block) return 0;
    int n = 0;
    for (const BlockMemberList& list : block->lists) n += list.count;
    return n;
}

// Writes a deep copy into a slot that must be large enough for the source's kind. Old contents are
// mostly overwritten without being released, so the slot should hold nothing that owns buffers. A
// kind without a branch returns false and leaves the slot untouched.
bool copyItemInto(ItemHeader* target, const ItemHeader* source) {
    if (!target || !source) return false;
    switch (source->kind) {
    case Kind::Point:
    // A hotspot can be copied here but has no list in a block, so addItemToBlock turns it away
    // before it gets this far.
    case Kind::Hotspot:
        std::memcpy(static_cast<void*>(target), source, sizeof(PointItem));
        return true;
    case Kind::Line:
        std::memcpy(static_cast<void*>(target), source, sizeof(LineItem));
        return true;
    case Kind::Circle:
    case Kind::Arc:
        std::memcpy(static_cast<void*>(target), source, sizeof(CircleItem));
        return true;
    case Kind::BlockReference:
        std::memcpy(static_cast<void*>(target), source, sizeof(BlockReferenceItem));
        return true;
    case Kind::Text:
    case Kind::TextVariant:
        copyTextRecord(reinterpret_cast<DBText*>(target), *reinterpret_cast<const DBText*>(source));
        return true;
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand: {
        auto* v = reinterpret_cast<VertexListItem*>(target);
        // The pattern for the cases below: copy the whole record, then replace each Handle by a
        // duplicate of what it points to. Just after the memcpy the field still names the source's
        // buffer, which is why it can serve as the argument.
        std::memcpy(static_cast<void*>(v), source, sizeof(VertexListItem));
        v->vertices = duplicateHandle(v->vertices);
        return true;
    }
    case Kind::Hatch: {
        auto* h = reinterpret_cast<HatchItem*>(target);
        std::memcpy(static_cast<void*>(h), source, sizeof(HatchItem));
        h->outline = duplicateHandle(h->outline);
        h->hatchLines = duplicateHandle(h->hatchLines);
        return true;
    }
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        auto* d = reinterpret_cast<DimensionRecord*>(target);
        // copyDimensionRecord writes into an existing text, and a new slot may not contain one
        // yet; a text that is already valid is kept and reused.
        if (!d->text.text.isValid()) initTextItem(&d->text);
        copyDimensionRecord(d, reinterpret_cast<const DimensionRecord*>(source));
        return true;
    }
    case Kind::Road: {
        auto* r = reinterpret_cast<RoadItem*>(target);
        // Side lists and faces hold Handles inside their entries and take the two-level helpers;
        // the other buffers are flat. A Handle added to RoadItem needs its own line here, or copy
        // and source would share it and both release it.
        std::memcpy(static_cast<void*>(r), source, sizeof(RoadItem));
        r->nodes = duplicateHandle(r->nodes);
        r->centreLine = duplicateHandle(r->centreLine);
        r->edgeAngles = duplicateHandle(r->edgeAngles);
        r->edgeFlags = duplicateHandle(r->edgeFlags);
        duplicatePointListList(r->sideLists1);
        duplicatePointListList(r->sideLists2);
        r->faces0 = duplicateFaces(r->faces0, r->facesPerSide);
        r->faces1 = duplicateFaces(r->faces1, r->facesPerSide);
        return true;
    }
    case Kind::Path: {
        auto* p = reinterpret_cast<PathItem*>(target);
        std::memcpy(static_cast<void*>(p), source, sizeof(PathItem));
        p->nodes = duplicateHandle(p->nodes);
        p->centreLine = duplicateHandle(p->centreLine);
        p->values = duplicateHandle(p->values);
        p->edgeAngles = duplicateHandle(p->edgeAngles);
        p->edgeFlags = duplicateHandle(p->edgeFlags);
        return true;
    }
    case Kind::BlockModel: {
        auto* m = reinterpret_cast<BlockModelItem*>(target);
        std::memcpy(static_cast<void*>(m), source, sizeof(BlockModelItem));
        m->nodes = duplicateHandle(m->nodes);
        m->edgeAngles = duplicateHandle(m->edgeAngles);
        m->edgeFlags = duplicateHandle(m->edgeFlags);
        m->faces0 = duplicateFaces(m->faces0, m->facesPerSide);
        m->faces1 = duplicateFaces(m->faces1, m->facesPerSide);
        m->lines = duplicateHandle(m->lines);
        return true;
    }
    case Kind::Plateau: {
        auto* p = reinterpret_cast<PlateauItem*>(target);
        std::memcpy(static_cast<void*>(p), source, sizeof(PlateauItem));
        p->nodes = duplicateHandle(p->nodes);
        p->edgeAngles = duplicateHandle(p->edgeAngles);
        p->edgeFlags = duplicateHandle(p->edgeFlags);
        duplicatePointListList(p->lists1);
        duplicatePointListList(p->lists2);
        p->faces0 = duplicateFaces(p->faces0, p->facesPerSide);
        p->faces1 = duplicateFaces(p->faces1, p->facesPerSide);
        p->edgeLinks = duplicateHandle(p->edgeLinks);
        return true;
    }
    case Kind::HousePlot: {
        auto* h = reinterpret_cast<HousePlotItem*>(target);
        std::memcpy(static_cast<void*>(h), source, sizeof(HousePlotItem));
        h->nodes = duplicateHandle(h->nodes);
        h->edgeAngles = duplicateHandle(h->edgeAngles);
        h->edgeFlags = duplicateHandle(h->edgeFlags);
        h->edgeLinks = duplicateHandle(h->edgeLinks);
        return true;
    }
    case Kind::ContourLine: {
        // Constructed in place because assignContourLine works on an existing object, while the
        // slot is only bytes until now.
        auto* c = new (target) ContourLine();
        assignContourLine(c, *reinterpret_cast<const ContourLine*>(source));
        return true;
    }
    case Kind::LaneSegment: {
        // The target slot holds no segment yet: its link lists are made
        // before the deep copy.
        auto* segment = reinterpret_cast<DBLaneSegment*>(target);
        initLaneRecord(segment);
        copyLaneSegment(*segment, *reinterpret_cast<const DBLaneSegment*>(source));
        return true;
    }
    case Kind::Lane: {
        // The same for a lane: its segment list is made, then deep-copied.
        auto* lane = new (target) DBLane();
        lane->assign(*reinterpret_cast<const DBLane*>(source));
        return true;
    }
    case Kind::Crossing: {
        // And for a crossing: its four lists are made, then deep-copied.
        auto* crossing = reinterpret_cast<DBCrossing*>(target);
        constructEmptyCrossings(crossing, 1);
        crossing->assign(*reinterpret_cast<const DBCrossing*>(source));
        return true;
    }
    default:
        return false;
    }
}

// Makes room in one step before many items of a kind are added, so the list does not have to grow
// again and again. It asks for exactly count + more: 5 members and 10 more give room for 15. The
// count does not change, and a list that is already large enough is not shrunk.
bool reserveBlockMembers(BlockItem* block, ItemKind kind, int more) {
    const int k = blockListOfKind(kind);
    const int size = blockMemberMemorySize(k);
    if (!block || size == 0 || more < 0) return false;
    BlockMemberList& list = block->lists[k];
    if (!list.members) list.members = newHandle(0);
    const long long bytes = (static_cast<long long>(std::max(list.count, 0)) + more) * size;
    if (bytes > blockListByteLimit) return false;
    if (bytes > getHandleSize(list.members)) setHandleSize(list.members, static_cast<std::int32_t>(bytes));
    return true;
}

// A record of kind Block is not stored as such; its members are added one at a time. Any other
// record is copied into the next slot of its list. It must not lie in that same list, since
// growing the list can move the bytes it is read from.
bool addItemToBlock(BlockItem* block, const ItemHeader* record) {
    if (!block || !record) return false;
    if (record->kind == Kind::Block) {
        const auto* source = reinterpret_cast<const BlockItem*>(record);
        // List numbers 1, 2, 4, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14 (0-based
        // here): dimensions, lane segments, lanes and crossings stay behind.
        static const int order[] = {0, 1, 3, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13};
        // Adding a block to itself would lengthen the lists that the loop is walking and could
        // move them under its pointer.
        if (source == block) return false;
        bool all = true;
        for (int k : order) {
            const int size = blockMemberMemorySize(k);
            const BlockMemberList& list = source->lists[k];
            const auto* bytes = handleData<unsigned char>(list.members);
            const int n = list.count < blockListCapacity(source, k) ? list.count : blockListCapacity(source, k);
            // The call stands before the && so that it runs even after an earlier failure: the
            // remaining members are still added, and the result only tells whether all of them
            // were.
            for (int i = 0; bytes && i < n; ++i)
                all = addItemToBlock(block, reinterpret_cast<const ItemHeader*>(
                                                bytes + static_cast<std::size_t>(i) * size)) &&
                      all;
        }
        return all;
    }
    const int k = blockListOfKind(record->kind);
    if (k < 0 || !makeRoom(block, k)) return false;
    BlockMemberList& list = block->lists[k];
    // Taken only after makeRoom, because an address from before the growth could be out of date.
    auto* slot = reinterpret_cast<ItemHeader*>(handleData<unsigned char>(list.members) +
                                               static_cast<std::size_t>(list.count) * blockMemberMemorySize(k));
    if (!copyItemInto(slot, record)) return false;
    // Raised only after the copy has succeeded, so a slot that was not filled stays outside the
    // count and is not released later.
    ++list.count;
    return true;
}

void moveBlockMembers(BlockItem* block, double dx, double dy) {
    if (!block) return;
    // Limits every loop below to the records that are really in storage.
    auto count = [&](int k) { return std::min(block->lists[k].count, blockListCapacity(block, k)); };
    if (PointItem* p = listRecords<PointItem>(block->lists[0]))
        for (int i = 0; i < count(0); ++i) {
            p[i].position.x += dx;
            p[i].position.y += dy;
        }
    if (LineItem* l = listRecords<LineItem>(block->lists[1]))
        for (int i = 0; i < count(1); ++i) {
            l[i].start.x += dx;
            l[i].start.y += dy;
            l[i].end.x += dx;
            l[i].end.y += dy;
        }
    if (DBText* t = listRecords<DBText>(block->lists[2]))
        for (int i = 0; i < count(2); ++i) translateText(t[i], dx, dy);
    if (CircleItem* c = listRecords<CircleItem>(block->lists[3]))
        for (int i = 0; i < count(3); ++i) {
            c[i].centre.x += dx;
            c[i].centre.y += dy;
        }
    if (VertexListItem* v = listRecords<VertexListItem>(block->lists[4]))
        for (int i = 0; i < count(4); ++i) translateVertexList(v[i], dx, dy);
    if (HatchItem* h = listRecords<HatchItem>(block->lists[5]))
        for (int i = 0; i < count(5); ++i) {
            // The hatch lines are stored as finished points, so they shift along with the outline
            // and need not be generated again.
            translateOutline(h[i].outline, h[i].outlineCount, dx, dy);
            translateOutline(h[i].hatchLines, h[i].hatchPointCount, dx, dy);
        }
    if (DimensionRecord* d = listRecords<DimensionRecord>(block->lists[6]))
        for (int i = 0; i < count(6); ++i) {
            for (Point3D* p : dimensionPoints(d[i])) {
                p->x += dx;
                p->y += dy;
            }
            translateText(d[i].text, dx, dy);
            if (d[i].props.flags & ItemFlag::SpotElevation) {
                // A spot elevation shows the ground height at its point, so after the move the
                // height is looked up at the new place. If the lookup fails, the old z stays; the
                // dimension is updated in both cases.
                double z = d[i].p1.z;
                if (getElevationAt(d[i].p1.x, d[i].p1.y, z)) d[i].p1.z = z;
                updateDimension(&d[i], false, 0.0, 0.0, true);
            }
        }
    if (BlockModelItem* m = listRecords<BlockModelItem>(block->lists[10]))
        for (int i = 0; i < count(10); ++i) {
            // An interior line is two adjacent points, so the outline helper can shift the lines
            // as well: 3 lines are passed as 6 points.
            translateOutline(m[i].nodes, m[i].nodeCount, dx, dy);
            // Interior lines: two points each.
            translateOutline(m[i].lines, m[i].lineCount * 2, dx, dy);
        }
    if (PlateauItem* p = listRecords<PlateauItem>(block->lists[11]))
        for (int i = 0; i < count(11); ++i) translateOutline(p[i].nodes, p[i].nodeCount, dx, dy);
    if (HousePlotItem* h = listRecords<HousePlotItem>(block->lists[12]))
        for (int i = 0; i < count(12); ++i) translateOutline(h[i].nodes, h[i].nodeCount, dx, dy);
    if (ContourLine* c = listRecords<ContourLine>(block->lists[13]))
        for (int i = 0; i < count(13); ++i) {
            ContourPiece* p = c[i].pieces.lock();
            const int n = std::min(c[i].pieceCount, c[i].pieces._limit);
            for (int k = 0; p && k < n; ++k) {
                p[k].start.x += dx;
                p[k].start.y += dy;
                p[k].end.x += dx;
                p[k].end.y += dy;
            }
            c[i].pieces.unlock();
            // A pure shift does not change the extent, so the box moves with the pieces instead of
            // being measured again; entries 0 and 2 are x, 1 and 3 are y.
            c[i].box[0] += dx;
            c[i].box[1] += dy;
            c[i].box[2] += dx;
            c[i].box[3] += dy;
        }
}

// The caller owns the result and ends it with freeBlockRecord followed by delete, since the lists
// are not part of the allocation itself. Null comes back for a record of another kind or when
// memory runs out.
BlockItem* newBlockRecordCopy(const BlockItem* block) {
    if (!block || block->header.kind != Kind::Block) return nullptr;
    auto* copy = new (std::nothrow) BlockItem;
    if (!copy) return nullptr;
    *copy = *block;
    // The assignment above copied the source's list Handles. They are dropped here without being
    // freed, because they still belong to the source, and new empty lists take their place.
    for (BlockMemberList& list : copy->lists) list = BlockMemberList{};
    initBlockRecord(copy);
    copyBlockInOrder(copy, block);
    return copy;
}

BlockItem* holdingBlock() { return &gHoldingBlock; }

void initHoldingBlock() {
    // Earlier contents are forgotten, not released, so freeHoldingBlock has to come first if the
    // block was already in use.
    gHoldingBlock = BlockItem{};
    gHoldingBlock.header.kind = Kind::Block;
    initBlockRecord(&gHoldingBlock);
}

void freeHoldingBlock() { freeBlockRecord(&gHoldingBlock); }

void clearFeedbackBlock() {
    if (currentDocument) clearBlockMembers(&currentDocument->feedbackBlock);
}

void copyBlockIntoFeedback(const BlockItem* block) {
    // Copying the feedback block into itself would clear the source before anything was read, so
    // that case returns early. copyFeedbackIntoBlock needs the same test.
    if (!currentDocument || !block || block == &currentDocument->feedbackBlock) return;
    clearBlockMembers(&currentDocument->feedbackBlock);
    copyBlockInOrder(&currentDocument->feedbackBlock, block);
}

void copyFeedbackIntoBlock(BlockItem* block) {
    if (!currentDocument || !block || block == &currentDocument->feedbackBlock) return;
    clearBlockMembers(block);
    copyBlockInOrder(block, &currentDocument->feedbackBlock);
}

// Replaces whatever was held before, so only the latest save can be brought back. Both directions
// copy, so the held members survive a restore and can be restored again.
void saveFeedbackToHoldingBlock() { copyFeedbackIntoBlock(&gHoldingBlock); }

void restoreFeedbackFromHoldingBlock() { copyBlockIntoFeedback(&gHoldingBlock); }

namespace {
const CircleItem* singleFeedbackArc() {
    if (!currentDocument) return nullptr;
    const BlockItem& fb = currentDocument->feedbackBlock;
    // List 3 also takes full circles, so one circle passes as well; what the other lists contain
    // does not matter. The pointer leads into the list's storage and holds only until the feedback
    // block changes.
    if (fb.lists[3].count != 1 || blockListCapacity(&fb, 3) < 1) return nullptr;
    return listRecords<CircleItem>(fb.lists[3]);
}
}  // namespace

// x and y keep their values when there is not exactly one such member. Nothing reports this, so
// the caller should set them beforehand, or ask getFeedbackArcRadius, which does tell.
void getFeedbackArcCenter(double& x, double& y) {
    if (const CircleItem* c = singleFeedbackArc()) {
        x = c->centre.x;
        y = c->centre.y;
    }
}

bool getFeedbackArcRadius(double& radius) {
    const CircleItem* c = singleFeedbackArc();
    if (!c) return false;
    radius = c->radius;
    return true;
}

void addToSectionDrawing(SectionDrawingItem* section, const ItemHeader* record) {
    if (!section || !record) return;
    // Returns the address of the first free slot and lengthens the list by a fixed step when it is
    // full. The count is left to the caller, which raises it once the record is in place. The
    // address is good only until the next growth.
    auto grow = [](Handle& h, std::int32_t count, int size) -> unsigned char* {
        if (!h) h = newHandle(0);
        if (count >= getHandleSize(h) / size) setHandleSize(h, (count + kBlockListGrowth) * size);
        return handleData<unsigned char>(h) + static_cast<std::size_t>(count) * size;
    };
    switch (record->kind) {
    case Kind::Line: {
        unsigned char* slot = grow(section->lines, section->lineCount, sizeof(LineItem));
        std::memcpy(slot, record, sizeof(LineItem));
        ++section->lineCount;
        break;
    }
    case Kind::Text:
    case Kind::TextVariant: {
        auto* source = const_cast<DBText*>(reinterpret_cast<const DBText*>(record));
        // Lays out the caller's own text before copying it, so the record passed in changes too,
        // although the parameter is const.
        source->layout(false);
        auto* slot = reinterpret_cast<DBText*>(grow(section->texts, section->textCount, sizeof(DBText)));
        copyTextRecord(slot, *source);
        ++section->textCount;
        break;
    }
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline: {
        unsigned char* slot = grow(section->curves, section->curveCount, sizeof(VertexListItem));
        // The deep copy gives the section its own vertices, so the caller may release the record
        // afterwards.
        copyItemInto(reinterpret_cast<ItemHeader*>(slot), record);
        ++section->curveCount;
        break;
    }
    // Kinds without a branch, freehand curves and arcs among them, are ignored and the section
    // stays as it was.
    default:
        break;
    }
}
