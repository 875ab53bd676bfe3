/*
 * Finds the pieces of one geometric family that lie near a clicked point, counts them and writes
 * one of them into the caller's template record. The template's kind selects the family in
 * runSearch, whose search functions take records through walkSource, measure each piece against
 * the tolerance and hand hits to PickSearch::offer. One PickSearch object carries the count, the
 * reported candidate and a reference distance through all of these calls, so their order decides
 * which candidate is reported and which lanes and plateaus count. findNearestItemOnLayer works
 * apart from it, comparing distances over a single table. The last two functions test whether a
 * contour is closed and turn its pieces into points.
 */
#include "geometry/item_picking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/blocks.h"
#include "geometry/block_contents.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_extents.h"
#include "geometry/item_snap_points.h"
#include "geometry/kernel/nearest_points.h"
#include "database/view_mapping.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Slack for two tests: a lane or plateau must beat its rival by more than this, and contour ends
// no farther apart than this in x and in y count as one point.
constexpr double kEps = 1e-8;
// Piece hits carry their angles in radians while circle and arc records hold degrees.
constexpr double kDegreesPerRadian = 57.29577951307855;

// Nearest-piece modes of the lane and crossing queries.
constexpr int kStraightPieces = 2;
constexpr int kCircularPieces = 5;

// The state of one search: the clicked point, the tolerance, the count and
// the candidate reported so far.  In the document search the last
// candidate is reported, in the block search the first.
class PickSearch {
public:
    // The pixel tolerance is converted once here, so the whole search measures with one value. The
    // template is borrowed and must outlive the search.
    PickSearch(ItemHeader* templateRecord, double x, double y, bool inBlock)
        : template_(templateRecord),
          point_{x, y},
          tolerance_(deviceToWorldLength(pickTolerance)),
          inBlock_(inBlock) {}

    ItemHeader* templateRecord() const { return template_; }
    const Point2D& point() const { return point_; }
    double tolerance() const { return tolerance_; }
    bool inBlock() const { return inBlock_; }
    int count() const { return count_; }
    int reportedKind() const { return reportedKind_; }
    int reportedIndex() const { return reportedIndex_; }

    // Counts a candidate; `fill` writes it into the template when it becomes
    // the reported one.
    template <class Fill>
    void offer(int kind, int index, Fill&& fill) {
        // Counting comes before the block test, so a block search returns the full number of hits
        // although it keeps the first. With three hits the document search fills the template
        // three times and ends with the third; the block search fills it once and still returns 3.
        ++count_;
        if (inBlock_ && count_ > 1) return;
        fill(template_);
        reportedKind_ = kind;
        reportedIndex_ = index;
    }

    // The closer-than rule of lanes (rival kinds {33}) and plateaus (rival
    // kinds {33, 32}): a candidate counts when the kind reported so far is
    // no rival, or when it is nearer than the last crossing, lane or plateau
    // hit by more than 1e-8.  A counted candidate becomes the reference.
    bool passesCloserRule(double distance, bool laneRule) {
        // In the document this looks at the last reported kind: once a line has been reported
        // after a crossing, the next lane counts at any distance. In a block the reported kind
        // stays that of the first candidate, so a crossing found first remains the rival
        // throughout.
        const bool rivalReported = reportedKind_ == Kind::Crossing ||
                                   (!laneRule && reportedKind_ == Kind::Lane);
        // With a crossing reported at 0.50, a lane at 0.50 is refused, while one at 0.49 counts
        // and makes 0.49 the new reference. A refused candidate leaves the reference as it was.
        if (rivalReported && !(distance < referenceDistance_ - kEps)) return false;
        referenceDistance_ = distance;
        return true;
    }
    // For crossings, which count without the rule but still set the distance that later lanes and
    // plateaus are measured against.
    void setReferenceDistance(double distance) { referenceDistance_ = distance; }

private:
    // Its kind is read before the first hit, since filling it can change that kind.
    ItemHeader* template_;
    Point2D point_;
    double tolerance_;
    bool inBlock_;
    int count_ = 0;
    // Kind 0 and index -1 remain when nothing is found, and the public functions pass them on as
    // they are.
    int reportedKind_ = 0;
    int reportedIndex_ = -1;
    // A rival kind is reported only after this has been set, so the starting value is not used in
    // a comparison.
    double referenceDistance_ = kHugeValue;
};

// ------------------------------------------------------------------ sources

// Calls visit(const ItemHeader&, index) for every record the search takes
// from a source (walkSource): in the document the live records on visible layers of the
// table, in a block every member of the list (1-based number).
template <class F>
void walkSource(const BlockItem* block, int list, ItemTable table, F&& visit) {
    // With a block the table argument is ignored; with a null block the list number is.
    if (block) {
        forEachBlockMember(block, {list}, visit);
        return;
    }
    forEachRecord(table, [&](ItemHeader& header, int index) {
        if (header.state <= 0) return;
        // A record without a property block has no layer to test and is taken as visible.
        const PropertyBlock* props = getItemPropPtr(&header);
        if (props && !isLayerVisible(props->layerId)) return;
        visit(header, index);
    });
}

// Block members of these kinds are skipped while they carry the no-pick bit.
bool skippedInBlock(const PickSearch& search, const ItemHeader& record) {
    // In the document the bit has no effect, as layer visibility has already decided there.
    if (!search.inBlock()) return false;
    const PropertyBlock* props = getItemPropPtr(&record);
    return props && (props->flags & ItemFlag::BlockMemberNoPick) != 0;
}

// Vertices taken from a vertex-list member: an under-construction item in a
// block leaves its last vertex out.
int usableVertexCount(const PickSearch& search, const VertexListItem& item) {
    // The result can be 0 or even -1, for an empty item under construction; the loops over it then
    // do not run.
    int n = item.vertexCount;
    if (search.inBlock() && (item.props.flags & ItemFlag::UnderConstruction) != 0) --n;
    return n;
}

// The point is zeroed first, so it has defined coordinates even if getCurveVertex writes nothing.
Point3D vertexPoint(const VertexListItem& item, int i) {
    Point3D p{};
    getCurveVertex(&item, &p, i);
    return p;
}

// An edge has no line record of its own, so the template is reset to the line defaults and then
// given the two ends. The properties of the source item are not carried over.
void fillDefaultLine(ItemHeader* tpl, const Point3D& a, const Point3D& b) {
    initItemFromDefaults(Kind::Line, tpl, false);
    auto* line = reinterpret_cast<LineItem*>(tpl);
    line->start = a;
    line->end = b;
}

// The nearest point is written into a copy, which keeps the clicked point unchanged for the pieces
// still to come.
double distanceToSegment(const Point2D& p, const Point3D& a, const Point3D& b) {
    Point2D q = p;
    return nearestPointOnSegment(a.x, a.y, b.x, b.y, q);
}

// ------------------------------------------------------------------ points

void searchPoints(PickSearch& s, const BlockItem* block) {
    walkSource(block, 1, ItemTable::Points, [&](const ItemHeader& h, int index) {
        const auto& point = reinterpret_cast<const PointItem&>(h);
        // Measured in x and y only; the height of the point does not matter.
        const double d = std::hypot(point.position.x - s.point().x, point.position.y - s.point().y);
        if (d >= s.tolerance()) return;
        // The whole record is copied, so the template ends up with the item's own properties,
        // unlike the default lines made from edges.
        s.offer(Kind::Point, index,
                [&](ItemHeader* tpl) { std::memcpy(static_cast<void*>(tpl), &point, sizeof(PointItem)); });
    });
}

// ------------------------------------------------------------------ straight pieces

// Every edge of an outline within the tolerance is a candidate reported as a
// default line; `plateauRule` filters plateau edges by the closer-than rule.
void searchOutlineEdges(PickSearch& s, const Point3D* nodes, int n, int kind, int index, bool plateauRule) {
    // There is no edge from the last node back to the first, so a closed outline has to repeat its
    // first node: A, B, C, A gives n = 4 and three edges. Each edge counts by itself, so a click
    // near a corner can give two candidates for one item. Null nodes give none.
    for (int i = 0; nodes && i + 1 < n; ++i) {
        const double d = distanceToSegment(s.point(), nodes[i], nodes[i + 1]);
        if (d >= s.tolerance()) continue;
        // This must follow the tolerance test, because passing the rule stores the distance as the
        // new reference, and an edge out of reach must not do that.
        if (plateauRule && !s.passesCloserRule(d, false)) continue;
        s.offer(kind, index, [&](ItemHeader* tpl) { fillDefaultLine(tpl, nodes[i], nodes[i + 1]); });
    }
}

template <class Feature>
void searchFeatureOutlines(PickSearch& s, const BlockItem* block, int list, ItemTable table, bool plateaus) {
    // Feature must be the struct stored in the table or list named, since the header is
    // reinterpreted without a check. The structs used here share the fields nodes, nodeCount and
    // props.
    walkSource(block, list, table, [&](const ItemHeader& h, int index) {
        const auto& f = reinterpret_cast<const Feature&>(h);
        // Among the features walked here the no-pick bit is tested for block models alone.
        if (h.kind == Kind::BlockModel && skippedInBlock(s, h)) return;
        // Plateaus carrying either of these bits are passed over in the document but searched in a
        // block.
        if (plateaus && !s.inBlock() && (f.props.flags & (ItemFlag::PointSubKind2 | ItemFlag::PointSubKind3)))
            return;
        // A closed triangle already needs four nodes, so three or fewer enclose no area and are
        // left out.
        if (f.nodeCount <= 3) return;
        // The stored count is capped by what the handle has room for, so the loop cannot read past
        // the storage.
        const int room = getHandleSize(f.nodes) / static_cast<int>(sizeof(Point3D));
        searchOutlineEdges(s, handleData<Point3D>(f.nodes), f.nodeCount < room ? f.nodeCount : room, h.kind,
                           index, plateaus);
    });
}

void searchLines(PickSearch& s, const BlockItem* block) {
    walkSource(block, 2, ItemTable::Lines, [&](const ItemHeader& h, int index) {
        if (skippedInBlock(s, h)) return;
        const auto& line = reinterpret_cast<const LineItem&>(h);
        // The distance function takes its point by reference, so it gets a copy.
        Point2D q = s.point();
        if (distanceToLineItem(q, line) >= s.tolerance()) return;
        s.offer(Kind::Line, index,
                [&](ItemHeader* tpl) { std::memcpy(static_cast<void*>(tpl), &line, sizeof(LineItem)); });
    });
}

void searchPolylineSegments(PickSearch& s, const BlockItem* block) {
    walkSource(block, 5, ItemTable::VertexLists, [&](const ItemHeader& h, int index) {
        if (h.kind != Kind::Polyline || skippedInBlock(s, h)) return;
        const auto& item = reinterpret_cast<const VertexListItem&>(h);
        const int n = usableVertexCount(s, item);
        // Vertices i and i + 1 bound segment i, so n vertices give n - 1 segments and a single
        // vertex gives none.
        for (int i = 0; i + 1 < n; ++i) {
            const Point3D a = vertexPoint(item, i);
            const Point3D b = vertexPoint(item, i + 1);
            if (distanceToSegment(s.point(), a, b) >= s.tolerance()) continue;
            // The template becomes a plain line while kind and index name the polyline. The caller
            // needs the kind to know which table the index belongs to; the segment number is not
            // passed on.
            s.offer(Kind::Polyline, index, [&](ItemHeader* tpl) { fillDefaultLine(tpl, a, b); });
        }
    });
}

// Crossings and lanes: their nearest straight or circular piece.
void searchRoadPieces(PickSearch& s, const BlockItem* block, bool lanes, int mode) {
    // The member list number for a block and the table for the document must name the same kind of
    // record, because the cast below depends on lanes alone.
    const int list = lanes ? 16 : 17;
    const ItemTable table = lanes ? ItemTable::Lanes : ItemTable::Crossings;
    walkSource(block, list, table, [&](const ItemHeader& h, int index) {
        ItemHit hit;
        Point2D q = s.point();
        const double d = lanes ? reinterpret_cast<const DBLane*>(&h)->nearestPoint(q, hit, mode)
                               : reinterpret_cast<const DBCrossing*>(&h)->nearestPoint(q, hit, mode);
        if (d >= s.tolerance()) return;
        // Lanes have to pass the closer-than rule, whereas every crossing within the tolerance
        // counts and becomes the reference. The crossings must therefore be searched before the
        // lanes.
        if (lanes) {
            if (!s.passesCloserRule(d, true)) return;
        } else {
            s.setReferenceDistance(d);
        }
        const int kind = lanes ? Kind::Lane : Kind::Crossing;
        s.offer(kind, index, [&](ItemHeader* tpl) {
            // Only geometry is written here, with no reset to defaults. The remaining fields keep
            // what the caller, or an earlier hit of this search, put there.
            if (mode == kStraightPieces) {
                auto* line = reinterpret_cast<LineItem*>(tpl);
                line->start = hit.start;
                line->end = hit.end;
            } else {
                auto* arc = reinterpret_cast<CircleItem*>(tpl);
                arc->centre = hit.centre;
                arc->radius = hit.radius;
                // A quarter turn arrives as 1.5708 and is stored as 90.
                arc->startAngle = hit.startAngle * kDegreesPerRadian;
                arc->endAngle = hit.endAngle * kDegreesPerRadian;
            }
        });
    });
}

void searchHatchEdges(PickSearch& s, const BlockItem* block) {
    walkSource(block, 6, ItemTable::Hatches, [&](const ItemHeader& h, int index) {
        if (skippedInBlock(s, h)) return;
        const auto& fill = reinterpret_cast<const HatchItem&>(h);
        int n = fill.outlineCount;
        const int room = getHandleSize(fill.outline) / static_cast<int>(sizeof(Point3D));
        // The cap comes before the deduction below, so the vertex left out is the last one really
        // stored.
        if (n > room) n = room;
        if (s.inBlock() && (fill.outlineProps.flags & ItemFlag::UnderConstruction)) --n;
        // In the document a closed outline of at least four nodes is required; in a block two
        // nodes, a single edge, are enough. An unfinished fill with two nodes in a block drops to
        // one and is skipped.
        if (n <= (s.inBlock() ? 1 : 3)) return;
        searchOutlineEdges(s, handleData<Point3D>(fill.outline), n, Kind::Hatch, index, false);
    });
}

// ------------------------------------------------------------------ contour pieces

bool boxHolds(double minX, double minY, double maxX, double maxY, double margin, const Point2D& p) {
    // A cheap test before the exact one: a point outside the box widened by the margin is farther
    // than the margin from anything inside the box. The borders count as inside.
    return p.x >= minX - margin && p.x <= maxX + margin && p.y >= minY - margin && p.y <= maxY + margin;
}

// The first shown stretch of a straight piece within the tolerance; false
// when there is none.
bool straightStretchHit(const PickSearch& s, const ContourPiece& piece, Point3D& a, Point3D& b) {
    // The cast serves lock and unlock; the vertices are only read. Every path must reach the
    // unlock at the end, which is why the loop stops through hit and not through a return.
    auto& vertices = const_cast<DDynArray<ContourVertex>&>(piece.vertices);
    const int n = piece.vertexCount;
    const ContourVertex* v = vertices.lock();
    // A failed lock gives 0 usable vertices, and the array's limit caps a larger count.
    const int usable = v ? (n < vertices._limit ? n : vertices._limit) : 0;
    bool hit = false;
    // The flags at vertex j describe the stretch from vertex j - 1 to j. With two vertices the
    // single stretch is the whole piece, so its stored ends are used and t is not needed.
    if (usable == 2) {
        if (v[1].flags & ContourVertexFlag::AllSet) {
            a = {piece.start.x, piece.start.y, 0};
            b = {piece.end.x, piece.end.y, 0};
            hit = distanceToSegment(s.point(), a, b) < s.tolerance();
        }
    } else if (usable >= 3) {
        Point3D previous{piece.start.x, piece.start.y, 0};
        for (int j = 1; j < usable && !hit; ++j) {
            // t is the fraction of the way from start to end: on a piece from (0, 0) to (10, 0), t
            // = 0.3 gives (3, 0).
            const double t = v[j].t;
            const Point3D here{piece.start.x + t * (piece.end.x - piece.start.x),
                               piece.start.y + t * (piece.end.y - piece.start.y), 0};
            if ((v[j].flags & ContourVertexFlag::AllSet) &&
                distanceToSegment(s.point(), previous, here) < s.tolerance()) {
                a = previous;
                b = here;
                hit = true;
            }
            // This moves on past hidden stretches too; otherwise the next shown stretch would
            // begin too early and cover the hidden one.
            previous = here;
        }
    }
    vertices.unlock();
    return hit;
}

// Builds the curve form of a piece from its two ends and end tangents. Heights are set to 0, as
// the pieces are measured in plan.
CurveNode pieceNode(const ContourPiece& piece) {
    CurveNode node{};
    node.start = {piece.start.x, piece.start.y, 0};
    node.startTangent = {piece.startTangent.x, piece.startTangent.y, 0};
    node.end = {piece.end.x, piece.end.y, 0};
    node.endTangent = {piece.endTangent.x, piece.endTangent.y, 0};
    return node;
}

bool curvedStretchHit(const PickSearch& s, const ContourPiece& piece) {
    auto& vertices = const_cast<DDynArray<ContourVertex>&>(piece.vertices);
    const int n = piece.vertexCount;
    const ContourVertex* v = vertices.lock();
    const int usable = v ? (n < vertices._limit ? n : vertices._limit) : 0;
    const CurveNode node = pieceNode(piece);
    bool hit = false;
    // The loop ends at the first stretch within reach, so a piece gives at most one candidate
    // however many of its stretches are near.
    for (int j = 1; j < usable && !hit; ++j) {
        if (!(v[j].flags & ContourVertexFlag::AllSet)) continue;
        Point2D q = s.point();
        NearestChord chord;
        // The search is limited to the parameters between the two vertices, so a click beside a
        // hidden part of the same curve does not hit.
        hit = nearestPointOnCurveNode(node, q, 0.1, v[j - 1].t, v[j].t, chord) < s.tolerance();
    }
    vertices.unlock();
    return hit;
}

// Contours whose smooth flag is `smooth`: straight stretches for the
// straight family, curved ones for the curve family.
void searchContours(PickSearch& s, const BlockItem* block, std::uint8_t smooth) {
    walkSource(block, 14, ItemTable::Contours, [&](const ItemHeader& h, int index) {
        const auto& contour = reinterpret_cast<const ContourLine&>(h);
        // The flag splits the contours between two families, so no contour is searched in both.
        if (contour.smooth != smooth) return;
        auto& pieces = const_cast<DDynArray<ContourPiece>&>(contour.pieces);
        // The pieces stay locked for the whole loop because p points into them. Skipping a piece
        // uses continue, which still leads to the unlock.
        const ContourPiece* p = pieces.lock();
        const int n = p ? (contour.pieceCount < pieces._limit ? contour.pieceCount : pieces._limit) : 0;
        for (int i = 0; i < n; ++i) {
            const ContourPiece& piece = p[i];
            if (smooth == 0) {
                if (!boxHolds(std::fmin(piece.start.x, piece.end.x), std::fmin(piece.start.y, piece.end.y),
                              std::fmax(piece.start.x, piece.end.x), std::fmax(piece.start.y, piece.end.y),
                              s.tolerance(), s.point()))
                    continue;
                Point3D a, b;
                if (!straightStretchHit(s, piece, a, b)) continue;
                // The stretch was measured at height 0; the reported line is raised to the level
                // of the contour.
                a.z = b.z = contour.level;
                s.offer(Kind::ContourLine, index, [&](ItemHeader* tpl) { fillDefaultLine(tpl, a, b); });
            } else {
                Point3D boxMin, boxMax;
                // A curve lies within the hull of its control points, so this box cannot leave out
                // a piece that is within reach.
                curveNodeHullBox(pieceNode(piece), boxMin, boxMax);
                if (!boxHolds(boxMin.x, boxMin.y, boxMax.x, boxMax.y, s.tolerance(), s.point())) continue;
                if (!curvedStretchHit(s, piece)) continue;
                const CurveNode node = pieceNode(piece);
                // The whole curve node goes into the template as vertex 0, even when only one of
                // its stretches was near.
                s.offer(Kind::ContourLine, index, [&](ItemHeader* tpl) {
                    setCurveVertex(reinterpret_cast<VertexListItem*>(tpl), &node, 0);
                });
            }
        }
        pieces.unlock();
    });
}

// Crossings come before lanes, and both before plateaus, because the closer-than rule compares
// with what was reported earlier. In the document a later source also replaces the report of an
// earlier one: a contour hit wins over a plain line. In a block the plain line wins.
void searchStraight(PickSearch& s, const BlockItem* block) {
    searchLines(s, block);
    searchPolylineSegments(s, block);
    searchRoadPieces(s, block, false, kStraightPieces);
    searchRoadPieces(s, block, true, kStraightPieces);
    searchHatchEdges(s, block);
    searchFeatureOutlines<HousePlotItem>(s, block, 13, ItemTable::HousePlots, false);
    searchFeatureOutlines<PlateauItem>(s, block, 12, ItemTable::Plateaus, true);
    searchFeatureOutlines<BlockModelItem>(s, block, 11, ItemTable::BlockModels, false);
    // Blocks are not searched for a boundary; the null block below makes walkSource read the
    // table, so its list number 0 has no meaning.
    if (!block) {
        // The site boundary; the boundary table also keeps other area records.
        walkSource(nullptr, 0, ItemTable::Boundaries, [&](const ItemHeader& h, int index) {
            if (h.kind != Kind::SiteBoundary) return;
            const auto& b = reinterpret_cast<const BoundaryItem&>(h);
            if (b.nodeCount <= 3) return;
            const int room = getHandleSize(b.nodes) / static_cast<int>(sizeof(Point3D));
            searchOutlineEdges(s, handleData<Point3D>(b.nodes), b.nodeCount < room ? b.nodeCount : room,
                               Kind::SiteBoundary, index, false);
        });
    }
    searchContours(s, block, 0);
}

// ------------------------------------------------------------------ circular pieces

void searchCircles(PickSearch& s, const BlockItem* block) {
    walkSource(block, 4, ItemTable::Circles, [&](const ItemHeader& h, int index) {
        if (skippedInBlock(s, h)) return;
        const auto& c = reinterpret_cast<const CircleItem&>(h);
        Point2D q = s.point();
        // A full circle is near along its whole circumference, an arc only along its own sweep.
        const double d = h.kind == Kind::Circle ? distanceToCircleItem(q, c) : distanceToArcItem(q, c);
        if (d >= s.tolerance()) return;
        // The kind reported is that of the record, so a template that asked for a circle can come
        // back as an arc.
        s.offer(h.kind, index,
                [&](ItemHeader* tpl) { std::memcpy(static_cast<void*>(tpl), &c, sizeof(CircleItem)); });
    });
}

void searchArcPolylinePieces(PickSearch& s, const BlockItem* block) {
    walkSource(block, 5, ItemTable::VertexLists, [&](const ItemHeader& h, int index) {
        if (h.kind != Kind::ArcPolyline || skippedInBlock(s, h)) return;
        const auto& item = reinterpret_cast<const VertexListItem&>(h);
        const int n = usableVertexCount(s, item);
        // Vertex i holds the arc that arrives from vertex i - 1, so the first vertex has no piece
        // of its own.
        for (int i = 1; i < n; ++i) {
            ArcVertex previous{}, current{};
            getCurveVertex(&item, &previous, i - 1);
            getCurveVertex(&item, &current, i);
            // Pieces without a positive radius are straight and do not belong to the circular
            // family.
            if (!(current.radius > 0)) continue;
            CircleItem arc;
            // The kind is set before the conversion and again after it, so the distance test sees
            // an arc whatever the conversion leaves in the header.
            arc.header.kind = Kind::Arc;
            arcFromArcVertices(previous, current, arc);
            arc.header.kind = Kind::Arc;
            Point2D q = s.point();
            if (distanceToArcItem(q, arc) >= s.tolerance()) continue;
            s.offer(Kind::ArcPolyline, index, [&](ItemHeader* tpl) {
                initItemFromDefaults(Kind::Arc, tpl, false);
                auto* out = reinterpret_cast<CircleItem*>(tpl);
                // Unlike an edge reported as a default line, the arc keeps the properties of its
                // polyline.
                out->props = item.props;
                out->centre = arc.centre;
                out->radius = arc.radius;
                out->startAngle = arc.startAngle;
                out->endAngle = arc.endAngle;
            });
        }
    });
}

// Crossings again precede lanes, which are judged against the reference distance the crossings
// set.
void searchCircular(PickSearch& s, const BlockItem* block) {
    searchCircles(s, block);
    searchArcPolylinePieces(s, block);
    searchRoadPieces(s, block, false, kCircularPieces);
    searchRoadPieces(s, block, true, kCircularPieces);
}

// ------------------------------------------------------------------ curves

void searchSplineNodes(PickSearch& s, const BlockItem* block) {
    walkSource(block, 5, ItemTable::VertexLists, [&](const ItemHeader& h, int index) {
        if (h.kind != Kind::Spline || skippedInBlock(s, h)) return;
        const auto& item = reinterpret_cast<const VertexListItem&>(h);
        const int n = usableVertexCount(s, item);
        // Each node holds a complete curve with both ends and tangents, so n nodes give n pieces,
        // one more than a polyline of n vertices has.
        for (int i = 0; i < n; ++i) {
            CurveNode node{};
            getCurveVertex(&item, &node, i);
            Point2D q = s.point();
            if (distanceToCurveNode(q, node) >= s.tolerance()) continue;
            s.offer(Kind::Spline, index,
                    [&](ItemHeader* tpl) { setCurveVertex(reinterpret_cast<VertexListItem*>(tpl), &node, 0); });
        }
    });
}

int runSearch(PickSearch& s, const BlockItem* block) {
    // The kind is read once, before any hit can overwrite it. Circle and arc templates search the
    // same records, and a kind not listed leaves the count at 0.
    switch (s.templateRecord()->kind) {
    case Kind::Point:
        searchPoints(s, block);
        break;
    case Kind::Line:
        searchStraight(s, block);
        break;
    case Kind::Circle:
    case Kind::Arc:
        searchCircular(s, block);
        break;
    case Kind::Spline:
        searchSplineNodes(s, block);
        // Smooth contours follow the splines, so in the document a contour hit replaces a spline
        // hit.
        searchContours(s, block, 1);
        break;
    default:
        break;
    }
    return s.count();
}

}  // namespace

// A negative range is raised to one pixel as well.
double pickToleranceWorld() { return deviceToWorldLength(std::max(pickTolerance, 1)); }

int findItemAtPoint(ItemHeader* templateRecord, double x, double y, int* outIndex, int* outKind) {
    // On this early return the outputs keep the caller's values; after a search without hits they
    // receive index -1 and kind 0.
    if (!templateRecord || !currentDocument) return 0;
    PickSearch search(templateRecord, x, y, false);
    const int count = runSearch(search, nullptr);
    if (outKind) *outKind = search.reportedKind();
    if (outIndex) {
        // Without the kind the caller would take the segment's line for a
        // line item of the line table.
        *outIndex = (!outKind && search.reportedKind() == Kind::Polyline) ? -1 : search.reportedIndex();
    }
    return count;
}

int findNearestItemOnLayer(ItemHeader* templateRecord, Point2D point, int* outIndex, int* outKind) {
    if (!templateRecord || !currentDocument) return 0;
    // Both values are taken before the first hit, because the copy below can turn a circle
    // template into an arc.
    const ItemKind kind = templateRecord->kind;
    const bool lines = kind == Kind::Line;
    if (!lines && kind != Kind::Circle && kind != Kind::Arc) return 0;
    const double tolerance = deviceToWorldLength(pickTolerance);
    int count = 0;
    double nearest = kHugeValue;
    auto offer = [&](const ItemHeader& header, int index, double distance) {
        if (!(distance < tolerance)) return;
        // Every item within the tolerance is counted, but only a strictly nearer one is copied.
        // Hits at 3, 2 and 2 give a count of 3 and report the second, since a tie keeps the
        // earlier record.
        ++count;
        if (!(distance < nearest)) return;
        nearest = distance;
        if (lines)
            *reinterpret_cast<LineItem*>(templateRecord) = recordAs<LineItem>(header);
        else
            *reinterpret_cast<CircleItem*>(templateRecord) = recordAs<CircleItem>(header);
        // The outputs are written on a hit only, so without one they keep the caller's values.
        if (outIndex) *outIndex = index;
        if (outKind) *outKind = header.kind;
    };
    walkSource(nullptr, 0, lines ? ItemTable::Lines : ItemTable::Circles,
               [&](const ItemHeader& header, int index) {
                   // walkSource has already dropped hidden layers; locked ones are dropped here,
                   // so such items are not even counted.
                   const PropertyBlock* props = getItemPropPtr(&header);
                   if (props && isLayerLocked(props->layerId)) return;
                   Point2D p = point;
                   if (lines)
                       offer(header, index, distanceToLineItem(p, recordAs<LineItem>(header)));
                   else
                       offer(header, index, distanceToArcItem(p, recordAs<CircleItem>(header)));
               });
    return count;
}

int findBlockItemAtPoint(ItemHeader* templateRecord, const BlockItem* block, double x, double y, int* outIndex,
                         int* outKind) {
    // No current document is needed, since all records come from the block.
    if (!templateRecord || !block) return 0;
    PickSearch search(templateRecord, x, y, true);
    const int count = runSearch(search, block);
    if (outKind) *outKind = search.reportedKind();
    // The index is a position in one of the member lists, and the kind tells which list.
    if (outIndex) *outIndex = search.reportedIndex();
    return count;
}

bool isCurveListClosed(const ContourLine& contour) {
    auto& pieces = const_cast<DDynArray<ContourPiece>&>(contour.pieces);
    const ContourPiece* p = pieces.lock();
    const int n = p ? (contour.pieceCount < pieces._limit ? contour.pieceCount : pieces._limit) : 0;
    // Testing n first keeps p[n - 1] within the array. Only the outer ends are compared, not the
    // joints between pieces; a gap of 5e-9 counts as closed, one of 2e-8 does not.
    const bool closed = n > 0 && std::fabs(p[0].start.x - p[n - 1].end.x) <= kEps &&
                        std::fabs(p[0].start.y - p[n - 1].end.y) <= kEps;
    pieces.unlock();
    return closed;
}

bool flattenCurveList(const ContourLine& contour, Point3DHandleList& list, double step) {
    // The step must be positive, or u would not advance and the loop would not end. This return
    // comes before the count is cleared, which is what leaves the list unchanged.
    if (contour.pieceCount <= 0 || !isCurveListClosed(contour) || !(step > 0)) return true;
    list.count = 0;
    auto& pieces = const_cast<DDynArray<ContourPiece>&>(contour.pieces);
    const ContourPiece* p = pieces.lock();
    const int n = p ? (contour.pieceCount < pieces._limit ? contour.pieceCount : pieces._limit) : 0;
    for (int i = 0; i < n; ++i) {
        const ContourPiece& piece = p[i];
        // P(u) = ((A3 u + A2) u + T0) u + P0, the inner coefficient A3 u + A2
        // advanced by step A3 per sample.
        const double dx = piece.end.x - piece.start.x, dy = piece.end.y - piece.start.y;
        // These turn the end tangents into polynomial coefficients. From x = 0 to 10 with both
        // tangents 0, A3 is -20 and A2 is 30; at u = 0.5 that gives ((-20 * 0.5 + 30) * 0.5 + 0) *
        // 0.5 = 5, the middle.
        const double a3x = piece.startTangent.x + piece.endTangent.x - 2 * dx;
        const double a3y = piece.startTangent.y + piece.endTangent.y - 2 * dy;
        const double a2x = dx - piece.startTangent.x - a3x;
        const double a2y = dy - piece.startTangent.y - a3y;
        double innerX = a2x, innerY = a2y;
        // The bound leaves out u = 1, where the next piece starts. Ten additions of 0.1 give
        // slightly less than 1, and a plain test against 1 would add the end a second time. A step
        // of 0.25 gives four points per piece.
        for (double u = 0.0; u < 0.99999999; u += step) {
            // Room is made before the write. The storage handle is created on first need, so a
            // default list can be passed in.
            if (list.count >= list.capacity) {
                list.capacity += 40;
                if (!list.points) list.points = newHandle(0);
                setHandleSize(list.points, list.capacity * static_cast<int>(sizeof(Point3D)));
            }
            // The address is fetched again for each point, because resizing the handle can move
            // its storage.
            handleData<Point3D>(
                list.points)[list.count++] = {((innerX * u) + piece.startTangent.x) * u + piece.start.x,
                                              ((innerY * u) + piece.startTangent.y) * u + piece.start.y,
                                              contour.level};
            // For the piece above with a step of 0.5, the inner value goes from 30 to 20, which
            // equals A3 u + A2 at u = 0.5.
            innerX += step * a3x;
            innerY += step * a3y;
        }
    }
    pieces.unlock();
    return true;
}
