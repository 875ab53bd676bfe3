#include "view3d/preview_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "records/handle_arrays.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "geometry/kernel/geometry_utilities.h"
#include "database/view_mapping.h"
#include "terrain/boundary_grid.h"
#include "view3d/horizon.h"

namespace {

// The site boundary's list of a cell.
constexpr int kBoundaryKind = 3;

constexpr double kPlanTolerance = 1e-8;

// What drawFeatureInMeshView keeps for the calls below it: the foot of the
// walls (the document's lowest elevation) and the distance within which a
// boundary node counts as lying on a cell side.
struct CellDrawing {
    double wallFoot = 0.0;
    double tolerance = 0.0;
};
CellDrawing cellDrawing;

// The column flags of drawHiddenLine3D, named.
struct ColumnFlags {
    bool shift;
    bool includeLast;
    bool skipFirst;
};
constexpr ColumnFlags kPlainColumns{false, false, false};

void drawHidden(const Point3D& p, const Point3D& q, ColumnFlags f) {
    drawHiddenLine3D(p, q, f.shift, f.includeLast, f.skipFirst);
}

Point3D footOf(const Point3D& p) { return {p.x, p.y, cellDrawing.wallFoot}; }

Point3D midpoint(const Point3D& a, const Point3D& b) {
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0};
}

bool samePlanPoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= kPlanTolerance && std::fabs(a.y - b.y) <= kPlanTolerance;
}

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

int deviceXOf(const Point3D& p) { return projectToDevice(p).x; }

// The unrounded device distance in x between two points of the view.
double deviceWidthBetween(const Point3D& a, const Point3D& b) {
    const double pixel = deviceToWorldLength(1.0);
    const double world = std::fabs(projectView3D(a.x, a.y, a.z).x - projectView3D(b.x, b.y, b.z).x);
    return world / pixel * deviceScale;
}

// Whether the plan point lies in the box spanned by two corners (1e-8).
bool inBox(const Point3D& p, const Point3D& c0, const Point3D& c2) {
    return p.x >= std::min(c0.x, c2.x) - kPlanTolerance && p.x <= std::max(c0.x, c2.x) + kPlanTolerance &&
           p.y >= std::min(c0.y, c2.y) - kPlanTolerance && p.y <= std::max(c0.y, c2.y) + kPlanTolerance;
}

// ---------------------------------------------------------------- the boundary's segments

// Number of segments of the site boundary (its ring repeats the first node).
int boundarySegmentCount() {
    std::int32_t nodes = 0;
    boundaryNodes(nodes);
    return nodes > 1 ? nodes - 1 : 0;
}

bool boundaryFacing(int segment) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const std::uint8_t* f = handleElement<std::uint8_t>(doc->boundaryEdgeFlags, segment,
                                                        boundarySegmentCount());
    return f && *f != 0;
}

double boundaryStoredAngle(int segment) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0.0;
    const double* a = handleElement<double>(doc->boundaryEdgeAngles, segment, boundarySegmentCount());
    return a ? *a : 0.0;
}

Point3D boundaryNode(int node) {
    Point3D p;
    if (currentDocument) getBoundaryNodeAt(currentDocument->boundaryIndex, p, node);
    return p;
}

BoundaryPieceEnd pieceEndOf(const CellEntry& crossing) {
    return {crossing.point, boundaryFacing(crossing.segment), boundaryViewAngle(crossing.segment),
            crossing.segment};
}

// The site boundary's list of a preview cell holds the one site boundary:
// its crossings carry the boundary record's id and its nodes 0, and both
// name the same outline.
bool sameFeature(std::int32_t a, std::int32_t b) { return a == b || a == 0 || b == 0; }

// The direction code of a cell from its near corner Q and the corner P1
// across from it: 0 when Q is the lower-left corner, 1 lower-right,
// 2 upper-right, 3 upper-left.
int cellDirection(const Point3D& Q, const Point3D& P1) {
    if (Q.y <= P1.y) return Q.x <= P1.x ? 0 : 1;
    return Q.x > P1.x ? 2 : 3;
}

// For each direction code, the cell side (0 left, 1 top, 2 right, 3 bottom)
// of polyline segment 0 and of segment 1.
constexpr std::int16_t kPolylineSides[4][2] = {{kSideTop, kSideRight},
                                               {kSideLeft, kSideTop},
                                               {kSideBottom, kSideLeft},
                                               {kSideRight, kSideBottom}};

// ---------------------------------------------------------------- the cell's entries

CellEntry crossingAt(const GridCell& cell, int k) {
    CellEntry e;
    gridCellGetEntry(kBoundaryKind, CellPart::Crossing, k, cell, e);
    return e;
}

CellEntry nodeAt(const GridCell& cell, int k) {
    CellEntry e;
    gridCellGetEntry(kBoundaryKind, CellPart::Node, k, cell, e);
    return e;
}

// Rewrites the cell's boundary list (or every list but the block-model
// parts') as the two crossings and the node.
void rewriteAsSimpleCell(GridCell& cell, const CellEntry& c0, const CellEntry& c1, const CellEntry& node,
                         bool allLists) {
    if (allLists)
        gridCellClearLists(cell, false);
    else
        gridCellClearKind(kBoundaryKind, cell);
    gridCellAddEntry(kBoundaryKind, CellPart::Crossing, cell, c0);
    gridCellAddEntry(kBoundaryKind, CellPart::Crossing, cell, c1);
    gridCellAddEntry(kBoundaryKind, CellPart::Node, cell, node);
}

// Brings the two grazing configurations down to a simple cell where they
// apply; updates the counts.
void normaliseGrazing(GridCell& cell, int& nodeCount, int& crossingCount) {
    if (nodeCount == 1 && crossingCount == 3 && dropCrossingAtNode(cell)) {
        crossingCount = 2;
    } else if (nodeCount == 0 && crossingCount == 4 && mergeNearNode(cell, cellDrawing.tolerance)) {
        nodeCount = 1;
        crossingCount = 2;
    }
}

// A quarter, complicated and narrower than this in device pixels, is left
// undrawn.
constexpr double kSmallestQuarter = 2.0;

// Draws the boundary piece of a cell or quarter once it is simple; quarters
// one that is still complicated (a quarter only while it is wider than the
// smallest).
void drawBoundaryOfCell(GridCell& cell, const Point3D polygon[5], bool isQuarter) {
    int crossings = gridCellCrossingCount(kBoundaryKind, cell);
    int nodes = gridCellNodeCount(kBoundaryKind, cell);
    normaliseGrazing(cell, nodes, crossings);
    if (crossings > 2 || nodes > 1) {
        if (!isQuarter || deviceWidthBetween(polygon[0], polygon[2]) > kSmallestQuarter)
            drawCellQuarters(cell, polygon);
    } else if (crossings == 2) {
        drawBoundaryInCell(cell, nodes);
    }
}

// ---------------------------------------------------------------- the quarters

// A boundary entry of the cell being quartered with its availability: a
// crossing bounds one stretch, a node two (one from each adjacent segment).
struct QuarterEntry {
    CellEntry entry;
    int uses = 2;
    bool isNode = false;
};

// The segment that ends at boundary node `node`, or starts there.
bool segmentTouchesNode(int segment, int node, int segmentCount) {
    return node == segment || node == segment + 1 || (segment == segmentCount - 1 && node == 0);
}

bool adjacentNodes(int a, int b, int segmentCount) {
    return std::abs(a - b) == 1 || (std::min(a, b) == 0 && std::max(a, b) == segmentCount - 1);
}

// The boundary segment between two adjacent nodes.
int segmentBetweenNodes(int a, int b, int segmentCount) {
    if (std::abs(a - b) == 1) return std::min(a, b);
    return segmentCount - 1;
}

// A stretch of the boundary inside the cell between two of its entries.
struct Stretch {
    CellEntry a, b;
    int segment = 0;
};

// Pairs the cell's boundary entries into the stretches of boundary they
// bound: two crossings of one segment, a crossing and a node at an end of its
// segment, or two adjacent nodes.
std::vector<Stretch> pairStretches(const GridCell& cell) {
    std::vector<QuarterEntry> entries;
    const int crossings = gridCellCrossingCount(kBoundaryKind, cell);
    const int nodes = gridCellNodeCount(kBoundaryKind, cell);
    for (int k = 0; k < crossings; ++k) entries.push_back({crossingAt(cell, k), 1, false});
    for (int k = 0; k < nodes; ++k) entries.push_back({nodeAt(cell, k), 2, true});
    const int segmentCount = boundarySegmentCount();

    std::vector<Stretch> stretches;
    for (int k = 0; k < crossings; ++k) {
        QuarterEntry& a = entries[static_cast<std::size_t>(k)];
        if (a.uses == 0) continue;
        QuarterEntry* partner = nullptr;
        for (int m = k + 1; m < crossings && !partner; ++m) {
            QuarterEntry& b = entries[static_cast<std::size_t>(m)];
            if (b.uses > 0 && b.entry.item == a.entry.item && b.entry.segment == a.entry.segment) partner = &b;
        }
        for (int m = crossings; m < crossings + nodes && !partner; ++m) {
            QuarterEntry& b = entries[static_cast<std::size_t>(m)];
            if (b.uses > 0 && sameFeature(b.entry.item, a.entry.item) &&
                segmentTouchesNode(a.entry.segment, b.entry.segment, segmentCount))
                partner = &b;
        }
        if (!partner) continue;
        --a.uses;
        --partner->uses;
        stretches.push_back({a.entry, partner->entry, a.entry.segment});
    }
    for (int k = crossings; k < crossings + nodes; ++k) {
        QuarterEntry& a = entries[static_cast<std::size_t>(k)];
        for (int m = crossings; m < crossings + nodes && a.uses > 0; ++m) {
            QuarterEntry& b = entries[static_cast<std::size_t>(m)];
            if (m == k || b.uses == 0 || !sameFeature(b.entry.item, a.entry.item) ||
                !adjacentNodes(a.entry.segment, b.entry.segment, segmentCount))
                continue;
            --a.uses;
            --b.uses;
            stretches.push_back(
                {a.entry, b.entry, segmentBetweenNodes(a.entry.segment, b.entry.segment, segmentCount)});
        }
    }
    return stretches;
}

// Enters where the stretch meets the sides of the quarter as crossings of
// the quarter.
void splitStretchAtQuarter(const Stretch& s, const Point3D quarter[5], GridCell& out) {
    if (samePlanPoint(s.a.point, s.b.point)) {
        if (!inBox(s.a.point, quarter[0], quarter[2])) return;
        gridCellAddEntry(kBoundaryKind, CellPart::Crossing, out, s.a);
        gridCellAddEntry(kBoundaryKind, CellPart::Crossing, out, s.b);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        Point3D hit;
        if (!segmentIntersectionZ(s.a.point, s.b.point, Point2D{quarter[k].x, quarter[k].y},
                                  Point2D{quarter[k + 1].x, quarter[k + 1].y}, hit))
            continue;
        if (samePlanPoint(hit, s.a.point))
            hit.z = s.a.point.z;
        else if (samePlanPoint(hit, s.b.point))
            hit.z = s.b.point.z;
        CellEntry e;
        e.point = hit;
        e.item = 0;
        e.segment = static_cast<std::int16_t>(s.segment);
        e.side = 0;
        gridCellAddEntry(kBoundaryKind, CellPart::Crossing, out, e);
    }
}

// The quarter k of the cell polygon: the quarter at the near corner Q first,
// the one at P1 last; closed by repeating its first corner.
void quarterPolygon(const Point3D polygon[5], int k, Point3D out[5]) {
    const Point3D& P0 = polygon[0];
    const Point3D& P1 = polygon[1];
    const Point3D& P2 = polygon[2];
    const Point3D& Q = polygon[3];
    const Point3D centre = midpoint(P0, P2);
    switch (k) {
    case 0:
        out[0] = midpoint(P0, Q), out[1] = centre, out[2] = midpoint(P2, Q), out[3] = Q;
        break;
    case 1:
        out[0] = P0, out[1] = midpoint(P0, P1), out[2] = centre, out[3] = midpoint(P0, Q);
        break;
    case 2:
        out[0] = centre, out[1] = midpoint(P1, P2), out[2] = P2, out[3] = midpoint(P2, Q);
        break;
    default:
        out[0] = midpoint(P0, P1), out[1] = P1, out[2] = midpoint(P1, P2), out[3] = centre;
        break;
    }
    out[4] = out[0];
}

// The top edge of a piece seen nearly side-on runs along a pixel column
// boundary: its stored direction lies within 20 degrees of an axis (the
// ranges overlap the turn at 0 and 360).
bool runsAlongAxis(double storedAngle) {
    constexpr double ranges[][2] = {{70, 110}, {160, 200}, {250, 290}, {340, 361}, {-1, 20}};
    for (const auto& r : ranges)
        if (storedAngle > r[0] && storedAngle < r[1]) return true;
    return false;
}

// The edge and, where the segment faces the viewer, the wall's bottom of one
// stretch of a boundary segment. The column flags make the pieces of one
// outline meet without gaps or doubled columns in the horizons.
void drawBoundaryWallAndEdge(const Point3D& P, const Point3D& Q, bool facing, double a, int segment,
                             bool toNode) {
    if (!facing) {
        drawHidden(P, Q, ColumnFlags{toNode, false, true});
        return;
    }
    constexpr ColumnFlags wall{true, false, true};
    if (a > 10.0) {
        const Point3D M = midpoint(P, Q);
        drawHidden(footOf(P), footOf(M), wall);
        drawHidden(footOf(M), footOf(Q), wall);
    } else {
        drawHidden(footOf(P), footOf(Q), wall);
    }
    ColumnFlags top{true, true, true};
    if (a > 60.0 && a < 120.0 && runsAlongAxis(boundaryStoredAngle(segment)))
        top = {true, true, false};
    else if (toNode && a > 15.0)
        top = {true, false, false};
    else if (!toNode && a > 15.0 && a < 90.0)
        top = {true, false, true};
    else if (!toNode && a >= 90.0)
        top = {true, false, false};
    drawHidden(P, Q, top);
}

}  // namespace

// ---------------------------------------------------------------- boundary pieces

double boundaryViewAngle(int segment) { return viewTurnedAngle(boundaryStoredAngle(segment)); }

void drawBoundaryPieceToNode(const Point3D& P, const Point3D& Q, bool facing, double angle, int segment) {
    drawBoundaryWallAndEdge(P, Q, facing, angle, segment, true);
}

void drawBoundaryPieceStraight(const Point3D& P, const Point3D& Q, bool facing, double angle, int segment) {
    drawBoundaryWallAndEdge(P, Q, facing, angle, segment, false);
}

void drawBoundaryPieces(const BoundaryPieceEnd& from, const BoundaryPieceEnd& to,
                        const std::optional<Point3D>& node) {
    if (!node) {
        drawBoundaryPieceStraight(from.point, to.point, from.facing, from.angle, from.segment);
        return;
    }
    const Point3D& N = *node;
    // The wall's vertical edge at the node.
    auto post = [&N] { drawHidden(N, footOf(N), kPlainColumns); };
    auto fromPiece = [&](const Point3D& p, const Point3D& q, bool facing) {
        drawBoundaryPieceToNode(p, q, facing, from.angle, from.segment);
    };
    auto toPiece = [&](const Point3D& p, const Point3D& q, bool facing) {
        drawBoundaryPieceToNode(p, q, facing, to.angle, to.segment);
    };
    // The nearer piece goes first, so that it hides the farther one.
    if (from.facing && to.facing) {
        post();
        if (deviceXOf(N) < deviceXOf(from.point)) {
            toPiece(N, to.point, true);
            fromPiece(from.point, N, true);
        } else {
            fromPiece(from.point, N, true);
            toPiece(N, to.point, true);
        }
    } else if (from.facing) {
        if (to.angle - from.angle > 180.0) {
            toPiece(to.point, N, false);
            fromPiece(from.point, N, true);
        } else {
            post();
            fromPiece(from.point, N, true);
            toPiece(to.point, N, false);
        }
    } else if (to.facing) {
        if (from.angle - to.angle >= 180.0) {
            post();
            toPiece(to.point, N, true);
            fromPiece(from.point, N, false);
        } else {
            fromPiece(from.point, N, false);
            toPiece(to.point, N, true);
        }
    } else {
        constexpr ColumnFlags edge{true, false, false};
        const int xN = deviceXOf(N);
        if (xN < deviceXOf(from.point) || xN > deviceXOf(to.point)) {
            toPiece(N, to.point, false);
            drawHidden(from.point, N, edge);
        } else {
            fromPiece(from.point, N, false);
            drawHidden(N, to.point, edge);
        }
    }
}

void drawBoundaryInCell(const GridCell& cell, int nodeCount) {
    CellEntry c0 = crossingAt(cell, 0);
    CellEntry c1 = crossingAt(cell, 1);
    std::optional<Point3D> node;
    if (nodeCount == 1) {
        node = nodeAt(cell, 0).point;
        // Along the boundary the node lies between the crossings: the first
        // on the segment that ends at the node, the second on the one that
        // starts there (segment 0 follows the last segment).
        const int c = c0.segment, d = c1.segment;
        if ((d < c && (d > 0 || (d == 0 && c == 1))) || (c == 0 && d > 1)) std::swap(c0, c1);
    }
    drawBoundaryPieces(pieceEndOf(c0), pieceEndOf(c1), node);
}

// ---------------------------------------------------------------- grazing configurations

bool dropCrossingAtNode(GridCell& cell) {
    if (gridCellCrossingCount(kBoundaryKind, cell) != 3 || gridCellNodeCount(kBoundaryKind, cell) != 1)
        return false;
    CellEntry E[3] = {crossingAt(cell, 0), crossingAt(cell, 1), crossingAt(cell, 2)};
    const CellEntry N = nodeAt(cell, 0);
    for (const CellEntry& e : E)
        if (!sameFeature(e.item, N.item) || !sameFeature(e.item, E[0].item)) return false;
    // E0 and E1 on one segment.
    if (E[1].segment != E[0].segment) {
        if (E[2].segment == E[0].segment) {
            std::swap(E[1], E[2]);
        } else {
            std::swap(E[0], E[2]);
            if (E[1].segment != E[0].segment) return false;
        }
    }
    if (samePlanPoint(E[0].point, N.point))
        rewriteAsSimpleCell(cell, E[1], E[2], N, true);
    else if (samePlanPoint(E[1].point, N.point))
        rewriteAsSimpleCell(cell, E[0], E[2], N, true);
    else
        return false;
    return true;
}

bool mergeNearNode(GridCell& cell, double tolerance) {
    if (gridCellCrossingCount(kBoundaryKind, cell) != 4 || gridCellNodeCount(kBoundaryKind, cell) != 0)
        return false;
    CellEntry E[4] = {crossingAt(cell, 0), crossingAt(cell, 1), crossingAt(cell, 2), crossingAt(cell, 3)};
    for (const CellEntry& e : E)
        if (e.item != E[0].item) return false;
    // E0, E1 on segment g and E2, E3 on segment h.
    if (E[1].segment != E[0].segment) {
        if (E[2].segment == E[0].segment)
            std::swap(E[1], E[2]);
        else if (E[3].segment == E[0].segment)
            std::swap(E[1], E[3]);
        else
            return false;
    }
    const int g = E[0].segment, h = E[2].segment;
    if (E[3].segment != h || g == h) return false;
    const int segmentCount = boundarySegmentCount();
    if (!adjacentNodes(g, h, segmentCount)) return false;
    const int nodeIndex = std::abs(g - h) == 1 ? std::max(g, h) : 0;
    const Point3D N = boundaryNode(nodeIndex);
    // In each pair the crossing next to the node goes; it must be close to it.
    auto farther = [&](const CellEntry& a, const CellEntry& b, CellEntry& far) {
        const bool aNearer = planDistance(a.point, N) <= planDistance(b.point, N);
        const CellEntry& nearer = aNearer ? a : b;
        far = aNearer ? b : a;
        return planDistance(nearer.point, N) <= tolerance;
    };
    CellEntry far0, far1;
    if (!farther(E[0], E[1], far0) || !farther(E[2], E[3], far1)) return false;
    CellEntry node = far0;
    node.point = N;
    node.segment = static_cast<std::int16_t>(nodeIndex);
    node.side = kNodeSide;
    node.neighbour = kNodeNeighbour;
    rewriteAsSimpleCell(cell, far0, far1, node, false);
    return true;
}

// ---------------------------------------------------------------- quarters

void drawCellQuarters(const GridCell& cell, const Point3D polygon[5]) {
    const std::vector<Stretch> stretches = pairStretches(cell);
    const int cellNodes = gridCellNodeCount(kBoundaryKind, cell);
    GridCell quarter;
    gridCellInit(quarter);
    Point3D corners[5];
    for (int k = 0; k < 4; ++k) {
        if (k > 0) gridCellClearLists(quarter, true);
        quarterPolygon(polygon, k, corners);
        for (const Stretch& s : stretches) splitStretchAtQuarter(s, corners, quarter);
        for (int n = 0; n < cellNodes; ++n) {
            const CellEntry node = nodeAt(cell, n);
            if (inBox(node.point, corners[0], corners[2]))
                gridCellAddEntry(kBoundaryKind, CellPart::Node, quarter, node);
        }
        drawBoundaryOfCell(quarter, corners, true);
    }
    gridCellRelease(quarter);
}

// ---------------------------------------------------------------- grid lines

void drawCellMeshLines(const GridCell& cell, const Point3D polyline[3], const Point3D& nearCorner) {
    const GridCellState state = gridCellState(cell);
    if (state == GridCellState::OutsideBoundary) return;
    const int direction = cellDirection(nearCorner, polyline[1]);
    for (int k = 0; k < 2; ++k) {
        const Point3D& start = polyline[k];
        const Point3D& end = polyline[k + 1];
        if (state != GridCellState::Crossed) {
            drawHidden(start, end, kPlainColumns);
            continue;
        }
        const std::int16_t side = kPolylineSides[direction][k];
        std::optional<Point3D> crossing;
        const int crossings = gridCellCrossingCount(kBoundaryKind, cell);
        for (int c = 0; c < crossings && !crossing; ++c) {
            const CellEntry e = crossingAt(cell, c);
            if (e.side == side) crossing = e.point;
        }
        if (pointInsideBoundary(start.x, start.y))
            drawHidden(start, crossing ? *crossing : end, kPlainColumns);
        else if (crossing)
            drawHidden(*crossing, end, kPlainColumns);
    }
}

// ---------------------------------------------------------------- the cell

void drawFeatureInMeshView(int i, int j, const Point3D polyline[3], GridCell& cell, const Point3D& nearCorner,
                           double tolerance) {
    double minX, minY, maxX, maxY, minElevation, maxElevation;
    std::int32_t columns = 0, rows = 0;
    if (!siteExtentWithElevations(minX, minY, maxX, maxY, minElevation, maxElevation) ||
        !terrainHeightGrid(columns, rows))
        return;
    cellDrawing = {minElevation, tolerance};
    const Point3D polygon[5] = {polyline[0], polyline[1], polyline[2], nearCorner, polyline[0]};
    // A cell the boundary grid does not hold is drawn as a clear cell.
    gridCellResetCrossingCount(kBoundaryKind, cell);
    gridCellResetNodeCount(kBoundaryKind, cell);
    gridCellSetState(cell, GridCellState::Clear);
    gridIndexCopyBoundaryCell(cell, i, j);
    drawBoundaryOfCell(cell, polygon, false);
    drawCellMeshLines(cell, polyline, nearCorner);
}
