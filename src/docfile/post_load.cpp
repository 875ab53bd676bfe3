/*
 * Brings a document that was just read into the current form, in steps chosen by the version of
 * its file. postLoadSteps turns the version into step bits, and fixupLegacyStyles runs those steps
 * on currentDocument in a fixed order: ids and styles, states, features, elevation range, level
 * marks and layers, then the layer merge, the surface and the contours. Later steps build on the
 * results of earlier ones. The outlines and the height grid held by legacyLists feed the features
 * step and must last until the end, where they are released.
 */
#include "docfile/post_load.h"
#include "database/item_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "docfile/closing_records.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/table_read_storage.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "docfile/legacy_records.h"
#include "docfile/legacy_style_codes.h"
#include "docfile/stream_reader.h"
#include "platform/alerts.h"
#include "database/dimension_records.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "terrain/earth_balance.h"
#include "terrain/off_interpreter.h"
#include "terrain/surface_build.h"

namespace {

// Version thresholds of the steps.
constexpr std::int32_t kIdsAndStylesBefore = 50080;
constexpr std::int32_t kStatesBefore = 55009;
// Inclusive, unlike the Before bounds: version 55000 still has its level marks converted, while
// 55001 does not and is the first whose contours can be rebuilt.
constexpr std::int32_t kLevelMarksUpTo = 55000;
constexpr std::int32_t kSurfaceBefore = 55615;
constexpr std::int32_t kContoursFrom = 55001;
// "The terrain model stored in this document is damaged ...": told once the
// surface was built again.
constexpr int kTerrainModelRebuilt = 8176;

// The state older files gave items that were kept but not shown.
constexpr ItemState kOldHiddenState = -3;
// The sub-kind half of a flags word.
constexpr std::uint32_t kSubKindMask = 0xFFFF0000u;

// The default layers of the kinds.
namespace Layer {
constexpr std::int32_t General = 111;
constexpr std::int32_t Terrain = 112;
constexpr std::int32_t Point = 113;
constexpr std::int32_t Contour = 114;
constexpr std::int32_t Section = 115;
constexpr std::int32_t Hotspot = 116;
constexpr std::int32_t Line = 117;
constexpr std::int32_t Polyline = 118;
constexpr std::int32_t Arc = 119;
constexpr std::int32_t Spline = 120;
constexpr std::int32_t Freehand = 121;
constexpr std::int32_t Text = 122;
constexpr std::int32_t Hatch = 123;
constexpr std::int32_t Dimension = 124;
}  // namespace Layer

// The feature codes that older files kept in vertex-list items.
namespace FeatureCode {
constexpr std::int32_t HousePlot = 1;
constexpr std::int32_t Plateau = 2;
constexpr std::int32_t Deleted = 3;
constexpr std::int32_t Road = 4;
constexpr std::int32_t Path = 5;
constexpr std::int32_t BlockModel = 6;
}  // namespace FeatureCode

// Calls f(record) for the records 0 to count - 1 of a Handle table.
template <class T, class F>
void forEachRecord(RecordTable& table, F f) {
    T* records = handleData<T>(table.storage);
    if (!records) return;
    // The walk stops at the smaller of the count and what the handle has room for: with count 10
    // and room for 8 records, f is called 8 times. Deleted and free slots are passed to f as well,
    // so f has to test the state where it matters.
    const int room = getHandleSize(table.storage) / static_cast<int>(sizeof(T));
    for (int i = 0; i < std::min(table.count, room); ++i) f(records[i]);
}

// The same for a growable table, its storage locked while it is walked.
template <class T, class F>
void forEachRecord(GrowableTable<T>& table, F f) {
    // The lock is held for the whole walk and records points into the storage, so f may change a
    // record but must not make the table grow.
    T* records = table.storage.lock();
    for (int i = 0; records && i < std::min(table.count, table.storage._limit); ++i) f(records[i]);
    table.storage.unlock();
}

// The same for the keyed tables of lanes and crossings, whose room is asked from
// keyedTableCapacity instead of being worked out from the handle size.
template <class T, class F>
void forEachKeyed(KeyedRecordTable& table, F f) {
    T* records = handleData<T>(table.storage);
    const int n = std::min(table.count, keyedTableCapacity<T>(table));
    for (int i = 0; records && i < n; ++i) f(records[i]);
}

// The members 0 to count - 1 of a block's member list.
template <class T>
T* members(const BlockMemberList& list, const BlockItem& block, int k, int& n) {
    // k must be the place of this list in the block, since the capacity is looked up by k and not
    // by the list itself.
    n = std::min(list.count, blockListCapacity(&block, k));
    return handleData<T>(list.members);
}

// The converters work on a signed word while the records keep unsigned flags, so the word goes out
// and back through a local. The converter's result is not used: whatever it left in the word is
// stored.
void convertFlags(std::uint32_t& flags, bool (*convert)(std::int32_t&)) {
    auto word = static_cast<std::int32_t>(flags);
    convert(word);
    flags = static_cast<std::uint32_t>(word);
}

// ---- step 1: item ids and style codes ------------------------------------------------------

template <class T>
void renumber(T& record, std::int32_t& nextId) {
    // Ids follow table order, unused slots included. With nextId at 1, three records get 1, 2 and
    // 3, and nextId is left at 4 for the next new item.
    record.header.itemId = nextId++;
}

// Each kind sends its flags through the converter for its own style codes. Blocks and block
// references only get new ids; the members inside a block are not visited here.
void convertItemIdsAndStyles(DocumentRecord& doc) {
    forEachRecord(doc.points, [&](PointItem& p) {
        renumber(p, doc.points.nextId);
        convertFlags(p.props.flags, convertPointStyleCode);
    });
    forEachRecord<LineItem>(doc.lines, [&](LineItem& l) {
        renumber(l, doc.lines.nextId);
        convertFlags(l.props.flags, convertLineStyleCode);
    });
    forEachRecord<CircleItem>(doc.circles, [&](CircleItem& c) {
        renumber(c, doc.circles.nextId);
        convertFlags(c.props.flags, convertEmptyStyleCode);
    });
    forEachRecord(doc.texts, [&](DBText& t) {
        renumber(t, doc.texts.nextId);
        convertFlags(t.props.flags, convertEmptyStyleCode);
    });
    forEachRecord<VertexListItem>(doc.vertexLists, [&](VertexListItem& v) {
        renumber(v, doc.vertexLists.nextId);
        convertFlags(v.props.flags, convertDinamicStyleCode);
    });
    forEachRecord<HatchItem>(doc.hatches, [&](HatchItem& h) {
        renumber(h, doc.hatches.nextId);
        convertFlags(h.props.flags, convertHatchStyleCode);
        // A hatch carries three property blocks with different code sets: its outline converts
        // like a vertex list and its hatch lines like line items.
        convertFlags(h.outlineProps.flags, convertDinamicStyleCode);
        convertFlags(h.hatchProps.flags, convertLineStyleCode);
    });
    forEachRecord<SectionDrawingItem>(doc.sectionDrawings, [&](SectionDrawingItem& s) {
        renumber(s, doc.sectionDrawings.nextId);
        convertFlags(s.props.flags, convertEmptyStyleCode);
        // The members keep their ids.
        DBText* texts = handleData<DBText>(s.texts);
        for (int i = 0; texts && i < s.textCount; ++i)
            convertFlags(texts[i].props.flags, convertEmptyStyleCode);
        LineItem* lines = handleData<LineItem>(s.lines);
        for (int i = 0; lines && i < s.lineCount; ++i) convertFlags(lines[i].props.flags, convertLineStyleCode);
        VertexListItem* lists = handleData<VertexListItem>(s.curves);
        for (int i = 0; lists && i < s.curveCount; ++i)
            convertFlags(lists[i].props.flags, convertDinamicStyleCode);
    });
    forEachRecord<DimensionRecord>(doc.dimensions, [&](DimensionRecord& d) {
        renumber(d, doc.dimensions.nextId);
        convertFlags(d.props.flags, convertDimensionStyleCode);
    });
    forEachRecord<BlockReferenceItem>(doc.blockReferences,
                                      [&](BlockReferenceItem& r) { renumber(r, doc.blockReferences.nextId); });
    forEachRecord<BlockItem>(doc.blocks, [&](BlockItem& b) { renumber(b, doc.blocks.nextId); });
}

// ---- step 2: item states ------------------------------------------------------------------

// State -3 becomes 1; the never-shown bit is cleared, or, for a text that
// was at -3, set.
template <class T>
void restoreState(T& record, bool isText) {
    PropertyBlock* props = getItemPropPtr(&record.header);
    // Noted before the state is overwritten, because the flag step below still depends on the old
    // state.
    const bool wasHidden = record.header.state == kOldHiddenState;
    if (wasHidden) record.header.state = StateNormal;
    noteItemTablesChanged();
    if (!props) return;
    if (!isText) {
        // Cleared for these kinds whatever the state was, not just for items that were at -3.
        props->flags &= ~ItemFlag::Hidden;
    } else if (wasHidden) {
        // A text that was not at -3 reaches neither branch and keeps the bit as it was read.
        props->flags |= ItemFlag::Hidden;
    }
}

// Covers the item tables but not blocks and block references, so the states of block members stay
// as they were read.
void convertItemStates(DocumentRecord& doc) {
    auto plain = [](auto& record) { restoreState(record, false); };
    forEachRecord(doc.points, plain);
    forEachRecord<LineItem>(doc.lines, plain);
    forEachRecord<DimensionRecord>(doc.dimensions, plain);
    forEachRecord<CircleItem>(doc.circles, plain);
    forEachRecord(doc.texts, [](DBText& t) { restoreState(t, true); });
    forEachRecord<VertexListItem>(doc.vertexLists, plain);
    forEachRecord<HatchItem>(doc.hatches, plain);
    forEachRecord<SectionDrawingItem>(doc.sectionDrawings, plain);
    forEachRecord<RoadItem>(doc.roads, plain);
    forEachRecord<PathItem>(doc.paths, plain);
    forEachRecord<BlockModelItem>(doc.blockModels, plain);
    forEachRecord<PlateauItem>(doc.plateaus, plain);
    forEachRecord<HousePlotItem>(doc.housePlots, plain);
    forEachRecord(doc.contours, plain);
    forEachRecord<BoundaryItem>(doc.boundaries, plain);
    forEachKeyed<DBLane>(doc.lanes, plain);
    forEachKeyed<DBCrossing>(doc.crossings, plain);
    doc.settings.legacyStyleBytes[0] = 1;
    doc.settings.legacyStyleBytes[1] = 1;
}

// ---- step 3: site features from vertex-list items -------------------------------------------

template <class T>
Handle handleOf(const std::vector<T>& values) {
    Handle h = newHandle(static_cast<std::int32_t>(values.size() * sizeof(T)));
    // An empty vector still yields a handle, of 0 bytes, but the copy is skipped because data()
    // may then be null.
    if (!values.empty()) std::memcpy(h->data, values.data(), values.size() * sizeof(T));
    return h;
}

// Faces of one side as SlopeFace entries owning copies of their points.
Handle facesOf(const std::vector<LegacySlopeFace>& faces) {
    Handle h = newHandle(static_cast<std::int32_t>(faces.size() * sizeof(SlopeFace)));
    SlopeFace* out = handleData<SlopeFace>(h);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SlopeFace f;
        f.active = faces[i].flag;
        f.pointCount = static_cast<std::int32_t>(faces[i].points.size());
        f.points = handleOf(faces[i].points);
        f.angle = faces[i].values[0];
        f.a = faces[i].values[1];
        f.b = faces[i].values[2];
        f.c = faces[i].values[3];
        f.d = faces[i].values[4];
        out[i] = f;
    }
    return h;
}

// Puts a new list in place of the one the record was made with.
void replaceList(Handle& list, Handle with) {
    // The record owns its lists. The old handle is disposed before the assignment, after which
    // nothing here could reach it, and the new one belongs to the record from then on.
    disposeHandle(list);
    list = with;
}

// The outline, per-point values and flags of the entry into a feature's
// three lists.
template <class T>
void takeOutline(T& record, const LegacyOutline& e) {
    record.nodeCount = static_cast<std::int32_t>(e.points.size());
    replaceList(record.nodes, handleOf(e.points));
    replaceList(record.edgeAngles, handleOf(e.values));
    replaceList(record.edgeFlags, handleOf(e.flags));
}

// A record of the kind from the document's defaults with a new item id,
// appended to its table (which was made large enough).
template <class T>
T* appendFeature(RecordTable& table, ItemKind kind, const PropertyBlock& props) {
    T* records = handleData<T>(table.storage);
    // The new record would end at count + 1 records: with room for 3, a count of 2 still fits and
    // a count of 3 gives null. The product is formed in 64 bits so that it cannot wrap before the
    // comparison. On null the callers write nothing.
    if (!records || static_cast<std::int64_t>(table.count + 1) * static_cast<std::int64_t>(sizeof(T)) >
                        getHandleSize(table.storage))
        return nullptr;
    T record{};
    initItemFromDefaults(kind, &record.header, true);
    // The properties of the vertex-list item replace the default ones, so the feature keeps the
    // look of the item it came from.
    record.props = props;
    T* slot = records + table.count++;
    // The bytes move as they are, handles included, so the lists set up from the defaults now
    // belong to the slot. The callers exchange them through the returned pointer.
    std::memcpy(static_cast<void*>(slot), &record, sizeof(T));
    return slot;
}

// The item's word1 chooses the kind of feature. The last branch takes every code but house plot
// and plateau as a block model, so the caller must filter first; convertLegacyFeatures lets only
// 1, 2 and 6 get here.
void convertOutlineItem(DocumentRecord& doc, VertexListItem& v, const LegacyOutline& e) {
    const std::int32_t code = v.word1;
    // One face per pair of neighbouring points: 5 points give 4 faces, and an empty outline gives
    // 0 rather than -1.
    const std::int32_t faces = std::max(static_cast<std::int32_t>(e.points.size()) - 1, 0);
    if (code == FeatureCode::HousePlot) {
        if (HousePlotItem* h = appendFeature<HousePlotItem>(doc.housePlots, Kind::HousePlot, v.props)) {
            takeOutline(*h, e);
            // Only sized here, one link per point; nothing in the entry is copied into it.
            replaceList(h->edgeLinks, newHandle(static_cast<std::int32_t>(e.points.size() * sizeof(EdgeLink))));
            h->baseLevel = e.doubles[0];
        }
    } else if (code == FeatureCode::Plateau) {
        if (PlateauItem* p = appendFeature<PlateauItem>(doc.plateaus, Kind::Plateau, v.props)) {
            takeOutline(*p, e);
            replaceList(p->edgeLinks, newHandle(static_cast<std::int32_t>(e.points.size() * sizeof(EdgeLink))));
            p->facesPerSide = faces;
            replaceList(p->faces0, facesOf(e.faces[0]));
            replaceList(p->faces1, facesOf(e.faces[1]));
            p->level = e.doubles[0];
        }
    } else if (BlockModelItem* m = appendFeature<BlockModelItem>(doc.blockModels, Kind::BlockModel, v.props)) {
        takeOutline(*m, e);
        m->facesPerSide = faces;
        replaceList(m->faces0, facesOf(e.faces[0]));
        replaceList(m->faces1, facesOf(e.faces[1]));
        // The lines lie flat in the vector, six values each, so 18 values make 3 lines.
        m->lineCount = static_cast<std::int32_t>(e.sixDoubles.size() / 6);
        replaceList(m->lines, handleOf(e.sixDoubles));
        // The first double is the height for all three kinds of feature; only the block model also
        // takes the second one and the two ints.
        m->elevation = e.doubles[0];
        m->wallHeight = e.doubles[1];
        m->roofType = e.ints[0];
        m->referenceNode = e.ints[1];
    }
}

// Sizes a feature table for `count` converted records: zero-filled, what
// the old records owned released, count 0.
template <class T>
void makeFeatureTable(RecordTable& table, std::int32_t count) {
    // Has to come before the table is sized again, as the handles can only be found while the old
    // records are still there.
    forEachRecord<T>(table, [](T& record) { releaseItemBuffers(&record.header); });
    table.count = 0;
    // One record more than asked for: 3 features get room for 4, and a kind that does not occur
    // still gets room for one.
    const auto bytes = static_cast<std::int32_t>((count + 1) * static_cast<std::int32_t>(sizeof(T)));
    sizeTableForRead(table, bytes, static_cast<std::int32_t>(sizeof(T)));
}

// Walks the vertex lists twice. The first pass counts the live items per code so that each feature
// table is sized once and does not move while it is filled; the second makes the features and
// deletes the items they came from. Whatever the five feature tables held before is dropped.
void convertLegacyFeatures(DocumentRecord& doc) {
    // Seven entries, so that the codes 1 to 6 can be used as indexes directly.
    std::int32_t byCode[7] = {};
    forEachRecord<VertexListItem>(doc.vertexLists, [&](VertexListItem& v) {
        if (v.header.state > 0 && v.word1 >= 1 && v.word1 <= 6) ++byCode[v.word1];
    });
    makeFeatureTable<RoadItem>(doc.roads, byCode[FeatureCode::Road]);
    makeFeatureTable<PathItem>(doc.paths, byCode[FeatureCode::Path]);
    makeFeatureTable<BlockModelItem>(doc.blockModels, byCode[FeatureCode::BlockModel]);
    makeFeatureTable<PlateauItem>(doc.plateaus, byCode[FeatureCode::Plateau]);
    makeFeatureTable<HousePlotItem>(doc.housePlots, byCode[FeatureCode::HousePlot]);
    const std::vector<LegacyOutline>& outlines = legacyLists().outlines;
    forEachRecord<VertexListItem>(doc.vertexLists, [&](VertexListItem& v) {
        const std::int32_t code = v.word1;
        if (v.header.state <= 0) return;
        // Items with no feature code, and those coded as road or path, stay vertex lists.
        if (code != FeatureCode::Deleted && code != FeatureCode::HousePlot && code != FeatureCode::Plateau &&
            code != FeatureCode::BlockModel)
            return;
        // Deleted before the feature is made, so an item coded as deleted, or one whose index
        // names no outline, ends up deleted with nothing in its place.
        v.header.state = StateDeleted;
        noteItemTablesChanged();
        v.header.serial = 0;
        // An index that names no outline entry is passed over.
        if (code == FeatureCode::Deleted || v.word2 < 0 ||
            v.word2 >= static_cast<std::int32_t>(outlines.size()))
            return;
        convertOutlineItem(doc, v, outlines[static_cast<std::size_t>(v.word2)]);
    });
}

// The oldest files kept the site boundary as a height grid and its nodes: a
// temporary site boundary is made of them for the surface rebuild.  False
// when the file did not carry both.
bool makeGridBoundary(const DocumentRecord& doc, BoundaryItem& b) {
    const LegacyLists& l = legacyLists();
    if (!l.gridSeen || !l.boundarySeen) return false;
    initItemFromDefaults(Kind::SiteBoundary, &b.header, true);
    // The file's order is grid B, A, C, columns before rows, which is why entries 2 and 3 below
    // are the columns and rows of grid A.
    std::int32_t* ints[6] = {&b.gridBColumns, &b.gridBRows,    &b.gridAColumns,
                             &b.gridARows,    &b.gridCColumns, &b.gridCRows};
    for (int k = 0; k < 6; ++k) *ints[k] = l.gridInts[k];
    // The heights of the inner nodes, rows of ny + 2 values.
    const std::int32_t nx = l.gridInts[2];
    const std::int32_t ny = l.gridInts[3];
    // Start values far outside the range of heights, so the first inner node replaces both.
    double low = 1e101;
    double high = -1e101;
    for (std::int32_t i = 1; i <= nx; ++i)
        for (std::int32_t j = 1; j <= ny; ++j) {
            // Each row also holds a border value at either end, which the loops leave out. With ny
            // = 3 a row has 5 values, so node (2, 1) is at 2 * 5 + 1 = 11.
            const double z = l.gridHeights[static_cast<std::size_t>(i) * static_cast<std::size_t>(ny + 2) +
                                           static_cast<std::size_t>(j)];
            low = std::min(low, z);
            high = std::max(high, z);
        }
    // Entries 0 and 1 give the low corner in plan, 3 and 4 the high one. The z range comes from
    // the inner nodes alone, so border heights do not widen it.
    const double* extent = doc.settings.extentSteps;
    b.extentMin = Point3D{extent[0], extent[1], low};
    b.extentMax = Point3D{extent[3], extent[4], high};
    for (std::size_t i = 0; i < l.boundaryNodes.size(); ++i)
        setBoundaryNode(&b, l.boundaryNodes[i], static_cast<int>(i));
    // The whole grid is copied, border included. The copy belongs to b, so it outlives the legacy
    // lists and goes when fixupLegacyStyles frees the boundary record.
    replaceList(b.gridAData, handleOf(l.gridHeights));
    return true;
}

// ---- step 4: level marks -------------------------------------------------------------------

void convertLevelMarks(DocumentRecord& doc) {
    // The points are deleted and dimensions inserted as the walk goes, so
    // the table is walked by index, not under its lock.
    for (int i = 0; i < doc.points.count; ++i) {
        // Fetched anew for each index, since the deletion and insertion of the previous turn may
        // have touched the storage.
        PointItem* p = doc.points.storage.elementAt(i);
        if (!p || p->header.state <= 0 || !(p->props.flags & ItemFlag::SpotElevation)) continue;
        DimensionRecord d;
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        d.props = p->props;
        // The lower half of the flags is kept. The upper half, which holds the point's sub-kind,
        // is cleared and replaced by the spot-elevation flag.
        d.props.flags = (p->props.flags & 0xFFFFu) | ItemFlag::SpotElevation;
        // A level mark has a single position, so all four points of the dimension start there.
        d.p1 = d.p2 = d.p3 = d.p4 = p->position;
        // Everything needed from the point is in d by now, and p must not be read after this call.
        // The walk goes on at i + 1, so it relies on the other points keeping their indexes.
        deleteItem(Kind::Point, i, false);
        updateDimension(&d, false, 0.0, 0.0, true);
        insertItem(&d.header);
    }
}

// ---- step 5: layers by kind ------------------------------------------------------------------

std::int32_t pointLayer(std::uint32_t flags) {
    // The upper half is compared as one value, not bit by bit, and a value equal to none of those
    // named here puts the point on the general layer.
    const std::uint32_t sub = flags & kSubKindMask;
    if (sub == ItemFlag::PointSubKind1 || sub == ItemFlag::PointSubKind2 || sub == ItemFlag::PointSubKind3 ||
        sub == ItemFlag::AppendOnly)
        return Layer::Point;
    return sub == ItemFlag::HotspotFlag ? Layer::Hotspot : Layer::General;
}

// Serves both the document's vertex lists and those inside blocks. Kinds not named here, plain
// polylines among them, go to the polyline layer.
std::int32_t vertexListLayer(ItemKind kind) {
    switch (kind) {
    case Kind::ArcPolyline:
        return Layer::Arc;
    case Kind::Spline:
        return Layer::Spline;
    case Kind::Freehand:
        return Layer::Freehand;
    default:
        return Layer::Polyline;
    }
}

// A text owned by a hatch or a contour line goes on its owner's layer. Texts inside blocks do not
// come through here and get the text layer whoever owns them.
std::int32_t textLayer(const DBText& t) {
    if (t.header.ownerKind == Kind::Hatch) return Layer::Hatch;
    return t.header.ownerKind == Kind::ContourLine ? Layer::Contour : Layer::Text;
}

template <class T>
void setLayer(T& record, std::int32_t layer) {
    // Goes through the header because the record types that use it share one call; a record
    // without a property block is left as it is.
    if (PropertyBlock* props = getItemPropPtr(&record.header)) props->layerId = layer;
}

// New items start from these defaults, so they must get the same layers as the existing items of
// their kind. Circles have no layer of their own and share that of the arcs.
void layerDefaults(DocumentRecord& doc) {
    doc.defaultPoint.props.layerId = Layer::Point;
    doc.defaultHotspot.props.layerId = Layer::Hotspot;
    doc.defaultLine.props.layerId = Layer::Line;
    doc.defaultCircle.props.layerId = Layer::Arc;
    doc.defaultArc.props.layerId = Layer::Arc;
    doc.defaultText.props.layerId = Layer::Text;
    doc.defaultPolyline.props.layerId = Layer::Polyline;
    doc.defaultSpline.props.layerId = Layer::Spline;
    doc.defaultFreehand.props.layerId = Layer::Freehand;
    doc.defaultHatch.props.layerId = Layer::Hatch;
    doc.defaultSectionDrawing.props.layerId = Layer::Section;
    doc.defaultDimension.props.layerId = Layer::Dimension;
    doc.defaultContour.props.layerId = Layer::Contour;
    for (PropertyBlock* p : {&doc.defaultRoad.props, &doc.defaultPath.props, &doc.defaultBlockModel.props,
                             &doc.defaultPlateau.props, &doc.defaultHousePlot.props, &doc.defaultBoundary.props,
                             &doc.defaultLaneSegment.props, &doc.defaultLane.props, &doc.defaultCrossing.props})
        p->layerId = Layer::Terrain;
}

// The place in lists fixes the record type: 0 points, 1 lines, 2 texts, 3 circles and arcs, 4
// vertex lists, 5 hatches, 6 dimensions, 8 to 12 the kinds of the terrain layer, 13 contour lines.
// List 7 is not touched.
void layerBlockMembers(BlockItem& b) {
    int n = 0;
    PointItem* points = members<PointItem>(b.lists[0], b, 0, n);
    for (int i = 0; i < n; ++i) points[i].props.layerId = pointLayer(points[i].props.flags);
    LineItem* lines = members<LineItem>(b.lists[1], b, 1, n);
    for (int i = 0; i < n; ++i) lines[i].props.layerId = Layer::Line;
    DBText* texts = members<DBText>(b.lists[2], b, 2, n);
    for (int i = 0; i < n; ++i) texts[i].props.layerId = Layer::Text;
    CircleItem* arcs = members<CircleItem>(b.lists[3], b, 3, n);
    for (int i = 0; i < n; ++i) arcs[i].props.layerId = Layer::Arc;
    VertexListItem* lists = members<VertexListItem>(b.lists[4], b, 4, n);
    for (int i = 0; i < n; ++i) lists[i].props.layerId = vertexListLayer(lists[i].header.kind);
    HatchItem* fills = members<HatchItem>(b.lists[5], b, 5, n);
    for (int i = 0; i < n; ++i) fills[i].props.layerId = Layer::Hatch;
    DimensionRecord* dims = members<DimensionRecord>(b.lists[6], b, 6, n);
    for (int i = 0; i < n; ++i) dims[i].props.layerId = Layer::Dimension;
    for (int k = 8; k <= 12; ++k) {
        // The record type differs from list to list, so the members are walked as bytes with the
        // size for k as the step: at 200 bytes each, member 3 starts at byte 600. The cast needs
        // every member to begin with its item header.
        auto* bytes = handleData<unsigned char>(b.lists[k].members);
        const int size = blockMemberMemorySize(k);
        n = std::min(b.lists[k].count, blockListCapacity(&b, k));
        for (int i = 0; bytes && i < n; ++i)
            if (PropertyBlock* props = getItemPropPtr(
                    reinterpret_cast<ItemHeader*>(bytes + static_cast<std::size_t>(i) * size)))
                props->layerId = Layer::Terrain;
    }
    ContourLine* contours = members<ContourLine>(b.lists[13], b, 13, n);
    for (int i = 0; i < n; ++i) contours[i].props.layerId = Layer::Contour;
}

void layerItemsByKind(DocumentRecord& doc) {
    layerDefaults(doc);
    forEachRecord(doc.points, [](PointItem& p) { p.props.layerId = pointLayer(p.props.flags); });
    forEachRecord<LineItem>(doc.lines, [](LineItem& l) {
        // For lines, too, this sub-kind value decides: lines that have it belong to the section
        // layer in spite of the flag's name.
        l.props.layerId = (l.props.flags & kSubKindMask) == ItemFlag::PointSubKind1 ? Layer::Section
                                                                                    : Layer::Line;
    });
    forEachRecord<CircleItem>(doc.circles, [](CircleItem& c) { c.props.layerId = Layer::Arc; });
    forEachRecord(doc.texts, [](DBText& t) { t.props.layerId = textLayer(t); });
    forEachRecord<VertexListItem>(doc.vertexLists,
                                  [](VertexListItem& v) { v.props.layerId = vertexListLayer(v.header.kind); });
    forEachRecord<HatchItem>(doc.hatches, [](HatchItem& h) {
        h.props.layerId = h.header.ownerKind == Kind::SectionDrawing ? Layer::Section : Layer::Hatch;
    });
    // Only the drawing itself is given a layer here; the texts, lines and curves it holds are not
    // visited.
    forEachRecord<SectionDrawingItem>(doc.sectionDrawings,
                                      [](SectionDrawingItem& s) { s.props.layerId = Layer::Section; });
    forEachRecord<DimensionRecord>(doc.dimensions,
                                   [](DimensionRecord& d) { d.props.layerId = Layer::Dimension; });
    auto terrain = [](auto& record) { setLayer(record, Layer::Terrain); };
    forEachRecord<RoadItem>(doc.roads, terrain);
    forEachRecord<PathItem>(doc.paths, terrain);
    forEachRecord<BlockModelItem>(doc.blockModels, terrain);
    forEachRecord<PlateauItem>(doc.plateaus, terrain);
    forEachRecord<HousePlotItem>(doc.housePlots, terrain);
    forEachRecord<BoundaryItem>(doc.boundaries, terrain);
    forEachKeyed<DBLane>(doc.lanes, terrain);
    forEachKeyed<DBCrossing>(doc.crossings, terrain);
    forEachRecord(doc.contours, [](ContourLine& c) { c.props.layerId = Layer::Contour; });
    forEachRecord<BlockItem>(doc.blocks, layerBlockMembers);
}

// ---- steps 7 and 8: what older files did not carry ----------------------------------------------

void rebuildSurface(DocumentRecord& doc, std::int32_t version, BoundaryItem* gridBoundary) {
    // Without a boundary in the document or one made of the height grid there is nothing to build
    // from.
    if (doc.boundaryIndex < 0 && !gridBoundary) return;
    OFF_Interpreter off;
    off.setMode(version);
    InterpreterChain chain;
    // The chain takes the boundary the file supplied; without one the
    // interpreter reads the document's own.
    chain.owner = gridBoundary;
    chain.add(&off);
    // The earth balance is worked out only when the first phase returned 1 and the document does
    // not already hold a valid one.
    if (buildSurfacePhase1(doc.terrain, chain) == 1 && !doc.earthBalanceValid) updateEarthBalance(false);
}

void rebuildContours() {
    findContoursAfterLoading();
    // postLoadSteps asks for this step only while the flag is unset, so setting it keeps the
    // contours from being rebuilt a second time for the same reader state.
    readerState().contourSettingsSeen = true;
}

}  // namespace

// Only chooses the steps and runs none. Version 50000 gets ids, features, states, level marks,
// layers and surface. Version 55001 without contour settings gets states, elevation range, surface
// and contours. Version 55615 with contour settings gets just the elevation range besides the two
// steps set for every file.
unsigned postLoadSteps(std::int32_t version, bool contourSettingsSeen) {
    // These two are reported for every version, and fixupLegacyStyles carries them out without
    // testing their bits.
    unsigned steps = PostLoadStep::LayerMerge | PostLoadStep::Releases;
    if (version < kIdsAndStylesBefore) steps |= PostLoadStep::ItemIds | PostLoadStep::Features;
    if (version < kStatesBefore) steps |= PostLoadStep::ItemStates;
    // The exact opposite of the test for the item ids, so a file gets either that step or this
    // one.
    if (version >= kIdsAndStylesBefore) steps |= PostLoadStep::ElevationRange;
    if (version <= kLevelMarksUpTo) steps |= PostLoadStep::LevelMarks | PostLoadStep::LayersByKind;
    if (version < kSurfaceBefore) steps |= PostLoadStep::SurfaceRebuild;
    if (version >= kContoursFrom && !contourSettingsSeen) steps |= PostLoadStep::ContourRebuild;
    return steps;
}

// Meant to run once, after the whole stream has been read. With no current document, only the
// layer merge, the release of the legacy lists and the alert remain.
void fixupLegacyStyles() {
    DocumentRecord* doc = currentDocument;
    const ReaderState& st = readerState();
    unsigned steps = postLoadSteps(st.fileVersion, st.contourSettingsSeen);
    // A terrain model the reader refused is built again as a file without
    // one has it built.
    if (st.terrainModelRefused) steps |= PostLoadStep::SurfaceRebuild;
    // Declared out here because the surface rebuild, after the block below, still reads it.
    BoundaryItem gridBoundary;
    bool haveGrid = false;
    if (doc) {
        // Inserting the converted level marks must not draw or refresh.
        const bool draw = drawOnInsert;
        const bool refresh = autoRefreshFeatures;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        // Renumbering comes before the level marks, so the dimensions inserted for them are not
        // renumbered afterwards.
        if (steps & PostLoadStep::ItemIds) convertItemIdsAndStyles(*doc);
        if (steps & PostLoadStep::ItemStates) convertItemStates(*doc);
        // Needs both steps above: the features copy the flags of their vertex lists, which must
        // hold converted style codes by now, and only lists with a state above 0 are taken, which
        // includes those just raised from -3 to 1.
        if (steps & PostLoadStep::Features) {
            convertLegacyFeatures(*doc);
            haveGrid = makeGridBoundary(*doc, gridBoundary);
        }
        if (steps & PostLoadStep::ElevationRange) recomputeElevationRange();
        // The file does not hold the world window: the slope faces built from
        // now on need it as the session that drew the site had it.  The faces
        // the file brings stay as they were written.
        setDrawingWindowFromBoundary();
        // Before the layers, so that the dimensions made from level marks get the dimension layer
        // along with the others.
        if (steps & PostLoadStep::LevelMarks) convertLevelMarks(*doc);
        if (steps & PostLoadStep::LayersByKind) layerItemsByKind(*doc);
        // Put back to the values found rather than to true, so a caller that had switched them off
        // finds them off.
        drawOnInsert = draw;
        autoRefreshFeatures = refresh;
    }
    // After the step by kind, so the merge meets the layer ids that step has written.
    mergeLoadedLayers();
    if (doc && (steps & PostLoadStep::SurfaceRebuild))
        rebuildSurface(*doc, st.fileVersion, haveGrid ? &gridBoundary : nullptr);
    if (doc && (steps & PostLoadStep::ContourRebuild)) rebuildContours();
    // Only after the rebuild, which reaches this record through the chain. Without a grid it was
    // never filled.
    if (haveGrid) freeBoundaryRecord(&gridBoundary);
    releaseLegacyLists();
    if (st.terrainModelRefused) alertById(kTerrainModelRebuilt);
}
