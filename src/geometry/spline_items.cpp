/*
 * Computes tangents for chains of cubic Hermite pieces, thins such chains, fits pieces to freehand
 * points, and snaps points and directions for drawing tools. Tangent work starts in
 * updateSplineTangents, which picks the closed or open solver by comparing the chain's two ends,
 * has the result scaled by chord length, and then repairs uneven joins. The repair sends short
 * temporary chains down the same path again, so a depth count shared by all calls bounds the
 * nesting. Simplification and stroke fitting both lengthen a span of input step by step and refit
 * one node to it by least squares.
 */
#include "geometry/spline_items.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "platform/memory.h"
#include "database/view_mapping.h"
#include "platform/periodic.h"
#include "terrain/terrain_model.h"
#include "geometry/curve_helpers.h"
#include "database/site_boundary.h"

namespace {

// The nodes of a list that really holds `count` of them, else null.
template <class T>
T* listElements(Handle h, int count) {
    // Null stands for an empty list as well as for a handle that is too small, so callers test one
    // pointer. The product is taken in 64 bits because an int could overflow and let a short
    // handle pass.
    if (!h || count <= 0) return nullptr;
    if (getHandleSize(h) < static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T))) return nullptr;
    return handleData<T>(h);
}

CurveNode* nodesOf(const VertexListItem& item) {
    return listElements<CurveNode>(item.vertices, item.vertexCount);
}

bool isClosedChain(const CurveNode* nodes, int n) {
    if (!nodes || n <= 0) return false;
    return std::fabs(nodes[0].start.x - nodes[n - 1].end.x) < kTolerance &&
           std::fabs(nodes[0].start.y - nodes[n - 1].end.y) < kTolerance;
}

double chordLength(const CurveNode& node) {
    return std::hypot(node.end.x - node.start.x, node.end.y - node.start.y);
}

// Hermite basis at u.
struct HermiteBasis {
    // Weights, in this order, of the start point, end point, start tangent and end tangent. At u =
    // 0.5 they are 0.5, 0.5, 0.125 and -0.125. At 0 and 1 both tangent weights vanish, so the end
    // points are met whatever the tangents are.
    double h00, h01, h10, h11;
};
HermiteBasis hermiteBasis(double u) {
    const double u2 = u * u, u3 = u2 * u;
    return {2 * u3 - 3 * u2 + 1, -2 * u3 + 3 * u2, u3 - 2 * u2 + u, u3 - u2};
}

// Rows of the natural spline tangents with unit steps, for up to five points.
constexpr int kOpenDivisor[6] = {0, 0, 1, 4, 15, 56};
// A row holds the integer weights of the points for one tangent, to be divided by kOpenDivisor at
// the point count. Rows sum to zero, so shifting the chain leaves its tangents alone. Three points
// at x = 0, 1, 4 give a first tangent of (6 - 4) / 4 = 0.5.
constexpr int kOpenRows2[2][5] = {{-1, 1}, {-1, 1}};
constexpr int kOpenRows3[3][5] = {{-5, 6, -1}, {-2, 0, 2}, {1, -6, 5}};
constexpr int kOpenRows4[4][5] = {{-19, 24, -6, 1}, {-7, -3, 12, -2}, {2, -12, 3, 7}, {-1, 6, -24, 19}};
constexpr int kOpenRows5[5][5] = {{-71, 90, -24, 6, -1},
                                  {-26, -12, 48, -12, 2},
                                  {7, -42, 0, 42, -7},
                                  {-2, 12, -48, 12, 26},
                                  {1, -6, 24, -90, 71}};

const int* openRow(int m, int row) {
    switch (m) {
    case 2:
        return kOpenRows2[row];
    case 3:
        return kOpenRows3[row];
    case 4:
        return kOpenRows4[row];
    default:
        return kOpenRows5[row];
    }
}

}  // namespace

void removeZeroLengthNodes(VertexListItem& spline) {
    CurveNode* nodes = nodesOf(spline);
    if (!nodes) return;
    int kept = 0;
    for (int i = 0; i < spline.vertexCount; ++i) {
        const CurveNode& node = nodes[i];
        if (std::fabs(node.start.x - node.end.x) < kTolerance &&
            std::fabs(node.start.y - node.end.y) < kTolerance)
            continue;
        nodes[kept++] = node;
    }
    spline.vertexCount = kept;
}

// Smoothing has to come last, because a later solve or scaling would change the repaired tangents
// again. A closed chain of fewer than three nodes keeps its tangents, as the closed solver
// declines it.
int updateSplineTangents(VertexListItem& spline, bool smooth) {
    CurveNode* nodes = nodesOf(spline);
    if (!nodes) return 0;
    if (isClosedChain(nodes, spline.vertexCount))
        closedSplineTangents(spline, true);
    else
        openSplineTangents(spline, true);
    if (smooth) smoothSplineJoins(spline);
    return 0;
}

// Solves d[i-1] + 4 d[i] + d[i+1] = 3 (p[i+1] - p[i-1]) around the loop without a linear system:
// each tangent is an alternating weighted sum of differences between points equally far ahead and
// behind. The weights shrink almost fourfold per step, so four pairs are enough for long chains;
// beyond ten nodes the result is a close approximation.
void closedSplineTangents(VertexListItem& spline, bool scale) {
    const int n = spline.vertexCount;
    CurveNode* nodes = nodesOf(spline);
    if (!nodes || n < 3) return;
    static constexpr double kOdd[5] = {1, 3, 11, 41, 153};
    static constexpr double kEven[5] = {1, 4, 15, 56, 209};
    // Five nodes give h = 2 and kOdd, so d = 3/11 * (3 * first pair - second pair). Six give h = 2
    // and kEven, so d = 3/15 * (4 * first pair - second pair); the opposite point is equally far
    // both ways and drops out.
    const int h = n < 10 ? (n - 1) / 2 : 4;
    const double* c = (n % 2 == 1 && n < 10) ? kOdd : kEven;

    std::vector<Point2D> d(static_cast<std::size_t>(n));
    // Indices run from -4 to n + 3, and % keeps the sign of a negative operand, hence the added n
    // before the second wrap.
    auto point = [&](int i) -> const Point3D& { return nodes[((i % n) + n) % n].start; };
    for (int i = 0; i < n; ++i) {
        double sx = 0.0, sy = 0.0;
        for (int k = 0; k < h; ++k) {
            const double sign = (k % 2 == 0) ? 1.0 : -1.0;
            const Point3D& a = point(i + 1 + k);
            const Point3D& b = point(i - 1 - k);
            sx += sign * c[h - 1 - k] * (a.x - b.x);
            sy += sign * c[h - 1 - k] * (a.y - b.y);
        }
        d[i] = Point2D{3.0 / c[h] * sx, 3.0 / c[h] * sy};
    }
    for (int i = 0; i < n; ++i) {
        nodes[i].startTangent.x = d[i].x;
        nodes[i].startTangent.y = d[i].y;
        nodes[i].endTangent.x = d[(i + 1) % n].x;
        nodes[i].endTangent.y = d[(i + 1) % n].y;
    }
    if (scale) scaleSplineTangents(spline, true);
}

void openSplineTangents(VertexListItem& spline, bool scale) {
    const int n = spline.vertexCount;
    CurveNode* nodes = nodesOf(spline);
    if (!nodes || n < 1) return;
    const int m = n + 1;
    std::vector<Point3D> p(static_cast<std::size_t>(m));
    for (int i = 0; i < n; ++i) p[i] = nodes[i].start;
    p[n] = nodes[n - 1].end;

    std::vector<Point2D> d(static_cast<std::size_t>(m));
    auto combine = [&](const int* row, int first, int divisor) {
        double sx = 0.0, sy = 0.0;
        for (int k = 0; k < std::min(m, 5); ++k) {
            sx += row[k] * p[first + k].x;
            sy += row[k] * p[first + k].y;
        }
        return Point2D{sx / divisor, sy / divisor};
    };
    if (m <= 5) {
        for (int j = 0; j < m; ++j) d[j] = combine(openRow(m, j), 0, kOpenDivisor[m]);
    } else {
        // Longer chains slide the five-point rows along, ignoring points further away. With m = 8,
        // tangents 0 to 2 use points 0 to 4, tangents 3 and 4 use windows starting at 1 and 2, and
        // tangents 5 to 7 use points 3 to 7. An inner window is centred on its tangent, so row 2
        // applies.
        for (int j = 0; j < 3; ++j) d[j] = combine(kOpenRows5[j], 0, 56);
        for (int j = 3; j <= m - 4; ++j) d[j] = combine(kOpenRows5[2], j - 2, 56);
        for (int r = 0; r < 3; ++r) d[m - 3 + r] = combine(kOpenRows5[2 + r], m - 5, 56);
    }
    for (int i = 0; i < n; ++i) {
        nodes[i].startTangent.x = d[i].x;
        nodes[i].startTangent.y = d[i].y;
        nodes[i].endTangent.x = d[i + 1].x;
        nodes[i].endTangent.y = d[i + 1].y;
    }
    if (scale) scaleSplineTangents(spline, false);
}

// Shortens the tangents of a node whose chord is short beside its neighbours, since tangents
// solved for equal steps can make such a piece overshoot. Both tangents of a node get one factor,
// so directions still agree across a join while lengths may differ. The stored values are
// multiplied in place, so this must follow a fresh solve.
void scaleSplineTangents(VertexListItem& spline, bool closed) {
    const int n = spline.vertexCount;
    CurveNode* nodes = nodesOf(spline);
    if (!nodes || n < 2) return;
    std::vector<double> lengths(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) lengths[i] = chordLength(nodes[i]);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        int chords = 1;
        if (i >= 1 || closed) {
            sum += lengths[(i - 1 + n) % n];
            ++chords;
        }
        if (i + 1 < n || closed) {
            sum += lengths[(i + 1) % n];
            ++chords;
        }
        // Chords that all have zero length give no factor; the tangents stay.
        if (sum + lengths[i] <= 0.0) continue;
        // The factor is the node's chord over the mean of the chords counted. Open chords of 1, 3
        // and 2 give 2 * 1 / 4 = 0.5, then 3 * 3 / 6 = 1.5 cut to 1, then 2 * 2 / 5 = 0.8, so a
        // long piece is not stretched.
        double factor = chords * lengths[i] / (sum + lengths[i]);
        if (factor > 1.0) factor = 1.0;
        factor = std::fabs(factor);
        nodes[i].startTangent.x *= factor;
        nodes[i].startTangent.y *= factor;
        nodes[i].endTangent.x *= factor;
        nodes[i].endTangent.y *= factor;
    }
}

void pointOnCurveNode(const CurveNode& node, double t, double& x, double& y) {
    const Point2D p = node.pointAt(t);
    x = p.x;
    y = p.y;
}

// No rows or columns are swapped: the used flags keep a pivot's row and column out of later
// searches, and the pivot column is cleared in finished rows too, so no back substitution is
// needed. Entries below kTolerance become zero, which keeps rounding residue from serving as a
// pivot.
bool solveLinearSystem(int n, double* a, double* rhs, double* solution) {
    if (n < 1 || n > 10 || !a || !rhs || !solution) return false;
    bool rowUsed[10] = {};
    bool colUsed[10] = {};
    int pivotColumnOfRow[10];
    for (int step = 0; step < n; ++step) {
        int pr = -1, pc = -1;
        double best = 0.0;
        for (int r = 0; r < n; ++r) {
            if (rowUsed[r]) continue;
            for (int c = 0; c < n; ++c) {
                if (colUsed[c]) continue;
                double& v = a[r * n + c];
                if (std::fabs(v) < kTolerance) {
                    v = 0.0;
                    continue;
                }
                if (std::fabs(v) > best) {
                    best = std::fabs(v);
                    pr = r;
                    pc = c;
                }
            }
        }
        if (pr < 0) return false;
        rowUsed[pr] = true;
        colUsed[pc] = true;
        pivotColumnOfRow[pr] = pc;
        const double pivot = a[pr * n + pc];
        for (int c = 0; c < n; ++c) a[pr * n + c] /= pivot;
        a[pr * n + pc] = 1.0;
        rhs[pr] /= pivot;
        for (int r = 0; r < n; ++r) {
            if (r == pr) continue;
            const double f = a[r * n + pc];
            if (f == 0.0) continue;
            for (int c = 0; c < n; ++c) {
                double v = a[r * n + c] - f * a[pr * n + c];
                if (std::fabs(v) <= kTolerance) v = 0.0;
                a[r * n + c] = v;
            }
            double v = rhs[r] - f * rhs[pr];
            if (std::fabs(v) <= kTolerance) v = 0.0;
            rhs[r] = v;
        }
    }
    // Row r was solved for the unknown of its pivot column, so a row that pivoted on column 2
    // supplies solution[2].
    for (int r = 0; r < n; ++r) solution[pivotColumnOfRow[r]] = rhs[r];
    return true;
}

// ---------------------------------------------------------------------------
// Chain simplification.

namespace {

// Chord-end parameters u_j (j = 0 .. k-2) of a sample polyline of k chords,
// from the running lengths of its chords: prefix[j] is the length of the
// first j chords.
void chordParametersFromLengths(const std::vector<double>& prefix, int k, std::vector<double>& u) {
    // prefix needs at least k + 1 entries. Chords of 1, 1 and 2 give u = 0.25 and 0.5; the final 1
    // is left out because the end point is met anyway. A total of zero yields zeros instead of a
    // division by zero.
    u.clear();
    const double total = prefix[static_cast<std::size_t>(k)];
    for (int j = 0; j + 1 < k; ++j)
        u.push_back(total > 0.0 ? prefix[static_cast<std::size_t>(j) + 1] / total : 0.0);
}

// A sample polyline with the running lengths of its chords.
struct ChordSamples {
    // Once a point is in, both vectors have the same size and prefix[j] is the length up to
    // points[j]. clear must come before the first add, as it supplies the leading 0 that add
    // builds on.
    std::vector<Point3D> points;
    std::vector<double> prefix;

    void clear() {
        points.clear();
        prefix.assign(1, 0.0);
    }
    void add(const Point3D& p) {
        if (!points.empty())
            prefix.push_back(prefix.back() + std::hypot(p.x - points.back().x, p.y - points.back().y));
        points.push_back(p);
    }
    // The chords between consecutive points.
    int chords() const { return static_cast<int>(points.size()) - 1; }
};

std::vector<double> chordParameters(const Point3D* pts, int k) {
    ChordSamples samples;
    samples.clear();
    for (int j = 0; j <= k; ++j) samples.add(pts[j]);
    std::vector<double> u;
    chordParametersFromLengths(samples.prefix, k, u);
    return u;
}

// The Hermite node from p0 (tangent direction (ta, tb)) to p1 (tangent
// direction (tc, td)) nearest the k - 1 inner chord ends in the least-squares
// sense, its tangents held to their directions.
bool fitNodeAtParameters(const CurveNode& first, const CurveNode& last, const Point3D* pts, int k,
                         const std::vector<double>& u, CurveNode& out) {
    const Point3D p0 = first.start;
    const Point3D p1 = last.end;
    const double ta = first.startTangent.x, tb = first.startTangent.y;
    const double tc = last.endTangent.x, td = last.endTangent.y;

    double sAA = 0, sAB = 0, sBB = 0, rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    for (int j = 0; j + 1 < k; ++j) {
        const HermiteBasis h = hermiteBasis(u[static_cast<std::size_t>(j)]);
        const Point3D& e = pts[j + 1];
        const double rx = e.x - p0.x * h.h00 - p1.x * h.h01;
        const double ry = e.y - p0.y * h.h00 - p1.y * h.h01;
        sAA += h.h10 * h.h10;
        sAB += h.h10 * h.h11;
        sBB += h.h11 * h.h11;
        rx0 += h.h10 * rx;
        ry0 += h.h10 * ry;
        rx1 += h.h11 * rx;
        ry1 += h.h11 * ry;
    }
    // The unknowns are the start tangent, the end tangent and two multipliers. The first four rows
    // are the normal equations in x and y; the last two demand tb * x[0] = ta * x[1] and td * x[2]
    // = tc * x[3], holding each tangent to its given line. A given tangent of zero leaves its row
    // empty, and the solver then refuses the system.
    double m[36] = {sAA, 0,   sAB, 0,   tb,  0,    //
                    0,   sAA, 0,   sAB, -ta, 0,    //
                    sAB, 0,   sBB, 0,   0,   td,   //
                    0,   sAB, 0,   sBB, 0,   -tc,  //
                    tb,  -ta, 0,   0,   0,   0,    //
                    0,   0,   td,  -tc, 0,   0};
    double rhs[6] = {rx0, ry0, rx1, ry1, 0, 0};
    double x[6];
    if (!solveLinearSystem(6, m, rhs, x)) return false;
    // The constraints fix a line but not a sense. A negative dot product means the best fit runs a
    // tangent backwards, which would reverse the curve at that end, so the fit counts as failed.
    if (x[0] * ta + x[1] * tb < 0.0 || x[2] * tc + x[3] * td < 0.0) return false;
    out = CurveNode{};
    out.start = p0;
    out.end = p1;
    out.startTangent = Point3D{x[0], x[1], 0.0};
    out.endTangent = Point3D{x[2], x[3], 0.0};
    return true;
}

bool nodeFitsAtParameters(const Point3D* pts, int k, const std::vector<double>& u, const CurveNode& node,
                          double tolerance) {
    for (int j = 0; j + 1 < k; ++j) {
        const Point2D q = node.pointAt(u[static_cast<std::size_t>(j)]);
        const double ax = std::fabs(q.x - pts[j + 1].x), ay = std::fabs(q.y - pts[j + 1].y);
        // The distance lies between the larger difference and the sum of
        // both: only one near the tolerance needs the (slow) hypot.
        if (ax > tolerance || ay > tolerance) return false;
        // With a tolerance of 1, differences of 0.5 and 0.4 pass here, while 0.8 and 0.7 pass both
        // single tests but fail at a hypot of 1.06. The 0.999 leaves room for rounding.
        if (ax + ay <= 0.999 * tolerance) continue;
        if (std::hypot(ax, ay) > tolerance) return false;
    }
    return true;
}

}  // namespace

// End points and tangent directions come from nodes r and b. The first and last samples count only
// towards the chord lengths.
bool fitNodeToChords(const VertexListItem& source, const VertexListItem& samples, int r, int b,
                     CurveNode& out) {
    const CurveNode* nodes = nodesOf(source);
    if (!nodes || b <= r || r < 0 || b >= source.vertexCount) return false;
    const int k = samples.vertexCount - 1;  // chords between consecutive sample points
    const Point3D* pts = listElements<Point3D>(samples.vertices, samples.vertexCount);
    if (!pts || k < 1) return false;
    return fitNodeAtParameters(nodes[r], nodes[b], pts, k, chordParameters(pts, k), out);
}

bool checkNodeFit(const VertexListItem& samples, const CurveNode& node, double tolerance) {
    const int k = samples.vertexCount - 1;
    if (k <= 1) return true;
    const Point3D* pts = listElements<Point3D>(samples.vertices, samples.vertexCount);
    if (!pts) return false;
    return nodeFitsAtParameters(pts, k, chordParameters(pts, k), node, tolerance);
}

// Works greedily: the run from node r is lengthened one source node at a time and the last
// accepted fit is kept. The first failure ends the run, even if a longer one might have fitted,
// and a node that cannot be merged is copied with its own tangents.
void buildSplineItem(const VertexListItem& source, VertexListItem& destination, double tolerance,
                     const unsigned char* keep) {
    const int n = source.vertexCount;
    const CurveNode* nodes = nodesOf(source);
    // The chord ends of the nodes r .. b grow by one node's four as b grows;
    // their parameters are computed once for the fit and its check.
    ChordSamples samples;
    std::vector<double> u;
    auto addQuarters = [&samples](const CurveNode& node) {
        for (int q = 1; q <= 4; ++q) {
            const Point2D p = node.pointAt(q * 0.25);
            samples.add(Point3D{p.x, p.y, 0.0});
        }
    };

    std::vector<CurveNode> output;
    output.reserve(101);
    int r = 0;
    while (nodes && r < n) {
        CurveNode current = nodes[r];
        int next = r + 1;
        bool merging = !(keep && keep[r]);
        if (merging && r + 1 < n) {
            samples.clear();
            samples.add(nodes[r].start);
            addQuarters(nodes[r]);
        }
        for (int b = r + 1; merging && b < n; ++b) {
            // Chord ends at t = 0.25, 0.5, 0.75, 1 of every node r .. b.
            addQuarters(nodes[b]);
            const int k = samples.chords();
            chordParametersFromLengths(samples.prefix, k, u);
            CurveNode fitted;
            if (!fitNodeAtParameters(nodes[r], nodes[b], samples.points.data(), k, u, fitted) ||
                !nodeFitsAtParameters(samples.points.data(), k, u, fitted, tolerance))
                break;
            current = fitted;
            next = b + 1;
            // A flagged node may close a run but not continue it, so its end point stays a join in
            // the result. One at the start of a run is copied alone.
            if (keep && keep[b]) break;
        }
        output.push_back(current);
        r = next;
    }

    // The output is complete and the source is not read again, so both may be the same list. A
    // source without usable nodes leaves the destination empty.
    destination.vertexCount = 0;
    for (int i = 0; i < static_cast<int>(output.size()); ++i) setCurveVertex(&destination, &output[i], i);
    destination.vertexCount = static_cast<int32_t>(output.size());
}

// ---------------------------------------------------------------------------
// Freehand fitting.

double fitNodeToPoints(const Point3D* points, int i0, int i1, CurveNode& out) {
    const Point3D& p0 = points[i0];
    const Point3D& p1 = points[i1];
    out = CurveNode{};
    out.start = p0;
    out.end = p1;
    const Point3D chord{p1.x - p0.x, p1.y - p0.y, 0.0};
    out.startTangent = chord;
    out.endTangent = chord;
    if (i1 - i0 <= 1) return 0.0;

    double total = 0.0;
    for (int k = i0 + 1; k <= i1; ++k) total += points[k].z;
    // Without a measured run the points have no parameters: keep the chord.
    if (!(total > 0.0)) return 0.0;

    std::vector<double> u(static_cast<std::size_t>(i1 - i0 + 1), 0.0);
    double run = 0.0;
    double s1010 = 0, s1011 = 0, s1111 = 0, rx10 = 0, rx11 = 0, ry10 = 0, ry11 = 0;
    // The loop takes in i1 to store its u of 1; both tangent weights are zero there, so the sums
    // do not change. Steps of 1, 1 and 2 give u = 0.25, 0.5 and 1. The z of point i0 is left out
    // because it leads in from the point before.
    for (int k = i0 + 1; k <= i1; ++k) {
        run += points[k].z;
        const double uk = run / total;
        u[k - i0] = uk;
        const HermiteBasis h = hermiteBasis(uk);
        const double rx = points[k].x - p0.x * h.h00 - p1.x * h.h01;
        const double ry = points[k].y - p0.y * h.h00 - p1.y * h.h01;
        s1010 += h.h10 * h.h10;
        s1011 += h.h10 * h.h11;
        s1111 += h.h11 * h.h11;
        rx10 += h.h10 * rx;
        rx11 += h.h11 * rx;
        ry10 += h.h10 * ry;
        ry11 += h.h11 * ry;
    }
    // x and y share one matrix and are solved apart. The right-hand sides go in negated, as for
    // equations written a * x + b * y + c = 0, and unless both succeed neither tangent changes.
    double t0x, t1x, t0y, t1y;
    // A refused system (too few or too clustered points) keeps the chord tangents.
    if (solveLinear2x2(s1010, s1011, -rx10, s1011, s1111, -rx11, t0x, t1x) == 1 &&
        solveLinear2x2(s1010, s1011, -ry10, s1011, s1111, -ry11, t0y, t1y) == 1) {
        out.startTangent = Point3D{t0x, t0y, 0.0};
        out.endTangent = Point3D{t1x, t1y, 0.0};
    }
    double worst = 0.0;
    for (int k = i0 + 1; k < i1; ++k) {
        const Point2D q = out.pointAt(u[k - i0]);
        worst = std::max(worst, std::hypot(q.x - points[k].x, q.y - points[k].y));
    }
    return worst;
}

void fitFreehandNodesWithin(const VertexListItem& stroke, VertexListItem& destination, double tolerance) {
    const int count = stroke.vertexCount;
    const Point3D* pts = listElements<Point3D>(stroke.vertices, count);
    if (!pts || count < 2) return;
    std::vector<CurveNode> fitted;
    int s = 0;
    while (s + 1 < count) {
        // A span begins with three chords, or what is left near the end, at the last point of the
        // span before, so consecutive nodes meet exactly. e is always past s, so the outer loop
        // advances; two points give one straight node.
        int e = std::min(s + 3, count - 1);
        CurveNode node;
        double deviation = fitNodeToPoints(pts, s, e, node);
        while (e + 1 < count && deviation < tolerance) {
            ++e;
            deviation = fitNodeToPoints(pts, s, e, node);
        }
        fitted.push_back(node);
        s = e;
    }
    // Nodes already in the destination stay in front. Writing the last new node first brings the
    // list to full length in one step; the storage pointer is taken after that, since growing may
    // move it, and the copy is skipped if the count is not as expected.
    const int first = destination.vertexCount;
    if (!fitted.empty())
        setCurveVertex(&destination, &fitted.back(), first + static_cast<int>(fitted.size()) - 1);
    if (nodesOf(destination) && destination.vertexCount == first + static_cast<int>(fitted.size())) {
        CurveNode* nodes = nodesOf(destination);
        for (std::size_t i = 0; i < fitted.size(); ++i) nodes[first + static_cast<int>(i)] = fitted[i];
    }
}

void fitFreehandNodes(const VertexListItem& stroke, VertexListItem& destination) {
    fitFreehandNodesWithin(stroke, destination, deviceToWorldLength(200.0));
}

// ---------------------------------------------------------------------------
// Terrain sampling step.

double terrainSplineStep(const VertexListItem& spline) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const double cap = siteExtent(minX, minY, maxX, maxY) ? 0.025 * ((maxX - minX) + (maxY - minY)) : 5.0;
    const int n = spline.vertexCount;
    const CurveNode* nodes = nodesOf(spline);
    double smallestZ = 1.0;  // level terrain unless a normal says otherwise
    int previous = -1;
    if (nodes) {
        for (double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const double x = f * n;
            if (!(x < n)) continue;
            // With four nodes the fractions pick nodes 0, 1, 2, 2 and 3, and the repeat is
            // skipped. A node is tried only at its middle, and one without a terrain normal there
            // does not affect the step.
            const int node = static_cast<int>(x);
            if (node == previous) continue;
            previous = node;
            const Point2D p = nodes[node].pointAt(0.5);
            Point3D normal;
            if (terrainNormalAt(p.x, p.y, normal)) smallestZ = std::min(smallestZ, normal.z);
        }
    }
    // acos is undefined outside -1 to 1, and rounding can push a unit normal past that. A z of 0.8
    // gives slope 0.75 and a step of 0.075 / 0.75 = 0.1.
    smallestZ = std::max(-1.0, std::min(1.0, smallestZ));
    const double slope = std::tan(std::acos(smallestZ));
    // Level terrain (no slope) needs no refinement: the cap applies.
    double step = slope > 0.0 ? 0.075 / slope : cap;
    if (step < 0.05) step = 0.05;
    // The cap comes last and so wins over the floor: a site whose width plus height is below 2
    // gets a step below 0.05.
    if (step > cap) step = cap;
    return step;
}

// ---------------------------------------------------------------------------
// Tool helpers.

void nearestDirection(double& x, double& y, int count, const double* directions) {
    if (!directions || count <= 0) return;
    int best = -1;
    double bestDeviation = kHugeValue;
    double bx = 0.0, by = 0.0;
    for (int i = 0; i < count; ++i) {
        double ux = directions[2 * i], uy = directions[2 * i + 1];
        const double len = std::hypot(ux, uy);
        if (len > 0.0) {
            ux /= len;
            uy /= len;
        }
        const double deviation = std::fabs(uy * x - ux * y);
        if (deviation < bestDeviation) {
            bestDeviation = deviation;
            best = i;
            bx = ux;
            by = uy;
        }
    }
    if (best >= 0) {
        x = bx;
        y = by;
    }
}

namespace {

// True when the angle (degrees) brought into [start, start + 360) is at most
// the end angle; false when either angle is not finite.
bool angleOnArc(double angleDeg, const CircleItem& arc) {
    // The end angle may lie past 360: with a start of 300 and an end of 400, an angle of 30
    // becomes 390 and is on the arc.
    double a = angleDeg;
    if (!wrapIntoPeriod(a, arc.startAngle, 360.0)) return false;
    return a <= arc.endAngle;
}

}  // namespace

// Tries the point of the circle in the input's direction, then the one opposite. If an arc
// contains neither, the candidate nearer to the arc is taken and, in that case alone, the input
// point is moved too, onto the line through the output and the centre. An input within 0.001 of
// the centre has no usable direction.
void snapToArcItem(Point2D& point, const CircleItem& item, Point2D& out) {
    const double dx = point.x - item.centre.x, dy = point.y - item.centre.y;
    const double d = std::hypot(dx, dy);
    if (d < 0.001) return;
    const double vx = dx * item.radius / d, vy = dy * item.radius / d;
    const Point2D plus{item.centre.x + vx, item.centre.y + vy};
    const Point2D minus{item.centre.x - vx, item.centre.y - vy};
    if (item.header.kind == Kind::Circle) {
        out = plus;
        return;
    }
    if (angleOnArc(std::atan2(vy, vx) * kRadToDeg, item)) {
        out = plus;
        return;
    }
    if (angleOnArc(std::atan2(-vy, -vx) * kRadToDeg, item)) {
        out = minus;
        return;
    }
    Point2D a = plus, b = minus;
    const double da = distanceToArcItem(a, item);
    const double db = distanceToArcItem(b, item);
    out = db < da ? b : a;
    double rx = item.centre.x - out.x, ry = item.centre.y - out.y;
    const double len = std::hypot(rx, ry);
    if (len > 0.0001) {
        rx /= len;
        ry /= len;
    }
    // Projection of the point onto the line through the output along the radial direction.
    const double norm2 = rx * rx + ry * ry;
    if (norm2 > 0.0) {
        const double t = ((point.x - out.x) * rx + (point.y - out.y) * ry) / norm2;
        point = Point2D{out.x + t * rx, out.y + t * ry};
    }
}

// ---------------------------------------------------------------------------
// Join repair.

namespace {

double manhattanLength(const CurveNode& node) {
    return std::fabs(node.end.x - node.start.x) + std::fabs(node.end.y - node.start.y);
}

// A temporary spline of the given nodes whose tangents are recomputed with
// smoothing; false when it could not be made.
bool retangentTemporary(const std::vector<CurveNode>& nodes, std::vector<CurveNode>& out) {
    // updateSplineTangents smooths in turn, so this can re-enter smoothSplineJoins one level
    // deeper. The result is copied out before the list is freed, which happens on failure as well.
    VertexListItem temp{};
    temp.header.kind = Kind::Spline;
    initVertexList(&temp);
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) setCurveVertex(&temp, &nodes[i], i);
    const bool ok = temp.vertexCount == static_cast<int>(nodes.size());
    if (ok) {
        updateSplineTangents(temp, true);
        const CurveNode* t = nodesOf(temp);
        out.assign(t, t + temp.vertexCount);
    }
    freeVertexList(&temp);
    return ok && !out.empty();
}

// Nested repairs of the temporary splines settle quickly; the limit only
// guards against pathological length patterns.
int joinRepairDepth = 0;
constexpr int kMaxJoinRepairDepth = 4;

}  // namespace

// Where one piece is over four times as long as its neighbour, a short chain is built with the
// long pieces cut to about the neighbour's size and its tangents are solved anew. Only the
// tangents at the short piece's other join are normally taken over. If a step fails, that join
// keeps its tangents.
void smoothSplineJoins(VertexListItem& spline) {
    const int n = spline.vertexCount;
    CurveNode* nodes = nodesOf(spline);
    if (!nodes || n < 3 || joinRepairDepth >= kMaxJoinRepairDepth) return;
    ++joinRepairDepth;
    const bool closed = isClosedChain(nodes, n);
    const int last = closed ? n - 1 : n - 2;
    for (int i = 0; i <= last; ++i) {
        CurveNode& a = nodes[i];
        CurveNode& b = nodes[(i + 1) % n];
        const double la = manhattanLength(a), lb = manhattanLength(b);
        if (la <= 0.0 || lb <= 0.0) continue;
        std::vector<CurveNode> temp, fitted;
        if (lb / la > 4.0 && (i >= 1 || closed)) {
            CurveNode& p = nodes[(i - 1 + n) % n];
            bool withQ = false;
            if (i > 1 || closed) {
                const CurveNode& q = nodes[(i - 2 + n) % n];
                const double lp = manhattanLength(p), lq = manhattanLength(q);
                CurveNode head, tail;
                if (lp > 0.0 && lq / lp > 4.0) {
                    if (!splitDinamicSegment(1.0 - lp / lq, q, head, tail)) continue;
                    temp.push_back(tail);
                } else {
                    temp.push_back(q);
                }
                withQ = true;
            }
            temp.push_back(p);
            temp.push_back(a);
            CurveNode head, tail;
            // With la = 1 and lb = 8 the cut is at 0.125, so the head of b is roughly as long as
            // a.
            if (!splitDinamicSegment(la / lb, b, head, tail)) continue;
            temp.push_back(head);
            if (!retangentTemporary(temp, fitted)) continue;
            // q, when present, takes index 0 and moves p and a up by one. The first node of an
            // open chain has no piece before it, so it is taken over whole, start tangent
            // included.
            const int ip = withQ ? 1 : 0;
            if (i - 1 == 0 && !closed)
                p = fitted[ip];
            else
                p.endTangent = fitted[ip].endTangent;
            a.startTangent = fitted[ip + 1].startTangent;
        } else if (la / lb > 4.0 && (i < n - 2 || closed)) {
            // The mirrored case: the chain is the tail of a, then b, c and possibly d or its head,
            // so b and c are fitted[1] and fitted[2], and the join between them is corrected.
            CurveNode& c = nodes[(i + 2) % n];
            CurveNode head, tail;
            if (!splitDinamicSegment(1.0 - lb / la, a, head, tail)) continue;
            temp.push_back(tail);
            temp.push_back(b);
            temp.push_back(c);
            if (i < n - 3 || closed) {
                const CurveNode& d = nodes[(i + 3) % n];
                const double lc = manhattanLength(c), ld = manhattanLength(d);
                CurveNode dHead, dTail;
                if (lc > 0.0 && ld / lc > 4.0) {
                    if (!splitDinamicSegment(lc / ld, d, dHead, dTail)) continue;
                    temp.push_back(dHead);
                } else {
                    temp.push_back(d);
                }
            }
            if (!retangentTemporary(temp, fitted)) continue;
            b.endTangent = fitted[1].endTangent;
            if (i + 2 == n - 1 && !closed)
                c = fitted[2];
            else
                c.startTangent = fitted[2].startTangent;
        }
    }
    // Failures in the loop use continue, not return, so the increment is undone here; a count left
    // raised would in time switch the repair off.
    --joinRepairDepth;
}
