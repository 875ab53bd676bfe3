// Level crossings of the cell edges, and the known contour points that make
// edges and cells refine near them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/quad_grid.h"

namespace {

constexpr double kTiny = 1e-20;
// A flat edge lying on a level gets its crossing just past the middle, so
// that it never coincides with the middle vertex of a split.
constexpr double kFlatEdgePlace = 0.5025125628140703;
constexpr double kOnLevelPoint = 1e-6;  // of the interval
constexpr double kBorderBand = 0.01;    // of a top cell
constexpr double kSubcellLines = 2048.0;
constexpr double kOnSubcellLine = 1e-7;
constexpr double kSubcellShift = 5e-7;
constexpr std::int32_t kPointsInitialLimit = 100, kPointsSegmentSize = 128;

std::uint32_t interleave(std::uint32_t x, std::uint32_t y) {
    std::uint32_t key = 0;
    for (int k = 0; k < 16; ++k) {
        key |= ((y >> k) & 1u) << (2 * k);
        key |= ((x >> k) & 1u) << (2 * k + 1);
    }
    return key;
}

bool pointLess(const KnownPoint& p, const KnownPoint& q) {
    if (p.cellKey != q.cellKey) return p.cellKey < q.cellKey;
    return p.subcellKey < q.subcellKey;
}

void sortPoints(WorkArray<KnownPoint>& points) {
    std::vector<KnownPoint> all;
    all.reserve(static_cast<std::size_t>(points.count()));
    for (std::int32_t k = 0; k < points.count(); ++k) all.push_back(points[k]);
    std::sort(all.begin(), all.end(), pointLess);
    for (std::int32_t k = 0; k < points.count(); ++k) points[k] = all[static_cast<std::size_t>(k)];
}

// Orders crossings first..end-1 along their edge (by x + y), stably.  The
// levels come in ascending order, so the run is already sorted on an edge
// that rises and strictly reversed on one that falls: both cases cost one
// pass, and nothing is allocated.
void sortAlongEdge(WorkArray<ContourCrossing>& all, std::int32_t first, std::int32_t end) {
    auto key = [&all](std::int32_t k) { return all[k].x + all[k].y; };
    bool descending = true;
    for (std::int32_t k = first + 1; k < end && descending; ++k) descending = key(k) < key(k - 1);
    if (descending) {
        // Strictly descending: no equal keys, so the reversal is the stable order.
        for (std::int32_t i = first, j = end - 1; i < j; ++i, --j) std::swap(all[i], all[j]);
        return;
    }
    for (std::int32_t k = first + 1; k < end; ++k) {
        if (!(key(k) < key(k - 1))) continue;
        const ContourCrossing moving = all[k];
        const double v = moving.x + moving.y;
        std::int32_t i = k;
        for (; i > first && v < key(i - 1); --i) all[i] = all[i - 1];
        all[i] = moving;
    }
}

// Distance of v from the interval [lo, hi], 0 inside.
double outside(double v, double lo, double hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0; }

}  // namespace

// ------------------------------------------------------------------ edges

bool QuadGrid::refineEdge(const EdgePiece& piece, EdgeResult& out) {
    out.crossings.first = crossings_.count();
    out.vertices.first = scratch_.count();
    const Placement placed = placeEdgeCrossings(piece);
    if (placed == Placement::Failed) return false;
    if (placed == Placement::SplitNeeded) {
        const double m = (piece.g + piece.h) / 2.0;
        const TopCell& cell = cells_[piece.cell];
        const Point2D p = piece.orientation == 0 ? worldPoint(cell.column, cell.row, piece.fixed, m)
                                                 : worldPoint(cell.column, cell.row, m, piece.fixed);
        bool ok = true;
        const double middle = sampleHeight(p.x, p.y, ok);
        if (!ok) return false;
        EdgePiece lower = piece, upper = piece;
        lower.h = m;
        lower.b = middle;
        upper.g = m;
        upper.a = middle;
        lower.depth = upper.depth = piece.depth + 1;
        EdgeResult half;
        if (!refineEdge(lower, half) || !refineEdge(upper, half)) return false;
    }
    out.crossings.end = crossings_.count();
    out.vertices.end = scratch_.count();
    return true;
}

QuadGrid::Placement QuadGrid::placeEdgeCrossings(const EdgePiece& piece) {
    if (piece.depth < maxDepth_ && edgeNeedsSplit(piece)) return Placement::SplitNeeded;
    const double a = piece.a, b = piece.b, g = piece.g, h = piece.h;
    const double zlo = std::min(a, b), zhi = std::max(a, b);
    if (!std::isfinite(zlo) || !std::isfinite(zhi) || (zhi - zlo) / intervalN_ > kMaxLevels)
        return Placement::Failed;
    const TopCell& cell = cells_[piece.cell];
    const std::int32_t first = crossings_.count();
    double z = firstN_ + std::trunc((zlo - intervalN_ - firstN_) / intervalN_) * intervalN_;
    for (; z <= zhi; z += intervalN_) {
        if (z < zlo) continue;
        double t;
        if (std::fabs(b - a) >= kTiny)
            t = g + (z - a) * (h - g) / (b - a);
        else if (std::fabs(z - a) < kTiny)
            t = (g + h) * kFlatEdgePlace;
        else
            continue;
        ContourCrossing c;
        if (piece.orientation == 0) {
            c.x = piece.fixed;
            c.y = t;
        } else {
            c.x = t;
            c.y = piece.fixed;
        }
        c.height = z;
        c.levelIndex = nearestLevel(z);
        c.column = cell.column;
        c.row = cell.row;
        setCrossingSign(c, piece.orientation, piece.side, a, b);
        if (crossings_.append(c) < 0) {
            markFailed();
            return Placement::Failed;
        }
    }
    const std::int32_t end = crossings_.count();
    if (end - first > 1) sortAlongEdge(crossings_, first, end);
    // The piece's end points, whose heights a later split reuses for the
    // middles of the sub-cell edges; a vertex that cannot be stored is simply
    // left out.  The ends of an edge that was never halved are no sub-cell
    // edge's middle, so they are not kept at all.
    if (piece.depth == 0) return Placement::Placed;
    if (piece.orientation == 0) {
        scratch_.append(EdgeVertex{piece.fixed, g, a});
        scratch_.append(EdgeVertex{piece.fixed, h, b});
    } else {
        scratch_.append(EdgeVertex{g, piece.fixed, a});
        scratch_.append(EdgeVertex{h, piece.fixed, b});
    }
    return Placement::Placed;
}

bool QuadGrid::edgeNeedsSplit(const EdgePiece& piece) {
    const double a = piece.a, b = piece.b;
    if (client_->countLevels(std::min(a, b) * u_, std::max(a, b) * u_) >= 2) return true;
    if (known_.count() == 0) return false;

    const TopCell& cell = cells_[piece.cell];
    const double len = piece.h - piece.g;
    const Point2D p1 = piece.orientation == 0 ? Point2D{piece.fixed, piece.g} : Point2D{piece.g, piece.fixed};
    const Point2D p2 = piece.orientation == 0 ? Point2D{piece.fixed, piece.h} : Point2D{piece.h, piece.fixed};
    auto clampColumn = [this](double c) {
        return static_cast<std::int32_t>(std::clamp(c, 0.0, columns_ - 1.0));
    };
    auto clampRow = [this](double r) { return static_cast<std::int32_t>(std::clamp(r, 0.0, rows_ - 1.0)); };
    const std::int32_t iLo = clampColumn(cell.column + std::floor(p1.x - len + kTiny));
    const std::int32_t iHi = clampColumn(cell.column + std::floor(p2.x + len - kTiny));
    const std::int32_t jLo = clampRow(cell.row + std::floor(p1.y - len + kTiny));
    const std::int32_t jHi = clampRow(cell.row + std::floor(p2.y + len - kTiny));
    const Point2D w1 = worldPoint(cell.column, cell.row, p1.x, p1.y);
    const Point2D w2 = worldPoint(cell.column, cell.row, p2.x, p2.y);
    const double wxLo = std::min(w1.x, w2.x), wxHi = std::max(w1.x, w2.x);
    const double wyLo = std::min(w1.y, w2.y), wyHi = std::max(w1.y, w2.y);

    for (std::int32_t i = iLo; i <= iHi; ++i)
        for (std::int32_t j = jLo; j <= jHi; ++j) {
            // The points of cell (i, j): a run of the sorted array.
            const std::size_t cell = static_cast<std::size_t>(i) * static_cast<std::size_t>(rows_) + j;
            const std::int32_t end = knownStarts_[cell + 1];
            for (std::int32_t k = knownStarts_[cell]; k < end; ++k) {
                const KnownPoint& p = known_[k];
                const double ex = outside(p.worldX, wxLo, wxHi) / dx_;
                const double ey = outside(p.worldY, wyLo, wyHi) / dy_;
                const double r = 0.75 * std::min(1.0, std::fabs(a - b) - p.levelOffset + len);
                if (r > ex && r > ey) return true;
            }
        }
    return false;
}

void QuadGrid::setCrossingSign(ContourCrossing& c, int orientation, int side, double a, double b) const {
    int sign = b < a ? 1 : (b > a ? -1 : 0);
    if (orientation == 1) sign = -sign;
    if (side == 1) sign = -sign;
    c.sign = sign;
    Point2D d = orientation == 0 ? Point2D{1.0, 0.0} : Point2D{0.0, 1.0};
    if (side == 1) d = Point2D{-d.x, -d.y};
    c.direction = d;
}

// ------------------------------------------------------------------ known points

PointKey QuadGrid::pointKey(double x, double y) const {
    const double fx = (x - x0_) / dx_, fy = (y - y0_) / dy_;
    const double i = std::floor(fx), j = std::floor(fy);
    PointKey key;
    key.cell = (static_cast<std::uint32_t>(static_cast<std::int32_t>(i) + 32768) << 16) +
               static_cast<std::uint32_t>(static_cast<std::int32_t>(j) + 32768);
    const auto ux = static_cast<std::uint32_t>(std::trunc((fx - i) * 65536.0)) & 0xFFFFu;
    const auto uy = static_cast<std::uint32_t>(std::trunc((fy - j) * 65536.0)) & 0xFFFFu;
    key.subcell = interleave(ux, uy);
    return key;
}

// A point on a sub-cell line of any depth up to 11 is moved off it, into the
// grid on its left and lower border, to lower coordinates elsewhere.
void QuadGrid::shiftOffSubcellLines(double& x, double& y) const {
    auto shift = [](double& v, double origin, double step) {
        const double f = (v - origin) / step;
        const double i = std::floor(f);
        const double s = kSubcellLines * (f - i);
        const double g = s - std::floor(s);
        if (g < kOnSubcellLine && i == 0.0)
            v += kSubcellShift * step;
        else if (g < kOnSubcellLine || 1.0 - g < kOnSubcellLine)
            v -= kSubcellShift * step;
    };
    shift(x, x0_, dx_);
    shift(y, y0_, dy_);
}

// Points within 1 % of a top-cell border add nothing the border's crossings
// do not already give.
bool QuadGrid::isRedundantPoint(double x, double y) const {
    const double fx = (x - x0_) / dx_, fy = (y - y0_) / dy_;
    const double ax = fx - std::floor(fx), ay = fy - std::floor(fy);
    return ax < kBorderBand || ax > 1.0 - kBorderBand || ay < kBorderBand || ay > 1.0 - kBorderBand;
}

void QuadGrid::fillKnownPoint(KnownPoint& p, double x, double y, double z) const {
    const PointKey key = pointKey(x, y);
    p.worldX = x;
    p.worldY = y;
    p.cellKey = key.cell;
    p.subcellKey = key.subcell;
    p.worldZ = z;
    ContourCrossing& c = p.crossing;
    c = ContourCrossing{};
    const double fx = (x - x0_) / dx_, fy = (y - y0_) / dy_;
    c.column = static_cast<std::int32_t>(std::floor(fx));
    c.row = static_cast<std::int32_t>(std::floor(fy));
    c.x = fx - c.column;
    c.y = fy - c.row;
    c.height = z / u_;
    c.levelIndex = nearestLevel(c.height);
    p.levelOffset = c.height - (firstN_ + c.levelIndex * intervalN_);
    c.sign = 0;
    c.kind = CrossingKind::Edge;
}

bool QuadGrid::addKnownPoint(double x, double y, double z) {
    KnownPoint p;
    fillKnownPoint(p, x, y, z);
    return known_.append(p) >= 0;
}

bool QuadGrid::addOnLevelPoint(double x, double y, double z, bool hasDirection, bool isFixed,
                               Point2D direction) {
    KnownPoint p;
    fillKnownPoint(p, x, y, z);
    ContourCrossing& c = p.crossing;
    if (!hasDirection) {
        c.kind = CrossingKind::PointOnly;
    } else {
        c.kind = isFixed ? CrossingKind::FixedPoint : CrossingKind::ContourVertex;
        const double len = std::hypot(direction.x, direction.y);
        p.pointDirection = len >= kTiny ? Point2D{direction.x / len, direction.y / len} : direction;
    }
    return onLevel_.append(p) >= 0;
}

void QuadGrid::loadKnownPoints() {
    known_.reset(kPointsInitialLimit, kPointsSegmentSize);
    onLevel_.reset(kPointsInitialLimit, kPointsSegmentSize);
    client_->resetKnownPoints();
    std::uint8_t hasDirection = 0, isFixed = 0;
    Point3D p;
    Point2D direction;
    while (client_->nextKnownPoint(hasDirection, isFixed, p, direction)) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (!isFixed && isRedundantPoint(p.x, p.y)) continue;
        double x = p.x, y = p.y;
        shiftOffSubcellLines(x, y);
        // A point outside the grid belongs to no top cell; its cell key
        // could even wrap onto one inside.
        const double fx = std::floor((x - x0_) / dx_), fy = std::floor((y - y0_) / dy_);
        if (fx < 0.0 || fx >= columns_ || fy < 0.0 || fy >= rows_) continue;
        const double q = (p.z - first_) / interval_;
        const double f = q - std::floor(q);
        if (f < kOnLevelPoint || 1.0 - f < kOnLevelPoint)
            addOnLevelPoint(x, y, p.z, hasDirection != 0, isFixed != 0, direction);
        addKnownPoint(x, y, p.z);
    }
    sortPoints(known_);
    sortPoints(onLevel_);
    indexKnownPoints();
}

// The sorted known points run cell by cell, columns first: the start of
// each cell's run is counted out once.
void QuadGrid::indexKnownPoints() {
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    knownStarts_.assign(known_.count() > 0 ? cells + 1 : 0, 0);
    if (knownStarts_.empty()) return;
    for (std::int32_t k = 0; k < known_.count(); ++k) {
        const ContourCrossing& c = known_[k].crossing;
        ++knownStarts_[static_cast<std::size_t>(c.column) * static_cast<std::size_t>(rows_) + c.row + 1];
    }
    for (std::size_t cell = 0; cell < cells; ++cell) knownStarts_[cell + 1] += knownStarts_[cell];
}
