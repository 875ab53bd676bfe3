#include "view3d/fragment_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "view3d/render_state.h"
#include "view3d/shaded_renderer.h"
#include "view3d/view_buffers.h"

namespace {

constexpr std::uint8_t kEmptyPixelByte = 125;

BandBuffers& band() { return renderState.band; }

// Feature tops of the first pass are opaque: nothing behind them counts.
bool isOpaqueTop(std::int32_t featureRef) {
    return featureIndexOf(featureRef) < renderState.features.firstOwnFeature;
}

// A depth in the int32 range the buffers keep; an undefined one (a vertex
// beyond the double range) lies behind everything. The two comparisons are
// those of a min and a max: an undefined depth fails the first and becomes
// the far limit, with no test of its own.
std::int32_t clampDepth(double depth) {
    constexpr double limit = kMaxPixelDepth;
    const double belowLimit = depth < limit ? depth : limit;
    return static_cast<std::int32_t>(belowLimit > -limit ? belowLimit : -limit);
}

// Two values interpolated together, one in each lane: each lane takes the
// same operations in the same order as a single value would, so its result
// is the same to the bit.
typedef double ValuePair __attribute__((vector_size(16)));
// The bits of a pair, and the lanes of a pair comparison (all ones: true).
typedef std::int64_t PairBits __attribute__((vector_size(16)));

// A value (or a pair of values) interpolated linearly over the projected
// triangle: value(x, y) = at0 + dx (x - x0) + dy (y - y0).
template <typename Value>
struct PlaneGradient {
    Value at0, dx, dy;
    Value at(double x, double y, const PixelPoint& p0) const { return at0 + dx * (x - p0.x) + dy * (y - p0.y); }
};

// The plane through the projected corners: gradients of any value given at
// the corners, sharing one determinant.
struct ProjectedPlane {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, inverse = 0.0;

    ProjectedPlane(const PixelPoint& p0, const PixelPoint& p1, const PixelPoint& p2)
        : x1(p1.x - p0.x), y1(p1.y - p0.y), x2(p2.x - p0.x), y2(p2.y - p0.y) {
        const double det = x1 * y2 - x2 * y1;
        inverse = det == 0.0 ? 0.0 : 1.0 / det;
    }
    template <typename Value>
    PlaneGradient<Value> gradientOf(Value a0, Value a1, Value a2) const {
        const Value d1 = a1 - a0, d2 = a2 - a0;
        return {a0, (d1 * y2 - d2 * y1) * inverse, (x1 * d2 - x2 * d1) * inverse};
    }
};

// floor and ceil without a call into the maths library (the rasterisers
// take them for every triangle): exact, for every double.
constexpr double kIntegralMagnitude = 4503599627370496.0;  // 2^52: every double beyond is whole
double floorOf(double x) {
    if (!(std::fabs(x) < kIntegralMagnitude)) return x;
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t > x ? t - 1.0 : t;
}
double ceilOf(double x) {
    if (!(std::fabs(x) < kIntegralMagnitude)) return x;
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t < x ? t + 1.0 : t;
}

// Triangles whose box spans fewer columns than this are scanned centre by
// centre.
constexpr int kNarrowTriangleColumns = 4;

// Relative error bound of a difference of two rounded products (3 + 16 eps)
// eps with eps = 2^-53.
constexpr double kOrientationErrorBound = 3.3306690738754716e-16;

// The sign of (b - a) x (p - a), given a and b - a (ax, ay): positive when p
// lies left of the line from a to b in a y-up frame. The 2 x 2 determinant is formed with Kahan's fused
// multiply-add scheme, whose relative error stays within two roundings, so
// its sign is exact whenever the coordinate differences are.
// The close case of orientationAlong, kept out of line: the plain products
// settle almost every test, and the rasterisers want that test inlined. It
// is marked cold, so that the rasterisers save their live values around the
// rare call on its own path rather than keep them in memory on the common
// one.
[[gnu::noinline, gnu::cold]] int closeOrientation(double ax, double ay, double bx, double by) {
    const double w = ay * bx;
    const double e = std::fma(-ay, bx, w);
    const double f = std::fma(ax, by, -w);
    const double d = f + e;
    return (d > 0.0) - (d < 0.0);
}

inline int orientationAlong(const PixelPoint& a, double ax, double ay, double px, double py) {
    const double bx = px - a.x, by = py - a.y;
    // Far from zero the plain products already give the sign (the bound of
    // their rounding error for exact differences).
    const double left = ax * by, right = ay * bx;
    const double plain = left - right;
    if (std::fabs(plain) > kOrientationErrorBound * (std::fabs(left) + std::fabs(right)))
        return plain > 0.0 ? 1 : -1;
    return closeOrientation(ax, ay, bx, by);
}

int orientation(const PixelPoint& a, const PixelPoint& b, double px, double py) {
    return orientationAlong(a, b.x - a.x, b.y - a.y, px, py);
}

// The edge from a to b as evaluated: its endpoints in one fixed order
// whatever the triangle's, so that two neighbours round their shared edge
// alike and every test of a centre against it gives one answer. The side
// of a pixel centre is positive left of the edge in a y-up frame.
struct EdgeSides {
    const PixelPoint* first;
    double alongX, alongY;  // from first to the other endpoint
    bool ordered;           // first is a

    [[gnu::always_inline]] EdgeSides(const PixelPoint& a, const PixelPoint& b)
        : ordered(a.y < b.y || (a.y == b.y && a.x < b.x)) {
        first = ordered ? &a : &b;
        const PixelPoint& second = ordered ? b : a;
        alongX = second.x - first->x;
        alongY = second.y - first->y;
    }
    [[gnu::always_inline]] int sideOf(double x, double y) const {
        const int side = orientationAlong(*first, alongX, alongY, x, y);
        return ordered ? side : -side;
    }
};

// One edge of a triangle whose corners run so that the inside lies on the
// positive side of every edge. A pixel centre on the edge belongs to the
// triangle only on a top edge (horizontal, the inside below it) or a left
// edge: of two triangles sharing an edge exactly one takes it.
struct TriangleEdge {
    const PixelPoint* from;
    const PixelPoint* to;
    EdgeSides sides;
    bool takesCentresOnIt;

    TriangleEdge(const PixelPoint& a, const PixelPoint& b) : from(&a), to(&b), sides(a, b) {
        // Pixel rows grow downwards: a left edge runs up the screen, a top
        // edge to the right.
        takesCentresOnIt = b.y < a.y || (b.y == a.y && b.x > a.x);
    }
    bool isHorizontal() const { return from->y == to->y; }
    // Whether the pixel centre (x, y) lies on the triangle's side of the edge.
    bool admits(double x, double y) const {
        const int side = sides.sideOf(x, y);
        return side > 0 || (side == 0 && takesCentresOnIt);
    }
    // A first guess of the column where the edge crosses row y.
    double crossingAt(double y) const {
        const double x = from->x + (y - from->y) * (to->x - from->x) / (to->y - from->y);
        return std::isnan(x) ? 0.0 : x;
    }
};

// The sides of a pixel centre of two edges.
struct SidePair {
    int first, second;
};

// The edges a-b and b-c, whose sides of a pixel centre are taken together,
// one edge in each lane, each from the endpoint EdgeSides starts it at. An
// edge EdgeSides starts at b (or c) keeps its along vector from a to b (b
// to c): that is EdgeSides' along vector negated, to the bit but for the
// sign of a zero component. So the products are EdgeSides' negated (a zero
// product perhaps with the other sign), their magnitudes are the same, a
// nonzero difference is exactly negated, and the side needs no turning
// round.
struct EdgeSidesPair {
    ValuePair firstX, firstY, alongX, alongY;

    [[gnu::always_inline]] EdgeSidesPair(const PixelPoint& a, const PixelPoint& b, const PixelPoint& c) {
        const ValuePair fromX = {a.x, b.x}, fromY = {a.y, b.y}, toX = {b.x, c.x}, toY = {b.y, c.y};
        const PairBits ordered = (fromY < toY) | ((fromY == toY) & (fromX < toX));
        firstX = ordered ? fromX : toX;
        firstY = ordered ? fromY : toY;
        alongX = toX - fromX;
        alongY = toY - fromY;
    }

    // The sides of the centre (x, y) where the plain products call them, as
    // orientationAlong takes them: there they are sideOf's sides to the bit.
    // A side too close for the products to call is 0 here. The centre is
    // then Undecided (or Outside, by two other sides of opposite signs), and
    // an Undecided centre leaves the triangle to the full scan, which takes
    // the exact side: the pixels are the same, and the exact case needs no
    // call here.
    [[gnu::always_inline]] SidePair sidesOf(double x, double y) const {
        constexpr PairBits magnitudeBits = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
        const auto magnitude = [&](ValuePair v) { return (ValuePair)((PairBits)v & magnitudeBits); };
        const ValuePair bx = x - firstX, by = y - firstY;
        const ValuePair left = alongX * by, right = alongY * bx;
        const ValuePair plain = left - right;
        const PairBits called = magnitude(plain) >
                                kOrientationErrorBound * (magnitude(left) + magnitude(right));
        // Each comparison lane is -1 where it holds, 0 where not.
        const PairBits sides = ((plain < 0.0) - (plain > 0.0)) & called;
        return {static_cast<int>(sides[0]), static_cast<int>(sides[1])};
    }
};

// What a pixel centre's sides of a triangle's three edges say about it.
enum class CentreVerdict {
    Outside,    // strictly outside, whichever way the triangle turns
    Inside,     // strictly inside
    Undecided,  // on an edge, or the triangle is flat or turns against the sides
};

// The verdict of the pixel centre (x, y) from its sides of the edges a-b,
// b-c and c-a; turn() gives the triangle's turn, the orientation of c from
// a-b. Two edges that see the centre on opposite sides settle it.
template <typename TurnFn>
[[gnu::always_inline]] inline CentreVerdict verdictAt(const EdgeSidesPair& abbc, const EdgeSides& ca, double x,
                                                      double y, TurnFn&& turn) {
    const auto [s0, s1] = abbc.sidesOf(x, y);
    if (s0 * s1 < 0) return CentreVerdict::Outside;
    const int s2 = ca.sideOf(x, y);
    // The third side against either other: sides of both signs, outside
    // whichever way the triangle turns.
    if (s0 * s2 < 0 || s1 * s2 < 0) return CentreVerdict::Outside;
    if (s0 == 0 || s1 == 0 || s2 == 0) return CentreVerdict::Undecided;
    return turn() == s0 ? CentreVerdict::Inside : CentreVerdict::Undecided;
}

struct CentrePairVerdicts {
    CentreVerdict first, second;
};

// For a triangle whose box holds one or two pixel centres, (x0, y0) and
// (x1, y1): the verdict of each (the second Outside when there is one
// centre). The edges are ordered once for both centres, and the turn is
// taken only for a centre on the inner side of all three. Most triangles of
// a dense terrain end here without their edges being set up for the scan;
// an Undecided centre leaves the triangle to the full scan.
[[gnu::always_inline]] inline CentrePairVerdicts verdictsOfFewCentres(const PixelPoint& a, const PixelPoint& b,
                                                                      const PixelPoint& c, double x0, double y0,
                                                                      double x1, double y1, bool twoCentres) {
    const EdgeSidesPair abbc(a, b, c);
    const EdgeSides ca(c, a);
    const auto turnOf = [&] { return orientation(a, b, c.x, c.y); };
    const CentreVerdict first = verdictAt(abbc, ca, x0, y0, turnOf);
    if (!twoCentres) return {first, CentreVerdict::Outside};
    return {first, verdictAt(abbc, ca, x1, y1, turnOf)};
}

// The first column in [0, width) whose centre the edge admits on row y
// (width when none), for an edge that admits the columns right of it.
int firstAdmitted(const TriangleEdge& e, double y, int width) {
    int x = static_cast<int>(std::clamp(ceilOf(e.crossingAt(y)), 0.0, static_cast<double>(width)));
    if (x < width && !e.admits(x, y)) {
        while (x < width && !e.admits(x, y)) ++x;
    } else {
        while (x > 0 && e.admits(x - 1, y)) --x;
    }
    return x;
}

// The last column in [0, width) whose centre the edge admits on row y (-1
// when none), for an edge that admits the columns left of it.
int lastAdmitted(const TriangleEdge& e, double y, int width) {
    int x = static_cast<int>(std::clamp(floorOf(e.crossingAt(y)), -1.0, static_cast<double>(width - 1)));
    if (x >= 0 && !e.admits(x, y)) {
        while (x >= 0 && !e.admits(x, y)) --x;
    } else {
        while (x < width - 1 && e.admits(x + 1, y)) ++x;
    }
    return x;
}

// The pixel centres a projected triangle may cover: the whole rows and
// columns of its box within the raster rows and the image.
struct CentreBox {
    double firstRow, lastRow;
    int firstColumn, lastColumn;
    double firstColumnX, lastColumnX;  // the same columns as doubles: the centres' x
};

// A point's (x, y) as one pair: the box below works on both coordinates at
// once.
typedef double CoordinatePair __attribute__((vector_size(16)));

// x and y lie next to each other at the start of a PixelPoint: one load.
[[gnu::always_inline]] inline CoordinatePair pairOf(const PixelPoint& p) {
    static_assert(offsetof(PixelPoint, x) == 0 && offsetof(PixelPoint, y) == sizeof(double));
    CoordinatePair pair;
    std::memcpy(&pair, &p, sizeof pair);
    return pair;
}

// Whole numbers of doubles below 2^51 in magnitude: adding 1.5 x 2^52 leaves
// no fraction bits, so the sum is the value rounded to the nearest whole.
constexpr CoordinatePair kRoundingShift = {6755399441055744.0, 6755399441055744.0};
// The bits of a pair of ones, for picking 1.0 by a comparison's mask.
constexpr PairBits kOneBits = {0x3FF0000000000000, 0x3FF0000000000000};

// The box of the triangle's possible centres; none when it holds no whole row
// or column there, or a corner could not be projected.
//
// The corners' extremes are clamped to the raster rows and image columns
// (one beyond on the far side) before they are rounded: ceil and floor are
// monotone and the limits whole, so clamping first gives the same box, and
// the clamped values are small enough to round by kRoundingShift.
[[gnu::always_inline]] inline std::optional<CentreBox> centreBoxOf(const PixelPoint& a, const PixelPoint& b,
                                                                   const PixelPoint& c) {
    const CoordinatePair pa = pairOf(a), pb = pairOf(b), pc = pairOf(c);
    // v - v is 0 for every finite v and NaN for an infinity or a NaN: one
    // test for the six coordinates.
    const CoordinatePair finite = (pa - pa) + (pb - pb) + (pc - pc);
    if (finite[0] + finite[1] != 0.0) return std::nullopt;
    const RenderState& s = renderState;
    // The constants are handed through an empty asm, as pairs of integers
    // whose values the compiler no longer knows: each is then loaded once as
    // a pair, where GCC would rebuild a pair of doubles from a scalar
    // constant at every use, two instructions each (an x86 vector register
    // constraint; elsewhere the constants are used as they are).
    PairBits oneBits = kOneBits, shiftBits = (PairBits)kRoundingShift;
#if defined(__x86_64__)
    asm("" : "+x"(oneBits), "+x"(shiftBits));
#endif
    const CoordinatePair ones = (CoordinatePair)oneBits, shift = (CoordinatePair)shiftBits;
    const CoordinatePair near = {0.0, static_cast<double>(s.rasterTop)};
    const CoordinatePair far = {static_cast<double>(s.viewWidth - 1), static_cast<double>(s.rasterEnd - 1)};
    // (left, top) and (right, bottom), clamped.
    CoordinatePair low = pb < pc ? pb : pc;
    low = pa < low ? pa : low;
    low = low < near ? near : low;
    low = low > far + ones ? far + ones : low;
    CoordinatePair high = pb > pc ? pb : pc;
    high = pa > high ? pa : high;
    high = high > far ? far : high;
    high = high < near - ones ? near - ones : high;
    const CoordinatePair lowRounded = (low + shift) - shift;
    const CoordinatePair highRounded = (high + shift) - shift;
    // One added where the rounding went down, taken away where it went up:
    // the masks of the comparisons pick 1.0 or 0.0.
    const CoordinatePair first = lowRounded + (CoordinatePair)((lowRounded < low) & oneBits);
    const CoordinatePair last = highRounded - (CoordinatePair)((highRounded > high) & oneBits);
    if (first[1] > last[1] || first[0] > last[0]) return std::nullopt;
    return CentreBox{first[1], last[1], static_cast<int>(first[0]), static_cast<int>(last[0]),
                     first[0], last[0]};
}

// The gradients over a projected triangle of its depth and light factor
// (lanes 0 and 1 of one pair) and of world z.
struct TriangleGradients {
    PlaneGradient<ValuePair> depthAndLight;
    PlaneGradient<double> height;
};

// A corner's depth and light factor as one pair.
[[gnu::always_inline]] inline ValuePair depthAndLightOf(const SurfaceVertex& v) {
    return ValuePair{v.p.depth, v.light};
}

[[gnu::always_inline]] inline TriangleGradients gradientsOf(const SurfaceVertex& a, const SurfaceVertex& b,
                                                            const SurfaceVertex& c) {
    const ProjectedPlane plane(a.p, b.p, c.p);
    return {plane.gradientOf(depthAndLightOf(a), depthAndLightOf(b), depthAndLightOf(c)),
            plane.gradientOf(a.z, b.z, c.z)};
}

// A projected triangle ready for scanning: its pixel corners, the box of
// its possible centres and the gradients over it.
struct TriangleScan {
    PixelPoint p[3];
    CentreBox box;
    TriangleGradients gradients;
};

// The triangle with its gradients; none when it cannot cover a pixel centre.
std::optional<TriangleScan> setUpTriangle(const SurfaceVertex v[3]) {
    const std::optional<CentreBox> box = centreBoxOf(v[0].p, v[1].p, v[2].p);
    if (!box) return std::nullopt;
    return TriangleScan{{v[0].p, v[1].p, v[2].p}, *box, gradientsOf(v[0], v[1], v[2])};
}

std::optional<TriangleScan> setUpTriangle(const Point3D vertices[3], const double lightFactors[3]) {
    SurfaceVertex v[3];
    for (int k = 0; k < 3; ++k) v[k] = {projectToPixel(vertices[k]), lightFactors[k], vertices[k].z};
    return setUpTriangle(v);
}

// Calls span(row, first, last) for every row of the projected triangle
// within the raster rows, with its pixel span clamped to the image:
// the pixel centres (column, row) of the half-open triangle. A centre on an
// edge belongs to it only on a top or a left edge, so triangles that share
// an edge cover every centre along it once; a triangle without area covers
// nothing.
template <typename SpanFn>
void scanTriangle(const PixelPoint& a, const PixelPoint& p1, const PixelPoint& p2, const CentreBox& box,
                  SpanFn&& span) {
    const int turn = orientation(a, p1, p2.x, p2.y);
    if (turn == 0) return;
    // Corners in the order that puts the inside on the positive side.
    const PixelPoint& b = turn > 0 ? p1 : p2;
    const PixelPoint& c = turn > 0 ? p2 : p1;
    const TriangleEdge edges[3] = {{a, b}, {b, c}, {c, a}};
    const double firstRow = box.firstRow, lastRow = box.lastRow;
    const int width = renderState.viewWidth;
    // A triangle a few columns wide (most of a dense terrain) is tested
    // centre by centre; a wider one row by row from its edges' crossings.
    const int leftmost = box.firstColumn, rightmost = box.lastColumn;
    if (rightmost - leftmost < kNarrowTriangleColumns) {
        for (double y = firstRow; y <= lastRow; y += 1.0) {
            int first = -1, last = -1;
            for (int x = leftmost; x <= rightmost; ++x) {
                if (!edges[0].admits(x, y) || !edges[1].admits(x, y) || !edges[2].admits(x, y)) {
                    if (first >= 0) break;  // the centres inside are one run
                    continue;
                }
                if (first < 0) first = x;
                last = x;
            }
            if (first >= 0) span(static_cast<int>(y), first, last);
        }
        return;
    }
    for (double y = firstRow; y <= lastRow; y += 1.0) {
        int first = 0, last = width - 1;
        for (const TriangleEdge& e : edges) {
            if (e.isHorizontal()) {
                if (!e.admits(e.from->x, y)) last = -1;
            } else if (e.to->y < e.from->y) {
                first = std::max(first, firstAdmitted(e, y, width));
            } else {
                last = std::min(last, lastAdmitted(e, y, width));
            }
        }
        if (first <= last) span(static_cast<int>(y), first, last);
    }
}

int pixelIndexOf(int column, int imageRow) {
    return column + (imageRow - renderState.rasterTop) * band().width;
}

// A new fragment at the head of an empty list, or over the head when nearer.
void zInsertFragment(int pixel, std::int32_t depth, int intensity, std::int32_t featureRef) {
    std::int32_t& head = band().heads()[pixel];
    FragmentStore& store = band().store;
    if (head < 0) {
        head = store.allocate();
    } else if (std::abs(depth) >= std::abs(store.at(head).depth)) {
        return;
    }
    store.at(head) = Fragment{depth, static_cast<std::int16_t>(intensity), 0, featureRef, -1};
}

}  // namespace

std::int32_t FragmentStore::allocate() {
    if (fragmentCount >= segmentCount * kFragmentsPerSegment) {
        if (segmentCount >= tableSize - 1) {
            std::int32_t grown = tableSize < kSegmentTableStart ? kSegmentTableStart
                                                                : tableSize + kSegmentTableGrowth;
            if (!segmentTable) segmentTable = newHandle(0);
            setHandleSize(segmentTable, grown * static_cast<std::int32_t>(sizeof(Handle)));
            tableSize = grown;
        }
        handleData<Handle>(segmentTable)[segmentCount] = newHandle(kFragmentsPerSegment *
                                                                   static_cast<std::int32_t>(sizeof(Fragment)));
        ++segmentCount;
    }
    // A segment kept from an earlier band holds that band's fragments.
    at(fragmentCount) = Fragment{};
    return fragmentCount++;
}

namespace {

// Fills the run with fresh records and takes its mark away.
void clearRun(BandBuffers& b, std::int32_t run) {
    b.unclearedRuns[static_cast<std::size_t>(run)] = 0;
    const std::int32_t first = run << kClearRunShift;
    const std::int32_t count = std::min(kClearRunPixels, b.width * b.rows - first);
    std::memset(handleData<PixelRecord>(b.pixelRecords) + first, kEmptyPixelByte,
                static_cast<std::size_t>(count) * sizeof(PixelRecord));
}

}  // namespace

void BandBuffers::markAllUncleared() {
    const std::int32_t pixels = width * rows;
    unclearedRuns.assign(static_cast<std::size_t>((pixels + kClearRunPixels - 1) >> kClearRunShift), 1);
    anyUncleared = pixels > 0;
}

void BandBuffers::clearMarkedRuns() {
    const auto runs = static_cast<std::int32_t>(unclearedRuns.size());
    for (std::int32_t run = 0; run < runs; ++run)
        if (unclearedRuns[static_cast<std::size_t>(run)]) clearRun(*this, run);
    anyUncleared = false;
}

void BandBuffers::clearRunsOver(std::int32_t first, std::int32_t last) {
    for (std::int32_t run = first >> kClearRunShift; run <= last >> kClearRunShift; ++run)
        if (unclearedRuns[static_cast<std::size_t>(run)]) clearRun(*this, run);
}

namespace {

// The handle resized to `bytes`, or a new one when there is none.
Handle bufferOfSize(Handle h, std::int32_t bytes) {
    if (!h) return newHandle(bytes);
    setHandleSize(h, bytes);
    return h;
}

}  // namespace

void allocBandBuffers(int width, int rows) {
    BandBuffers& b = band();
    // The buffers and fragment segments still allocated are taken again:
    // the bands of a render are alike, and fresh memory for each of them
    // would be faulted in page by page.
    const std::int32_t pixels = width * rows;
    b.width = width;
    b.rows = rows;
    b.pixelRecords = bufferOfSize(b.pixelRecords, pixels * static_cast<std::int32_t>(sizeof(PixelRecord)));
    b.markAllUncleared();
    resetFeatureTable();
    if (!b.store.segmentTable) {
        b.store = FragmentStore{};
        b.store.segmentTable = newHandle(kSegmentTableStart * static_cast<std::int32_t>(sizeof(Handle)));
        b.store.tableSize = kSegmentTableStart;
    }
    b.store.fragmentCount = 0;
    b.fragmentHeads = bufferOfSize(b.fragmentHeads, pixels * static_cast<std::int32_t>(sizeof(std::int32_t)));
    std::fill_n(b.heads(), pixels, -1);
    b.surfaceGroup = 1;
}

void freeBandBuffers() {
    freeFeatureTable();
    BandBuffers& b = band();
    Handle* segments = handleData<Handle>(b.store.segmentTable);
    for (std::int32_t i = 0; i < b.store.segmentCount; ++i) disposeHandle(segments[i]);
    disposeHandle(b.store.segmentTable);
    b.store = FragmentStore{};
    disposeHandle(b.fragmentHeads);
    disposeHandle(b.pixelRecords);
    b.unclearedRuns.clear();
    b.anyUncleared = false;
    b.width = 0;
    b.rows = 0;
}

int lightIntensity(double d) {
    // A face turned from the light still gets some light from its
    // surroundings: the darker half of the ramp is reached from a floor, so
    // that the face keeps a shade of its own colour instead of near-black,
    // and faces of different slopes still differ. From the half on, where the
    // feature shows its own colour, the ramp is followed as it stands.
    constexpr int kOwnColour = kShadeRampEntries / 2;
    if (!(d >= 0.0)) return kDarkestShade;
    if (d > 1.0) return kShadeRampEntries - 1;
    if (d < 0.5) return kDarkestShade + static_cast<int>((kOwnColour - kDarkestShade) * (d / 0.5));
    return std::min(static_cast<int>(kShadeRampEntries * d), kShadeRampEntries - 1);
}

void rasterizeTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                       FragmentMode mode, int sign) {
    const std::optional<TriangleScan> scan = setUpTriangle(vertices, lightFactors);
    if (!scan) return;
    const TriangleScan& t = *scan;
    const PlaneGradient<ValuePair>& depthAndLight = t.gradients.depthAndLight;
    scanTriangle(t.p[0], t.p[1], t.p[2], t.box, [&](int row, int first, int last) {
        ValuePair zd = depthAndLight.at(first, row, t.p[0]);
        int pixel = pixelIndexOf(first, row);
        for (int x = first; x <= last; ++x, ++pixel, zd += depthAndLight.dx) {
            const double z = zd[0], d = zd[1];
            std::int32_t signedDepth = z < 1.0 ? sign : sign * clampDepth(z + 0.5);
            switch (mode) {
            case FragmentMode::ZInsert:
                zInsertFragment(pixel, signedDepth, lightIntensity(d), featureRef);
                break;
            case FragmentMode::LayeredInsert:
                insertFragment(pixel, signedDepth, lightIntensity(d), featureRef);
                break;
            case FragmentMode::Erase:
                removeFeatureFragment(pixel, featureRef);
                break;
            }
        }
    });
}

void rasterizeSurfaceTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                              int group, SurfaceMode mode) {
    SurfaceVertex corners[3];
    for (int k = 0; k < 3; ++k) corners[k] = {projectToPixel(vertices[k]), lightFactors[k], vertices[k].z};
    rasterizeSurfaceTriangle(corners, featureRef, group, mode);
}

void rasterizeSurfaceTriangle(const SurfaceVertex corners[3], std::int32_t featureRef, int group,
                              SurfaceMode mode) {
    rasterizeSurfaceTriangle(corners[0], corners[1], corners[2], featureRef, group, mode);
}

void rasterizeSurfaceTriangle(const SurfaceVertex& a, const SurfaceVertex& b, const SurfaceVertex& c,
                              std::int32_t featureRef, int group, SurfaceMode mode) {
    const std::optional<CentreBox> box = centreBoxOf(a.p, b.p, c.p);
    if (!box) return;
    BandBuffers& buffers = band();
    PixelRecord* records = handleData<PixelRecord>(buffers.pixelRecords);
    // The pixel records of a dense terrain's triangles are scattered over
    // the band: the first one the triangle may cover is fetched while its
    // edges are tested.
    const int firstRow = static_cast<int>(box->firstRow);
    __builtin_prefetch(records + pixelIndexOf(box->firstColumn, firstRow));
    // The gradients (and the ramp) are taken when the first span is found:
    // most triangles of a dense terrain cover one pixel centre or none.
    std::optional<TriangleGradients> gradients;
    const std::uint8_t* ramp = nullptr;
    const PixelPoint& p0 = a.p;
    RenderState& s = renderState;
    const auto span = [&](int row, int first, int last) __attribute__((always_inline)) {
        if (!gradients) {
            gradients = gradientsOf(a, b, c);
            ramp = featureRampEntry(s.features, featureIndexOf(featureRef), 0);
        }
        const PlaneGradient<ValuePair>& depthAndLight = gradients->depthAndLight;
        const PlaneGradient<double>& height = gradients->height;
        const bool inBand = row >= s.bandTop && row < s.bandBottom;
        std::uint8_t* image = inBand ? targetRgbRow(s.shadedTarget, row) : nullptr;
        ValuePair wd = depthAndLight.at(first, row, p0);
        double z = height.at(first, row, p0);
        int pixel = pixelIndexOf(first, row);
        buffers.pixelsClearedOver(pixel, pixel + (last - first));
        for (int x = first; x <= last; ++x, ++pixel, wd += depthAndLight.dx, z += height.dx) {
            const double w = wd[0], d = wd[1];
            std::int32_t pixelDepth = clampDepth(w + 0.5);
            PixelRecord& record = records[pixel];
            if (pixelDepth >= record.depth) continue;
            bool accepted = mode == SurfaceMode::PlainZ;
            if (mode != SurfaceMode::PlainZ) {
                bool outside = insideVolumeCount(pixel, pixelDepth, group);
                accepted = mode == SurfaceMode::OutsideVolumes && outside;
            }
            if (!accepted) continue;
            record.depth = pixelDepth;
            record.elevation = clampDepth(100.0 * z);
            record.featureRef = featureRef;
            if (!image) continue;
            const std::uint8_t* rgb = ramp + 3 * lightIntensity(d);
            std::uint8_t* out = image + 4 * x;
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            if (s.shadedMask) clearTargetMaskBit(s.shadedMask, x, row);
        }
    };
    // A box of one or two centres is decided centre by centre, into the
    // spans the scan would make: two centres of one row inside are one span.
    // Most triangles of a dense terrain end here, and the branches say so.
    const int lastRow = static_cast<int>(box->lastRow);
    const int columnsBeyond = box->lastColumn - box->firstColumn, rowsBeyond = lastRow - firstRow;
    if (columnsBeyond + rowsBeyond <= 1) [[likely]] {
        const CentrePairVerdicts verdicts = verdictsOfFewCentres(p0, b.p, c.p, box->firstColumnX, box->firstRow,
                                                                 box->lastColumnX, box->lastRow,
                                                                 columnsBeyond + rowsBeyond == 1);
        const bool decided = verdicts.first != CentreVerdict::Undecided &&
                             verdicts.second != CentreVerdict::Undecided;
        if (decided) [[likely]] {
            const bool firstInside = verdicts.first == CentreVerdict::Inside;
            const bool secondInside = verdicts.second == CentreVerdict::Inside;
            if (firstInside && secondInside && rowsBeyond == 0) {
                span(firstRow, box->firstColumn, box->lastColumn);
                return;
            }
            if (firstInside) span(firstRow, box->firstColumn, box->firstColumn);
            if (secondInside) span(lastRow, box->lastColumn, box->lastColumn);
            return;
        }
    }
    scanTriangle(p0, b.p, c.p, *box, span);
}

void eraseFeatureInTriangle(const Point3D vertices[3], int feature) {
    const double noLight[3] = {0.0, 0.0, 0.0};
    const std::optional<TriangleScan> scan = setUpTriangle(vertices, noLight);
    if (!scan) return;
    const TriangleScan& t = *scan;
    std::int32_t* heads = band().heads();
    FragmentStore& store = band().store;
    scanTriangle(t.p[0], t.p[1], t.p[2], t.box, [&](int row, int first, int last) {
        int pixel = pixelIndexOf(first, row);
        for (int x = first; x <= last; ++x, ++pixel) {
            if (heads[pixel] >= 0 && featureIndexOf(store.at(heads[pixel]).featureRef) == feature)
                heads[pixel] = -1;
        }
    });
}

void insertFragment(int pixel, std::int32_t depth, int intensity, std::int32_t featureRef) {
    BandBuffers& b = band();
    FragmentStore& store = b.store;
    const std::int32_t added = store.allocate();
    store.at(added) = Fragment{depth, static_cast<std::int16_t>(intensity), 0, featureRef, -1};
    // The stencil feature opens the pixel for the volumes that follow; any
    // other feature's fragment stays out of a pixel it did not open.
    std::int32_t& elevation = b.pixelsClearedOver(pixel, pixel)[pixel].elevation;
    if (featureIndexOf(featureRef) == renderState.features.firstOwnFeature) {
        elevation = kStencilElevation;
    } else if (elevation != kStencilElevation) {
        return;
    }

    const std::int32_t absolute = std::abs(depth);
    std::int32_t* link = &b.heads()[pixel];
    while (*link >= 0) {
        const Fragment& existing = store.at(*link);
        const std::int32_t existingAbsolute = std::abs(existing.depth);
        const bool opaque = isOpaqueTop(existing.featureRef);
        bool insertHere;
        if (existingAbsolute < absolute) {
            if (opaque) return;  // hidden behind an opaque top
            insertHere = false;
        } else if (existingAbsolute > absolute) {
            insertHere = true;
        } else if (existing.depth >= depth) {
            if (opaque) return;
            insertHere = true;
        } else {
            // At the same depth the face of larger signed depth goes in
            // front of an opaque top and behind any other face.
            insertHere = opaque;
        }
        if (insertHere) break;
        link = &store.at(*link).next;
    }
    store.at(added).next = *link;
    *link = added;
}

void removeFeatureFragment(int pixel, std::int32_t featureRef) {
    FragmentStore& store = band().store;
    std::int32_t* link = &band().heads()[pixel];
    while (*link >= 0) {
        Fragment& f = store.at(*link);
        if (f.featureRef == featureRef) {
            *link = f.next;
            return;
        }
        link = &f.next;
    }
}

bool insideVolumeCount(int pixel, std::int32_t depth, int group) {
    FragmentStore& store = band().store;
    const std::uint16_t groupBits = static_cast<std::uint16_t>(group) & FragmentFlag::GroupMask;
    int count = 1;
    for (std::int32_t f = band().heads()[pixel]; f >= 0;) {
        Fragment& fragment = store.at(f);
        if (std::abs(fragment.depth) < depth) {
            if (isOpaqueTop(fragment.featureRef)) return false;
            count += fragment.depth < 0 ? 1 : -1;
        } else if (fragment.flags & FragmentFlag::ExitFromOutside) {
            if (fragment.flags & FragmentFlag::ListEnd) break;
            if ((fragment.flags & FragmentFlag::GroupMask) == groupBits) {
                fragment.flags ^= FragmentFlag::Crossed;
            } else if (fragment.flags & FragmentFlag::Crossed) {
                // A surface of an earlier group crossed this exit: nothing
                // behind it can show.
                fragment.next = -1;
                fragment.flags |= FragmentFlag::ListEnd;
                break;
            } else {
                fragment.flags = static_cast<std::uint16_t>((fragment.flags & ~FragmentFlag::GroupMask) |
                                                            groupBits | FragmentFlag::Crossed);
            }
        }
        f = fragment.next;
    }
    return count == 0;
}

void markVolumeExits() {
    BandBuffers& b = band();
    const std::int32_t pixels = b.width * b.rows;
    const std::int32_t* heads = b.heads();
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        int count = 1;
        for (std::int32_t f = heads[pixel]; f >= 0;) {
            Fragment& fragment = b.store.at(f);
            if (isOpaqueTop(fragment.featureRef)) break;
            if (fragment.depth < 0) {
                ++count;
            } else {
                if (count == 1) fragment.flags |= FragmentFlag::ExitFromOutside;
                --count;
            }
            f = fragment.next;
        }
    }
}

void trimCrossedLists() {
    BandBuffers& b = band();
    const std::int32_t pixels = b.width * b.rows;
    const std::int32_t* heads = b.heads();
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        for (std::int32_t f = heads[pixel]; f >= 0;) {
            Fragment& fragment = b.store.at(f);
            if (fragment.flags & FragmentFlag::ExitFromOutside) {
                if (fragment.flags & FragmentFlag::ListEnd) break;
                if (fragment.flags & FragmentFlag::Crossed) {
                    fragment.next = -1;
                    fragment.flags |= FragmentFlag::ListEnd;
                    break;
                }
            }
            f = fragment.next;
        }
    }
}
