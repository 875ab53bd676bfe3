#include "terrain/earthwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "database/document_record.h"
#include "database/feature_heights.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "records/vertex_lists.h"
#include "terrain/surface_height.h"

namespace {

// The integration walks square tiles over the blocks where the pieces may
// change the ground and halves a square where its estimate is not yet
// settled.  A tile is at most
// kLargestTile wide and at most half the narrowest piece; a square is halved
// while the pieces under its samples differ down to kRegionDepth halvings
// (the steps of features without slopes lie there), and at most
// kDeepestDepth times.
constexpr double kLargestTile = 4.0;
constexpr double kSmallestTile = 0.5;
constexpr int kRegionDepth = 3;
constexpr int kDeepestDepth = 6;
// The pieces are sorted out in blocks of kBlockTiles x kBlockTiles tiles.
constexpr std::int64_t kBlockTiles = 8;
// A square is settled when its fine estimate differs from its coarse one by
// at most this share of its earthwork, or by a mean depth of kDepthTolerance.
constexpr double kRelativeTolerance = 1e-3;
constexpr double kDepthTolerance = 1e-4;
// A plateau whose heights the queries pass over.
constexpr std::uint32_t kPlateauExcludedFlag = 0x100;
constexpr int kNoRegion = -1;
constexpr int kSlopeRegion = 0;

struct PlanBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const PlanBox& b) { add(b.x0, b.y0), add(b.x1, b.y1); }
    bool empty() const { return !(x1 >= x0 && y1 >= y0); }
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    double narrowSide() const { return std::min(x1 - x0, y1 - y0); }
};

// A piece of the plateau table, flat at its level; deeper pieces stand on
// the ones that enclose them.
struct TopPiece {
    std::vector<Point2D> ring;
    double level = 0.0;
    int depth = 0;
    PlanBox box;
};

// One planar triangle of a road or path strip: z = a x + b y + c.
struct BandTriangle {
    Point2D p[3];
    double a = 0.0, b = 0.0, c = 0.0;
    int band = 0;
    PlanBox box;
};

// A side-slope face: side 0 raises the terrain to its plane, side 1 cuts it
// down to it.
struct SlopePiece {
    const SlopeFace* face = nullptr;
    int side = 0;
    PlanBox box;
};

// Whether the edge a-b crosses the ray from (x, y) towards +x: a point is
// inside a ring that an odd number of its edges cross so.
bool crossesRayRight(const Point2D& a, const Point2D& b, double x, double y) {
    return (a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

bool insideRing(const std::vector<Point2D>& ring, double x, double y) {
    bool in = false;
    for (std::size_t k = 0, m = ring.size() - 1; k < ring.size(); m = k++)
        if (crossesRayRight(ring[k], ring[m], x, y)) in = !in;
    return in;
}

bool insideTriangle(const BandTriangle& t, double x, double y) {
    const auto side = [x, y](const Point2D& a, const Point2D& b) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    const double s0 = side(t.p[0], t.p[1]), s1 = side(t.p[1], t.p[2]), s2 = side(t.p[2], t.p[0]);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// The site boundary's outline, its edges sorted into horizontal bands, so
// that a point's crossing count reads only the edges of its band.
class SiteOutline {
public:
    bool load() {
        std::int32_t count = 0;
        const Handle nodes = boundaryNodes(count);
        if (!nodes || count < 4) return false;
        const Point3D* p = handleData<Point3D>(nodes);
        for (int k = 0; k < count; ++k) {
            ring_.push_back({p[k].x, p[k].y});
            box_.add(p[k].x, p[k].y);
        }
        // The outline closes on its first node.
        if (ring_.front().x != ring_.back().x || ring_.front().y != ring_.back().y)
            ring_.push_back(ring_.front());
        if (box_.empty() || !(box_.y1 > box_.y0)) return false;
        bands_.resize(std::clamp<std::size_t>(ring_.size() / 4, 1, 4096));
        bandHeight_ = (box_.y1 - box_.y0) / static_cast<double>(bands_.size());
        for (std::size_t k = 0; k + 1 < ring_.size(); ++k) {
            const std::size_t lo = band(std::min(ring_[k].y, ring_[k + 1].y));
            const std::size_t hi = band(std::max(ring_[k].y, ring_[k + 1].y));
            for (std::size_t b = lo; b <= hi; ++b) bands_[b].push_back(static_cast<std::int32_t>(k));
        }
        return true;
    }
    const PlanBox& box() const { return box_; }
    bool holds(double x, double y) const {
        if (!box_.holds(x, y)) return false;
        bool in = false;
        for (std::int32_t k : bands_[band(y)]) {
            const auto at = static_cast<std::size_t>(k);
            if (crossesRayRight(ring_[at], ring_[at + 1], x, y)) in = !in;
        }
        return in;
    }

private:
    std::size_t band(double y) const {
        const double f = std::floor((y - box_.y0) / bandHeight_);
        return static_cast<std::size_t>(std::clamp(f, 0.0, static_cast<double>(bands_.size() - 1)));
    }
    std::vector<Point2D> ring_;
    PlanBox box_;
    double bandHeight_ = 1.0;
    std::vector<std::vector<std::int32_t>> bands_;
};

// ---- the pieces of the designed surface -----------------------------------------------------------

int recordDepth(int record) {
    int depth = 0;
    std::int32_t parent = -1, outline = -1;
    for (int r = record; depth < plateauRecordCount() && getPlateauRecordItem(r, parent, outline); r = parent)
        ++depth;
    return depth;
}

void collectTopPieces(std::vector<TopPiece>& out) {
    for (int r = 0; r < plateauRecordCount(); ++r) {
        const int depth = recordDepth(r);
        for (int j = 0; j < plateauOutlineCount(r); ++j) {
            LevelPolyline line;
            if (!getPlateauOutline(r, j, line) || line.count < 4 || !std::isfinite(line.level)) continue;
            TopPiece piece;
            piece.level = line.level;
            piece.depth = depth;
            for (int k = 0; k + 1 < line.count; ++k) {
                const Point3D& p = line.pointData()[k];
                piece.ring.push_back({p.x, p.y});
                piece.box.add(p.x, p.y);
            }
            out.push_back(std::move(piece));
        }
    }
}

// The nodes of one side of a band: from corner `from` round the closed
// ring of n nodes to corner `to`, the way that does not pass `avoid`.
bool sideNodes(int n, int from, int to, int avoid, std::vector<int>& out) {
    for (int step : {1, n - 1}) {
        out.assign(1, from);
        for (int k = (from + step) % n; out.size() <= static_cast<std::size_t>(n); k = (k + step) % n) {
            if (k == avoid) break;
            out.push_back(k);
            if (k == to) return true;
        }
    }
    return false;
}

void addBandTriangle(const Point3D& p0, const Point3D& p1, const Point3D& p2, int band,
                     std::vector<BandTriangle>& out) {
    const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
    const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    const double det = ux * vy - uy * vx;
    if (!(std::fabs(det) > 1e-12)) return;
    BandTriangle t;
    t.p[0] = {p0.x, p0.y}, t.p[1] = {p1.x, p1.y}, t.p[2] = {p2.x, p2.y};
    t.a = (uz * vy - vz * uy) / det;
    t.b = (vz * ux - uz * vx) / det;
    t.c = p0.z - t.a * p0.x - t.b * p0.y;
    t.band = band;
    for (const Point2D& q : t.p) t.box.add(q.x, q.y);
    out.push_back(t);
}

// The strip of a road or path: its two sides, from the start line to the
// end line, zipped by always taking the shorter cross edge.
void collectBand(Handle nodes, int nodeCount, int s1, int s2, int e2, int e1, int band,
                 std::vector<BandTriangle>& out) {
    const int n = nodeCount - 1;
    if (!nodes || n < 3 || std::min({s1, s2, e1, e2}) < 0 || std::max({s1, s2, e1, e2}) >= n) return;
    std::vector<int> one, two;
    if (!sideNodes(n, s1, e1, s2, one) || !sideNodes(n, s2, e2, s1, two)) return;
    const Point3D* p = handleData<Point3D>(nodes);
    const auto at = [p](const std::vector<int>& side, std::size_t i) { return p[side[i]]; };
    const auto planDistance = [](const Point3D& a, const Point3D& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    std::size_t i = 0, j = 0;
    while (i + 1 < one.size() || j + 1 < two.size()) {
        const bool oneOpen = i + 1 < one.size(), twoOpen = j + 1 < two.size();
        const double len1 = oneOpen ? planDistance(at(one, i + 1), at(two, j)) : 0.0;
        const double len2 = twoOpen ? planDistance(at(two, j + 1), at(one, i)) : 0.0;
        if (oneOpen && (!twoOpen || len2 >= len1)) {
            addBandTriangle(at(one, i), at(one, i + 1), at(two, j), band, out);
            ++i;
        } else {
            addBandTriangle(at(one, i), at(two, j), at(two, j + 1), band, out);
            ++j;
        }
    }
}

void collectBands(std::vector<BandTriangle>& out) {
    int band = 0;
    for (int i = 0; i < roadCount(); ++i, ++band)
        if (const RoadItem* r = roadRecordAt(i); r && r->header.state > 0)
            collectBand(r->nodes, r->nodeCount, r->end1NodeA, r->end1NodeB, r->end2NodeA, r->end2NodeB, band,
                        out);
    for (int i = 0; i < pathCount(); ++i, ++band)
        if (const PathItem* p = pathRecordAt(i); p && p->header.state > 0)
            collectBand(p->nodes, p->nodeCount, p->end1NodeA, p->end1NodeB, p->end2NodeA, p->end2NodeB, band,
                        out);
}

void collectFaces(Handle faces, int count, int side, std::vector<SlopePiece>& out) {
    for (int k = 0; k < count; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, count, k);
        if (!f) break;
        if (!f->active || !(std::fabs(f->c) > 0.0) || f->pointCount < 3) continue;
        SlopePiece piece{f, side, {}};
        for (int q = 0; q < f->pointCount; ++q) {
            const Point3D& p = handleData<Point3D>(f->points)[q];
            piece.box.add(p.x, p.y);
        }
        out.push_back(piece);
    }
}

// The slope faces of every live plateau and road that makes side slopes:
// a feature's slopes belong to its design whatever the 3D views include.
void collectSlopes(std::vector<SlopePiece>& out) {
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < plateauCount(); ++i)
            if (const PlateauItem* p = plateauRecordAt(i);
                p && p->header.state > 0 && !(p->props.flags & kPlateauExcludedFlag) && p->makeSlopes)
                collectFaces(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, out);
        for (int i = 0; i < roadCount(); ++i)
            if (const RoadItem* r = roadRecordAt(i); r && r->header.state > 0 && r->makeSlopes)
                collectFaces(side == 0 ? r->faces0 : r->faces1, r->facesPerSide, side, out);
    }
}

// ---- the designed surface less the terrain at a point ---------------------------------------------

struct Sample {
    double d = 0.0;          // designed minus terrain
    int region = kNoRegion;  // the piece that gave the design: top 1.., band -2.., slope 0, none -1
};

class DesignedSite {
public:
    enum class PieceKind : std::uint8_t { Top, Band, Slope };
    struct Entry {
        PieceKind kind;
        std::int32_t index;
    };

    bool load() {
        if (!site_.load()) return false;
        collectTopPieces(tops_);
        collectBands(bands_);
        collectSlopes(slopes_);
        buildIndex();
        return true;
    }
    bool empty() const { return tops_.empty() && bands_.empty() && slopes_.empty(); }
    const PlanBox& extent() const { return extent_; }

    // The pieces that may change the ground over the block, whose terrain
    // lies between low and high: the tops and band triangles whose box
    // meets it, and the slope faces that may meet that terrain there (a fill
    // face that rises above its lowest somewhere over the block, a cut face
    // that falls below its highest), each once, in the order they were
    // collected.
    void piecesFor(const PlanBox& block, double low, double high, std::vector<Entry>& out) const {
        out.clear();
        forEntriesOver(block, [&](const Entry& e) {
            if (boxOf(e).x1 < block.x0 || boxOf(e).x0 > block.x1 || boxOf(e).y1 < block.y0 ||
                boxOf(e).y0 > block.y1)
                return;
            if (e.kind == PieceKind::Slope &&
                !slopeMayMeet(slopes_[static_cast<std::size_t>(e.index)], block, low, high))
                return;
            out.push_back(e);
        });
        std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
        });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Entry& a, const Entry& b) {
                                  return a.kind == b.kind && a.index == b.index;
                              }),
                  out.end());
    }
    // Whether any piece's box meets the block.
    bool anyPieceOver(const PlanBox& block) const {
        bool any = false;
        forEntriesOver(block, [&](const Entry&) { any = true; });
        return any;
    }
    // Half the narrowest top or band, for the size of the tiles.
    double narrowestPiece() const { return narrowest_; }

    // The sample at (x, y) among the pieces piecesFor gave for its block.
    Sample sample(double x, double y, const std::vector<Entry>& entries) const {
        Sample s;
        double terrain = 0.0;
        if (!site_.holds(x, y) || !terrainHeightAt(x, y, terrain) || !std::isfinite(terrain)) return s;
        double designed = terrain;
        if (!topAt(entries, x, y, designed, s.region) && !bandAt(entries, x, y, designed, s.region))
            designed = slopesAt(entries, x, y, terrain, s.region);
        s.d = designed - terrain;
        return s;
    }

private:
    const PlanBox& boxOf(const Entry& e) const {
        const auto k = static_cast<std::size_t>(e.index);
        return e.kind == PieceKind::Top    ? tops_[k].box
               : e.kind == PieceKind::Band ? bands_[k].box
                                           : slopes_[k].box;
    }
    static bool slopeMayMeet(const SlopePiece& s, const PlanBox& block, double low, double high) {
        const SlopeFace& f = *s.face;
        double bottom, top;
        if (!facePlaneRange(f, block.x0, block.y0, block.x1, block.y1, bottom, top)) return true;
        return s.side == 0 ? top > low : bottom < high;
    }

    void buildIndex() {
        for (const TopPiece& t : tops_)
            extent_.add(t.box), narrowest_ = std::min(narrowest_, t.box.narrowSide());
        for (const BandTriangle& t : bands_) extent_.add(t.box);
        for (const SlopePiece& s : slopes_) extent_.add(s.box);
        const PlanBox& site = site_.box();
        extent_ = PlanBox{std::max(extent_.x0, site.x0), std::max(extent_.y0, site.y0),
                          std::min(extent_.x1, site.x1), std::min(extent_.y1, site.y1)};
        if (extent_.empty()) return;
        // Some 256 x 256 cells over the extent, none smaller than a metre.
        cellSize_ = std::max({1.0, (extent_.x1 - extent_.x0) / 256.0, (extent_.y1 - extent_.y0) / 256.0});
        nx_ = static_cast<int>((extent_.x1 - extent_.x0) / cellSize_) + 1;
        ny_ = static_cast<int>((extent_.y1 - extent_.y0) / cellSize_) + 1;
        cells_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), {});
        for (std::size_t k = 0; k < tops_.size(); ++k) enter(tops_[k].box, {PieceKind::Top, std::int32_t(k)});
        for (std::size_t k = 0; k < bands_.size(); ++k)
            enter(bands_[k].box, {PieceKind::Band, std::int32_t(k)});
        for (std::size_t k = 0; k < slopes_.size(); ++k)
            enter(slopes_[k].box, {PieceKind::Slope, std::int32_t(k)});
    }
    int column(double x) const {
        return std::clamp(static_cast<int>(std::floor((x - extent_.x0) / cellSize_)), 0, nx_ - 1);
    }
    int row(double y) const {
        return std::clamp(static_cast<int>(std::floor((y - extent_.y0) / cellSize_)), 0, ny_ - 1);
    }
    void enter(const PlanBox& b, Entry e) {
        if (b.x1 < extent_.x0 || b.x0 > extent_.x1 || b.y1 < extent_.y0 || b.y0 > extent_.y1) return;
        for (int i = column(b.x0); i <= column(b.x1); ++i)
            for (int j = row(b.y0); j <= row(b.y1); ++j)
                cells_[static_cast<std::size_t>(i) * static_cast<std::size_t>(ny_) +
                       static_cast<std::size_t>(j)]
                    .push_back(e);
    }
    template <class F>
    void forEntriesOver(const PlanBox& b, F f) const {
        if (cells_.empty() || b.x1 < extent_.x0 || b.x0 > extent_.x1 || b.y1 < extent_.y0 || b.y0 > extent_.y1)
            return;
        for (int i = column(b.x0); i <= column(b.x1); ++i)
            for (int j = row(b.y0); j <= row(b.y1); ++j)
                for (const Entry& e : cells_[static_cast<std::size_t>(i) * static_cast<std::size_t>(ny_) +
                                             static_cast<std::size_t>(j)])
                    f(e);
    }

    // The deepest top piece holding the point gives its level.
    bool topAt(const std::vector<Entry>& entries, double x, double y, double& z, int& region) const {
        int best = -1;
        for (const Entry& e : entries) {
            if (e.kind != PieceKind::Top) continue;
            const TopPiece& t = tops_[static_cast<std::size_t>(e.index)];
            if ((best < 0 || t.depth > tops_[static_cast<std::size_t>(best)].depth) && t.box.holds(x, y) &&
                insideRing(t.ring, x, y))
                best = e.index;
        }
        if (best < 0) return false;
        z = tops_[static_cast<std::size_t>(best)].level;
        region = 1 + best;
        return true;
    }
    bool bandAt(const std::vector<Entry>& entries, double x, double y, double& z, int& region) const {
        for (const Entry& e : entries) {
            if (e.kind != PieceKind::Band) continue;
            const BandTriangle& t = bands_[static_cast<std::size_t>(e.index)];
            if (!t.box.holds(x, y) || !insideTriangle(t, x, y)) continue;
            z = t.a * x + t.b * y + t.c;
            region = -2 - t.band;
            return true;
        }
        return false;
    }
    // The terrain raised to every fill face that holds the point, then cut
    // down to every cut face that does.
    double slopesAt(const std::vector<Entry>& entries, double x, double y, double terrain, int& region) const {
        double z = terrain;
        for (int side = 0; side < 2; ++side)
            for (const Entry& e : entries) {
                if (e.kind != PieceKind::Slope) continue;
                const SlopePiece& s = slopes_[static_cast<std::size_t>(e.index)];
                if (s.side != side || !s.box.holds(x, y)) continue;
                const SlopeFace& f = *s.face;
                if (pointInPolygonXY(x, y, f.points, f.pointCount) <= 0) continue;
                double plane;
                if (!faceHeight(f, x, y, plane)) continue;
                z = side == 0 ? std::max(z, plane) : std::min(z, plane);
                region = kSlopeRegion;
            }
        return z;
    }

    SiteOutline site_;
    std::vector<TopPiece> tops_;
    std::vector<BandTriangle> bands_;
    std::vector<SlopePiece> slopes_;
    PlanBox extent_;
    double narrowest_ = 1e300;
    double cellSize_ = 1.0;
    int nx_ = 0, ny_ = 0;
    std::vector<std::vector<Entry>> cells_;
};

// ---- the integration ------------------------------------------------------------------------------

EarthworkFigures& operator+=(EarthworkFigures& a, const EarthworkFigures& b) {
    a.cut += b.cut;
    a.fill += b.fill;
    return a;
}

// The square of side h over corners d00 (lower left), d10, d01, d11 as two
// triangles.
EarthworkFigures squareEarthwork(double h, double d00, double d10, double d01, double d11) {
    EarthworkFigures e = triangleEarthwork(h * h / 2.0, d00, d10, d11);
    e += triangleEarthwork(h * h / 2.0, d00, d11, d01);
    return e;
}

// The extent in blocks of kBlockTiles x kBlockTiles tiles.  A block
// counts when a piece may change the ground over it: the pieces are sorted
// out block by block against the terrain's range over the block (from a
// lattice of samples, widened by the largest step between neighbouring
// ones), and the block's tiles are integrated with the pieces it keeps.
class TileWalk {
public:
    explicit TileWalk(const DesignedSite& site) : site_(site) {
        tile_ = std::clamp(site.narrowestPiece() / 2.0, kSmallestTile, kLargestTile);
        const PlanBox& e = site.extent();
        columns_ = static_cast<std::int64_t>(std::ceil((e.x1 - e.x0) / tile_)) + 1;
        rows_ = static_cast<std::int64_t>(std::ceil((e.y1 - e.y0) / tile_)) + 1;
    }

    EarthworkFigures run() {
        const PlanBox& e = site_.extent();
        const double size = kBlockTiles * tile_;
        for (std::int64_t bi = 0; bi * kBlockTiles < columns_; ++bi)
            for (std::int64_t bj = 0; bj * kBlockTiles < rows_; ++bj) {
                const PlanBox block{e.x0 + static_cast<double>(bi) * size,
                                    e.y0 + static_cast<double>(bj) * size,
                                    e.x0 + static_cast<double>(bi + 1) * size,
                                    e.y0 + static_cast<double>(bj + 1) * size};
                double low = 0.0, high = 0.0;
                if (!site_.anyPieceOver(block) || !terrainRange(block, low, high)) continue;
                site_.piecesFor(block, low, high, pieces_);
                if (pieces_.empty()) continue;
                corners_.clear();
                for (std::int64_t i = bi * kBlockTiles; i < std::min(columns_, (bi + 1) * kBlockTiles); ++i)
                    for (std::int64_t j = bj * kBlockTiles; j < std::min(rows_, (bj + 1) * kBlockTiles); ++j)
                        integrateTile(i, j);
            }
        return total_;
    }

private:
    static bool terrainRange(const PlanBox& block, double& low, double& high) {
        constexpr int kSamples = 5;
        double z[kSamples][kSamples];
        bool have[kSamples][kSamples] = {};
        low = 1e300, high = -1e300;
        for (int a = 0; a < kSamples; ++a)
            for (int b = 0; b < kSamples; ++b) {
                const double x = block.x0 + (block.x1 - block.x0) * a / (kSamples - 1);
                const double y = block.y0 + (block.y1 - block.y0) * b / (kSamples - 1);
                have[a][b] = terrainHeightAt(x, y, z[a][b]) && std::isfinite(z[a][b]);
                if (!have[a][b]) continue;
                low = std::min(low, z[a][b]);
                high = std::max(high, z[a][b]);
            }
        if (low > high) return false;
        double step = 0.0;
        for (int a = 0; a < kSamples; ++a)
            for (int b = 0; b < kSamples; ++b) {
                if (a + 1 < kSamples && have[a][b] && have[a + 1][b])
                    step = std::max(step, std::fabs(z[a + 1][b] - z[a][b]));
                if (b + 1 < kSamples && have[a][b] && have[a][b + 1])
                    step = std::max(step, std::fabs(z[a][b + 1] - z[a][b]));
            }
        low -= step;
        high += step;
        return true;
    }
    Sample sample(double x, double y) const { return site_.sample(x, y, pieces_); }
    Sample corner(std::int64_t i, std::int64_t j) {
        const std::int64_t key = i * (rows_ + 1) + j;
        if (auto it = corners_.find(key); it != corners_.end()) return it->second;
        const PlanBox& e = site_.extent();
        const Sample s = sample(e.x0 + static_cast<double>(i) * tile_, e.y0 + static_cast<double>(j) * tile_);
        corners_.emplace(key, s);
        return s;
    }
    void integrateTile(std::int64_t i, std::int64_t j) {
        const PlanBox& e = site_.extent();
        const Sample c[4] = {corner(i, j), corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)};
        integrateSquare(e.x0 + static_cast<double>(i) * tile_, e.y0 + static_cast<double>(j) * tile_, tile_, c,
                        0);
    }
    // Corners in the order lower left, lower right, upper left, upper right.
    void integrateSquare(double x0, double y0, double h, const Sample c[4], int depth) {
        const double m = h / 2.0;
        Sample g[3][3];
        g[0][0] = c[0], g[2][0] = c[1], g[0][2] = c[2], g[2][2] = c[3];
        g[1][0] = sample(x0 + m, y0);
        g[0][1] = sample(x0, y0 + m);
        g[1][1] = sample(x0 + m, y0 + m);
        g[2][1] = sample(x0 + h, y0 + m);
        g[1][2] = sample(x0 + m, y0 + h);
        bool mixed = false;
        for (const auto& column : g)
            for (const Sample& s : column) mixed = mixed || s.region != g[0][0].region;
        const EarthworkFigures coarse = squareEarthwork(h, c[0].d, c[1].d, c[2].d, c[3].d);
        EarthworkFigures fine;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                fine += squareEarthwork(m, g[a][b].d, g[a + 1][b].d, g[a][b + 1].d, g[a + 1][b + 1].d);
        const double change = std::fabs(fine.cut - coarse.cut) + std::fabs(fine.fill - coarse.fill);
        const double allowed = std::max(kRelativeTolerance * (fine.cut + fine.fill), kDepthTolerance * h * h);
        const bool settled = change <= allowed && !(mixed && depth < kRegionDepth);
        if (settled || depth >= kDeepestDepth) {
            total_ += fine;
            return;
        }
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                const Sample q[4] = {g[a][b], g[a + 1][b], g[a][b + 1], g[a + 1][b + 1]};
                integrateSquare(x0 + a * m, y0 + b * m, m, q, depth + 1);
            }
    }

    const DesignedSite& site_;
    double tile_ = kLargestTile;
    std::int64_t columns_ = 0, rows_ = 0;
    std::vector<DesignedSite::Entry> pieces_;
    std::unordered_map<std::int64_t, Sample> corners_;
    EarthworkFigures total_;
};

}  // namespace

EarthworkFigures triangleEarthwork(double area, double d0, double d1, double d2) {
    EarthworkFigures e;
    const double mean = area * (d0 + d1 + d2) / 3.0;
    const int above = (d0 > 0) + (d1 > 0) + (d2 > 0);
    const int below = (d0 < 0) + (d1 < 0) + (d2 < 0);
    if (below == 0) {
        e.fill = std::max(0.0, mean);
        return e;
    }
    if (above == 0) {
        e.cut = std::max(0.0, -mean);
        return e;
    }
    // One corner lies alone on its side: the part of the triangle on that
    // side is a triangle similar to the whole, cut where d crosses 0.
    const double d[3] = {d0, d1, d2};
    const bool loneAbove = above == 1;
    int k = 0;
    for (int q = 0; q < 3; ++q)
        if (loneAbove ? d[q] > 0 : d[q] < 0) k = q;
    const double lone = d[k], b = d[(k + 1) % 3], c = d[(k + 2) % 3];
    const double part = area * lone * lone * lone / (3.0 * (lone - b) * (lone - c));
    if (loneAbove) {
        e.fill = part;
        e.cut = std::max(0.0, part - mean);
    } else {
        e.cut = -part;
        e.fill = std::max(0.0, mean + e.cut);
    }
    return e;
}

EarthworkFigures computeEarthwork() {
    if (!currentDocument) return {};
    DesignedSite site;
    if (!site.load() || site.empty() || site.extent().empty()) return {};
    return TileWalk(site).run();
}
