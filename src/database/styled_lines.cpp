#include "database/styled_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/line_styles.h"
#include "geometry/kernel/construction.h"
#include "geometry/segment_pair_intersection.h"
#include "database/drawing_services.h"
#include "database/plotter_output.h"
#include "database/view_transform.h"
#include "platform/memory.h"

namespace {

constexpr int TargetScreen = 1;
constexpr int TargetPlotter = 4;
constexpr double DegreesToRadians = 0.017453292519944444;

double distance(Point2D a, Point2D b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Draws the elements from..to-1 from cur along u; the first one shortened by
// firstUsed.  cur ends after the last element walked.
void walkElements(const double* d, int from, int to, double firstUsed, Point2D u, Point2D& cur,
                  DashOutput& out) {
    for (int j = from; j < to; ++j) {
        double len = j == from ? d[j] - firstUsed : d[j];
        Point2D next{cur.x + u.x * len, cur.y + u.y * len};
        if (j % 2 == 0) {
            if (d[j] == 0.0)
                out.dot(cur);
            else
                out.piece(cur, next);
        }
        cur = next;
    }
}

void finishWith(int m, int finishMode, Point2D cur, Point2D end, DashOutput& out) {
    if (finishMode == 0 || m % 2 == 0) out.piece(cur, end);
}

// The dash list of a style; empty when it has none.
std::vector<double> dashesOf(const LineStyleRecord& style) {
    std::vector<double> d;
    if (!style.dashes || style.dashCount <= 0) return d;
    std::int64_t available = getHandleSize(style.dashes) / static_cast<std::int64_t>(sizeof(double));
    int n = static_cast<int>(std::min<std::int64_t>(style.dashCount, available));
    const double* p = handleData<double>(style.dashes);
    d.assign(p, p + n);
    return d;
}

// The current pen's style; null when its index is beyond the table.
const LineStyleRecord* currentStyle() { return lineStylePtr(currentPenStyle()); }

bool drawsDashed(const LineStyleRecord& style) {
    return currentPenStyle() != 0 && style.dashCount > 0 && currentViewZoom() >= 0.1;
}

void solidLine(double x0, double y0, double x1, double y1) {
    int target = currentOutputTarget();
    if (target == TargetScreen)
        drawWorldLine(x0, y0, x1, y1);
    else if (target == TargetPlotter)
        plotLine(x0, y0, x1, y1);
}

// The number of elements of type T that the item's vertex buffer really
// holds, at most its vertex count.
template <class T>
int usableVertexCount(const VertexListItem& item) {
    if (!item.vertices || item.vertexCount <= 0) return 0;
    std::int64_t available = getHandleSize(item.vertices) / static_cast<std::int64_t>(sizeof(T));
    return static_cast<int>(std::min<std::int64_t>(item.vertexCount, available));
}

// Whether node j of a curve is drawn under the feedback range (f, g).
bool curveNodeInFeedbackRange(int j, int f, int g) {
    if (g < 1) return j < 3 || j >= f;
    if (g < f) return j < g || j >= f;
    if (f < g) return j >= f && j < g;
    return false;  // f = g >= 1
}

// One node as chords: P0, the samples at t = k * step below 0.99, then P1.
void drawCurveNodeChords(const CurveNode& node, double step, bool dashed, const std::vector<double>& d,
                         DashState& state, DashOutput& out) {
    Point2D prev{node.start.x, node.start.y};
    auto chordTo = [&](Point2D next) {
        if (dashed)
            dashSegment(prev.x, prev.y, next.x, next.y, d.data(), static_cast<int>(d.size()), 1, state, out);
        else
            solidLine(prev.x, prev.y, next.x, next.y);
        prev = next;
    };
    // A step that is not positive would never reach the end of the node.
    if (step > 0.0)
        for (std::int64_t k = 1;; ++k) {
            const double t = static_cast<double>(k) * step;
            if (!(t < 0.99)) break;
            chordTo(node.pointAt(t));
        }
    chordTo(Point2D{node.end.x, node.end.y});
}

// Handle lines of one cubic piece (P0 -> P0 + T0/3, P1 -> P1 - T1/3) with the
// current pen, and type-4 markers at the two handle points.
void drawHandlePair(Point2D p0, Point2D t0, Point2D p1, Point2D t1, bool withMarkers, int markerColour) {
    constexpr int kHandleMarkerSize = 3;
    constexpr int kHandleMarkerType = 4;
    const Point2D h0{p0.x + t0.x / 3.0, p0.y + t0.y / 3.0};
    const Point2D h1{p1.x - t1.x / 3.0, p1.y - t1.y / 3.0};
    drawWorldLine(p0.x, p0.y, h0.x, h0.y);
    drawWorldLine(p1.x, p1.y, h1.x, h1.y);
    if (withMarkers) {
        drawPointMarker(h0.x, h0.y, kHandleMarkerSize, kHandleMarkerType, markerColour);
        drawPointMarker(h1.x, h1.y, kHandleMarkerSize, kHandleMarkerType, markerColour);
    }
}

bool plotsWhole(const ItemHeader* item) {
    if (currentOutputTarget() == TargetPlotter && currentPenStyle() == 0) {
        plotItem(item);
        return true;
    }
    return false;
}

}  // namespace

void TargetDashOutput::piece(Point2D a, Point2D b) { solidLine(a.x, a.y, b.x, b.y); }

bool TargetDashOutput::visibleBox(Point2D& lo, Point2D& hi) const {
    if (currentOutputTarget() != TargetScreen) return false;
    const Point2D p = deviceToWorld(-kDeviceLimit, kDeviceLimit),
                  q = deviceToWorld(kDeviceLimit, -kDeviceLimit);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    lo = {std::min(p.x, q.x), std::min(p.y, q.y)};
    hi = {std::max(p.x, q.x), std::max(p.y, q.y)};
    return true;
}

void TargetDashOutput::dot(Point2D a) {
    int target = currentOutputTarget();
    if (target == TargetScreen) {
        desktop::Point p = worldToDevice(a.x, a.y);
        setPixelClipped(p.x, p.y, currentPenColor());
    } else if (target == TargetPlotter) {
        plotPoint(a.x, a.y);
    }
}

namespace {

// The walk of the segment start -> end through the pattern (of length
// patternLength > 0) from the state, which it leaves at the segment's end.
void walkSegment(Point2D start, Point2D end, const double* d, int n, double patternLength, int finishMode,
                 DashState& state, DashOutput& out) {
    const double x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
    const double L = distance(start, end);
    Point2D u{0.0, 0.0};
    if (L > 1e-8) u = {(x1 - x0) / L, (y1 - y0) / L};
    Point2D cur = start;
    double consumed = 0.0;

    if (!(state.k == 0 && state.o == 0.0)) {
        double sum = 0.0;
        int last = n;
        for (int j = state.k; j < n; ++j) {
            sum += j == state.k ? d[j] - state.o : d[j];
            if (sum > L) {
                last = j;
                break;
            }
        }
        consumed = sum;
        walkElements(d, state.k, last, state.o, u, cur, out);
        if (last == state.k) {
            finishWith(state.k, finishMode, cur, end, out);
            state.o += distance(end, cur);
            return;
        }
        if (last < n) {
            finishWith(last, finishMode, cur, end, out);
            state.k = last;
            state.o = distance(end, cur);
            return;
        }
    }

    // A segment of no length has no direction to walk whole patterns along.
    const double whole = L > 1e-8 ? std::max(0.0, std::trunc((L - consumed) / patternLength)) : 0.0;
    for (double i = 0; i < whole; i += 1.0) walkElements(d, 0, n, 0.0, u, cur, out);

    // The remainder; a remainder of a whole pattern or more (rounding in the
    // count above) walks further whole patterns so the state stays in range.
    for (;;) {
        const double R = distance(end, cur);
        double prefix = 0.0;
        int last = n;
        for (int j = 0; j < n; ++j) {
            prefix += d[j];
            if (prefix > R) {
                last = j;
                break;
            }
        }
        walkElements(d, 0, last, 0.0, u, cur, out);
        if (last == n) {
            if (distance(end, cur) < R) continue;
            // No progress (the segment has no direction): end in element 0.
            finishWith(0, finishMode, cur, end, out);
            state = DashState{};
            return;
        }
        finishWith(last, finishMode, cur, end, out);
        state.k = last;
        state.o = distance(end, cur);
        return;
    }
}

// The state a distance t further along the pattern, each element taking the
// positions from its start up to (not including) its end, as the walk
// leaves it.
DashState advanced(const double* d, int n, double patternLength, DashState state, double t) {
    double prefix = 0.0;
    for (int j = 0; j < state.k; ++j) prefix += d[j];
    const double pos = std::fmod(prefix + state.o + t, patternLength);
    if (!(pos >= 0.0)) return DashState{};
    double start = 0.0;
    for (int j = 0; j < n; ++j) {
        if (start + d[j] > pos) return DashState{j, pos - start};
        start += d[j];
    }
    return DashState{};
}

// The part of a -> b inside the box, from ca to cb; false when no part is.
// A clipped end is put on the box's edge and the other coordinate follows
// the line from that edge, so that a line whose ends lie far beyond the box
// keeps its place where it crosses it.
bool clipToBox(Point2D a, Point2D b, Point2D lo, Point2D hi, Point2D& ca, Point2D& cb) {
    double t0 = 0.0, t1 = 1.0;
    int edge0 = -1, edge1 = -1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1) return false;
            if (r > t0) {
                t0 = r;
                edge0 = i;
            }
        } else {
            if (r < t0) return false;
            if (r < t1) {
                t1 = r;
                edge1 = i;
            }
        }
    }
    if (t0 > t1) return false;
    const double edges[4] = {lo.x, hi.x, lo.y, hi.y};
    const auto onEdge = [&](int i, Point2D end) {
        if (i < 0) return end;
        if (i < 2) return Point2D{edges[i], a.y + (edges[i] - a.x) * (dy / dx)};
        return Point2D{a.x + (edges[i] - a.y) * (dx / dy), edges[i]};
    };
    ca = onEdge(edge0, a);
    cb = onEdge(edge1, b);
    return true;
}

// Whether a pattern of the length can move the walker along at points of
// the segment's size: steps below the spacing of the coordinates' doubles
// would leave it where it is.
bool patternAdvances(Point2D a, Point2D b, double patternLength) {
    const double size = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    return patternLength > size * 0x1p-40;
}

}  // namespace

void dashSegment(double x0, double y0, double x1, double y1, const double* d, int n, int finishMode,
                 DashState& state, DashOutput& out) {
    const Point2D start{x0, y0}, end{x1, y1};
    double patternLength = 0.0;
    for (int j = 0; j < n; ++j) patternLength += d[j];
    const double L = distance(start, end);
    // Without a pattern of positive length the walker cannot advance, nor
    // along a segment whose length is not a number: solid.
    if (!d || n <= 0 || !(patternLength > 0.0) || !std::isfinite(L) || !std::isfinite(patternLength)) {
        out.piece(start, end);
        return;
    }
    // A state from another pattern is restarted rather than read out of range.
    if (state.k < 0 || state.k >= n || state.o < 0.0 || state.o > d[state.k]) state = DashState{};

    // Only the part that can show is walked: a segment reaching far beyond
    // the view would otherwise take a walk as long as it is.
    Point2D a = start, b = end;
    Point2D lo, hi;
    if (out.visibleBox(lo, hi) && !clipToBox(start, end, lo, hi, a, b)) {
        state = advanced(d, n, patternLength, state, L);
        return;
    }
    const bool whole = a.x == start.x && a.y == start.y && b.x == end.x && b.y == end.y;
    if (whole && patternAdvances(start, end, patternLength)) {
        walkSegment(start, end, d, n, patternLength, finishMode, state, out);
        return;
    }
    const DashState atEnd = advanced(d, n, patternLength, state, L);
    if (!patternAdvances(a, b, patternLength)) {
        out.piece(a, b);
        state = atEnd;
        return;
    }
    const double toA = distance(start, a), toB = distance(start, b);
    DashState walk = advanced(d, n, patternLength, state, toA);
    // Short of the segment's end, the element there is drawn on as a dash
    // is; a gap only when it runs to the end and the end is always drawn.
    const bool endShown = b.x == end.x && b.y == end.y;
    int mode = finishMode;
    if (!endShown) {
        const DashState atB = advanced(d, n, patternLength, state, toB);
        mode = finishMode == 0 && d[atB.k] - atB.o >= L - toB ? 0 : 1;
    }
    walkSegment(a, b, d, n, patternLength, mode, walk, out);
    state = endShown ? walk : atEnd;
}

void dashSegment(double x0, double y0, double x1, double y1, const LineStyleRecord& style, int finishMode,
                 DashState& state, DashOutput& out) {
    std::vector<double> d = dashesOf(style);
    dashSegment(x0, y0, x1, y1, d.data(), static_cast<int>(d.size()), finishMode, state, out);
}

int styledArcChordCount(double r, double startDeg, double endDeg) {
    double sweep = std::fabs(startDeg - endDeg);
    double length = sweep >= 1e-8 ? r * sweep * 3.14159265359 / 180.0 : 6.28318530718 * r;
    double chords = std::trunc(length * 0.5);
    if (!(chords >= 20.0)) return 20;
    // An absurd radius (a damaged record) must not overflow the count or
    // walk billions of chords: at most one million.
    return chords > 1e6 ? 1000000 : static_cast<int>(chords);
}

void dashArc(double cx, double cy, double r, double startDeg, double endDeg, const double* d, int n,
             DashOutput& out) {
    const double sweep = std::fabs(startDeg - endDeg);
    const int chords = styledArcChordCount(r, startDeg, endDeg);
    const double step = sweep >= 1e-8 ? sweep / chords : 360.0 / chords;
    double angle = std::min(startDeg, endDeg);
    Point2D prev{cx + r * std::cos(angle * DegreesToRadians), cy + r * std::sin(angle * DegreesToRadians)};
    DashState state;
    for (int i = 0; i < chords; ++i) {
        angle += step;
        Point2D next{cx + r * std::cos(angle * DegreesToRadians), cy + r * std::sin(angle * DegreesToRadians)};
        dashSegment(prev.x, prev.y, next.x, next.y, d, n, 1, state, out);
        prev = next;
    }
}

double currentViewZoom() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 1.0;
    DocumentViews* views = documentViews(doc);
    return views ? views->forMode(doc->viewKind).zoomX : 1.0;
}

void drawStyledLine(double x0, double y0, double x1, double y1) {
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    if (!drawsDashed(*style)) {
        solidLine(x0, y0, x1, y1);
        return;
    }
    DashState state;
    TargetDashOutput out;
    dashSegment(x0, y0, x1, y1, *style, 0, state, out);
}

void drawStyledLineWithPen(double x0, double y0, double x1, double y1, int colour, int style, double width) {
    selectPen(colour, style, width);
    drawStyledLine(x0, y0, x1, y1);
    restorePen();
}

void drawStyledArc(double cx, double cy, double r, double startDeg, double endDeg) {
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    if (drawsDashed(*style)) {
        std::vector<double> d = dashesOf(*style);
        TargetDashOutput out;
        dashArc(cx, cy, r, startDeg, endDeg, d.data(), static_cast<int>(d.size()), out);
        return;
    }
    int target = currentOutputTarget();
    if (target == TargetScreen)
        drawArc(cx, cy, r, std::min(startDeg, endDeg), std::max(startDeg, endDeg));
    else if (target == TargetPlotter)
        plotArcItem(cx, cy, r, startDeg, endDeg);
}

void drawStyledCircle(double cx, double cy, double r) { drawStyledArc(cx, cy, r, 0.0, 0.0); }

int drawStyledCurveWithPen(double cx, double cy, double r, double startDeg, double endDeg, int colour,
                           int style, double width) {
    if (colour < 0) return 0;
    selectPen(colour, style, width);
    drawStyledArc(cx, cy, r, startDeg, endDeg);
    restorePen();
    return 1;
}

void drawLineItemStyled(const LineItem& item) {
    if (plotsWhole(&item.header)) return;
    drawStyledLine(item.start.x, item.start.y, item.end.x, item.end.y);
}

void drawCircleItemStyled(const CircleItem& item) {
    if (plotsWhole(&item.header)) return;
    drawStyledCircle(item.centre.x, item.centre.y, item.radius);
}

void drawArcItemStyled(const CircleItem& item) {
    if (plotsWhole(&item.header)) return;
    drawStyledArc(item.centre.x, item.centre.y, item.radius, item.startAngle, item.endAngle);
}

void drawPolylineItemStyled(const VertexListItem& item) {
    if (plotsWhole(&item.header)) return;
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    const int n = usableVertexCount<Point3D>(item);
    if (n < 2) return;
    const Point3D* v = handleData<Point3D>(item.vertices);
    int first = currentDocument ? std::max(0, currentDocument->feedbackDrawFirst) : 0;
    const bool dashed = drawsDashed(*style);
    std::vector<double> d = dashesOf(*style);
    DashState state;
    TargetDashOutput out;
    for (int i = first + 1; i < n; ++i) {
        if (dashed)
            dashSegment(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, d.data(), static_cast<int>(d.size()), 0, state,
                        out);
        else
            solidLine(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y);
    }
}

void drawArcPolylineItemStyled(const VertexListItem& item) {
    if (plotsWhole(&item.header)) return;
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    const int n = usableVertexCount<ArcVertex>(item);
    if (n < 2) return;
    const ArcVertex* v = handleData<ArcVertex>(item.vertices);
    const int first = currentDocument ? std::max(0, currentDocument->feedbackDrawFirst) : 0;
    const bool dashed = drawsDashed(*style);
    std::vector<double> d = dashesOf(*style);
    DashState state;
    TargetDashOutput out;
    for (int i = first + 1; i < n; ++i) {
        const ArcVertex& prev = v[i - 1];
        const ArcVertex& cur = v[i];
        if (cur.radius <= 0.0) {
            if (dashed)
                dashSegment(prev.point.x, prev.point.y, cur.point.x, cur.point.y, d.data(),
                            static_cast<int>(d.size()), 1, state, out);
            else
                solidLine(prev.point.x, prev.point.y, cur.point.x, cur.point.y);
        } else if (std::fabs(cur.point.x - prev.point.x) > 1e-8 ||
                   std::fabs(cur.point.y - prev.point.y) > 1e-8) {
            // The arc section as an arc item with the polyline's settings; it
            // is dashed from a fresh pattern of its own.
            CircleItem arc;
            arc.header.kind = Kind::Arc;
            arc.props = item.props;
            arcFromArcVertices(prev, cur, arc);
            drawArcItemStyled(arc);
        }
    }
}

void drawCurveItemStyled(const VertexListItem& item, double step) {
    if (plotsWhole(&item.header)) return;
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    const int n = usableVertexCount<CurveNode>(item);
    if (n < 1) return;
    const CurveNode* nodes = handleData<CurveNode>(item.vertices);
    const int f = currentDocument ? currentDocument->feedbackDrawFirst : 0;
    const int g = currentDocument ? currentDocument->feedbackDrawLast : -1;
    const bool dashed = drawsDashed(*style);
    std::vector<double> d = dashesOf(*style);
    DashState state;
    TargetDashOutput out;
    for (int j = 0; j < n; ++j)
        if (curveNodeInFeedbackRange(j, f, g)) drawCurveNodeChords(nodes[j], step, dashed, d, state, out);
}

void drawCurveNodeStyled(const VertexListItem& item, int node, double step, DashState& state) {
    const LineStyleRecord* style = currentStyle();
    if (!style) return;
    if (node < 0 || node >= usableVertexCount<CurveNode>(item)) return;
    std::vector<double> d = dashesOf(*style);
    TargetDashOutput out;
    drawCurveNodeChords(handleData<CurveNode>(item.vertices)[node], step, drawsDashed(*style), d, state, out);
}

void drawCurveHandles(const VertexListItem& item, bool withMarkers) {
    const int n = usableVertexCount<CurveNode>(item);
    const CurveNode* nodes = n > 0 ? handleData<CurveNode>(item.vertices) : nullptr;
    for (int j = 0; j < n; ++j) {
        const CurveNode& c = nodes[j];
        drawHandlePair({c.start.x, c.start.y}, {c.startTangent.x, c.startTangent.y}, {c.end.x, c.end.y},
                       {c.endTangent.x, c.endTangent.y}, withMarkers, item.props.colour);
    }
}

void drawContourPieceHandles(const ContourPiece& piece, int colour, bool withMarkers) {
    bool marked = false;
    for (int i = 1; i < piece.vertexCount && !marked; ++i) {
        ContourVertex v;
        if (getContourPieceVertex(&piece, i, v)) marked = (v.flags & ContourVertexFlag::Bit16) != 0;
    }
    if (!marked) return;
    selectPen(colour, 0, 0.0);
    drawHandlePair(piece.start, piece.startTangent, piece.end, piece.endTangent, withMarkers, colour);
    restorePen();
}
