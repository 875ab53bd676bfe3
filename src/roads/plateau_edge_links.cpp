#include "roads/plateau_edge_links.h"

#include <algorithm>

#include "database/item_records.h"
#include "database/plateau_records.h"
#include "geometry/geometry_utilities.h"
#include "geometry/nearest_points.h"

namespace {

constexpr double kEps = kTolerance;

// The outline points of a feature that are really stored.
template <typename Item>
int storedNodes(const Item& item) {
    const int room = getHandleSize(item.nodes) / static_cast<int>(sizeof(Point3D));
    return std::max(0, std::min(item.nodeCount, room));
}

const Point3D& node(const Handle nodes, int i) { return handleData<Point3D>(nodes)[i]; }

bool samePoint(const Point3D& a, const Point3D& b) { return pointsCoincide(a, b); }

// The same two end points, in either order.
bool sameEdge(const Point3D& a1, const Point3D& a2, const Point3D& b1, const Point3D& b2) {
    return (samePoint(a1, b1) && samePoint(a2, b2)) || (samePoint(a1, b2) && samePoint(a2, b1));
}

bool onEdge(const Point3D& p, const Point3D& s, const Point3D& e) {
    Point2D q = toPoint2D(p);
    return nearestPointOnSegment(s.x, s.y, e.x, e.y, q) < kEps;
}

// Writes {kind, id, 0} into plateau edge i, keeping the fourth word.
void nameNeighbour(PlateauItem& plateau, int i, int kind, int id) {
    EdgeLink link;
    getPlateauEdgeLink(&plateau, link, i);
    link.kind = kind;
    link.itemId = id;
    link.word = 0;
    setPlateauEdgeLink(&plateau, link, i);
}

void nameEnd(EdgeLink& link, int kind, int id) {
    link.kind = kind;
    link.itemId = id;
    link.word = 0;
}

template <typename Strip>
void linkStripEnds(Strip& strip, PlateauItem& plateau) {
    const int n = storedNodes(strip);
    const int m = storedNodes(plateau);
    struct End {
        int a, b;
        EdgeLink* link;
    };
    const End ends[2] = {{strip.end1NodeA, strip.end1NodeB, &strip.endLink1},
                         {strip.end2NodeA, strip.end2NodeB, &strip.endLink2}};
    for (const End& end : ends) {
        if (end.a < 0 || end.a >= n || end.b < 0 || end.b >= n) continue;
        const Point3D& p = node(strip.nodes, end.a);
        const Point3D& q = node(strip.nodes, end.b);
        for (int j = 0; j + 1 < m; ++j) {
            if (!sameEdge(p, q, node(plateau.nodes, j), node(plateau.nodes, j + 1))) continue;
            nameNeighbour(plateau, j, strip.header.kind, strip.header.itemId);
            nameEnd(*end.link, Kind::Plateau, plateau.header.itemId);
            break;
        }
    }
}

}  // namespace

void linkRoadEndToPlateau(RoadItem& strip, PlateauItem& plateau) { linkStripEnds(strip, plateau); }
void linkRoadEndToPlateau(PathItem& strip, PlateauItem& plateau) { linkStripEnds(strip, plateau); }

void linkRoadObjects(const std::vector<RoadItem*>& roads, const std::vector<PathItem*>& paths,
                     const std::vector<PlateauItem*>& plateaus) {
    for (RoadItem* r : roads)
        for (PlateauItem* p : plateaus)
            if (r && p) linkRoadEndToPlateau(*r, *p);
    for (PathItem* r : paths)
        for (PlateauItem* p : plateaus)
            if (r && p) linkRoadEndToPlateau(*r, *p);
    for (size_t i = 0; i < plateaus.size(); ++i)
        for (size_t j = i + 1; j < plateaus.size(); ++j)
            if (plateaus[i] && plateaus[j]) linkPlateauPair(*plateaus[i], *plateaus[j]);
}

void linkPlateauPair(PlateauItem& a, PlateauItem& b) {
    const int na = storedNodes(a), nb = storedNodes(b);
    if (na < 4 || nb < 4) return;
    for (int i = 0; i + 1 < na; ++i) {
        const Point3D& s = node(a.nodes, i);
        const Point3D& e = node(a.nodes, i + 1);
        for (int j = 0; j + 1 < nb; ++j) {
            if (!onEdge(node(b.nodes, j), s, e) || !onEdge(node(b.nodes, j + 1), s, e)) continue;
            nameNeighbour(b, j, Kind::Plateau, a.header.itemId);
            nameNeighbour(a, i, Kind::Plateau, b.header.itemId);
        }
    }
}

bool linkPolylineToPlateau(const Point3D* points, int n, int kind, int id, PlateauItem& plateau) {
    const int m = storedNodes(plateau);
    if (!points || n < 2 || m < 4) return false;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < m; ++j)
            if (onEdge(node(plateau.nodes, j), points[i], points[i + 1]) &&
                onEdge(node(plateau.nodes, j + 1), points[i], points[i + 1]))
                nameNeighbour(plateau, j, kind, id);
    return true;
}

bool copyPlateauEdgeLinks(const PlateauItem& a, PlateauItem& b) {
    const int na = storedNodes(a), nb = storedNodes(b);
    bool copied = false;
    for (int i = 0; i + 1 < na; ++i)
        for (int j = 0; j + 1 < nb; ++j) {
            if (!sameEdge(node(a.nodes, i), node(a.nodes, i + 1), node(b.nodes, j), node(b.nodes, j + 1)))
                continue;
            EdgeLink link;
            getPlateauEdgeLink(&a, link, i);
            setPlateauEdgeLink(&b, link, j);
            copied = true;
        }
    return copied;
}
