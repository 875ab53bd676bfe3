#include "terrain/sde_interpreter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <cstring>
#include <thread>

#include "contours/contour_sampler.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/point_restyles.h"
#include "platform/alerts.h"
#include "platform/fresh_pages.h"
#include "plateaus/outline_helpers.h"
#include "terrain/build_progress.h"
#include "terrain/changed_lists.h"
#include "terrain/surface_items.h"
#include "terrain/point_thinning.h"

namespace {

constexpr int kNotEnoughInformation = 8030;
constexpr double kRingPi = 3.14159265359;
constexpr int kFirstFrameCells = 35;
constexpr int kSecondFrameCells = 75;

double nextFraction(RandomGen16& random) {
    return static_cast<double>(random.next()) / RandomGen16::maxValue();
}


// ---- 3D points and contour lines as the build takes them ----------------------------------

// The position a live visible point contributes: its earlier copy when it
// changed since the last build and the copy exists; false when the point is
// not taken (neither new nor held by the surface).
bool pointContribution(DocumentRecord& doc, const PointItem& p, Point3D& at) {
    const std::uint32_t flags = p.props.flags;
    if (flags & SurfaceBits::PointNew) {
        const int copy = findPointRecordByKey(p.header.itemId, doc.changedPoints);
        const PointItem* c = copy >= 0 ? doc.changedPoints.elementAt(copy) : nullptr;
        at = c ? c->position : p.position;
        return true;
    }
    if (!(flags & SurfaceBits::PointHeld)) return false;
    at = p.position;
    return true;
}

// The contour record a live visible contour line contributes (its copy when
// it changed and has one), or null when the line is not taken.
const ContourLine* contourContribution(DocumentRecord& doc, const ContourLine& c) {
    const std::uint32_t flags = c.props.flags;
    if (flags & SurfaceBits::ContourNew) {
        const int copy = findContourLineByKey(c.header.itemId, doc.changedContours);
        const ContourLine* old = copy >= 0 ? doc.changedContours.elementAt(copy) : nullptr;
        if (!old) return &c;
        return (old->props.flags & SurfaceBits::ContourCopy) ? nullptr : old;
    }
    if ((flags & SurfaceBits::ContourHeld) && c.smooth) return &c;
    return nullptr;
}

// ---- thinning ----------------------------------------------------------------------------------

// Keeps about every m-th record of each contour chain for the data list (and
// the network's first insertion pass), starting at a random record; the
// others are deferred.
void thinContourChains(ConstraintSet& set, const std::vector<int32_t>& contourLinks, double m,
                       std::vector<Point3D>& data) {
    RandomGen16 random;
    for (const int32_t j : contourLinks) {
        ChainList& chain = set.linkAt(j).chain;
        chain.store = &set.chains;
        double t = nextFraction(random) * m;
        int32_t k = 0;
        bool taken = false;
        chain.beginWalk();
        while (ChainRecord* r = chain.next()) {
            if (k >= t) {
                data.push_back(r->point);
                t += m;
                taken = true;
            } else {
                r->flags |= ChainFlag::Deferred;
            }
            ++k;
        }
        if (!taken && chain.head >= 0) set.chains.at(chain.head).flags &= ~ChainFlag::Deferred;
    }
}

// ---- the weighted least-squares fit -------------------------------------------------------------

// Whether every data point lies on one straight line (within rounding),
// judged against the first two distinct points.
class CollinearityTest {
public:
    void add(double x, double y) {
        if (!collinear_) return;
        if (n_ == 0) {
            x0_ = x;
            y0_ = y;
            n_ = 1;
            return;
        }
        const double dx = x - x0_, dy = y - y0_;
        if (n_ == 1) {
            if (dx == 0.0 && dy == 0.0) return;
            ux_ = dx;
            uy_ = dy;
            n_ = 2;
            return;
        }
        // |u x d| > 1e-9 |u| |d|, squared to spare the roots.
        const double cross = ux_ * dy - uy_ * dx;
        if (cross * cross > 1e-18 * (ux_ * ux_ + uy_ * uy_) * (dx * dx + dy * dy)) collinear_ = false;
    }
    bool collinear() const { return collinear_; }

private:
    double x0_ = 0.0, y0_ = 0.0, ux_ = 0.0, uy_ = 0.0;
    int n_ = 0;
    bool collinear_ = true;
};

// Solves the 6 x 6 system by Gauss-Jordan elimination with partial
// pivoting, the columns taken from the last to the first; false when a
// column holds no usable pivot. The solution ends in rhs.
bool solveGaussJordan(double a[6][6], double rhs[6]) {
    bool used[6] = {false, false, false, false, false, false};
    int pivotRowOf[6] = {0, 0, 0, 0, 0, 0};
    double scale = 0.0;
    for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(a[i][i]));
    for (int col = 5; col >= 0; --col) {
        int best = -1;
        double bestValue = 0.0;
        for (int row = 0; row < 6; ++row) {
            if (used[row]) continue;
            if (std::fabs(a[row][col]) > bestValue) {
                bestValue = std::fabs(a[row][col]);
                best = row;
            }
        }
        // A pivot at rounding level of the matrix is no pivot.
        if (best < 0 || !(bestValue > 1e-14 * scale)) return false;
        used[best] = true;
        pivotRowOf[col] = best;
        const double p = a[best][col];
        for (int k = 0; k < 6; ++k) a[best][k] /= p;
        rhs[best] /= p;
        for (int row = 0; row < 6; ++row) {
            if (row == best) continue;
            const double f = a[row][col];
            if (f == 0.0) continue;
            for (int k = 0; k < 6; ++k) a[row][k] -= f * a[best][k];
            rhs[row] -= f * rhs[best];
        }
    }
    double solution[6];
    for (int col = 0; col < 6; ++col) solution[col] = rhs[pivotRowOf[col]];
    for (int col = 0; col < 6; ++col) rhs[col] = solution[col];
    return true;
}

// The plane z = z0 + sx (x - cx) + sy (y - cy) that every data point lies
// on, to rounding of its height (1e-9 of it, of 1 m near zero); false when
// the points are on one line in plan or off every plane.
struct DataPlane {
    double cx = 0.0, cy = 0.0, z0 = 0.0, sx = 0.0, sy = 0.0;
    double at(double x, double y) const { return z0 + sx * (x - cx) + sy * (y - cy); }
};

bool planeOfData(const std::vector<Point3D>& data, DataPlane& plane) {
    const auto n = static_cast<double>(data.size());
    if (data.size() < 3) return false;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (const Point3D& p : data) {
        cx += p.x;
        cy += p.y;
        cz += p.z;
    }
    cx /= n;
    cy /= n;
    cz /= n;
    // The least-squares plane about the centroid: exact through three
    // points, and through any number that lie on one plane.
    double xx = 0.0, xy = 0.0, yy = 0.0, xz = 0.0, yz = 0.0;
    for (const Point3D& p : data) {
        const double dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
        xx += dx * dx;
        xy += dx * dy;
        yy += dy * dy;
        xz += dx * dz;
        yz += dy * dz;
    }
    const double det = xx * yy - xy * xy;
    if (!(det > 1e-12 * xx * yy)) return false;
    plane = DataPlane{cx, cy, cz, (xz * yy - yz * xy) / det, (yz * xx - xz * xy) / det};
    for (const Point3D& p : data)
        if (!(std::fabs(plane.at(p.x, p.y) - p.z) <= 1e-9 * std::max(1.0, std::fabs(p.z)))) return false;
    return true;
}

// The data of the fit in columns, with the answers that do not depend on
// the query point: whether all points lie on one straight line, and the
// plane they all lie on, if any.
struct FitData {
    std::vector<double> x, y, z;
    bool collinear = true;
    bool planar = false;
    DataPlane plane;

    explicit FitData(const std::vector<Point3D>& data) {
        x.reserve(data.size());
        y.reserve(data.size());
        z.reserve(data.size());
        CollinearityTest line;
        for (const Point3D& p : data) {
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
            line.add(p.x, p.y);
        }
        collinear = line.collinear();
        planar = !collinear && planeOfData(data, plane);
    }
    size_t size() const { return x.size(); }
};

// The sums are taken per chunk of the data, four lanes at a time, and the
// chunks are added in their order: the same result whether the chunks run
// on one thread or on many.
constexpr size_t kFitChunk = 8192;
constexpr int kSums = 27;  // 21 of the symmetric matrix, 6 of the right-hand side
constexpr size_t kNoExactPoint = static_cast<size_t>(-1);

struct ChunkSums {
    double sums[kSums];
    size_t exact;  // first data point within squared distance 1e-8, or kNoExactPoint
};

// Four lanes of doubles: the lanes take the data points in turn, and every
// operation acts on each lane alone, exactly as it would on one double, so
// the sums do not depend on the width of the machine's vector registers.
using Lanes = double __attribute__((vector_size(32)));

// The 27 sums of the points k, k + 1, k + 2 and k + 3 (one per lane) are
// added to the lane accumulators. Built twice: for processors with AVX2
// (fused multiply-add is not enabled, so every product is rounded before it
// is added, as in the baseline build) and for the rest.
__attribute__((target_clones("avx2", "default"))) void accumulateLanes(const double* xs, const double* ys,
                                                                       const double* zs, size_t begin,
                                                                       size_t end, double qx, double qy,
                                                                       Lanes* acc, Lanes& minQ) {
    const Lanes ones = {1.0, 1.0, 1.0, 1.0};
    for (size_t k = begin; k + 4 <= end; k += 4) {
        Lanes x, y, z;
        std::memcpy(&x, xs + k, sizeof x);
        std::memcpy(&y, ys + k, sizeof y);
        std::memcpy(&z, zs + k, sizeof z);
        const Lanes dx = x - qx, dy = y - qy;
        const Lanes q = dx * dx + dy * dy;
        const Lanes w = ones / (q * q);
        const Lanes b[6] = {ones, dx, dy, dx * dx - dy * dy, dx * dy, q};
        int t = 0;
        for (int r = 0; r < 6; ++r) {
            const Lanes wr = w * b[r];
            for (int c = r; c < 6; ++c, ++t) acc[t] += wr * b[c];
            acc[21 + r] += wr * z;
        }
        minQ = q < minQ ? q : minQ;
    }
}

ChunkSums sumChunk(const FitData& d, size_t begin, size_t end, double qx, double qy) {
    Lanes acc[kSums] = {};
    Lanes minQ = {1e300, 1e300, 1e300, 1e300};
    const double* xs = d.x.data();
    const double* ys = d.y.data();
    const double* zs = d.z.data();
    accumulateLanes(xs, ys, zs, begin, end, qx, qy, acc, minQ);
    // The points after the last group of four go to the first lane.
    for (size_t k = begin + (end - begin) / 4 * 4; k < end; ++k) {
        const double dx = xs[k] - qx, dy = ys[k] - qy, z = zs[k];
        const double q = dx * dx + dy * dy;
        const double w = 1.0 / (q * q);
        const double b[6] = {1.0, dx, dy, dx * dx - dy * dy, dx * dy, q};
        int t = 0;
        for (int r = 0; r < 6; ++r) {
            const double wr = w * b[r];
            // (t is stepped apart: a lane subscript in a compound assignment
            // may evaluate its index twice)
            for (int c = r; c < 6; ++c, ++t) acc[t][0] += wr * b[c];
            acc[21 + r][0] += wr * z;
        }
        minQ[0] = std::min(minQ[0], q);
    }
    ChunkSums out;
    for (int t = 0; t < kSums; ++t) out.sums[t] = ((acc[t][0] + acc[t][1]) + acc[t][2]) + acc[t][3];
    out.exact = kNoExactPoint;
    if (std::min(std::min(minQ[0], minQ[1]), std::min(minQ[2], minQ[3])) < 1e-8) {
        for (size_t i = begin; i < end; ++i) {
            const double dx = xs[i] - qx, dy = ys[i] - qy;
            if (dx * dx + dy * dy < 1e-8) {
                out.exact = i;
                break;
            }
        }
    }
    return out;
}

// The estimate from the chunk sums of one query point (chunks in order).
double heightFromSums(const FitData& d, const ChunkSums* chunks, size_t count, double qx, double qy,
                      const std::vector<Point3D>& data) {
    for (size_t c = 0; c < count; ++c)
        if (chunks[c].exact != kNoExactPoint) return d.z[chunks[c].exact];
    if (d.collinear) return nearestPointHeight(qx, qy, data);
    // The quadratic through data on a plane is that plane; the fit would
    // find it only where the data pin it down (six points on one conic,
    // say, leave it free).
    if (d.planar) return d.plane.at(qx, qy);
    double total[kSums] = {};
    for (size_t c = 0; c < count; ++c)
        for (int t = 0; t < kSums; ++t) total[t] += chunks[c].sums[t];
    double a[6][6];
    double rhs[6];
    int t = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = r; c < 6; ++c) a[r][c] = a[c][r] = total[t++];
    for (int r = 0; r < 6; ++r) rhs[r] = total[21 + r];
    if (!solveGaussJordan(a, rhs)) return nearestPointHeight(qx, qy, data);
    return rhs[0];
}

// The estimates of the query points (their z is written), the chunks shared
// out to the machine's threads.
void estimateWithData(std::vector<Point3D>& queries, const FitData& d, const std::vector<Point3D>& data) {
    const size_t chunks = (d.size() + kFitChunk - 1) / kFitChunk;
    const size_t n = queries.size();
    if (chunks == 0 || n == 0) return;
    std::vector<ChunkSums> sums(chunks * n);
    auto work = [&](size_t c) {
        const size_t begin = c * kFitChunk, end = std::min(d.size(), begin + kFitChunk);
        for (size_t p = 0; p < n; ++p)
            sums[p * chunks + c] = sumChunk(d, begin, end, queries[p].x, queries[p].y);
    };
    // (The processor count is read from the system at every call: a single
    // chunk does not ask for it.)
    const size_t threads = chunks <= 1
                               ? 1
                               : std::min<size_t>(chunks, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (size_t c = 0; c < chunks; ++c) work(c);
    } else {
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (size_t i = 0; i < threads; ++i)
            pool.emplace_back([&] {
                for (size_t c = next++; c < chunks; c = next++) work(c);
            });
        for (std::thread& th : pool) th.join();
    }
    for (size_t p = 0; p < n; ++p)
        queries[p].z = heightFromSums(d, sums.data() + p * chunks, chunks, queries[p].x, queries[p].y, data);
}

// ---- frames --------------------------------------------------------------------------------------

// The frame's cell grid over the data box.
struct FrameGrid {
    double x0, y0, cellWidth, cellHeight;
    int n;

    FrameGrid(const Point3D& low, double w, double h, int cells)
        : x0(low.x - 0.24 * w),
          y0(low.y - 0.24 * h),
          cellWidth(1.48 * w / cells),
          cellHeight(1.48 * h / cells),
          n(cells) {}

    int cellOf(const Point3D& p) const {
        const double fx = std::floor((p.x - x0) / cellWidth);
        const double fy = std::floor((p.y - y0) / cellHeight);
        if (!(fx >= 0.0 && fx < n && fy >= 0.0 && fy < n)) return -1;
        return static_cast<int>(fy) * n + static_cast<int>(fx);
    }
};

}  // namespace

void growDataBox(Point3D& low, Point3D& high, const Point3D& p) {
    low.x = std::min(low.x, p.x);
    low.y = std::min(low.y, p.y);
    low.z = std::min(low.z, p.z);
    high.x = std::max(high.x, p.x);
    high.y = std::max(high.y, p.y);
    high.z = std::max(high.z, p.z);
}

// ---- height estimates --------------------------------------------------------------------------

double nearestPointHeight(double x, double y, const std::vector<Point3D>& data) {
    double best = 1e300;
    double z = 0.0;
    for (const Point3D& p : data) {
        const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d < best) {
            best = d;
            z = p.z;
        }
    }
    return z;
}

void addRingPoints(std::vector<Point3D>& data, int k) {
    const int r = std::clamp(k, 2, 500);
    const size_t before = data.size();
    if (before == 0) return;
    Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};
    for (const Point3D& p : data) growDataBox(low, high, p);
    const double m = 0.025 * ((high.x - low.x) + (high.y - low.y));
    low.x -= m;
    low.y -= m;
    high.x += m;
    high.y += m;
    const double cx = 0.5 * (low.x + high.x), cy = 0.5 * (low.y + high.y);
    const double radius = 2.0 * std::hypot(high.x - low.x, high.y - low.y);
    // Data on one plane carry it out to the ring: heights taken between two
    // data points would bend the fit, and the surface inside the data with
    // it, away from the plane.
    DataPlane plane;
    const bool planar = planeOfData(data, plane);
    for (int i = 0; i < 4 * r; ++i) {
        const double a = i * kRingPi / (2 * r);
        Point3D ring{cx - radius * std::sin(a), cy + radius * std::cos(a), 0.0};
        if (planar) {
            ring.z = plane.at(ring.x, ring.y);
            data.push_back(ring);
            continue;
        }
        // N the nearest of the earlier points, P the one nearest before it.
        size_t nearest = 0, previous = 0;
        double dNearest = 1e300;
        for (size_t j = 0; j < before; ++j) {
            const double d = std::hypot(data[j].x - ring.x, data[j].y - ring.y);
            if (d < dNearest) {
                previous = j == 0 ? 0 : nearest;
                nearest = j;
                dNearest = d;
            }
        }
        const double dPrevious = std::hypot(data[previous].x - ring.x, data[previous].y - ring.y);
        const double sum = dNearest + dPrevious;
        ring.z = sum > 0.0 ? (dPrevious * data[nearest].z + dNearest * data[previous].z) / sum
                           : data[nearest].z;
        data.push_back(ring);
    }
}

double estimateHeightFewPoints(double x, double y, std::vector<Point3D>& data) {
    switch (data.size()) {
    case 0:
        return 0.0;
    case 1:
        return data[0].z;
    case 2: {
        const Point3D p0 = data[0], p1 = data[1];
        const double ux = p1.x - p0.x, uy = p1.y - p0.y;
        const double l2 = ux * ux + uy * uy;
        // Two points at one plan position give no line to follow.
        if (!(l2 > 0.0)) return nearestPointHeight(x, y, data);
        const double s = ((x - p0.x) * ux + (y - p0.y) * uy) / l2;
        const double fx = p0.x + s * ux, fy = p0.y + s * uy;
        const double length = std::sqrt(l2);
        const double e = std::hypot(fx - p1.x, fy - p1.y);
        const double d = std::hypot(fx - p0.x, fy - p0.y);
        if (e <= length && d <= length) return (e * p0.z + d * p1.z) / (e + d);
        if (e <= length) return (d * p1.z - e * p0.z) / (d - e);
        return (e * p0.z - d * p1.z) / (e - d);
    }
    default:
        if (data.size() < 6) addRingPoints(data, 6);
        return 0.0;
    }
}

double estimateHeightFromPoints(double x, double y, std::vector<Point3D>& data) {
    if (data.size() < 6) {
        const double few = estimateHeightFewPoints(x, y, data);
        if (data.size() < 6) return few;
    }
    std::vector<Point3D> query{Point3D{x, y, 0.0}};
    estimateWithData(query, FitData(data), data);
    return query[0].z;
}

bool checkFrameHeights(const std::vector<Point3D>& data, const std::vector<Point3D>& frame) {
    if (data.empty() || frame.empty()) return true;
    double d = 1e300, e = -1e300, a = 1e300, c = -1e300;
    for (const Point3D& p : data) {
        d = std::min(d, p.z);
        e = std::max(e, p.z);
    }
    bool finite = true;
    for (const Point3D& p : frame) {
        finite = finite && std::isfinite(p.z);
        a = std::min(a, p.z);
        c = std::max(c, p.z);
    }
    if (finite && e == d) return true;
    if (finite && (std::max(e, c) - std::min(d, a)) / (e - d) <= 10.0) return true;
    alertById(kNotEnoughInformation);
    return false;
}

// ---- frames --------------------------------------------------------------------------------------

bool addFramePoints(std::vector<Point3D>& data, const Point3D& boxMin, const Point3D& boxMax,
                    ConstraintSet& set, int32_t kind, bool acceptAll, int cells, double from, double to) {
    const int32_t link = set.addLink(kind, 0);
    if (link < 0 || cells < 1) return false;
    const double w0 = boxMax.x - boxMin.x, h0 = boxMax.y - boxMin.y;
    // A box without width or height takes the other side, a box of one
    // point a unit square, so that the cells never have size zero.
    const double fallback = std::max(w0, h0) > 0.0 ? std::max(w0, h0) : 1.0;
    const double w = w0 > 0.0 ? w0 : fallback, h = h0 > 0.0 ? h0 : fallback;
    const FrameGrid grid(boxMin, w, h, cells);
    std::vector<char> occupied(static_cast<size_t>(cells) * cells, 0);
    for (const Point3D& p : data) {
        const int cell = grid.cellOf(p);
        if (cell >= 0) occupied[cell] = 1;
    }
    const bool estimate = kind == ChainKind::FirstFrame;
    RandomGen16 random;
    std::vector<Point3D> frame;
    std::vector<Point3D> row;
    std::unique_ptr<FitData> fit;  // the data in columns, made once they hold 6 points
    for (int r = 0; r < cells; ++r) {
        row.clear();
        for (int c = 0; c < cells; ++c) {
            if (occupied[static_cast<size_t>(r) * cells + c]) continue;
            const double x = (nextFraction(random) * 0.8 + c + 0.1) * grid.cellWidth + grid.x0;
            const double y = (nextFraction(random) * 0.8 + r + 0.1) * grid.cellHeight + grid.y0;
            const bool outside = x < boxMin.x - 0.12 * w0 || x > boxMax.x + 0.12 * w0 ||
                                 y < boxMin.y - 0.12 * h0 || y > boxMax.y + 0.12 * h0;
            if (acceptAll || outside) row.push_back(Point3D{x, y, 0.0});
        }
        if (estimate && data.size() < 6) {
            for (Point3D& p : row) p.z = estimateHeightFromPoints(p.x, p.y, data);
        } else if (estimate && !row.empty()) {
            if (!fit || fit->size() != data.size()) fit = std::make_unique<FitData>(data);
            estimateWithData(row, *fit, data);
        }
        for (const Point3D& p : row) {
            ConstraintVertex v;
            v.point = p;
            v.flags = estimate ? 0 : ChainFlag::Deferred;
            if (set.pushVertex(link, v) < 0) return false;
        }
        if (!estimate) continue;
        frame.insert(frame.end(), row.begin(), row.end());
        if (!reportProgress(from + (r + 1.0) / cells * (to - from))) return false;
    }
    if (!estimate) return true;
    const bool ok = checkFrameHeights(data, frame);
    data.insert(data.end(), frame.begin(), frame.end());
    return ok;
}

bool addFrames(std::vector<Point3D>& data, const Point3D& boxMin, const Point3D& boxMax, ConstraintSet& set,
               bool acceptAllFirst, double from, double to) {
    if (data.empty()) return true;
    return addFramePoints(data, boxMin, boxMax, set, ChainKind::FirstFrame, acceptAllFirst, kFirstFrameCells,
                          from, to) &&
           addFramePoints(data, boxMin, boxMax, set, ChainKind::SecondFrame, true, kSecondFrameCells, 0.0, 0.0);
}

// ---- contour samples -----------------------------------------------------------------------------

bool sampleContourChain(const ContourLine& contour, std::vector<ConstraintVertex>& list, double step) {
    ContourSampler sampler;
    if (!sampler.setContourItem(&contour.header)) return false;
    SampleParams params;
    params.includeStart = true;
    params.includeEnd = true;
    params.step = step;
    params.count = -1;
    params.firstNode = -1;
    params.lastNode = -1;
    if (!sampler.setParams(params)) return false;
    list.clear();
    list.reserve(100);
    for (bool more = true; more; more = sampler.next()) {
        ConstraintVertex v;
        v.flags = 2;  // normal mode 2: the vector is the contour's direction
        v.point = sampler.current;
        v.point.z = contour.level;
        Point3D tangent;
        v.vector = sampler.unitTangent(tangent);
        std::int32_t sampleFlags = 0;
        sampler.reportFlags(sampleFlags);
        if (sampleFlags & SampleFlags::AtPieceEnd) {
            v.flags |= ChainFlag::BuildMark1;
            if (sampleFlags & SampleFlags::FeatureContour) v.flags |= ChainFlag::BuildMark2;
        }
        list.push_back(v);
    }
    return true;
}

// ---- the interpreter ----------------------------------------------------------------------------

bool SDE_Interpreter::prepare() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const bool pointLayers = pointLayersVisible();
    const bool contourLayers = contourLayersVisible();
    const bool havePoints = doc->points.count > 0;
    const bool haveContours = doc->contours.count > 0;
    const bool pointCopies = doc->changedPoints._count > 0;
    const bool contourCopies = doc->changedContours._count > 0;

    int newWithCopy = 0;
    int held = 0;
    bool newWithoutCopy = false;
    bool visibleHeld = false;
    if (havePoints) {
        forEachLivePoint(*doc, [&](PointItem& p, int) {
            if (!isItemVisible(&p.props)) return;
            const std::uint32_t flags = p.props.flags;
            if (flags & SurfaceBits::PointHeld) {
                ++held;
                visibleHeld = true;
            }
            if (!(flags & SurfaceBits::PointNew)) return;
            if (pointCopies && findPointRecordByKey(p.header.itemId, doc->changedPoints) >= 0)
                ++newWithCopy;
            else
                newWithoutCopy = true;
        });
    }
    if (havePoints && pointLayers && newWithoutCopy) return true;

    if (haveContours && contourLayers) {
        bool found = false;
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            if (found || !isItemVisible(&c.props) || !(c.props.flags & SurfaceBits::ContourNew)) return;
            found = !contourCopies || findContourLineByKey(c.header.itemId, doc->changedContours) < 0;
        });
        if (found) return true;
    }

    const BoundaryItem* boundary = documentBoundaryRecord();
    if (boundary && havePoints && surfacePointCount(*boundary) - newWithCopy != held) return true;

    if (boundary && isLayerVisible(kPointLayer) && havePoints && !isLayerVisible(kContourLayer) &&
        haveContours && visibleHeld) {
        bool hiddenHeld = false;
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            if (!isItemVisible(&c.props) && (c.props.flags & SurfaceBits::ContourHeld)) hiddenHeld = true;
        });
        if (hiddenHeld) return true;
    }
    return false;
}

double contourBoxTolerance(bool withNewLines) {
    Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};
    if (DocumentRecord* doc = currentDocument) {
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            if (!isItemVisible(&c.props)) return;
            const std::uint32_t flags = c.props.flags;
            const bool isNew = withNewLines && (flags & SurfaceBits::ContourNew);
            if (!isNew && !((flags & SurfaceBits::ContourHeld) && c.smooth)) return;
            for (int i = 0; i < c.pieceCount; ++i) {
                const ContourPiece* piece = c.pieces.elementAt(i);
                if (!piece) break;
                growDataBox(low, high, Point3D{piece->start.x, piece->start.y, 0.0});
                growDataBox(low, high, Point3D{piece->end.x, piece->end.y, 0.0});
            }
        });
    }
    return boxTolerance(low, high);
}

double SDE_Interpreter::tolerance() { return contourBoxTolerance(true); }

bool SDE_Interpreter::supersedes(ConstraintVertex& record) {
    record.flags |= ChainFlag::Hidden;
    return true;
}

int SDE_Interpreter::interpret(double tolerance, ConstraintSet& set, double from, double to) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    std::vector<Point3D> data;
    data.reserve(1000);
    Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};

    if (doc->points.count > 0 && pointLayersVisible()) {
        const int32_t link = set.addLink(ChainKind::Points, 0);
        if (link < 0) return 0;
        // Room for every point at once, its pages mapped in one call: a
        // survey of 10^6 points would otherwise grow the list through
        // fresh blocks a page fault at a time.
        std::vector<Point3D> taken;
        taken.reserve(static_cast<size_t>(std::max(doc->points.count, 0)));
        prepareForWriting(taken.data(), taken.capacity() * sizeof(Point3D));
        forEachLivePoint(*doc, [&](PointItem& p, int) {
            Point3D at;
            if (isItemVisible(&p.props) && pointContribution(*doc, p, at)) taken.push_back(at);
        });
        // A dense list (over 1000 points) is thinned block by block before
        // it becomes constraints.
        thinBuildPoints(taken);
        for (const Point3D& at : taken) {
            ConstraintVertex v;
            v.point = at;
            if (set.pushVertex(link, v) < 0) return 0;
            data.push_back(at);
            growDataBox(low, high, at);
        }
    }

    std::vector<int32_t> contourLinks;
    int64_t total = 0;
    if (doc->contours.count > 0 && contourLayersVisible()) {
        std::vector<ConstraintVertex> samples;
        bool stored = true;
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            if (!stored || !isItemVisible(&c.props)) return;
            const ContourLine* source = contourContribution(*doc, c);
            if (!source) return;
            const int32_t link = set.addLink(ChainKind::Contour, c.header.itemId);
            if (link < 0) {
                stored = false;
                return;
            }
            contourLinks.push_back(link);
            if (!sampleContourChain(*source, samples, tolerance)) return;  // an empty chain
            for (const ConstraintVertex& v : samples) {
                stored = stored && set.pushVertex(link, v) >= 0;
                growDataBox(low, high, v.point);
            }
            total += static_cast<int64_t>(samples.size());
        });
        if (!stored) return 0;
    }

    const double j = static_cast<double>(contourLinks.size());
    if (total > 0)
        thinContourChains(set, contourLinks, static_cast<double>(total) / (j * (j / 13.0 + 8.0)), data);

    return addFrames(data, low, high, set, contourLinks.empty(), from, to) ? 1 : 0;
}

int SDE_Interpreter::finish(double, double) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    int made = 0;
    int inserted = 0;
    if (doc->points.count > 0) {
        const int n = doc->points.count;
        // The bits and pen a live point takes: a visible new one is taken
        // in, a hidden one the surface held becomes new again; false for
        // the others.
        auto change = [&](const PointItem& p, std::uint32_t& bits, std::int32_t& pen) {
            const std::uint32_t flags = p.props.flags;
            const bool visible = isItemVisible(&p.props);
            if (visible && (flags & SurfaceBits::PointNew) &&
                findPointRecordByKey(p.header.itemId, doc->changedPoints) < 0) {
                bits = SurfaceBits::PointTaken;
                pen = doc->settings.pointImportWord;
                return true;
            }
            if (!visible && (flags & SurfaceBits::PointHeld)) {
                bits = SurfaceBits::PointNew;
                pen = doc->hiddenPointPen;
                return true;
            }
            return false;
        };
        auto livePoint = [&](int i) -> const PointItem* {
            const PointItem* p = doc->points.storage.elementAt(i);
            return p && p->header.state > 0 ? p : nullptr;
        };
        std::size_t changes = 0;
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits = 0;
            std::int32_t pen = 0;
            if (const PointItem* p = livePoint(i); p && change(*p, bits, pen)) ++changes;
        }
        reservePointRestyles(changes);
        for (int i = 0; i < n; ++i) {
            const PointItem* p = livePoint(i);
            std::uint32_t bits = 0;
            std::int32_t pen = 0;
            if (!p || !change(*p, bits, pen)) continue;
            ++made;
            if (replacePointRecord(i, (p->props.flags & 0xFFBF) | bits | SurfaceBits::Converted, pen))
                ++inserted;
        }
    }
    if (doc->contours.count > 0 && contourLayersVisible()) {
        const int n = doc->contours.count;
        for (int i = 0; i < n; ++i) {
            const ContourLine* c = doc->contours.storage.elementAt(i);
            if (!c || c->header.state <= 0 || !isItemVisible(&c->props) ||
                !(c->props.flags & SurfaceBits::ContourNew))
                continue;
            if (findContourLineByKey(c->header.itemId, doc->changedContours) >= 0) continue;
            deleteItem(Kind::ContourLine, i, true);
        }
    }
    return inserted < made ? 0 : 1;
}
