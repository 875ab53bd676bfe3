#include "terrain/object_insertion.h"

#include <cmath>
#include <utility>
#include <vector>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/engine_services.h"
#include "records/feature_records.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/log_stream.h"
#include "roads/element_sets.h"
#include "terrain/region_grids.h"
#include "plateaus/outline_tests.h"

namespace {

constexpr double kVertexEpsilon = 1e-8;
// The sub-kind bit of an outline the user drew; the new feature carries it.
constexpr std::uint32_t kDrawnOutline = 0x10000;
// An outline with this bit gives a new boundary its own colour word.
constexpr std::uint32_t kOutlineColourForBoundary = 0x100000;
constexpr int kSlantDown = 0;
constexpr int kSlantUp = 1;

int pointCount(const VertexListItem* outline) { return outline ? outline->vertexCount : 0; }

Point3D outlinePoint(const VertexListItem* outline, int i) {
    Point3D p{};
    getCurveVertex(outline, &p, i);
    return p;
}

bool finitePoint(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether the outline can make a feature: a polyline whose points are all
// finite and of which at least three differ in x or y.
bool usableOutline(const VertexListItem* outline) {
    if (!outline || outline->header.kind != Kind::Polyline) return false;
    const int n = pointCount(outline);
    std::vector<Point3D> distinct;
    for (int i = 0; i < n; ++i) {
        const Point3D p = outlinePoint(outline, i);
        if (!finitePoint(p)) return false;
        bool seen = false;
        for (const Point3D& q : distinct)
            seen = seen || (std::fabs(p.x - q.x) <= kVertexEpsilon && std::fabs(p.y - q.y) <= kVertexEpsilon);
        if (!seen && distinct.size() < 3) distinct.push_back(p);
    }
    return distinct.size() >= 3;
}

// What the code needs besides the outline: a finite level for the features
// that stand on it, an anchor inside the outline for a block model.
bool usableArguments(ItemKind code, const VertexListItem* outline, double level, int anchorIndex) {
    switch (code) {
    case Kind::BlockModel:
        return anchorIndex >= 0 && anchorIndex < pointCount(outline);
    case Kind::Plateau:
    case Kind::HousePlot:
        return std::isfinite(level);
    default:
        return true;
    }
}

bool isSupportedCode(ItemKind code) {
    return code == Kind::BlockModel || code == Kind::Plateau || code == Kind::HousePlot ||
           code == Kind::SiteBoundary;
}

// The header fields and property block a re-inserted feature keeps.
template <class T>
void takeTemplateSettings(T& record, const T& templ) {
    record.header.ownerKind = templ.header.ownerKind;
    record.header.linkId = templ.header.linkId;
    record.ext = templ.ext;
    record.props = templ.props;
}

// A feature drawn by the user keeps the mark of its outline.
template <class T>
void carryDrawnMark(T& record, const VertexListItem* outline) {
    if (outline->props.flags & kDrawnOutline) record.props.flags |= kDrawnOutline;
}

void normalizeOutline(VertexListItem* outline) {
    normalizePointPolygon(outline->vertices, outline->vertexCount);
}

// The slope angle of entry i of a profile; an entry the profile lacks takes
// the document's default slant of the side.
double profileAngle(const std::vector<double>& profile, int i, int side) {
    return i < static_cast<int>(profile.size()) ? profile[static_cast<std::size_t>(i)]
                                                : defaultPlateauSlant(side);
}

std::vector<Point3D> outlinePoints(const VertexListItem* outline) {
    std::vector<Point3D> points(static_cast<std::size_t>(pointCount(outline)));
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = outlinePoint(outline, static_cast<int>(i));
    return points;
}

bool sameVertex(const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y; }

// The edge of the ring between the two vertices, in either direction; -1
// when there is none.
int edgeBetween(const std::vector<Point3D>& ring, const Point3D& a, const Point3D& b) {
    for (std::size_t e = 0; e + 1 < ring.size(); ++e) {
        const bool forward = sameVertex(ring[e], a) && sameVertex(ring[e + 1], b);
        const bool backward = sameVertex(ring[e], b) && sameVertex(ring[e + 1], a);
        if (forward || backward) return static_cast<int>(e);
    }
    return -1;
}

// Normalises the outline and puts both slope profiles into its new order,
// one entry per point: each edge keeps its slants, whether the outline only
// starts elsewhere now or also runs the other way round; an edge the
// profile has no entry for takes the document's default slants.
void normalizeWithProfiles(VertexListItem* outline) {
    const std::vector<Point3D> before = outlinePoints(outline);
    normalizeOutline(outline);
    const std::vector<Point3D> after = outlinePoints(outline);
    const std::size_t n = after.size();
    for (int side : {kSlantDown, kSlantUp}) {
        std::vector<double>& profile = outlineSlopeProfiles(side);
        std::vector<double> ordered(n, defaultPlateauSlant(side));
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const int e = edgeBetween(before, after[j], after[j + 1]);
            if (e >= 0) ordered[j] = profileAngle(profile, e, side);
        }
        if (n > 0) ordered[n - 1] = ordered[0];
        profile = std::move(ordered);
    }
}

// ---- the four features ---------------------------------------------------------

int insertBlockModel(VertexListItem* outline, int anchorIndex, const BlockModelItem* templ, int dbIndex,
                     SlopeFace& face) {
    BlockModelItem record;
    initItemFromDefaults(Kind::BlockModel, &record.header, true);
    if (templ) {
        takeTemplateSettings(record, *templ);
        record.props2 = templ->props2;
        record.roofType = templ->roofType;
        record.wallHeight = templ->wallHeight;
        record.pitchAngle = templ->pitchAngle;
    } else {
        record.wallHeight = currentDocument->settings.blockModelWallHeight;
        record.pitchAngle = currentDocument->settings.blockModelPitch;
        carryDrawnMark(record, outline);
    }
    // The anchor is found again by its position once the outline is normalised.
    const Point3D anchor = outlinePoint(outline, anchorIndex);
    normalizeOutline(outline);
    int anchorAfter = 0;
    findVertexIndex(outline, anchor.x, anchor.y, anchorAfter);
    record.referenceNode = anchorAfter;
    setSlopeFaceAngle(&face, record.pitchAngle, kSlantUp);
    const int n = pointCount(outline);
    for (int i = 0; i < n; ++i) setBlockModelNode(&record, outlinePoint(outline, i), i);
    for (int i = 0; i < n - 1; ++i) setBlockModelSlopeFace(&record, face, i, kSlantUp);
    // The caller's status does not follow a block model.
    int status = kInsertionDone;
    const int index = insertItemChecked(&record.header, dbIndex, status);
    freeBlockModelRecord(&record);
    return index;
}

int insertPlateau(int& status, VertexListItem* outline, double level, const PlateauItem* templ, int dbIndex,
                  SlopeFace& face) {
    PlateauItem record;
    initItemFromDefaults(Kind::Plateau, &record.header, true);
    if (templ) {
        takeTemplateSettings(record, *templ);
        // An edited plateau stays the same item.
        record.header.itemId = templ->header.itemId;
    } else {
        carryDrawnMark(record, outline);
    }
    normalizeWithProfiles(outline);
    const int n = pointCount(outline);
    for (int i = 0; i < n; ++i) setPlateauNode(&record, outlinePoint(outline, i), i);
    for (int i = 0; i < n - 1; ++i) {
        setSlopeFaceAngle(&face, outlineSlopeProfiles(kSlantUp)[static_cast<std::size_t>(i)], kSlantUp);
        setPlateauSlopeFace(&record, face, i, kSlantUp);
        setSlopeFaceAngle(&face, outlineSlopeProfiles(kSlantDown)[static_cast<std::size_t>(i)], kSlantDown);
        setPlateauSlopeFace(&record, face, i, kSlantDown);
    }
    record.level = level;
    const int index = insertItemChecked(&record.header, dbIndex, status);
    freePlateauRecord(&record);
    return index;
}

int insertHousePlot(int& status, VertexListItem* outline, double level, const HousePlotItem* templ,
                    int dbIndex) {
    HousePlotItem record;
    initItemFromDefaults(Kind::HousePlot, &record.header, true);
    if (templ)
        takeTemplateSettings(record, *templ);
    else
        carryDrawnMark(record, outline);
    normalizeOutline(outline);
    const int n = pointCount(outline);
    for (int i = 0; i < n; ++i) setHousePlotNode(&record, outlinePoint(outline, i), i);
    record.baseLevel = level;
    const int index = insertItemChecked(&record.header, dbIndex, status);
    freeHousePlotRecord(&record);
    return index;
}

// The items linked to the document's boundary go with it when a new one is
// drawn.
void deleteItemsOfBoundary(int boundaryIndex) {
    const ItemHeader* old = itemRecordPtr(Kind::SiteBoundary, boundaryIndex);
    if (!old || old->linkId <= 0) return;
    ElementList linked;
    linked.collectConnected(Kind::SiteBoundary, old->linkId);
    if (linked.count() == 0) return;
    linked.markDeleted();
    insertElements(linked);
}

int insertBoundary(int& status, VertexListItem* outline, const BoundaryItem* templ) {
    BoundaryItem record;
    initItemFromDefaults(Kind::SiteBoundary, &record.header, true);
    if (templ) {
        takeTemplateSettings(record, *templ);
    } else {
        carryDrawnMark(record, outline);
        if (outline->props.flags & kOutlineColourForBoundary) record.props.colour = outline->props.colour;
    }
    normalizeOutline(outline);
    const int n = pointCount(outline);
    for (int i = 0; i < n; ++i) setBoundaryNode(&record, outlinePoint(outline, i), i);
    recomputeBoundaryExtent(&record);
    int index = -1;
    status = kInsertionDone;
    if (checkNewBoundary(&record)) {
        gridFillRegion(status, &record, getBoundaryItemIndex(), GridFill::FillOtherGrids);
        if (status != kInsertionFailed) {
            const int old = getBoundaryItemIndex();
            if (old >= 0 && !templ) deleteItemsOfBoundary(old);
            index = insertItemChecked(&record.header, old >= 0 ? old : -1, status);
        }
    }
    freeBoundaryRecord(&record);
    return index;
}

// The template when it is a record of the code's kind, else null.
template <class T>
const T* templateOfKind(const ItemHeader* templ, ItemKind code) {
    return templ && templ->kind == code ? reinterpret_cast<const T*>(templ) : nullptr;
}

void clearToolSurroundings() {
    setFeedbackItemArray(0, nullptr);
    inputBarDisableOk();
    inputBarDisableCancel();
}

}  // namespace

int InsertObjectToDBase(int& status, VertexListItem* outline, ItemKind code, double level, int anchorIndex,
                        const ItemHeader* templ, int dbIndex) {
    status = kInsertionDone;
    if (!currentDocument) return -1;
    // A damaged outline or argument leaves the document and the tool as they are.
    if (isSupportedCode(code) &&
        (!usableOutline(outline) || !usableArguments(code, outline, level, anchorIndex)))
        return -1;
    clearToolSurroundings();
    SlopeFace face;
    initSlopeFace(&face);
    int index = -1;
    switch (code) {
    case Kind::BlockModel:
        index = insertBlockModel(outline, anchorIndex, templateOfKind<BlockModelItem>(templ, code), dbIndex,
                                 face);
        break;
    case Kind::Plateau:
        index = insertPlateau(status, outline, level, templateOfKind<PlateauItem>(templ, code), dbIndex, face);
        break;
    case Kind::HousePlot:
        index = insertHousePlot(status, outline, level, templateOfKind<HousePlotItem>(templ, code), dbIndex);
        break;
    case Kind::SiteBoundary:
        index = insertBoundary(status, outline, templateOfKind<BoundaryItem>(templ, code));
        break;
    default:
        traceMessage("InsertObjectToDBase: unsupported item code: ", code);
        break;
    }
    freeSlopeFace(&face);
    return index;
}

int insertNewObject(VertexListItem* outline, ItemKind code, double level, int anchorIndex,
                    const ItemHeader* templ, int dbIndex) {
    int status = kInsertionDone;
    return InsertObjectToDBase(status, outline, code, level, anchorIndex, templ, dbIndex);
}

bool findVertexIndex(const VertexListItem* outline, double x, double y, int& index) {
    const int n = pointCount(outline);
    for (int i = 0; i < n - 1; ++i) {
        const Point3D p = outlinePoint(outline, i);
        if (std::fabs(p.x - x) <= kVertexEpsilon && std::fabs(p.y - y) <= kVertexEpsilon) {
            index = i;
            return true;
        }
    }
    return false;
}

double defaultPlateauSlant(int side) {
    if (!currentDocument) return 45.0;
    return side == kSlantUp ? currentDocument->plateauSlantUp : currentDocument->plateauSlantDown;
}
