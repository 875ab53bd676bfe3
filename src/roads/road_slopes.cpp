#include "roads/road_slopes.h"

#include <cmath>

#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "platform/log_stream.h"

namespace {

// The unsigned slope angles of the two sides of an edge, in degrees.
struct SlopePair {
    double side0 = 0.0;
    double side1 = 0.0;
};

constexpr SlopePair kWall{90.0, 90.0};

// Differences of angles below this are no blend at all.
constexpr double kMinAngleChange = 1e-8;

// Fresh faces with the angles on both sides of the edge (the face setter
// limits them to 0.01 .. 89.9 degrees).
void setEdgeSlopes(PlateauItem& plateau, int edge, const SlopePair& slopes) {
    for (int side = 0; side < 2; ++side) {
        SlopeFace face;
        initSlopeFace(&face);
        setSlopeFaceAngle(&face, side == 0 ? slopes.side0 : slopes.side1, side);
        setPlateauSlopeFace(&plateau, face, edge, side);
        freeSlopeFace(&face);
    }
}

EdgeLink edgeNeighbour(const PlateauItem& plateau, int edge) {
    EdgeLink link;
    getPlateauEdgeLink(&plateau, link, edge);
    return link;
}

bool touchesRoad(const PlateauItem& plateau, int edge) {
    return edgeNeighbour(plateau, edge).kind == Kind::Road;
}

// An edge against a road, another plateau or a house plot is a wall.
bool isWallEdge(const PlateauItem& plateau, int edge) {
    const int kind = edgeNeighbour(plateau, edge).kind;
    return kind == Kind::Road || kind == Kind::Plateau || kind == Kind::HousePlot;
}

// The slopes of the road that the edge touches; false when no live road has
// its id.
bool roadSlopesAt(const PlateauItem& plateau, int edge, SlopePair& out) {
    const int roadId = edgeNeighbour(plateau, edge).itemId;
    const RoadItem* road = roadRecordAt(findItemByKey(Kind::Road, roadId, false));
    if (!road) {
        traceMessage("MakePlateauSlopes: invalid itemNdx: ", roadId);
        return false;
    }
    if (!road->makeSlopes) {
        out = kWall;
        return true;
    }
    // A road that has no face to read stands as a wall.
    double angle0 = kWall.side0, angle1 = kWall.side1;
    getRoadSlopeAngles(road, angle0, angle1);
    out = {std::fabs(angle0), std::fabs(angle1)};
    return true;
}

// The change per edge of a blend over `between` edges that starts at `from`
// and reaches `to` on the last of them.  Steeper to flatter blends as well
// as flatter to steeper; a single edge between takes the starting angle.
double blendStep(double from, double to, int between) {
    if (between < 2 || std::fabs(to - from) < kMinAngleChange) return 0.0;
    return (to - from) / (between - 1);
}

// Blends the edges strictly between road edges `from` and `to`, going
// forward around the `edges` of the outline and wrapping; with from equal
// to to, every other edge.
void blendBetweenRoads(PlateauItem& plateau, int edges, int from, const SlopePair& fromSlopes, int to,
                       const SlopePair& toSlopes) {
    const int between = from < to ? to - from - 1 : edges + to - from - 1;
    if (between < 1) return;
    const SlopePair step{blendStep(fromSlopes.side0, toSlopes.side0, between),
                         blendStep(fromSlopes.side1, toSlopes.side1, between)};
    SlopePair current = fromSlopes;
    for (int k = (from + 1) % edges; k != to; k = (k + 1) % edges) {
        setEdgeSlopes(plateau, k, current);
        current.side0 += step.side0;
        current.side1 += step.side1;
    }
}

}  // namespace

bool MakePlateauSlopes(PlateauItem& plateau) {
    const int edges = plateau.nodeCount - 1;
    for (int k = edges - 1; k >= 0; --k) setEdgeSlopes(plateau, k, kWall);

    // The blend into the first road edge starts at the last one, round the
    // closing point of the outline.
    int previous = edges - 1;
    while (previous >= 0 && !touchesRoad(plateau, previous)) --previous;
    if (previous >= 0) {
        SlopePair previousSlopes;
        if (!roadSlopesAt(plateau, previous, previousSlopes)) return false;
        for (int i = 0; i < edges; ++i) {
            if (!touchesRoad(plateau, i)) continue;
            SlopePair slopes;
            if (!roadSlopesAt(plateau, i, slopes)) return false;
            blendBetweenRoads(plateau, edges, previous, previousSlopes, i, slopes);
            previous = i;
            previousSlopes = slopes;
        }
    }

    for (int k = 0; k < edges; ++k)
        if (isWallEdge(plateau, k)) setEdgeSlopes(plateau, k, kWall);
    return true;
}
