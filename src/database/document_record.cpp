/*
 * Holds the pointer to the current document and finds the records in its tables. Lane segment,
 * lane and crossing defaults are written and read at fixed file offsets by layout templates shared
 * between both directions. For items, the kind selects a table and a record size, from which
 * documentRecordHeader works out the address of a record. getItemLinkId builds on that and numbers
 * a record the first time its id is asked for. The lookups depend on currentDocument and report
 * null or -1 while it is null.
 */
#include "database/document_record.h"

#include "records/item_codecs.h"
#include "records/layout_io.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

#include <type_traits>

DocumentRecord* currentDocument = nullptr;

// ------------------------------------------------------------------ default codecs

namespace {

// One template serves writing and reading, so the offsets cannot drift apart. The branch has to be
// chosen at compile time, because the writer is used through io.w and the reader through io.r.
template <class IO, class R>
void layoutLaneSegmentDefault(IO& io, R& r) {
    if constexpr (std::is_same_v<IO, LayoutWriter>) {
        putItemHeader(io.w, 0, r.header);
        putPropertyBlock(io.w, 40, r.props);
    } else {
        getItemHeader(io.r, 0, r.header);
        getPropertyBlock(io.r, 40, r.props);
    }
    // Four values at 64, 72, 80 and 88, which end at the record size of 96.
    for (int i = 0; i < 4; ++i) io.f64(64 + 8 * i, r.values[i]);
}

// The common start of lane and crossing defaults. The feature extension at 40 moves the property
// block to 48, where lane segment defaults have it at 40.
template <class IO, class R>
void layoutFeatureLead(IO& io, R& r) {
    if constexpr (std::is_same_v<IO, LayoutWriter>) {
        putItemHeader(io.w, 0, r.header);
        putFeatureExtension(io.w, 40, r.ext);
        putPropertyBlock(io.w, 48, r.props);
    } else {
        getItemHeader(io.r, 0, r.header);
        getFeatureExtension(io.r, 40, r.ext);
        getPropertyBlock(io.r, 48, r.props);
    }
}

template <class IO, class R>
void layoutLaneDefault(IO& io, R& r) {
    layoutFeatureLead(io, r);
}

template <class IO, class R>
void layoutCrossingDefault(IO& io, R& r) {
    layoutFeatureLead(io, r);
    // The values follow the common start, at 72, 80 and 88, and end at 96.
    for (int i = 0; i < 3; ++i) io.f64(72 + 8 * i, r.values[i]);
}

}  // namespace

// The size given here must cover the furthest offset of the layout and agree with the decoder and
// with recordFileSize.
bool encodeRecord(const LaneSegmentDefault& rec, RecordWriter& w) {
    return encodeWithLayout(rec, w, 96, [](LayoutWriter& io, const LaneSegmentDefault& r) {
        layoutLaneSegmentDefault(io, r);
    });
}
bool decodeRecord(RecordReader& r, LaneSegmentDefault& rec) {
    return decodeWithLayout(r, rec, 96,
                            [](LayoutReader& io, LaneSegmentDefault& x) { layoutLaneSegmentDefault(io, x); });
}
bool encodeRecord(const LaneDefault& rec, RecordWriter& w) {
    return encodeWithLayout(rec, w, 72,
                            [](LayoutWriter& io, const LaneDefault& r) { layoutLaneDefault(io, r); });
}
bool decodeRecord(RecordReader& r, LaneDefault& rec) {
    return decodeWithLayout(r, rec, 72, [](LayoutReader& io, LaneDefault& x) { layoutLaneDefault(io, x); });
}
bool encodeRecord(const CrossingDefault& rec, RecordWriter& w) {
    return encodeWithLayout(rec, w, 96,
                            [](LayoutWriter& io, const CrossingDefault& r) { layoutCrossingDefault(io, r); });
}
bool decodeRecord(RecordReader& r, CrossingDefault& rec) {
    return decodeWithLayout(r, rec, 96,
                            [](LayoutReader& io, CrossingDefault& x) { layoutCrossingDefault(io, x); });
}
// These sizes repeat the ones passed to the encoders and decoders above; a change to a layout has
// to reach all three places.
std::size_t recordFileSize(const LaneSegmentDefault&) { return 96; }
std::size_t recordFileSize(const LaneDefault&) { return 72; }
std::size_t recordFileSize(const CrossingDefault&) { return 96; }

// ------------------------------------------------------------------ tables

RecordTable* documentTableOfKind(ItemKind kind) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return nullptr;
    // Related kinds share one table, so an index alone does not tell which of them a record is.
    switch (kind) {
    case Kind::Line:
        return &doc->lines;
    case Kind::Circle:
    case Kind::Arc:
        return &doc->circles;
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return &doc->vertexLists;
    case Kind::BlockReference:
        return &doc->blockReferences;
    case Kind::Block:
        return &doc->blocks;
    case Kind::Hatch:
        return &doc->hatches;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return &doc->dimensions;
    case Kind::SectionDrawing:
        return &doc->sectionDrawings;
    case Kind::Road:
        return &doc->roads;
    case Kind::Path:
        return &doc->paths;
    case Kind::BlockModel:
        return &doc->blockModels;
    case Kind::Plateau:
        return &doc->plateaus;
    case Kind::HousePlot:
        return &doc->housePlots;
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary:
        return &doc->boundaries;
    // Points, contour lines, texts, lanes and crossings also end here; documentRecordHeader
    // reaches their tables directly. Null can therefore mean either no document or a kind without
    // a table of this type.
    default:
        return nullptr;
    }
}

// Size of a record in memory, not in the file. documentRecordHeader uses it as the step between
// records, so kinds that share a table must give the same size, and it must be the size the table
// was filled with.
std::size_t itemRecordMemorySize(ItemKind kind) {
    switch (kind) {
    case Kind::Point:
    case Kind::Hotspot:
        return sizeof(PointItem);
    case Kind::Text:
    case Kind::TextVariant:
        return sizeof(DBText);
    case Kind::ContourLine:
        return sizeof(ContourLine);
    case Kind::LaneSegment:
        return sizeof(DBLaneSegment);
    case Kind::Lane:
        return sizeof(DBLane);
    case Kind::Crossing:
        return sizeof(DBCrossing);
    case Kind::Line:
        return sizeof(LineItem);
    case Kind::Circle:
    case Kind::Arc:
        return sizeof(CircleItem);
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return sizeof(VertexListItem);
    case Kind::BlockReference:
        return sizeof(BlockReferenceItem);
    case Kind::Block:
        return sizeof(BlockItem);
    case Kind::Hatch:
        return sizeof(HatchItem);
    case Kind::SectionDrawing:
        return sizeof(SectionDrawingItem);
    case Kind::Road:
        return sizeof(RoadItem);
    case Kind::Path:
        return sizeof(PathItem);
    case Kind::BlockModel:
        return sizeof(BlockModelItem);
    case Kind::Plateau:
        return sizeof(PlateauItem);
    case Kind::HousePlot:
        return sizeof(HousePlotItem);
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary:
        return sizeof(BoundaryItem);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return sizeof(DimensionRecord);
    default:
        // Zero makes documentRecordHeader return null, so a new kind kept in a plain table needs
        // an entry both here and in documentTableOfKind.
        return 0;
    }
}


ItemHeader* documentRecordHeader(ItemKind kind, int index) {
    DocumentRecord* doc = currentDocument;
    if (!doc || index < 0) return nullptr;
    // Kinds with a typed container are handled first; the count is checked before the element is
    // fetched.
    if (kind == Kind::Point) {
        if (index >= doc->points.count) return nullptr;
        PointItem* p = doc->points.storage.elementAt(index);
        return p ? &p->header : nullptr;
    }
    if (kind == Kind::ContourLine) {
        if (index >= doc->contours.count) return nullptr;
        ContourLine* c = doc->contours.storage.elementAt(index);
        return c ? &c->header : nullptr;
    }
    if (kind == Kind::Text || kind == Kind::TextVariant) {
        if (index >= doc->texts.count) return nullptr;
        DBText* t = doc->texts.storage.elementAt(index);
        return t ? &t->header : nullptr;
    }
    // Lanes and crossings are looked up through keyedTableRecord without a count check here; a
    // null result is passed on.
    if (kind == Kind::Lane) {
        DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, index);
        return lane ? &lane->header : nullptr;
    }
    if (kind == Kind::Crossing) {
        DBCrossing* crossing = keyedTableRecord<DBCrossing>(doc->crossings, index);
        return crossing ? &crossing->header : nullptr;
    }
    RecordTable* table = documentTableOfKind(kind);
    const std::size_t size = itemRecordMemorySize(kind);
    if (!table || size == 0 || index >= table->count || !table->storage) return nullptr;
    // The count alone is not relied on: the storage must also hold the whole record. Index 4 with
    // records of 100 bytes needs 500. The product is formed in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(index + 1) * static_cast<std::int64_t>(size) > getHandleSize(table->storage))
        return nullptr;
    // The start of the record is taken as its header, so each record type reached this way must
    // have its ItemHeader as the first member.
    return reinterpret_cast<ItemHeader*>(handleData<unsigned char>(table->storage) +
                                         static_cast<std::size_t>(index) * size);
}

// Zero means not yet numbered. With nextLinkId at 7 the record gets 7 and the counter goes to 8; a
// second call changes nothing. Without a document the id stays 0.
void assignLinkId(std::int32_t& linkId) {
    if (linkId != 0 || !currentDocument) return;
    linkId = currentDocument->nextLinkId++;
}

// Not a pure read: a record without an id is given one and keeps it. The kinds listed first return
// -1 before any lookup, BoundaryAlias among them, although it shares its table with SiteBoundary.
std::int32_t getItemLinkId(ItemKind kind, int index) {
    switch (kind) {
    case Kind::BoundaryAlias:
    case Kind::VertexListScratch:
    case Kind::IndexTriples:
    case Kind::MarkedPoints:
    case Kind::Unused20:
    case Kind::Unused29:
    case Kind::LaneSegment:
    case Kind::Hotspot:
        return -1;
    default:
        break;
    }
    DocumentRecord* doc = currentDocument;
    if (!doc) return -1;
    if (kind == Kind::Point) {
        // The point table's container is locked while the record is read.
        if (index < 0 || index >= doc->points.count) return -1;
        PointItem* points = doc->points.storage.lock();
        std::int32_t id = -1;
        // The index is also held against the container's limit, since the count is stored apart
        // from it. The id is copied out before the unlock, after which the pointer is not used.
        if (points && index < doc->points.storage._limit) {
            assignLinkId(points[index].header.linkId);
            id = points[index].header.linkId;
        }
        doc->points.storage.unlock();
        return id;
    }
    if (kind == Kind::ContourLine) {
        if (index < 0 || index >= doc->contours.count) return -1;
        // Same sequence as for points: the unlock is reached whether or not a record was found.
        ContourLine* lines = doc->contours.storage.lock();
        std::int32_t id = -1;
        if (lines && index < doc->contours.storage._limit) {
            assignLinkId(lines[index].header.linkId);
            id = lines[index].header.linkId;
        }
        doc->contours.storage.unlock();
        return id;
    }
    if (kind == Kind::Text || kind == Kind::TextVariant) {
        if (index < 0 || index >= doc->texts.count) return -1;
        DBText* texts = doc->texts.storage.lock();
        std::int32_t id = -1;
        // Numbering writes into the record, so it has to happen while the container is still
        // locked.
        if (texts && index < doc->texts.storage._limit) {
            assignLinkId(texts[index].header.linkId);
            id = texts[index].header.linkId;
        }
        doc->texts.storage.unlock();
        return id;
    }
    // The remaining kinds go through the general lookup, where a bad index or a kind without a
    // table gives null and so -1.
    ItemHeader* h = documentRecordHeader(kind, index);
    if (!h) return -1;
    assignLinkId(h->linkId);
    return h->linkId;
}
