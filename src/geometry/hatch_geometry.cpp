/*
 * Fills a closed outline with parallel hatch segments, tests points against such an outline, and
 * finds a closed outline around a click by walking a graph of edges. Point lists live in handles
 * whose byte size is checked before they are read. The hatch sweep and the graph walk both keep
 * working marks inside their input: the sweep in the z of the outline points, the walk in the z of
 * graph points and the third field of edges. The outline search lists the edges left of the click,
 * then traces from the nearest one outwards until a walk closes with the right turning sense.
 */
#include "geometry/hatch_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/hatch_helpers.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/alerts.h"
#include "platform/memory.h"
#include "database/engine_services.h"

namespace {

// Points of a Handle that really holds `count` of them, else null.
Point3D* storedPoints(Handle h, int count) {
    if (!h || count <= 0) return nullptr;
    // Both factors are widened to 64 bits before multiplying, so a huge count cannot wrap to a
    // small byte size and pass the check.
    if (getHandleSize(h) < static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(Point3D))) return nullptr;
    return handleData<Point3D>(h);
}

// Replaces the hatch-line list by the given points.
void storeHatchPoints(HatchItem& fill, const std::vector<Point3D>& points) {
    const int n = static_cast<int>(points.size());
    if (!fill.hatchLines) fill.hatchLines = newHandle(0);
    if (!fill.hatchLines) {
        fill.hatchPointCount = 0;
        return;
    }
    setHandleSize(fill.hatchLines, n * static_cast<int32_t>(sizeof(Point3D)));
    // The size is read back after the resize, so points are copied only into a block that really
    // grew. Otherwise the count stays 0 and readers see no hatch lines.
    if (n > 0 && getHandleSize(fill.hatchLines) >= n * static_cast<int32_t>(sizeof(Point3D)))
        std::memcpy(handleData<Point3D>(fill.hatchLines), points.data(), points.size() * sizeof(Point3D));
    else if (n > 0) {
        fill.hatchPointCount = 0;
        return;
    }
    fill.hatchPointCount = n;
}

}  // namespace

// Each outline point gets its distance across the hatch direction, and each line sits at a
// multiple of the spacing. Walking the outline finds where it changes sides of the line; the
// crossings are sorted along the line and taken in pairs. Example: angle 0, spacing 4 and a square
// from (0,0) to (10,10) give distances of -10 to 0, so the lines are -8 and -4, which are the
// segments from x = 0 to x = 10 at y = 8 and y = 4.
bool buildHatchLines(HatchItem& fill, bool progress) {
    fill.hatchPointCount = 0;
    if (fill.hatchLines) setHandleSize(fill.hatchLines, 0);

    // Without a positive spacing the lines would never advance.
    if (!(fill.spacing > 0.0) || !std::isfinite(fill.spacing)) return false;

    const int m = fill.outlineCount - 1;  // distinct points of the closed outline
    Point3D* pts = storedPoints(fill.outline, fill.outlineCount);
    // Too few points is not a refusal: the list is already empty and the result is still true.
    if (m < 3 || !pts) return true;

    const double theta = fill.angle * (kHalfPi / 90.0);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // This value is the same for every point of one hatch line, while along orders the points on
    // that line.
    auto cross = [&](const Point3D& p) { return s * p.x - c * p.y; };
    auto along = [&](double x, double y) { return c * x + s * y; };

    double nuMin = kHugeValue, nuMax = -kHugeValue;
    for (int i = 0; i < m; ++i) {
        const double nu = cross(pts[i]);
        nuMin = std::min(nuMin, nu);
        nuMax = std::max(nuMax, nu);
    }

    // Lines lie on whole multiples of the spacing counted from the origin; the
    // first is the smallest one not below the lowest outline point.
    // Line numbers beyond 2^52 could no longer be counted one by one.
    constexpr double kLargestLineNumber = 4503599627370496.0;
    if (!(std::fabs(nuMin / fill.spacing) < kLargestLineNumber) ||
        !(std::fabs(nuMax / fill.spacing) < kLargestLineNumber))
        return false;
    double firstIndex = std::ceil(nuMin / fill.spacing);
    // The rounded quotient can put ceil one line off, so both neighbours are checked again with
    // the product that the loop itself uses.
    if (firstIndex * fill.spacing < nuMin) firstIndex += 1.0;
    if ((firstIndex - 1.0) * fill.spacing >= nuMin) firstIndex -= 1.0;

    // Begun only after the last early return, so that the end calls below always match it.
    if (progress) inputBarBeginProgress();

    std::vector<Point3D> result;
    std::vector<Point3D> crossings;
    const double range = nuMax - nuMin;
    // Multiplying k by the spacing keeps rounding errors from adding up over many lines. The upper
    // bound is exclusive, so no line is made through the highest outline point.
    for (double k = firstIndex;; k += 1.0) {
        const double v = k * fill.spacing;
        if (!(v < nuMax)) break;
        if (progress) {
            const int position = range > 0.0 ? static_cast<int>((v - nuMin) / range * 1000.0) : 0;
            (void)checkCancel(1000, position);
        }

        for (int i = 0; i < m; ++i) {
            const double d = cross(pts[i]) - v;
            // Side codes: 2 or -2 is off the line, 0 is within 0.0001 of it. The walk below
            // replaces a 0 by a smaller signed value that remembers the side the outline came
            // from.
            pts[i].z = std::fabs(d) < 0.0001 ? 0.0 : (d > 0.0 ? 2.0 : -2.0);
        }

        crossings.clear();
        int prev = 0;
        // An outline lying wholly on the line has no point off it; two rounds
        // are enough to leave every point behind.
        const int walkLimit = 2 * m + 1;
        // The walk goes on past one round until it stands on a point off the line, so that a run
        // of on-line points spanning the start is still resolved.
        for (int k2 = 1; (k2 <= m || std::fabs(pts[prev].z) < 2.0) && k2 <= walkLimit; ++k2) {
            const int cur = k2 % m;
            const double pc = pts[prev].z;
            const double cc = pts[cur].z;
            // A previous code of 0 occurs only at the start of the walk, before a point off the
            // line was met. Its side is unknown, so it is passed over and settled when the walk
            // comes round again.
            if (pc == 0.0 || (cc != 0.0 && (cc > 0.0) == (pc > 0.0))) {
                prev = cur;
            } else if (cc == 0.0) {
                // Half the previous code keeps the sign but drops below 2. An outline that touches
                // the line and turns back then gives no crossing, and one that passes through
                // gives exactly one.
                pts[cur].z = pc / 2.0;
                prev = cur;
            } else {
                if (std::fabs(pc) >= 2.0) {
                    const Point3D& a = pts[prev];
                    const Point3D& b = pts[cur];
                    double x = 0.0, y = 0.0;
                    // The edge as a2*x + b2*y + c2 = 0, to be solved together with the hatch line
                    // s*x - c*y - v = 0.
                    const double a2 = b.y - a.y;
                    const double b2 = -(b.x - a.x);
                    const double c2 = (b.x - a.x) * a.y - (b.y - a.y) * a.x;
                    if (solveLinear2x2(s, -c, -v, a2, b2, c2, x, y) == 1)
                        crossings.push_back(Point3D{x, y, along(x, y)});
                } else {
                    const Point3D& a = pts[prev];
                    // The outline changed sides through a point on the line, so that point is
                    // itself the crossing and nothing needs solving.
                    crossings.push_back(Point3D{a.x, a.y, along(a.x, a.y)});
                }
                prev = cur;
            }
        }

        // The z of a crossing is its position along the line, so neighbours after sorting enclose
        // the stretches inside the outline.
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Point3D& a, const Point3D& b) { return a.z < b.z; });
        // Only whole pairs make hatch segments; an unpaired crossing would
        // shift the pairing of every following line.
        const std::size_t paired = crossings.size() & ~static_cast<std::size_t>(1);
        result.insert(result.end(), crossings.begin(), crossings.begin() + static_cast<long>(paired));
    }

    if (progress) {
        inputBarEndProgress();
        inputBarClearPrompt();
    }
    storeHatchPoints(fill, result);
    return true;
}

bool pointInHatch(Point2D point, const HatchItem& fill) {
    return pointInPolygon(point, fill.outline, fill.outlineCount) >= 1;
}

// Starts at a point above the ray and compares each point with the last side that was not level. A
// vertex exactly level with the point therefore counts once when the outline passes through it and
// not at all when it only touches. For a square from (0,0) to (10,10) and the point (5,5), the
// edges cross at x = 0 and x = 10; only the first is to the left, so the result is 1.
int pointInOutlineParity(Point2D point, const HatchItem& fill) {
    const int m = fill.outlineCount - 1;
    const Point3D* pts = storedPoints(fill.outline, fill.outlineCount);
    if (m < 1 || !pts) return 0;

    int start = -1;
    for (int i = 0; i < m; ++i) {
        if (pts[i].y > point.y) {
            start = i;
            break;
        }
    }
    if (start < 0) return 0;

    int lastSign = 1;
    int count = 0;
    int previous = start;
    for (int step = 1; step <= m; ++step) {
        const int i = (start + step) % m;
        const int sign = pts[i].y > point.y ? 1 : (pts[i].y < point.y ? -1 : 0);
        if (sign * lastSign < 0) {
            lastSign = sign;
            const Point3D& a = pts[previous];
            const Point3D& b = pts[i];
            const double dy = b.y - a.y;
            if (dy != 0.0) {
                const double x = a.x + (point.y - a.y) * (b.x - a.x) / dy;
                if (x < point.x) ++count;
            }
        }
        previous = i;
    }
    return count % 2;
}

// ---------------------------------------------------------------------------
// Closed boundary around a clicked point.

namespace {

// An edge that meets the leftward ray at x. The x of its upper end decides between edges that meet
// the ray at the same place, and active is cleared once the crossing was tried.
struct RayCrossing {
    bool active = true;
    int edge = 0;
    double x = 0.0;
    double upperX = 0.0;
};

// One step of the walk: the edge taken, the point it reached, and the sum of turns up to there.
struct WalkEntry {
    int edge = 0;
    int point = 0;
    double turn = 0.0;
};

// Borrows the graph's own arrays, so marks written through it stay in the graph after the search.
struct GraphView {
    Point3D* points = nullptr;
    int pointCount = 0;
    IndexTriple* edges = nullptr;
    int edgeCount = 0;

    bool edgeValid(int e) const {
        const IndexTriple& t = edges[e];
        return t.first >= 0 && t.first < pointCount && t.second >= 0 && t.second < pointCount;
    }
};

constexpr double kVisitedMark = -1.0;

double turnAngleDeg(const Point3D& previous, const Point3D& current, const Point3D& next) {
    return sweepAngleDeg(previous, current, next) - 180.0;
}

std::vector<RayCrossing> findRayCrossings(const GraphView& g, Point2D click) {
    std::vector<RayCrossing> out;
    for (int e = 0; e < g.edgeCount; ++e) {
        if (!g.edgeValid(e)) continue;
        Point3D lo = g.points[g.edges[e].first];
        Point3D hi = g.points[g.edges[e].second];
        if (lo.y == hi.y) continue;
        if (lo.y > hi.y) std::swap(lo, hi);
        // The lower end counts and the upper end does not, so a vertex at click height joining an
        // edge below to one above is met once. Example: an edge from (0,0) to (4,8) and a click at
        // (10,2) cross at x = 1.
        if (lo.y == click.y && lo.x < click.x) {
            out.push_back(RayCrossing{true, e, lo.x, hi.x});
        } else if (click.y > lo.y && click.y < hi.y && (lo.x < click.x || hi.x < click.x)) {
            const double dy = hi.y - lo.y;
            if (std::fabs(dy) > kTolerance) {
                const double x = lo.x + (click.y - lo.y) * (hi.x - lo.x) / dy;
                if (x < click.x) out.push_back(RayCrossing{true, e, x, hi.x});
            }
        }
    }
    return out;
}

// Picks the nearest untried crossing to the left and retires it, so the caller's loop ends after
// at most one try per crossing.
int nextCrossing(std::vector<RayCrossing>& crossings, double& currentX) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(crossings.size()); ++i) {
        const RayCrossing& c = crossings[i];
        if (!c.active || c.x > currentX) continue;
        if (best < 0 || c.x > crossings[best].x ||
            (c.x == crossings[best].x && c.upperX > crossings[best].upperX))
            best = i;
    }
    if (best >= 0) {
        crossings[best].active = false;
        currentX = crossings[best].x;
    }
    return best;
}

// The usable edge at the point with the smallest turn, or -1.
int nextBoundaryEdge(const GraphView& g, int currentEdge, int previousPoint, int point, int& other,
                     double& turn) {
    int best = -1;
    double bestTurn = kHugeValue;
    for (int e = 0; e < g.edgeCount; ++e) {
        if (e == currentEdge || g.edges[e].third <= 0 || !g.edgeValid(e)) continue;
        int o;
        if (g.edges[e].first == point)
            o = g.edges[e].second;
        else if (g.edges[e].second == point)
            o = g.edges[e].first;
        else
            continue;
        const double t = turnAngleDeg(g.points[previousPoint], g.points[point], g.points[o]);
        // Strictly smaller, so the edge listed first wins between equal turns.
        if (t < bestTurn) {
            bestTurn = t;
            best = e;
            other = o;
        }
    }
    turn = bestTurn;
    return best;
}

// Depth-first walk from the upper end of the start edge back to its lower end, taking the smallest
// turn at each point. Edges stay marked as used even when the walk fails, so later walks cannot
// take them again.
bool traceFillBoundary(const GraphView& g, int startEdge, HatchItem& fill) {
    int upper = g.edges[startEdge].first;
    int goal = g.edges[startEdge].second;
    // Going up an edge that lies left of the click keeps the click on the right of the walk, which
    // gives the sign of the turn sum its meaning.
    if (g.points[upper].y < g.points[goal].y) std::swap(upper, goal);
    g.edges[startEdge].third = -1;
    g.points[upper].z = kVisitedMark;
    g.points[goal].z = kVisitedMark;

    std::vector<WalkEntry> stack;
    stack.push_back(WalkEntry{startEdge, upper, 0.0});
    // Every push uses up an edge, so the walk ends within edgeCount steps.
    while (!stack.empty()) {
        const WalkEntry top = stack.back();
        const int previousPoint = stack.size() >= 2 ? stack[stack.size() - 2].point : goal;
        int other = -1;
        double turn = 0.0;
        const int e = nextBoundaryEdge(g, top.edge, previousPoint, top.point, other, turn);
        // Dead end: step back one point. Each entry carries its own sum, so nothing has to be
        // subtracted.
        if (e < 0) {
            stack.pop_back();
            continue;
        }
        const double sum = top.turn + turn;
        stack.push_back(WalkEntry{e, other, sum});
        g.edges[e].third = -1;
        g.points[other].z = kVisitedMark;
        if (other == goal) {
            // The corner at the goal is not in the sum, so a square adds up three of its four
            // turns. A sum that is not negative rejects the ring, and the caller goes on to the
            // next crossing.
            if (sum >= 0.0) return false;
            int n = fill.outlineCount;
            for (const WalkEntry& w : stack) {
                const Point3D& p = g.points[w.point];
                setHatchPoint(&fill, Point3D{p.x, p.y, 0.0}, n++, 0);
            }
            fill.outlineCount = n;
            return true;
        }
    }
    return false;
}

}  // namespace

bool buildFillOutline(Point2D click, FillGraph graph, HatchItem& fill) {
    if (!graph.points || !graph.edges) return false;
    GraphView g;
    g.pointCount = graph.points->vertexCount;
    g.edgeCount = graph.edges->vertexCount;
    g.points = storedPoints(graph.points->vertices, g.pointCount);
    if (!g.points || g.edgeCount <= 0 || !graph.edges->vertices ||
        getHandleSize(graph.edges->vertices) < g.edgeCount * static_cast<int32_t>(sizeof(IndexTriple)))
        return false;
    g.edges = handleData<IndexTriple>(graph.edges->vertices);

    std::vector<RayCrossing> crossings = findRayCrossings(g, click);
    double currentX = click.x;
    // The fill may already hold outline points; the new ring is appended after them and must be
    // closed with its own first point.
    const int firstOutline = fill.outlineCount;
    for (;;) {
        const int c = nextCrossing(crossings, currentX);
        if (c < 0) return false;
        if (traceFillBoundary(g, crossings[c].edge, fill)) break;
    }
    Point3D first;
    getHatchPoint(&fill, first, firstOutline, 0);
    setHatchPoint(&fill, first, fill.outlineCount, 0);
    return true;
}
