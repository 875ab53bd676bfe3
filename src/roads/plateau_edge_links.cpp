#include "roads/plateau_edge_links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "records/item_records.h"
#include "database/plateau_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/nearest_points.h"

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

// The ends of a strip: the outline points at the two ends of each cap range
// and the link that names the plateau the end abuts.
struct StripEnd {
    int a, b;
    EdgeLink* link;
};

template <typename Strip>
std::array<StripEnd, 2> stripEnds(Strip& strip) {
    return {{{strip.end1NodeA, strip.end1NodeB, &strip.endLink1},
             {strip.end2NodeA, strip.end2NodeB, &strip.endLink2}}};
}

// The plateau edge and the strip end name each other.
template <typename Strip>
void linkEndToEdge(Strip& strip, EdgeLink& end, PlateauItem& plateau, int edge) {
    nameNeighbour(plateau, edge, strip.header.kind, strip.header.itemId);
    nameEnd(end, Kind::Plateau, plateau.header.itemId);
}

// The two points of a strip end's edge; false when its cap range reaches
// outside the stored outline.
template <typename Strip>
bool endEdgePoints(const Strip& strip, const StripEnd& end, const Point3D*& p, const Point3D*& q) {
    const int n = storedNodes(strip);
    if (end.a < 0 || end.a >= n || end.b < 0 || end.b >= n) return false;
    p = &node(strip.nodes, end.a);
    q = &node(strip.nodes, end.b);
    return true;
}

template <typename Strip>
void linkStripEnds(Strip& strip, PlateauItem& plateau) {
    const int m = storedNodes(plateau);
    for (const StripEnd& end : stripEnds(strip)) {
        const Point3D *p, *q;
        if (!endEdgePoints(strip, end, p, q)) continue;
        for (int j = 0; j + 1 < m; ++j) {
            if (!sameEdge(*p, *q, node(plateau.nodes, j), node(plateau.nodes, j + 1))) continue;
            linkEndToEdge(strip, *end.link, plateau, j);
            break;
        }
    }
}

// ------------------------------------------------------------------ the look-ups of many objects

// The outline points of the plateaus, sorted by plan cells.  The cells are
// far wider than the tolerance, so the points that coincide with a point lie
// in at most two cells along each axis around it.  Points that are not
// finite coincide with nothing and are left out.
class PlateauPointIndex {
public:
    explicit PlateauPointIndex(const std::vector<PlateauItem*>& plateaus) {
        for (size_t k = 0; k < plateaus.size(); ++k) {
            if (!plateaus[k]) continue;
            const int m = storedNodes(*plateaus[k]);
            for (int i = 0; i < m; ++i) {
                const Point3D& p = node(plateaus[k]->nodes, i);
                if (std::isfinite(p.x) && std::isfinite(p.y))
                    entries_.push_back({cellOf(p.x), cellOf(p.y), static_cast<int>(k), i});
            }
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& l, const Entry& r) {
            return std::tie(l.cellX, l.cellY) < std::tie(r.cellX, r.cellY);
        });
    }

    // Calls visit(plateau index, point index) for every outline point that
    // coincides with p.
    template <typename Visit>
    void forPointsAt(const Point3D& p, const std::vector<PlateauItem*>& plateaus, Visit visit) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        const double xs[2] = {cellOf(p.x - kReach), cellOf(p.x + kReach)};
        const double ys[2] = {cellOf(p.y - kReach), cellOf(p.y + kReach)};
        for (int i = 0; i < (xs[0] == xs[1] ? 1 : 2); ++i)
            for (int j = 0; j < (ys[0] == ys[1] ? 1 : 2); ++j) {
                const Entry key{xs[i], ys[j], 0, 0};
                auto [first, last] =
                    std::equal_range(entries_.begin(), entries_.end(), key, [](const Entry& l, const Entry& r) {
                        return std::tie(l.cellX, l.cellY) < std::tie(r.cellX, r.cellY);
                    });
                for (auto e = first; e != last; ++e)
                    if (samePoint(p, node(plateaus[static_cast<size_t>(e->plateau)]->nodes, e->point)))
                        visit(e->plateau, e->point);
            }
    }

private:
    static constexpr double kCellSize = 1e-3;
    // How far round a point to look: the tolerance with room for rounding.
    static constexpr double kReach = 2 * kEps;

    struct Entry {
        double cellX, cellY;
        int plateau, point;
    };

    static double cellOf(double v) { return std::floor(v / kCellSize); }

    std::vector<Entry> entries_;
};

// Links both ends of the strip to the first edge with the same two points of
// every plateau, the plateaus taken in their order, as one pass over all of
// them would: the strip's end link names the last such plateau.
template <typename Strip>
void linkStripEndsByIndex(Strip& strip, const std::vector<PlateauItem*>& plateaus,
                          const PlateauPointIndex& index) {
    std::vector<std::pair<int, int>> found;  // plateau index, edge
    for (const StripEnd& end : stripEnds(strip)) {
        const Point3D *p, *q;
        if (!endEdgePoints(strip, end, p, q)) continue;
        found.clear();
        // An edge with the same two points has p at one of its ends: the
        // edges before and after every outline point at p are the candidates.
        index.forPointsAt(*p, plateaus, [&](int k, int i) {
            const PlateauItem& plateau = *plateaus[static_cast<size_t>(k)];
            const int m = storedNodes(plateau);
            for (int j : {i - 1, i})
                if (j >= 0 && j + 1 < m && sameEdge(*p, *q, node(plateau.nodes, j), node(plateau.nodes, j + 1)))
                    found.emplace_back(k, j);
        });
        std::sort(found.begin(), found.end());
        for (size_t f = 0; f < found.size(); ++f)
            if (f == 0 || found[f].first != found[f - 1].first)
                linkEndToEdge(strip, *end.link, *plateaus[static_cast<size_t>(found[f].first)],
                              found[f].second);
    }
}

// The plan box of the places where a plateau's edges can link: its outline
// points grown by the tolerance, with room for the rounding of the nearest
// points.  A plateau with a point that is not finite may link anywhere.
struct LinkBox {
    double x0, y0, x1, y1;
};

LinkBox linkBoxOf(const PlateauItem& plateau) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    LinkBox box{kInf, kInf, -kInf, -kInf};
    const int m = storedNodes(plateau);
    double magnitude = 0.0;
    for (int i = 0; i < m; ++i) {
        const Point3D& p = node(plateau.nodes, i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {-kInf, -kInf, kInf, kInf};
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
    }
    const double grow = 1e-6 + 1e-12 * magnitude;
    return {box.x0 - grow, box.y0 - grow, box.x1 + grow, box.y1 + grow};
}

bool boxesOverlap(const LinkBox& a, const LinkBox& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Plateaus made from crossings and roads span metres to tens of metres: a
// cell of 32 m holds a few of them and a box covers a few cells.  A box over
// more cells than kMaxPairCells, or too far out for cells, is paired with
// every plateau instead.
constexpr double kPairCellSize = 32.0;
constexpr std::int64_t kMaxPairCells = 256;
constexpr double kPairCellLimit = 1e12;

struct CellRange {
    std::int64_t x0, y0, x1, y1;
};

bool pairCells(const LinkBox& b, CellRange& r) {
    for (double v : {b.x0, b.y0, b.x1, b.y1})
        if (!(std::fabs(v) <= kPairCellLimit)) return false;
    const auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v / kPairCellSize)); };
    r = {cell(b.x0), cell(b.y0), cell(b.x1), cell(b.y1)};
    return (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) <= kMaxPairCells;
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(y));
}

// The pairs (i < j) of plateaus of at least 4 outline points whose link
// boxes overlap, in the order of i, then j: the plateaus that share a cell
// of a grid over their boxes.
std::vector<std::pair<size_t, size_t>> overlappingPlateauPairs(const std::vector<PlateauItem*>& plateaus) {
    std::vector<LinkBox> boxes(plateaus.size());
    std::vector<size_t> linkable, wide;
    std::vector<std::pair<std::uint64_t, size_t>> placed;  // cell, plateau
    for (size_t k = 0; k < plateaus.size(); ++k) {
        if (!plateaus[k] || storedNodes(*plateaus[k]) < 4) continue;
        boxes[k] = linkBoxOf(*plateaus[k]);
        linkable.push_back(k);
        CellRange r;
        if (!pairCells(boxes[k], r)) {
            wide.push_back(k);
            continue;
        }
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y) placed.emplace_back(cellKey(x, y), k);
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    const auto offer = [&](size_t a, size_t b) {
        if (a != b && boxesOverlap(boxes[a], boxes[b])) pairs.emplace_back(std::min(a, b), std::max(a, b));
    };
    std::sort(placed.begin(), placed.end());
    for (size_t first = 0, last; first < placed.size(); first = last) {
        for (last = first + 1; last < placed.size() && placed[last].first == placed[first].first;) ++last;
        for (size_t i = first; i < last; ++i)
            for (size_t j = i + 1; j < last; ++j) offer(placed[i].second, placed[j].second);
    }
    for (size_t w : wide)
        for (size_t k : linkable) offer(w, k);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace

void linkRoadEndToPlateau(RoadItem& strip, PlateauItem& plateau) { linkStripEnds(strip, plateau); }
void linkRoadEndToPlateau(PathItem& strip, PlateauItem& plateau) { linkStripEnds(strip, plateau); }

// The links come out as those of trying every strip end against every
// plateau and every plateau against every other, each write in the same
// order, but the strip ends find their plateau edges through an index of the
// outline points and only plateaus whose boxes overlap are paired.
void linkRoadObjects(const std::vector<RoadItem*>& roads, const std::vector<PathItem*>& paths,
                     const std::vector<PlateauItem*>& plateaus) {
    const PlateauPointIndex index(plateaus);
    for (RoadItem* r : roads)
        if (r) linkStripEndsByIndex(*r, plateaus, index);
    for (PathItem* r : paths)
        if (r) linkStripEndsByIndex(*r, plateaus, index);
    for (const auto& [i, j] : overlappingPlateauPairs(plateaus)) linkPlateauPair(*plateaus[i], *plateaus[j]);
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
