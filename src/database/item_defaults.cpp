/*
 * Moves item settings between three places: fixed factory values, the default records held in
 * currentDocument, and single items. setFactoryDefaults writes the built-in values for a kind,
 * initItemFromDefaults copies a document default into a new record, and setDefaultsFromItem
 * carries an item's settings back into that default. All of them switch on the kind and
 * reinterpret the ItemHeader pointer as that kind's struct, so the storage behind the pointer must
 * really be that struct. Ids come from counters in the document, and without a current document
 * the two copying functions and assignItemId do nothing.
 */
#include "database/item_defaults.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "database/blocks.h"
#include "database/block_model_records.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_services.h"
#include "records/feature_records.h"
#include "database/hatch_helpers.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "platform/alerts.h"
#include "database/text_item.h"

namespace {

// Imperial value first, metric second.
double pick(bool imperial, double inImperial, double inMetric) { return imperial ? inImperial : inMetric; }

// Fields other than the kind keep what emptyItemHeader gives them; the item id is set later by
// assignItemId.
ItemHeader headerOf(ItemKind kind) {
    ItemHeader h = emptyItemHeader();
    h.kind = kind;
    return h;
}

// Pen width, line style and flags stay as emptyPropertyBlock leaves them, so a kind that needs a
// flag must set it after this call, as the hotspot case does.
PropertyBlock propsOf(std::int32_t layer, std::int32_t colour) {
    PropertyBlock p = emptyPropertyBlock();
    p.layerId = layer;
    p.colour = colour;
    return p;
}

// The vertices handle is overwritten with null, not disposed, so the record must not own a vertex
// buffer when it comes here. The colour is 1 for each kind that uses this helper; only the layer
// differs.
void vertexListDefault(VertexListItem* v, ItemKind kind, std::int32_t layer) {
    v->header = headerOf(kind);
    v->props = propsOf(layer, 1);
    v->vertexCount = 0;
    v->closed = 0;
    v->startWidth = 1;
    v->endWidth = 1;
    v->vertices = nullptr;
    v->word1 = 0;
    v->word2 = 0;
}

// The first four fields of a property block: pen width, layer, colour and
// line style; the flags word is never taken.
void copySettings(PropertyBlock& to, const PropertyBlock& from) {
    // Because the flags are left out, a target keeps its own marks. The HotspotFlag that the
    // factory puts on the hotspot default, for instance, survives when settings are taken over
    // from an item.
    to.penWidth = from.penWidth;
    to.layerId = from.layerId;
    to.colour = from.colour;
    to.lineStyle = from.lineStyle;
}

// Copies member by member into a text that may be zero-filled storage. Copying a text onto itself
// is a no-op. The header comes across whole, including the default's item id, so an id for the new
// text has to be assigned afterwards.
void copyTextDefault(DBText* target, const DBText& source) {
    if (target == &source) return;
    // Zero-filled storage is constructed first: constructing afterwards
    // would put the factory header and property block over the copied ones.
    if (!target->text.isValid()) initTextItem(target);
    target->header = source.header;
    target->props = source.props;
    target->text = source.text;
    target->box = source.box;
    target->font = source.font;
    target->lines = source.lines;
}

}  // namespace

// The buffer starts zeroed and atoi gives 0 for text that is not a number, so an empty or
// unreadable entry selects the metric values. Only a text that reads as exactly 1 selects
// imperial; 2 is metric as well.
bool factoryDefaultsImperial() {
    char text[32] = {};
    loadEditionString(9063, text, sizeof(text));
    return std::atoi(text) == 1;
}

// Asks the string table once and hands the answer on, so a single call never mixes the two unit
// systems.
void setFactoryDimensionDefaults(DimensionDefaults* d) {
    setFactoryDimensionDefaults(d, factoryDefaultsImperial());
}

// The struct is reset first, so a field not named below keeps its value-initialised state. With
// imp true the witness length is 4.8768, otherwise 5.0; colours, marker kind and alignment are the
// same for both.
void setFactoryDimensionDefaults(DimensionDefaults* d, bool imp) {
    if (!d) return;
    *d = DimensionDefaults{};
    d->header = headerOf(Kind::Dimension);
    d->props = propsOf(124, 1);
    d->witnessMode = 3;
    d->witnessColour = 1;
    d->witnessLength = pick(imp, 4.8768, 5.0);
    d->witnessGap = pick(imp, 2.1336, 2.0);
    d->markerSize = pick(imp, 3.175, 3.0);
    d->markerColour = 1;
    d->markerKind = 10;
    d->lineColour = 1;
    d->textHeader = headerOf(Kind::Text);
    d->textProps = propsOf(111, 1);
    // The box is reset before its alignment is set; the other way round, the reset would wipe the
    // alignment again. The font below follows the same order.
    d->box = DBox();
    d->box.alignment = 513;
    d->font = DFont();
    d->font.height = pick(imp, 3.880556, 4.0);
}

void setFactoryDefaults(ItemHeader* record, ItemKind kind) {
    setFactoryDefaults(record, kind, factoryDefaultsImperial());
}

// Most cases reset the whole struct and then set the values that differ. Point, text, vertex-list
// and contour records are instead filled field by field. VertexListPlain, ArcPolyline, TextVariant
// and DimensionVariant have no case here and leave the record as it was.
void setFactoryDefaults(ItemHeader* record, ItemKind kind, bool imp) {
    if (!record) return;
    switch (kind) {
    case Kind::Point: {
        auto* p = reinterpret_cast<PointItem*>(record);
        p->header = headerOf(Kind::Point);
        p->props = propsOf(113, 1);
        p->position = Point3D{};
        break;
    }
    case Kind::Hotspot: {
        // The hotspot default is a point record (kind field 1).
        auto* p = reinterpret_cast<PointItem*>(record);
        p->header = headerOf(Kind::Point);
        p->props = propsOf(116, 10);
        // The flag is the mark that tells a hotspot from a plain point, since both carry the kind
        // Point; setDefaultsFromItem tests it to choose which default to update. It must be set
        // after propsOf, which replaces the whole block.
        p->props.flags = ItemFlag::HotspotFlag;
        p->position = Point3D{};
        break;
    }
    case Kind::Line: {
        auto* l = reinterpret_cast<LineItem*>(record);
        *l = LineItem{};
        l->header = headerOf(Kind::Line);
        l->props = propsOf(117, 1);
        break;
    }
    case Kind::Circle:
    case Kind::Arc: {
        auto* c = reinterpret_cast<CircleItem*>(record);
        *c = CircleItem{};
        // Circle and arc share one struct and one set of values, so the requested kind is what
        // tells the two results apart.
        c->header = headerOf(kind);
        c->props = propsOf(119, 1);
        c->radius = pick(imp, 15.24, 15.0);
        break;
    }
    case Kind::Text: {
        auto* t = reinterpret_cast<DBText*>(record);
        // Only header, properties, box and font are written. The string and the line list stay as
        // they are, so the record must already be a constructed DBText when it arrives here.
        t->header = headerOf(Kind::Text);
        t->props = propsOf(122, 1);
        t->box = DBox();
        t->font = DFont();
        // In metric the height is the one DFont's constructor sets; only imperial overrides it.
        if (imp) t->font.height = 1.058333;
        break;
    }
    case Kind::Polyline:
        vertexListDefault(reinterpret_cast<VertexListItem*>(record), Kind::Polyline, 118);
        break;
    case Kind::Spline:
        vertexListDefault(reinterpret_cast<VertexListItem*>(record), Kind::Spline, 120);
        break;
    case Kind::Freehand:
        vertexListDefault(reinterpret_cast<VertexListItem*>(record), Kind::Freehand, 121);
        break;
    case Kind::BlockReference: {
        auto* r = reinterpret_cast<BlockReferenceItem*>(record);
        *r = BlockReferenceItem{};
        r->header = headerOf(Kind::BlockReference);
        break;
    }
    case Kind::Block: {
        auto* b = reinterpret_cast<BlockItem*>(record);
        *b = BlockItem{};
        b->header = headerOf(Kind::Block);
        break;
    }
    case Kind::Hatch: {
        auto* h = reinterpret_cast<HatchItem*>(record);
        *h = HatchItem{};
        h->header = headerOf(Kind::Hatch);
        h->props = propsOf(123, 1);
        // The outline and the hatch lines have property blocks of their own. These start empty and
        // do not repeat the layer and colour of the main block.
        h->outlineProps = emptyPropertyBlock();
        h->hatchProps = emptyPropertyBlock();
        h->spacing = pick(imp, 2.116667, 2.0);
        h->angle = 45.0;
        break;
    }
    case Kind::Dimension: {
        // Dimension values are kept in the compact struct and expanded into the full record, so
        // both forms come from one set of numbers. Passing imp on keeps the caller's unit choice
        // instead of asking the string table again.
        DimensionDefaults compact;
        setFactoryDimensionDefaults(&compact, imp);
        expandDimensionDefaults(reinterpret_cast<DimensionRecord*>(record), &compact);
        break;
    }
    case Kind::SectionDrawing: {
        auto* s = reinterpret_cast<SectionDrawingItem*>(record);
        *s = SectionDrawingItem{};
        s->header = headerOf(Kind::SectionDrawing);
        s->props = propsOf(115, 1);
        s->horizontalScale = 1.0;
        s->verticalDistortion = 1.0;
        break;
    }
    case Kind::Road: {
        auto* r = reinterpret_cast<RoadItem*>(record);
        *r = RoadItem{};
        r->header = headerOf(Kind::Road);
        r->props = propsOf(112, 1);
        r->slopeLimit1 = 45.0;
        r->slopeLimit2 = 0.0;
        r->width = pick(imp, 3.048, 3.0);
        r->reservedWord1 = -1;
        r->reservedWord2 = -1;
        r->makeSlopes = 1;
        break;
    }
    case Kind::Path: {
        auto* p = reinterpret_cast<PathItem*>(record);
        *p = PathItem{};
        p->header = headerOf(Kind::Path);
        p->props = propsOf(112, 1);
        p->slopeLimit1 = 45.0;
        p->slopeLimit2 = 0.0;
        p->width = pick(imp, 0.9144, 1.0);
        p->word1 = -1;
        p->word2 = -1;
        break;
    }
    case Kind::BlockModel: {
        auto* m = reinterpret_cast<BlockModelItem*>(record);
        *m = BlockModelItem{};
        m->header = headerOf(Kind::BlockModel);
        m->props = propsOf(112, 91);
        m->props2 = emptyPropertyBlock();
        // The second property block gets only a colour; its layer stays at the empty block's
        // value, unlike the first block with layer 112.
        m->props2.colour = 5;
        m->roofType = 2;
        m->elevation = 0.0;
        m->wallHeight = pick(imp, 1.8288, 2.0);
        m->pitchAngle = 45.0;
        m->referenceNode = 0;
        break;
    }
    case Kind::Plateau: {
        auto* p = reinterpret_cast<PlateauItem*>(record);
        *p = PlateauItem{};
        p->header = headerOf(Kind::Plateau);
        p->props = propsOf(112, 42);
        p->level = 0.0;
        p->crossingKey = -1;
        p->makeSlopes = 1;
        break;
    }
    case Kind::HousePlot: {
        auto* h = reinterpret_cast<HousePlotItem*>(record);
        *h = HousePlotItem{};
        h->header = headerOf(Kind::HousePlot);
        h->props = propsOf(112, 72);
        h->baseLevel = 0.0;
        break;
    }
    case Kind::ContourLine: {
        auto* c = reinterpret_cast<ContourLine*>(record);
        c->header = headerOf(Kind::ContourLine);
        c->props = propsOf(114, 42);
        c->smooth = 0;
        c->level = 0.0;
        for (double& v : c->box) v = 0.0;
        c->pieceCount = 0;
        // The piece storage is released before the counts are cleared. The record's pieceCount and
        // the buffer's own _count both go to 0, so neither promises pieces that the released
        // storage no longer holds.
        c->pieces.release();
        c->pieces._count = 0;
        break;
    }
    case Kind::SiteBoundary: {
        auto* b = reinterpret_cast<BoundaryItem*>(record);
        *b = BoundaryItem{};
        b->header = headerOf(Kind::SiteBoundary);
        b->props = propsOf(112, 43);
        b->gridBColumns = 75;
        b->gridBRows = 75;
        b->gridAColumns = 75;
        b->gridARows = 75;
        // Grid C takes its size from measuredSpeedClass() when the default is made, while grids A
        // and B start at a fixed 75 by 75.
        b->gridCColumns = measuredSpeedClass();
        b->gridCRows = measuredSpeedClass();
        b->extentMax.x = 100.0;
        b->extentMax.y = 100.0;
        break;
    }
    case Kind::LaneSegment: {
        auto* s = reinterpret_cast<LaneSegmentDefault*>(record);
        *s = LaneSegmentDefault{};
        s->header = headerOf(Kind::LaneSegment);
        s->props = propsOf(112, 1);
        for (double& v : s->values) v = 1.0;
        break;
    }
    case Kind::Lane: {
        auto* l = reinterpret_cast<LaneDefault*>(record);
        *l = LaneDefault{};
        l->header = headerOf(Kind::Lane);
        l->props = propsOf(112, 1);
        break;
    }
    case Kind::Crossing: {
        auto* c = reinterpret_cast<CrossingDefault*>(record);
        *c = CrossingDefault{};
        c->header = headerOf(Kind::Crossing);
        c->props = propsOf(112, 1);
        for (double& v : c->values) v = 1.0;
        break;
    }
    default:
        break;
    }
}

// The counter is chosen by the kind stored in the record, not by a kind the caller asks for, so
// header.kind must be final before the call. Related kinds share a counter, which makes ids unique
// within such a group and not just within one kind.
std::int32_t assignItemId(ItemHeader* record) {
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) return 0;
    std::int32_t* counter = nullptr;
    switch (record->kind) {
    case Kind::Point:
        counter = &doc->points.nextId;
        break;
    case Kind::Line:
        counter = &doc->lines.nextId;
        break;
    case Kind::Circle:
    case Kind::Arc:
        // Circles and arcs draw from one sequence: if a circle gets 7, an arc created next gets 8.
        counter = &doc->circles.nextId;
        break;
    case Kind::Text:
        counter = &doc->texts.nextId;
        break;
    // The five vertex-list kinds also share one sequence, so changing a list's kind among them
    // cannot clash with another list's id.
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        counter = &doc->vertexLists.nextId;
        break;
    case Kind::BlockReference:
        counter = &doc->blockReferences.nextId;
        break;
    case Kind::Block:
        counter = &doc->blocks.nextId;
        break;
    case Kind::Hatch:
        counter = &doc->hatches.nextId;
        break;
    case Kind::Dimension:
        counter = &doc->dimensions.nextId;
        break;
    case Kind::SectionDrawing:
        counter = &doc->sectionDrawings.nextId;
        break;
    case Kind::Road:
        counter = &doc->roads.nextId;
        break;
    case Kind::Path:
        counter = &doc->paths.nextId;
        break;
    case Kind::BlockModel:
        counter = &doc->blockModels.nextId;
        break;
    case Kind::Plateau:
        counter = &doc->plateaus.nextId;
        break;
    case Kind::HousePlot:
        counter = &doc->housePlots.nextId;
        break;
    case Kind::ContourLine:
        counter = &doc->contours.nextId;
        break;
    case Kind::SiteBoundary:
        counter = &doc->boundaries.nextId;
        break;
    case Kind::LaneSegment:
        counter = &doc->laneSegmentNextId;
        break;
    case Kind::Lane:
        counter = &doc->lanes.nextId;
        break;
    case Kind::Crossing:
        counter = &doc->crossings.nextId;
        break;
    default:
        return 0;
    }
    // The id is read before the increment: a counter at 5 gives the record 5 and stands at 6 for
    // the next one.
    const std::int32_t id = *counter;
    record->itemId = id;
    ++*counter;
    return id;
}

// Struct copies bring along the default's item id and the values of its handles. That fixes the
// order in the cases below: copy, then give() to replace the id, then the kind's init call to
// replace the handles. Without the last step the new record and the document default would share
// one buffer, and freeing one would break the other.
void initItemFromDefaults(ItemKind kind, ItemHeader* record, bool assignId) {
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) return;
    // With assignId false the record keeps the id copied from the default, so the caller must see
    // to a proper one itself.
    auto give = [&]() {
        if (assignId) assignItemId(record);
    };
    switch (kind) {
    case Kind::Point:
        *reinterpret_cast<PointItem*>(record) = doc->defaultPoint;
        give();
        break;
    case Kind::Hotspot:
        *reinterpret_cast<PointItem*>(record) = doc->defaultHotspot;
        give();
        break;
    case Kind::Line:
        *reinterpret_cast<LineItem*>(record) = doc->defaultLine;
        give();
        break;
    case Kind::BlockReference:
        *reinterpret_cast<BlockReferenceItem*>(record) = doc->defaultBlockReference;
        give();
        break;
    case Kind::Circle:
    case Kind::Arc: {
        auto* c = reinterpret_cast<CircleItem*>(record);
        *c = kind == Kind::Circle ? doc->defaultCircle : doc->defaultArc;
        // The requested kind is written back after the copy and before give(), because
        // assignItemId reads it to find the counter.
        c->header.kind = kind;
        give();
        break;
    }
    case Kind::Text:
    case Kind::TextVariant: {
        auto* t = reinterpret_cast<DBText*>(record);
        // When the caller passes the document's own default text, nothing happens, and no id is
        // used up either.
        if (t == &doc->defaultText) break;
        copyTextDefault(t, doc->defaultText);
        give();
        break;
    }
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand: {
        // ArcPolyline has no default of its own and starts from the spline default, the last
        // branch below. Its header then gets the kind ArcPolyline, and its id comes from the
        // shared vertex-list counter.
        auto* v = reinterpret_cast<VertexListItem*>(record);
        *v = kind == Kind::Polyline   ? doc->defaultPolyline
             : kind == Kind::Freehand ? doc->defaultFreehand
                                      : doc->defaultSpline;
        v->header.kind = kind;
        give();
        initVertexList(v);
        break;
    }
    case Kind::Block: {
        auto* b = reinterpret_cast<BlockItem*>(record);
        *b = doc->defaultBlock;
        // The copied lists are those of the default block; they are blanked before initBlockRecord
        // runs so that the new block does not hold on to them.
        for (BlockMemberList& list : b->lists) list = BlockMemberList{};
        give();
        initBlockRecord(b);
        break;
    }
    case Kind::Hatch: {
        auto* h = reinterpret_cast<HatchItem*>(record);
        *h = doc->defaultHatch;
        give();
        initHatchRecord(h);
        break;
    }
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        auto* d = reinterpret_cast<DimensionRecord*>(record);
        if (d == &doc->defaultDimension) break;
        // Zero-filled storage gets a constructed text first, as in copyTextDefault, so that
        // copyDimensionRecord works on a valid string.
        if (!d->text.text.isValid()) initTextItem(&d->text);
        copyDimensionRecord(d, &doc->defaultDimension);
        // Keeps a DimensionVariant from turning into the default's kind. assignItemId has no
        // counter for that variant, so give() then leaves its id alone.
        d->header.kind = kind;
        give();
        break;
    }
    case Kind::SectionDrawing: {
        auto* s = reinterpret_cast<SectionDrawingItem*>(record);
        *s = doc->defaultSectionDrawing;
        give();
        initSectionDrawing(s);
        break;
    }
    case Kind::Road: {
        auto* r = reinterpret_cast<RoadItem*>(record);
        // The road is taken over field by field and its handles are not among the fields listed. A
        // new plain field in RoadItem must be added here too, or new roads will not receive its
        // default.
        const RoadItem& d = doc->defaultRoad;
        r->header = d.header;
        r->ext = d.ext;
        r->props = d.props;
        r->endLink1 = d.endLink1;
        r->endLink2 = d.endLink2;
        r->nodeCount = d.nodeCount;
        r->centreCount = d.centreCount;
        r->end1NodeA = d.end1NodeA;
        r->end1NodeB = d.end1NodeB;
        r->end2NodeA = d.end2NodeA;
        r->end2NodeB = d.end2NodeB;
        r->facesPerSide = d.facesPerSide;
        r->makeSlopes = d.makeSlopes;
        r->slopeLimit1 = d.slopeLimit1;
        r->slopeLimit2 = d.slopeLimit2;
        r->width = d.width;
        give();
        initRoadRecord(r);
        break;
    }
    case Kind::Path: {
        auto* p = reinterpret_cast<PathItem*>(record);
        *p = doc->defaultPath;
        give();
        initPathRecord(p);
        break;
    }
    case Kind::BlockModel: {
        auto* m = reinterpret_cast<BlockModelItem*>(record);
        *m = doc->defaultBlockModel;
        give();
        initBlockModelRecord(m);
        break;
    }
    case Kind::HousePlot: {
        auto* h = reinterpret_cast<HousePlotItem*>(record);
        *h = doc->defaultHousePlot;
        give();
        initHousePlotRecord(h);
        break;
    }
    case Kind::SiteBoundary: {
        auto* b = reinterpret_cast<BoundaryItem*>(record);
        *b = doc->defaultBoundary;
        give();
        initBoundaryRecord(b);
        break;
    }
    case Kind::Plateau: {
        auto* p = reinterpret_cast<PlateauItem*>(record);
        // Copied field by field like the road, with the same duty to extend the list when
        // PlateauItem gains a setting.
        const PlateauItem& d = doc->defaultPlateau;
        p->header = d.header;
        p->ext = d.ext;
        p->props = d.props;
        p->nodeCount = d.nodeCount;
        p->facesPerSide = d.facesPerSide;
        p->level = d.level;
        p->crossingKey = d.crossingKey;
        p->makeSlopes = d.makeSlopes;
        give();
        initPlateauRecord(p);
        break;
    }
    case Kind::ContourLine: {
        auto* c = reinterpret_cast<ContourLine*>(record);
        // A contour holds a pieces buffer, so it is copied through assignContourLine rather than
        // by a struct assignment at this place; initContourLine then prepares the new record's own
        // state.
        assignContourLine(c, doc->defaultContour);
        give();
        initContourLine(c);
        break;
    }
    case Kind::Lane: {
        auto* l = reinterpret_cast<LaneDefault*>(record);
        *l = doc->defaultLane;
        give();
        break;
    }
    case Kind::Crossing: {
        auto* c = reinterpret_cast<LaneDefault*>(record);
        c->header = doc->defaultCrossing.header;
        c->ext = doc->defaultCrossing.ext;
        c->props = doc->defaultCrossing.props;
        // A new crossing takes the colour of the road default, not that of the crossing default:
        // with road colour 4 and crossing colour 1 it gets 4. The line must follow the copy of
        // props, which would otherwise overwrite it.
        c->props.colour = doc->defaultRoad.props.colour;
        give();
        break;
    }
    // VertexListPlain and LaneSegment end here and receive neither values nor an id.
    default:
        break;
    }
}

// For most kinds only settings move: pen width, layer, colour, line style and a few measures.
// Geometry, item ids and handles of the default stay untouched, so the item can later be freed
// without harming it. Block references and blocks are the exception and are copied as whole
// structs.
void setDefaultsFromItem(const ItemHeader* record) {
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) return;
    switch (record->kind) {
    case Kind::Point: {
        const auto* p = reinterpret_cast<const PointItem*>(record);
        if (p->props.flags & ItemFlag::HotspotFlag) {
            copySettings(doc->defaultHotspot.props, p->props);
        } else {
            // A plain point passes on just its colour and height; layer, pen width and line style
            // of the point default stay as they were.
            doc->defaultPoint.props.colour = p->props.colour;
            doc->defaultPoint.position.z = p->position.z;
        }
        break;
    }
    case Kind::Line:
        copySettings(doc->defaultLine.props, reinterpret_cast<const LineItem*>(record)->props);
        break;
    case Kind::VertexListPlain:
    case Kind::Polyline:
        copySettings(doc->defaultPolyline.props, reinterpret_cast<const VertexListItem*>(record)->props);
        break;
    case Kind::Spline:
        copySettings(doc->defaultSpline.props, reinterpret_cast<const VertexListItem*>(record)->props);
        break;
    case Kind::Freehand:
        copySettings(doc->defaultFreehand.props, reinterpret_cast<const VertexListItem*>(record)->props);
        break;
    case Kind::Circle:
    case Kind::Arc: {
        const auto* c = reinterpret_cast<const CircleItem*>(record);
        // Either kind updates both defaults, so after an arc of radius 2.5 the next circle also
        // starts with 2.5.
        for (CircleItem* d : {&doc->defaultCircle, &doc->defaultArc}) {
            copySettings(d->props, c->props);
            d->radius = c->radius;
        }
        break;
    }
    case Kind::ArcPolyline: {
        const auto* v = reinterpret_cast<const VertexListItem*>(record);
        // Settings of an arc polyline go to the arc and circle defaults; their radius is not
        // changed, since the list has no single radius to offer.
        copySettings(doc->defaultArc.props, v->props);
        copySettings(doc->defaultCircle.props, v->props);
        break;
    }
    case Kind::Text:
    case Kind::TextVariant: {
        const auto* t = reinterpret_cast<const DBText*>(record);
        DBText& d = doc->defaultText;
        copySettings(d.props, t->props);
        d.box.angle = t->box.angle;
        d.box.alignment = t->box.alignment;
        // The corners depend on the angle and alignment set just above, so they are worked out
        // after both.
        d.box.calcCorners();
        d.font = t->font;
        break;
    }
    case Kind::BlockReference:
        doc->defaultBlockReference = *reinterpret_cast<const BlockReferenceItem*>(record);
        break;
    case Kind::Block: {
        // The default keeps no member lists of its own.
        doc->defaultBlock = *reinterpret_cast<const BlockItem*>(record);
        for (BlockMemberList& list : doc->defaultBlock.lists) list = BlockMemberList{};
        break;
    }
    case Kind::Hatch: {
        const auto* h = reinterpret_cast<const HatchItem*>(record);
        HatchItem& d = doc->defaultHatch;
        copySettings(d.props, h->props);
        copySettings(d.outlineProps, h->outlineProps);
        copySettings(d.hatchProps, h->hatchProps);
        // copySettings skips the flags, so this one bit is carried over by hand, both when set and
        // when clear. The other flag bits of the default are preserved.
        if (h->props.flags & ItemFlag::OriginPoint)
            d.props.flags |= ItemFlag::OriginPoint;
        else
            d.props.flags &= ~ItemFlag::OriginPoint;
        d.fillMode = h->fillMode;
        d.outlineOff = h->outlineOff;
        d.spacing = h->spacing;
        d.angle = h->angle;
        break;
    }
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        const auto* s = reinterpret_cast<const DimensionRecord*>(record);
        DimensionRecord& d = doc->defaultDimension;
        copySettings(d.props, s->props);
        copyDimensionSettings(d, *s);
        d.state = s->state;
        d.text.props.colour = s->text.props.colour;
        d.text.font.height = s->text.font.height;
        // Copies all but the last byte and then writes the terminator there, so the default's face
        // name ends properly even when the source fills its whole field.
        std::memcpy(d.text.font.face, s->text.font.face, sizeof(d.text.font.face) - 1);
        d.text.font.face[sizeof(d.text.font.face) - 1] = '\0';
        setDimensionMode(&d, getDimensionMode(s));
        // The new alignment places the corners again, as a read of the
        // default leaves them.
        d.text.box.calcCorners();
        break;
    }
    case Kind::SectionDrawing: {
        const auto* s = reinterpret_cast<const SectionDrawingItem*>(record);
        copySettings(doc->defaultSectionDrawing.props, s->props);
        doc->defaultSectionDrawing.horizontalScale = s->horizontalScale;
        doc->defaultSectionDrawing.verticalDistortion = s->verticalDistortion;
        break;
    }
    case Kind::Road: {
        const auto* r = reinterpret_cast<const RoadItem*>(record);
        RoadItem& d = doc->defaultRoad;
        copySettings(d.props, r->props);
        d.slopeLimit1 = r->slopeLimit1;
        d.slopeLimit2 = r->slopeLimit2;
        d.width = r->width;
        d.makeSlopes = r->makeSlopes;
        break;
    }
    case Kind::Path: {
        const auto* p = reinterpret_cast<const PathItem*>(record);
        PathItem& d = doc->defaultPath;
        copySettings(d.props, p->props);
        d.slopeLimit1 = p->slopeLimit1;
        d.slopeLimit2 = p->slopeLimit2;
        d.width = p->width;
        break;
    }
    case Kind::BlockModel: {
        const auto* m = reinterpret_cast<const BlockModelItem*>(record);
        BlockModelItem& d = doc->defaultBlockModel;
        copySettings(d.props, m->props);
        copySettings(d.props2, m->props2);
        d.roofType = m->roofType;
        d.elevation = m->elevation;
        d.wallHeight = m->wallHeight;
        d.pitchAngle = m->pitchAngle;
        // Roof type, levels, pitch and reference node are taken over, but no outline nodes.
        d.referenceNode = m->referenceNode;
        break;
    }
    case Kind::Plateau: {
        const auto* p = reinterpret_cast<const PlateauItem*>(record);
        copySettings(doc->defaultPlateau.props, p->props);
        doc->defaultPlateau.level = p->level;
        doc->defaultPlateau.makeSlopes = p->makeSlopes;
        break;
    }
    case Kind::HousePlot: {
        const auto* h = reinterpret_cast<const HousePlotItem*>(record);
        copySettings(doc->defaultHousePlot.props, h->props);
        doc->defaultHousePlot.baseLevel = h->baseLevel;
        break;
    }
    case Kind::ContourLine: {
        const auto* c = reinterpret_cast<const ContourLine*>(record);
        // Only colour and level are taken; the layer and the smooth setting of the contour default
        // remain.
        doc->defaultContour.props.colour = c->props.colour;
        doc->defaultContour.level = c->level;
        break;
    }
    case Kind::SiteBoundary: {
        const auto* b = reinterpret_cast<const BoundaryItem*>(record);
        BoundaryItem& d = doc->defaultBoundary;
        copySettings(d.props, b->props);
        // Grid A and B sizes follow the item. The size of grid C and the extents are not taken
        // over, so the default keeps its own.
        d.gridBColumns = b->gridBColumns;
        d.gridBRows = b->gridBRows;
        d.gridAColumns = b->gridAColumns;
        d.gridARows = b->gridARows;
        break;
    }
    case Kind::Lane:
        copySettings(doc->defaultLane.props, reinterpret_cast<const LaneDefault*>(record)->props);
        break;
    // Crossings and lane segments have no case, so their settings never become defaults; new
    // crossings follow the road colour instead.
    default:
        break;
    }
}
