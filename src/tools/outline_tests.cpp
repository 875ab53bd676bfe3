/*
 * Answers questions about items and outlines: which selected items have grips or may be dragged,
 * whether a curve is closed, and how an outline meets itself, the plateaus and the site boundary.
 * The outline tests take points straight from the record handles, limit the count to what the
 * handle holds, and either compare segments pair by pair or build open rings for the polygon
 * classifier. Two functions change state rather than report it: deselectItemsNotInList alters item
 * states and redraws highlights, and copyChainProfiles rewrites the slope profiles that
 * outlineSlopeProfiles keeps between calls.
 */
#include "tools/outline_tests.h"
#include "database/item_index.h"

#include <cmath>
#include <unordered_set>

#include "app/app_services.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/layers.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/polyline_chains.h"
#include "plateaus/level_polyline.h"
#include "database/tool_input_state.h"

namespace {

// Contour sub-kinds: traced, the user's own, traced and edited.
constexpr std::uint32_t kContourTraced = 0x10000;
constexpr std::uint32_t kContourUser = 0x20000;
constexpr std::uint32_t kContourEdited = 0x40000;

// Hidden plateaus (0x20000) and the end plateaus of roads (0x40000) take no
// part in the outline tests.
constexpr std::uint32_t kPlateauLeftOut = 0x20000 | 0x40000;

// The angle of a fresh slope face, for profile entries with nothing to copy.
constexpr double kFreshSlopeAngle = 45.0;

// ------------------------------------------------------------------ selection

bool isCurveKind(ItemKind kind) {
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

// ------------------------------------------------------------------ point lists

// A ring buffer that releases its storage.
struct Ring {
    // The constructor's init and the destructor's release form a pair, so copying is disabled to
    // keep one release for each init, also on an early return.
    PointBuffer points;
    Ring() { points.init(); }
    ~Ring() { points.release(); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
};

// The points of a node or vertex Handle, as many as the Handle holds.
int storedPointCount(Handle nodes, int count) {
    if (!nodes || count <= 0) return 0;
    // The room is the handle's byte size in whole points, so a record whose count runs ahead of
    // its handle is read only as far as the storage goes.
    const int room = getHandleSize(nodes) / static_cast<int>(sizeof(Point3D));
    return count < room ? count : room;
}

// The points as an open ring: the closing point (equal to the first) dropped.
void fillOpenRing(const Point3D* points, int count, PointBuffer& ring) {
    // Clearing first lets one ring be refilled for plateau after plateau, and leaves it empty when
    // there are no points.
    ring.clear();
    if (!points || count <= 0) return;
    // A closed square stored as 5 points becomes a ring of 4. The count test keeps a single point
    // from being matched with itself and dropped.
    if (count > 1 && pointsCoincide(points[0], points[count - 1])) --count;
    ring.reserve(count);
    for (int i = 0; i < count; ++i) ring.append(points[i]);
}

// Only Kind::Polyline passes; the other curve kinds give null and a count of 0, which the callers
// treat as nothing to test. The pointer leads into the polyline's own vertex handle, so the caller
// has nothing to free.
const Point3D* polylinePoints(const VertexListItem* polyline, int& count) {
    count = 0;
    if (!polyline || polyline->header.kind != Kind::Polyline) return nullptr;
    count = storedPointCount(polyline->vertices, polyline->vertexCount);
    return handleData<Point3D>(polyline->vertices);
}

// Every live plateau that the outline tests look at, with its node list.
template <class Visit>
void forEachTestedPlateau(int skipIndex, bool skipSelected, Visit visit) {
    // The index compared with skipIndex is the record's position in the plateau table, not its
    // item id. With skipSelected, selected plateaus are passed over as well.
    forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int index) {
        if (index == skipIndex || h.state < StateNormal) return;
        if (skipSelected && h.state == StateSelected) return;
        const auto& plateau = recordAs<PlateauItem>(h);
        if (plateau.props.flags & kPlateauLeftOut) return;
        visit(handleData<Point3D>(plateau.nodes), storedPointCount(plateau.nodes, plateau.nodeCount));
    });
}

// ------------------------------------------------------------------ segments

enum class Meeting { Apart, Touch, Cross };

// How segments a-b and c-d meet: a crossing inside both, or a collinear
// overlap beyond a single point, cross; any other common point touches.
Meeting segmentMeeting(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    Point3D at;
    // The intersection point is required by the call but not used here. Both overlap results that
    // reach beyond one point are grouped with a true crossing, so a segment folded back over its
    // neighbour counts as Cross, not Touch.
    switch (segmentIntersection(a, b, toPoint2D(c), toPoint2D(d), at)) {
    case kSegmentsApart:
        return Meeting::Apart;
    case kSegmentsCross:
    case kSegmentsOverlapAtEnd:
    case kSegmentsOverlapInside:
        return Meeting::Cross;
    default:
        return Meeting::Touch;
    }
}

// The slope angles of one side of an outline record, absolute values; empty
// for records without slope faces.
std::vector<double> recordSlopes(const ItemHeader* item, int side) {
    Handle faces = nullptr;
    int count = 0;
    if (item && item->kind == Kind::Plateau) {
        const auto* p = reinterpret_cast<const PlateauItem*>(item);
        faces = side == 0 ? p->faces0 : p->faces1;
        count = p->facesPerSide;
    } else if (item && item->kind == Kind::BlockModel) {
        const auto* m = reinterpret_cast<const BlockModelItem*>(item);
        faces = side == 0 ? m->faces0 : m->faces1;
        count = m->facesPerSide;
    }
    // Entry i is the angle of face i. The list ends at the first face that cannot be had, so it
    // may be shorter than count and callers must check its size.
    std::vector<double> slopes;
    for (int i = 0; i < count; ++i) {
        const SlopeFace* face = slopeFaceAt(faces, count, i);
        if (!face) break;
        slopes.push_back(std::fabs(face->angle));
    }
    return slopes;
}

// The node count of an outline record; 0 for other kinds.
int recordNodeCount(const ItemHeader* item) {
    if (!item) return 0;
    if (item->kind == Kind::Polyline) return reinterpret_cast<const VertexListItem*>(item)->vertexCount;
    FeatureOutlineRef ref;
    return featureOutlineOf(item, ref) ? ref.count : 0;
}

// Entry i of the new profile from the old one across the node change: the
// same index before the changed node, shifted by one after it (a removed node
// merges its two edges into the one before it; an inserted node splits an
// edge into two with the same slope). Indices wrap at the last distinct node,
// the last node closing the outline.
int sourceEntry(int i, int oldCount, bool inserted, int changedNode) {
    if (i < changedNode) return i;
    const int k = inserted ? i - 1 : i + 1;
    // The wrap matters when a node is inserted at index 0: entry 0 would take its slope from -1.
    // With an old closed square of 5 stored nodes it takes entry 3 instead, the edge from the last
    // distinct node back to the first.
    return k < 0 ? oldCount - 2 : k;
}

}  // namespace

// ------------------------------------------------------------------ selection queries

bool anySelectedVisible(ItemTable table, const std::function<bool(const ItemHeader&)>& test) {
    bool found = false;
    forEachRecord(table, [&](ItemHeader& h, int) {
        // The walk carries on after a hit; testing found first makes the remaining calls return at
        // once and keeps the result from being overwritten. An empty test accepts any selected
        // visible item.
        if (found || h.state != StateSelected || !isItemVisible(getItemPropPtr(&h))) return;
        found = !test || test(h);
    });
    return found;
}

// The user's own contours qualify whether smooth or not, while traced and edited ones need the
// smooth flag. A line with none of the three sub-kind bits does not qualify.
bool isGripEditableContour(const ContourLine& line) {
    const std::uint32_t subKind = line.props.flags & (kContourTraced | kContourUser | kContourEdited);
    if (subKind & kContourUser) return true;
    return (subKind & (kContourTraced | kContourEdited)) && line.smooth;
}

bool selectionHasGrips() {
    if (!currentDocumentWindow() || !currentDocument) return false;
    // These filters narrow the tables that mix items with and without grips; the tables queried
    // without a filter count any selected visible item. The query stops at the first table that
    // answers true.
    const auto curve = [](const ItemHeader& h) { return isCurveKind(h.kind); };
    const auto ownFill = [](const ItemHeader& h) { return h.ownerKind != Kind::SectionDrawing; };
    const auto contour = [](const ItemHeader& h) { return isGripEditableContour(recordAs<ContourLine>(h)); };
    const auto freeText = [](const ItemHeader& h) { return h.ownerKind != Kind::ContourLine; };
    const auto boundary = [](const ItemHeader& h) { return h.kind == Kind::SiteBoundary; };
    return anySelectedVisible(ItemTable::Lines) || anySelectedVisible(ItemTable::Circles) ||
           anySelectedVisible(ItemTable::VertexLists, curve) || anySelectedVisible(ItemTable::Dimensions) ||
           anySelectedVisible(ItemTable::Hatches, ownFill) || anySelectedVisible(ItemTable::Plateaus) ||
           anySelectedVisible(ItemTable::HousePlots) || anySelectedVisible(ItemTable::BlockModels) ||
           anySelectedVisible(ItemTable::Contours, contour) || anySelectedVisible(ItemTable::Texts, freeText) ||
           anySelectedVisible(ItemTable::Boundaries, boundary);
}

// Decides in two stages: the first group of kinds is accepted without looking at the record, so
// index does not matter for them. Texts, dimensions and contours need their record, and a negative
// index or a missing record refuses them.
bool isDraggableItem(ItemKind kind, int index) {
    switch (kind) {
    case Kind::Point:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::VertexListScratch:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Hatch:
    case Kind::SectionDrawing:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::Freehand:
        return true;
    case Kind::Text:
    case Kind::Dimension:
    case Kind::DimensionVariant:
    case Kind::ContourLine:
        break;
    default:
        return false;
    }
    if (index < 0) return false;
    int count = 0;
    const ItemHeader* h = kindRecordHeader(kind, index, count);
    if (!h) return false;
    // A text owned by a contour line is refused, but one with any other owner may be dragged.
    // Dimensions are stricter and must have no owner at all.
    if (kind == Kind::Text) return h->ownerKind != Kind::ContourLine;
    if (kind == Kind::ContourLine) {
        const PropertyBlock* props = getItemPropPtr(h);
        return props && (props->flags & kContourUser);
    }
    return h->ownerKind == 0;
}

void deselectItemsNotInList(const ElementList& list) {
    // The list's items by kind and item id, looked up once per selected
    // item: a scan of the list for each would cost the square of a large
    // selection.
    std::unordered_set<std::uint64_t> held;
    // The kind fills the upper 32 bits and the item id the lower ones: kind 3 with id 7 gives
    // 0x0000000300000007. The id goes through an unsigned type first, since a negative id would
    // otherwise be sign-extended over the kind.
    const auto key = [](std::int32_t kind, std::int32_t itemId) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind)) << 32) |
               static_cast<std::uint32_t>(itemId);
    };
    for (int i = 0; i < list.count(); ++i)
        if (const ItemHeader* h = list.at(i)->held()) held.insert(key(h->kind, h->itemId));
    const auto deselect = [&](ItemHeader& h, int index) {
        // Only selected items absent from the list go on, so the change note and the highlight
        // drawing happen once for each item that really changes state.
        if (h.state != StateSelected || held.count(key(h.kind, h.itemId))) return;
        h.state = StateNormal;
        noteItemTablesChanged();
        drawItemHighlight(h.kind, index);
    };
    forEachRecord({ItemTable::Points, ItemTable::Lines, ItemTable::Dimensions, ItemTable::Circles,
                   ItemTable::Texts, ItemTable::VertexLists, ItemTable::Hatches, ItemTable::SectionDrawings,
                   ItemTable::BlockReferences, ItemTable::BlockModels, ItemTable::HousePlots,
                   ItemTable::Plateaus, ItemTable::Contours, ItemTable::Boundaries, ItemTable::Lanes,
                   ItemTable::Crossings},
                  deselect);
}

bool isCtrlDown() {
    // Reads the key state recorded in the current tool input state, not the keyboard itself;
    // without such a state the key counts as up.
    const ToolInputState* s = currentToolInputState();
    return s && s->ctrlDown != 0;
}

// ------------------------------------------------------------------ closed tests

bool isItemClosed(const VertexListItem* item) {
    // Compares the two ends in x and y only, so a difference in height does not open a curve. A
    // polyline of one vertex is compared with itself and counts as closed; kinds not handled
    // below, arc polylines among them, give false.
    if (!item || item->vertexCount < 1) return false;
    const ItemKind kind = item->header.kind;
    if (kind == Kind::Polyline) {
        Point3D first;
        Point3D last;
        getCurveVertex(item, &first, 0);
        getCurveVertex(item, &last, item->vertexCount - 1);
        return std::fabs(first.x - last.x) < kTolerance && std::fabs(first.y - last.y) < kTolerance;
    }
    if (kind == Kind::Spline || kind == Kind::Freehand) {
        // These kinds store curve pieces with a start and an end, so the curve closes where the
        // last piece's end meets the first piece's start.
        CurveNode first;
        CurveNode last;
        getCurveVertex(item, &first, 0);
        getCurveVertex(item, &last, item->vertexCount - 1);
        return std::fabs(first.start.x - last.end.x) < kTolerance &&
               std::fabs(first.start.y - last.end.y) < kTolerance;
    }
    return false;
}

bool isChainClosed(const CurveSegmentList& chain) {
    const CurveSegment* first = chain.at(0);
    const CurveSegment* last = chain.at(chain.count() - 1);
    // A chain that yields no first or last segment counts as open.
    if (!first || !last) return false;
    return std::fabs(first->start.x - last->end.x) < kTolerance &&
           std::fabs(first->start.y - last->end.y) < kTolerance;
}

// ------------------------------------------------------------------ outline tests

bool polylineSelfIntersects(const VertexListItem* polyline) {
    int count = 0;
    const Point3D* p = polylinePoints(polyline, count);
    if (!p || count < 2) return false;
    const int segments = count - 1;
    // Each pair of segments is tested once, so the work grows with the square of the vertex count.
    for (int i = 0; i < segments; ++i) {
        for (int j = i + 1; j < segments; ++j) {
            const Meeting meeting = segmentMeeting(p[i], p[i + 1], p[j], p[j + 1]);
            if (meeting == Meeting::Apart) continue;
            if (meeting == Meeting::Cross) return true;
            const bool neighbours = j - i == 1;
            // The first and last segments may share the closing point: with 5 stored points the
            // segments are 0 to 3, and only the pair 0 and 3 gives 5 - 3 == 2. A touch between any
            // other two segments that are not neighbours counts as an intersection.
            const bool closingPair = count - (j - i) == 2;
            if (!neighbours && !closingPair) return true;
        }
    }
    return false;
}

bool polylineCrossesOthers(const VertexListItem* polyline, int skipIndex) {
    int count = 0;
    const Point3D* p = polylinePoints(polyline, count);
    if (!p) return false;
    Ring a;
    fillOpenRing(p, count, a.points);
    Ring b;
    bool crosses = false;
    // Selected plateaus are tested too, so the caller must name the outline's own plateau in
    // skipIndex if it is not to be compared with itself.
    forEachTestedPlateau(skipIndex, false, [&](const Point3D* nodes, int nodeCount) {
        if (crosses) return;
        fillOpenRing(nodes, nodeCount, b.points);
        // Outlines that are apart, touching or nested in either direction are accepted; any other
        // relation counts as crossing.
        switch (classifyPolygonPair(a.points, b.points)) {
        case PolygonRelation::kDisjoint:
        case PolygonRelation::kTouching:
        case PolygonRelation::kFirstInside:
        case PolygonRelation::kSecondInside:
            return;
        default:
            crosses = true;
        }
    });
    return crosses;
}

// Gives the polygon relation as a number, or 0 when there is no boundary; polylineVersusBoundary
// turns that 0 into an empty result.
int classifyAgainstBoundary(const Point3D* outline, int count) {
    std::int32_t nodeCount = 0;
    const Handle nodes = boundaryNodes(nodeCount);
    if (!nodes) return 0;
    Ring a;
    fillOpenRing(outline, count, a.points);
    Ring b;
    fillOpenRing(handleData<Point3D>(nodes), storedPointCount(nodes, nodeCount), b.points);
    return static_cast<int>(classifyPolygonPair(a.points, b.points));
}

std::optional<PolygonRelation> polylineVersusBoundary(const VertexListItem* polyline) {
    int count = 0;
    const Point3D* p = polylinePoints(polyline, count);
    if (!p) return std::nullopt;
    const int code = classifyAgainstBoundary(p, count);
    if (code == 0) return std::nullopt;
    return static_cast<PolygonRelation>(code);
}

bool polylineHasSegmentOfLength(const VertexListItem* polyline, double length) {
    int count = 0;
    const Point3D* p = polylinePoints(polyline, count);
    if (!p) return false;
    for (int i = 0; i + 1 < count; ++i) {
        const double d = std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
        // One segment no longer than length, within kTolerance, is enough. For a length of 5,
        // segments of 3 or 5 answer true and one of 6 does not.
        if (std::fabs(d - length) < kTolerance || d < length) return true;
    }
    return false;
}

// Tests only the segment between the last two points against the earlier ones, so a caller adding
// points one at a time must ask again after each. Fewer than three points leave nothing to cross.
bool newSegmentCrossesNothing(const Point3D* points, int count, bool closing) {
    if (!points || count < 3) return true;
    const Point3D& a = points[count - 2];
    const Point3D& b = points[count - 1];
    for (int j = 0; j <= count - 3; ++j) {
        const Meeting meeting = segmentMeeting(a, b, points[j], points[j + 1]);
        if (meeting == Meeting::Apart) continue;
        if (meeting == Meeting::Cross) return false;
        // With 5 points the new segment runs from 3 to 4 and j goes from 0 to 2. Segment 2 shares
        // point 3 and may touch; segment 0 may touch only when the outline is being closed.
        const bool neighbour = j == count - 3;
        const bool closingTouch = closing && j == 0;
        if (!neighbour && !closingTouch) return false;
    }
    return true;
}

// The last point is the node under test. It is checked against each unselected tested plateau in
// up to three steps: the node itself, the whole outline for ClosedOutline, then the edge leading
// to the node unless NodeOnly is asked. Kinds other than plateaus are always allowed, and a
// plateau without points never is.
bool plateauNodeAllowed(const Point3D* points, int count, PlateauNodeCheck check, ItemKind kind,
                        int skipIndex) {
    if (kind != Kind::Plateau) return true;
    if (!points || count < 1) return false;
    const Point3D& node = points[count - 1];
    const bool withEdge = check != PlateauNodeCheck::NodeOnly && count >= 2;
    Ring ring;
    bool allowed = true;
    forEachTestedPlateau(skipIndex, true, [&](const Point3D* nodes, int nodeCount) {
        if (!allowed || !nodes || nodeCount < 1) return;
        fillOpenRing(nodes, nodeCount, ring.points);
        if (pointInRing(node, ring.points) == 2) {
            allowed = false;
            return;
        }
        if (check == PlateauNodeCheck::ClosedOutline) {
            // Nesting is refused here as well, unlike in polylineCrossesOthers: only disjoint and
            // touching outlines pass.
            const int relation = classifyPointRings(points, count, nodes, nodeCount);
            if (relation != static_cast<int>(PolygonRelation::kDisjoint) &&
                relation != static_cast<int>(PolygonRelation::kTouching)) {
                allowed = false;
                return;
            }
        }
        if (!withEdge) return;
        const int n = ring.points.count;
        for (int j = 0; j < n && allowed; ++j) {
            Point3D at;
            const Point3D& c = ring.points[j];
            // The ring has lost its closing point, so the modulo supplies the edge from the last
            // node back to the first.
            const Point3D& d = ring.points[(j + 1) % n];
            // Only a proper crossing refuses the edge. Touches and collinear overlaps pass, so a
            // new plateau can share an edge with its neighbour.
            if (segmentIntersection(points[count - 2], node, toPoint2D(c), toPoint2D(d), at) == kSegmentsCross)
                allowed = false;
        }
    });
    return allowed;
}

// ------------------------------------------------------------------ slope profiles

std::vector<double>& outlineSlopeProfiles(int side) {
    static std::vector<double> profiles[2];
    // The two lists live as long as the program and are shared by all callers; a side other than 1
    // means side 0.
    return profiles[side == 1 ? 1 : 0];
}

// Rebuilds both sides' profiles for the new outline, one entry per stored node. Equal node counts
// copy index by index and ignore changedNode; a difference of one needs a changedNode of 0 or
// more; anything else leaves fresh slopes throughout.
void copyChainProfiles(const VertexListItem* newOutline, const ItemHeader* oldItem, int changedNode) {
    const int newCount = newOutline ? newOutline->vertexCount : 0;
    const int oldCount = recordNodeCount(oldItem);
    const bool sameCount = oldCount == newCount;
    const bool inserted = oldCount + 1 == newCount;
    const bool nodeChange = changedNode >= 0 && (inserted || oldCount == newCount + 1);
    for (int side = 0; side < 2; ++side) {
        std::vector<double>& profile = outlineSlopeProfiles(side);
        profile.assign(static_cast<std::size_t>(newCount > 0 ? newCount : 0), kFreshSlopeAngle);
        if (!sameCount && !nodeChange) continue;
        const std::vector<double> old = recordSlopes(oldItem, side);
        for (int i = 0; i < newCount; ++i) {
            // Inserting node 2 into an outline of 5 stored nodes makes 6 entries, taken from old
            // entries 0, 1, 1, 2, 3 and 4.
            const int k = sameCount ? i : sourceEntry(i, oldCount, inserted, changedNode);
            // A source index beyond the old record's faces leaves the fresh angle in place.
            if (k >= 0 && k < static_cast<int>(old.size()))
                profile[static_cast<std::size_t>(i)] = old[static_cast<std::size_t>(k)];
        }
    }
}
