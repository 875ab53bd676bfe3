#include "database/record_copies.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/hatch_helpers.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "platform/memory.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Number of T records the Handle has room for.
template <class T>
int handleRoom(Handle h) {
    return h ? static_cast<int>(getHandleSize(h) / static_cast<std::int32_t>(sizeof(T))) : 0;
}


// Section drawing: the bytes, then new empty lists, each sized to the
// source's count and holding copies of its lines, texts (each assigned into
// a freshly constructed text) and vertex-list items (each with its own vertex
// buffer).  A count is taken at most as far as the source's list really
// holds records; a list with no records stays the new empty list.
void copySectionDrawing(SectionDrawingItem* dst, const SectionDrawingItem& src) {
    std::memcpy(static_cast<void*>(dst), &src, sizeof(SectionDrawingItem));
    initSectionDrawing(dst);
    const int lines = std::min(std::max(src.lineCount, 0), handleRoom<LineItem>(src.lines));
    const int texts = std::min(std::max(src.textCount, 0), handleRoom<DBText>(src.texts));
    const int curves = std::min(std::max(src.curveCount, 0), handleRoom<VertexListItem>(src.curves));
    if (lines > 0) {
        setHandleSize(dst->lines, lines * static_cast<std::int32_t>(sizeof(LineItem)));
        std::memcpy(dst->lines->data, src.lines->data, static_cast<std::size_t>(lines) * sizeof(LineItem));
        dst->lineCount = lines;
    }
    if (texts > 0) {
        setHandleSize(dst->texts, texts * static_cast<std::int32_t>(sizeof(DBText)));
        DBText* t = handleData<DBText>(dst->texts);
        const DBText* from = handleData<DBText>(src.texts);
        for (int i = 0; i < texts; ++i) copyTextRecord(&t[i], from[i]);
        dst->textCount = texts;
    }
    if (curves > 0) {
        setHandleSize(dst->curves, curves * static_cast<std::int32_t>(sizeof(VertexListItem)));
        std::memcpy(dst->curves->data, src.curves->data,
                    static_cast<std::size_t>(curves) * sizeof(VertexListItem));
        VertexListItem* v = handleData<VertexListItem>(dst->curves);
        for (int i = 0; i < curves; ++i) v[i].vertices = duplicateHandle(v[i].vertices);
        dst->curveCount = curves;
    }
}

// Block: the bytes, new empty member lists, then every member of every
// source list added in list order (each member deep-copied).
void copyBlock(BlockItem* dst, const BlockItem& src) {
    std::memcpy(static_cast<void*>(dst), &src, sizeof(BlockItem));
    for (BlockMemberList& list : dst->lists) list = BlockMemberList{};
    initBlockRecord(dst);
    for (int k = 0; k < BlockMemberListCount; ++k) {
        const int size = blockMemberMemorySize(k);
        const BlockMemberList& list = src.lists[k];
        const auto* bytes = handleData<unsigned char>(list.members);
        const int room = blockListCapacity(&src, k);
        const int n = list.count < room ? list.count : room;
        for (int i = 0; size > 0 && bytes && i < n; ++i)
            addItemToBlock(dst,
                           reinterpret_cast<const ItemHeader*>(bytes + static_cast<std::size_t>(i) * size));
    }
}

void copyBoundary(BoundaryItem* dst, const BoundaryItem& src) {
    std::memcpy(static_cast<void*>(dst), &src, sizeof(BoundaryItem));
    dst->nodes = duplicateHandle(src.nodes);
    dst->edgeAngles = duplicateHandle(src.edgeAngles);
    dst->edgeFlags = duplicateHandle(src.edgeFlags);
    dst->gridAData = duplicateHandle(src.gridAData);
    dst->gridBData = duplicateHandle(src.gridBData);
    dst->gridCData = duplicateHandle(src.gridCData);
}

// Contour line: the scalar fields, then a piece array of exactly the
// source's piece count (at most 1,000,000; the source's unused spare pieces
// are not carried over), each piece a copy of the source's piece of the same
// index with its own vertices.  A destination whose piece array is locked
// cannot be resized: it gets the scalar fields only.
void copyContourRecord(ContourLine* dst, const ContourLine& src) {
    copyContourScalars(dst, src);
    if (dst->pieces._data.lockCount != 0) return;
    int n = src.pieces._data.data ? std::min(src.pieceCount, src.pieces._limit) : 0;
    n = std::clamp(n, 0, 1000000);
    if (dst->pieceCount > n) dst->pieceCount = n;
    if (!(dst->pieces._data.data && dst->pieces._limit == n)) {
        dst->pieces.release();
        if (n > 0 && !dst->pieces.setLimit(n)) {
            dst->pieces.release();
            dst->pieces._count = 0;
            dst->pieceCount = 0;
            return;
        }
        for (int i = 0; i < n; ++i) zeroContourPieceScalars(dst->pieces.elementAt(i));
    }
    dst->pieces._count = n;
    if (n == 0) return;
    auto& source = const_cast<DDynArray<ContourPiece>&>(src.pieces);
    const ContourPiece* s = source.lock();
    ContourPiece* t = dst->pieces.lock();
    for (int i = 0; i < n; ++i) assignContourPiece(&t[i], s[i]);
    dst->pieces.unlock();
    source.unlock();
}

// ---------------------------------------------------------------- refill

// The caller's buffer takes the byte size and the bytes of the table's
// buffer; the Handle itself is kept (made when the caller has none).
void refillBuffer(Handle& mine, Handle theirs) {
    const std::int32_t size = getHandleSize(theirs);
    if (!mine)
        mine = newHandle(size);
    else
        setHandleSize(mine, size);
    if (size > 0) std::memcpy(mine->data, theirs->data, static_cast<std::size_t>(size));
}

// Slope faces of one side: the caller's old faces give up their points, the
// face array takes the table's faces, and every face gets its own copy of
// the table face's points.  The old points are always released, also when
// the table's side is empty, so that no point buffer is left unowned.
void refillFaces(Handle& mine, int oldCount, Handle theirs, int count) {
    freeSlopeFaceArrayPoints(mine, oldCount);
    refillBuffer(mine, theirs);
    SlopeFace* f = handleData<SlopeFace>(mine);
    const int room = handleRoom<SlopeFace>(mine);
    for (int i = 0; f && i < room; ++i) f[i].points = i < count ? duplicateHandle(f[i].points) : nullptr;
}

// A list of point lists: the caller's list is released and rebuilt as a
// copy of the table's list with its own point buffers.
void refillPointLists(PointListList& mine, const PointListList& theirs) {
    freePointListList(mine);
    mine = theirs;
    mine.entries = duplicateHandle(theirs.entries);
    PointListEntry* e = handleData<PointListEntry>(mine.entries);
    const int room = handleRoom<PointListEntry>(mine.entries);
    for (int i = 0; e && i < room; ++i) e[i].points = i < theirs.count ? duplicateHandle(e[i].points) : nullptr;
}

template <class T>
const T* liveTableRecord(ItemKind kind, int index, int& state) {
    state = 0;
    RecordTable* table = documentTableOfKind(kind);
    if (!table) return nullptr;
    const T* rec = tableRecord<T>(*table, index);
    if (!rec) return nullptr;
    state = rec->header.state;
    return state > 0 ? rec : nullptr;
}

// The buffers of each site-feature record that a refill resizes in place
// (plain buffers) or rebuilds entry by entry (lists of point lists); roads,
// block models and plateaus also carry slope faces on both sides.
template <class T>
struct FeatureBuffers;

template <>
struct FeatureBuffers<RoadItem> {
    static constexpr ItemKind kind = Kind::Road;
    static constexpr std::array<Handle RoadItem::*, 4> plain{&RoadItem::nodes, &RoadItem::centreLine,
                                                             &RoadItem::edgeAngles, &RoadItem::edgeFlags};
    static constexpr std::array<PointListList RoadItem::*, 2> lists{&RoadItem::sideLists1,
                                                                    &RoadItem::sideLists2};
};

template <>
struct FeatureBuffers<PathItem> {
    static constexpr ItemKind kind = Kind::Path;
    static constexpr std::array<Handle PathItem::*, 5> plain{&PathItem::nodes, &PathItem::centreLine,
                                                             &PathItem::values, &PathItem::edgeAngles,
                                                             &PathItem::edgeFlags};
    static constexpr std::array<PointListList PathItem::*, 0> lists{};
};

template <>
struct FeatureBuffers<BlockModelItem> {
    static constexpr ItemKind kind = Kind::BlockModel;
    static constexpr std::array<Handle BlockModelItem::*, 4> plain{&BlockModelItem::nodes,
                                                                   &BlockModelItem::edgeAngles,
                                                                   &BlockModelItem::edgeFlags,
                                                                   &BlockModelItem::lines};
    static constexpr std::array<PointListList BlockModelItem::*, 0> lists{};
};

template <>
struct FeatureBuffers<PlateauItem> {
    static constexpr ItemKind kind = Kind::Plateau;
    static constexpr std::array<Handle PlateauItem::*, 4> plain{&PlateauItem::nodes, &PlateauItem::edgeAngles,
                                                                &PlateauItem::edgeFlags,
                                                                &PlateauItem::edgeLinks};
    static constexpr std::array<PointListList PlateauItem::*, 2> lists{&PlateauItem::lists1,
                                                                       &PlateauItem::lists2};
};

template <>
struct FeatureBuffers<HousePlotItem> {
    static constexpr ItemKind kind = Kind::HousePlot;
    static constexpr std::array<Handle HousePlotItem::*, 4> plain{&HousePlotItem::nodes,
                                                                  &HousePlotItem::edgeAngles,
                                                                  &HousePlotItem::edgeFlags,
                                                                  &HousePlotItem::edgeLinks};
    static constexpr std::array<PointListList HousePlotItem::*, 0> lists{};
};

// Refills the caller's feature record from live record `index` of its table:
// every scalar field is taken over, the caller's own buffers are kept and
// refilled (plain buffers resized in place, slope faces and point lists made
// anew entry by entry).  The table record's state; nothing is copied unless
// it is live.
template <class T>
int refillFeature(T* mine, int index) {
    using B = FeatureBuffers<T>;
    int state = 0;
    const T* src = liveTableRecord<T>(B::kind, index, state);
    if (!src || src == mine) return state;
    const T keep = *mine;
    *mine = *src;
    for (Handle T::*m : B::plain) mine->*m = keep.*m;
    for (PointListList T::*m : B::lists) mine->*m = keep.*m;
    for (Handle T::*m : B::plain) refillBuffer(mine->*m, src->*m);
    if constexpr (requires { mine->faces0; }) {
        mine->faces0 = keep.faces0;
        mine->faces1 = keep.faces1;
        refillFaces(mine->faces0, keep.facesPerSide, src->faces0, src->facesPerSide);
        refillFaces(mine->faces1, keep.facesPerSide, src->faces1, src->facesPerSide);
    }
    for (PointListList T::*m : B::lists) refillPointLists(mine->*m, src->*m);
    return state;
}

// Lanes and crossings: the caller's constructed record is assigned from the
// live table record, its lists reused where their capacities match.
template <class T>
int refillKeyed(const KeyedRecordTable* table, ItemHeader& caller, int index) {
    const T* src = table ? keyedTableRecord<T>(*table, index) : nullptr;
    if (!src) return 0;
    const int state = src->header.state;
    auto* mine = reinterpret_cast<T*>(&caller);
    if (state > 0 && mine != src) mine->assign(*src);
    return state;
}

}  // namespace

// Copies a text record: its settings and its own copy of the string and lines.
void copyTextRecord(DBText* target, const DBText& source) {
    if (target == &source) return;
    if (!target->text.isValid()) initTextItem(target);
    target->header = source.header;
    target->props = source.props;
    target->text = source.text;
    target->box = source.box;
    target->font = source.font;
    target->lines = source.lines;
    target->reserved = source.reserved;
}

void copyItemRecord(ItemHeader* destination, const ItemHeader* source) {
    if (!destination || !source || destination == source) return;
    switch (source->kind) {
    case Kind::Point:
        std::memcpy(static_cast<void*>(destination), source, sizeof(PointItem));
        return;
    case Kind::Line:
        std::memcpy(static_cast<void*>(destination), source, sizeof(LineItem));
        return;
    case Kind::Circle:
    case Kind::Arc:
        std::memcpy(static_cast<void*>(destination), source, sizeof(CircleItem));
        return;
    case Kind::BlockReference:
        std::memcpy(static_cast<void*>(destination), source, sizeof(BlockReferenceItem));
        return;
    case Kind::Text:
    case Kind::TextVariant:
        copyTextRecord(reinterpret_cast<DBText*>(destination), *reinterpret_cast<const DBText*>(source));
        return;
    case Kind::Block:
        copyBlock(reinterpret_cast<BlockItem*>(destination), *reinterpret_cast<const BlockItem*>(source));
        return;
    case Kind::SectionDrawing:
        copySectionDrawing(reinterpret_cast<SectionDrawingItem*>(destination),
                           *reinterpret_cast<const SectionDrawingItem*>(source));
        return;
    case Kind::ContourLine:
        copyContourRecord(reinterpret_cast<ContourLine*>(destination),
                          *reinterpret_cast<const ContourLine*>(source));
        return;
    case Kind::SiteBoundary:
        copyBoundary(reinterpret_cast<BoundaryItem*>(destination),
                     *reinterpret_cast<const BoundaryItem*>(source));
        return;
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::Hatch:
    case Kind::Dimension:
    case Kind::DimensionVariant:
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
        copyItemInto(destination, source);
        return;
    case Kind::LaneSegment:
        copyLaneSegment(*reinterpret_cast<DBLaneSegment*>(destination),
                        *reinterpret_cast<const DBLaneSegment*>(source));
        return;
    case Kind::Lane:
        reinterpret_cast<DBLane*>(destination)->assign(*reinterpret_cast<const DBLane*>(source));
        return;
    case Kind::Crossing:
        reinterpret_cast<DBCrossing*>(destination)->assign(*reinterpret_cast<const DBCrossing*>(source));
        return;
    default:
        // 3, 7, 18-20, 29 and unknown codes: nothing.
        return;
    }
}

int replaceFeatureRecord(ItemHeader& caller, int index) {
    if (index < 0) return 0;
    switch (caller.kind) {
    case Kind::Road:
        return refillFeature(reinterpret_cast<RoadItem*>(&caller), index);
    case Kind::Path:
        return refillFeature(reinterpret_cast<PathItem*>(&caller), index);
    case Kind::BlockModel:
        return refillFeature(reinterpret_cast<BlockModelItem*>(&caller), index);
    case Kind::Plateau:
        return refillFeature(reinterpret_cast<PlateauItem*>(&caller), index);
    case Kind::HousePlot:
        return refillFeature(reinterpret_cast<HousePlotItem*>(&caller), index);
    case Kind::Lane:
        return refillKeyed<DBLane>(currentDocument ? &currentDocument->lanes : nullptr, caller, index);
    case Kind::Crossing:
        return refillKeyed<DBCrossing>(currentDocument ? &currentDocument->crossings : nullptr, caller, index);
    default:
        return 0;
    }
}
