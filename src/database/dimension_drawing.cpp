/*
 * Draws a dimension piece by piece on whichever output is current. drawDimensionPieces picks the
 * pieces and their order from the sub-kind and asks the caller's predicate before each one. The
 * piece functions compute points from the record and hand them to drawDimensionSegment,
 * drawDimensionArc or the marker functions; the first two draw with the selected pen or, during an
 * export, build a temporary item for the shared sink. The record must be laid out beforehand,
 * since its text box, state bits and angles are only read here. dimensionMarkerShapeClass decides
 * how a line meets its markers.
 */
#include "database/dimension_drawing.h"

#include <cmath>

#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/styled_lines.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "database/dimension_text.h"
#include "geometry/kernel/construction.h"
#include "geometry/dimension_helpers.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/segment_pair_intersection.h"
#include "database/drawing_services.h"

namespace {

constexpr double kTiny = 1e-8;
constexpr double kItemMargin = 0.05;
constexpr int kNotXorPen = 10;
// The getDimensionMode value for text that sits in the line, so that the line is broken around it.
constexpr int kCentredText = 2;
constexpr double kHalfPi = 1.570796326795;
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;

DimensionExportSink* exportSink = nullptr;

bool exporting() { return currentOutputTarget() == kOutputDimensionExport; }
bool plotting() { return currentOutputTarget() == kOutputPlotting; }

Point2D xy(const Point3D& p) { return Point2D{p.x, p.y}; }
Point2D add(Point2D a, Point2D v, double f) { return Point2D{a.x + f * v.x, a.y + f * v.y}; }
Point2D sub(Point2D a, Point2D b) { return Point2D{a.x - b.x, a.y - b.y}; }
Point2D turnLeft(Point2D v) { return Point2D{-v.y, v.x}; }
// Points no more than 1e-8 apart give the zero vector, and offsets along it then stay where they
// started.
Point2D unitFrom(Point2D from, Point2D to) { return normalizeVector2D(sub(to, from)); }

void exportPiece(ItemKind kind, const ItemHeader& item) {
    if (exportSink) exportSink->exportItem(kind, item);
}

// Erasing replaces the piece's own colour with 0; drawing and highlighting keep it.
int penColour(int mode, int colour) { return mode == kDimensionErase ? 0 : colour; }

// Selects a solid pen of the colour for the screen or plotter pieces; the
// export needs none.
class PiecePen {
public:
    // The answer is kept in selected_, so the destructor restores a pen exactly when one was
    // selected here, whatever the output target is by then.
    PiecePen(int mode, int colour) : selected_(!exporting()) {
        if (selected_) selectPen(penColour(mode, colour), 0, 0.0);
    }
    ~PiecePen() {
        if (selected_) restorePen();
    }
    // A copy would restore the pen a second time.
    PiecePen(const PiecePen&) = delete;
    PiecePen& operator=(const PiecePen&) = delete;

private:
    bool selected_;
};

// A piece drawn directly with the selected pen (never exported).
void penPiece(Point2D a, Point2D b) { drawStyledLine(a.x, a.y, b.x, b.y); }

// The marker kind the dimension draws: elevation dimensions always show the
// benchmark, an export always the long open arrowhead.
int effectiveMarkerKind(const DimensionRecord& d) {
    // Tested first, so an exported elevation dimension gets the arrowhead too and not the
    // benchmark.
    if (exporting()) return DimensionMarker::LongOpenArrow;
    if (d.props.flags & DimensionSubKind::Elevation) return DimensionMarker::Benchmark;
    return d.markerKind;
}

// Takes the stored marker kind, not the effective one; during an export dimensionArrowFactor
// ignores the kind, so the two cannot disagree.
double markerLength(const DimensionRecord& d) { return dimensionArrowFactor(d.markerKind, d.markerSize); }

// The mean of the four corners is the middle of the box at any text rotation.
Point2D boxCentre(const DBox& box) {
    return Point2D{(box.corner[0].x + box.corner[1].x + box.corner[2].x + box.corner[3].x) / 4,
                   (box.corner[0].y + box.corner[1].y + box.corner[2].y + box.corner[3].y) / 4};
}

// The two dimension line ends with S of the smaller x (then the smaller y).
void orderedEnds(const DimensionRecord& d, Point2D& S, Point2D& E) {
    // For distinct ends, the direction from S to E then points to the right, or straight up on a
    // vertical line: p1 (5, 0) and p2 (2, 0) give S (2, 0).
    const bool swap = d.p2.x < d.p1.x || (d.p2.x == d.p1.x && d.p2.y < d.p1.y);
    S = swap ? xy(d.p2) : xy(d.p1);
    E = swap ? xy(d.p1) : xy(d.p2);
}

// --- markers -------------------------------------------------------------

void drawTemporaryLine(const DimensionRecord& d, int mode, Point2D a, Point2D b, int colour) {
    if (exporting()) {
        drawDimensionSegment(d, a, b, colour);
        return;
    }
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;  // also when the document has no default of the kind
    line.props.colour = colour;
    line.props.lineStyle = 0;
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    redrawItem(&line.header, mode, kItemMargin);
}

// Not reached while exporting, because the marker is then the long open arrowhead, which
// drawArrowhead makes of two lines.
void drawTemporaryTriangle(int mode, Point2D tip, Point2D w1, Point2D w2, int colour) {
    VertexListItem poly;
    initItemFromDefaults(Kind::Polyline, &poly.header, false);
    poly.header.kind = Kind::Polyline;  // also when the document has no default of the kind
    poly.props.colour = colour;
    poly.props.lineStyle = 0;
    const Point2D ring[4] = {tip, w1, w2, tip};
    for (int i = 0; i < 4; ++i) {
        const Point3D v{ring[i].x, ring[i].y, 0.0};
        setCurveVertex(&poly, &v, i);
    }
    redrawItem(&poly.header, mode, kItemMargin);
    // The vertices belong to this temporary item, so they are released only after it has been
    // drawn.
    freeVertexList(&poly);
}

// The base lies L behind the tip and the wing points s / 2 to either side of it: tip (0, 0), dir
// (1, 0), L 5 and s 2 give wings (-5, 1) and (-5, -1). With markers outside the base moves to (5,
// 0), so the head points back from beyond the line's end.
void drawArrowhead(const DimensionRecord& d, int mode, int kind, Point2D tip, Point2D dir, int colour) {
    const double s = d.markerSize, L = markerLength(d);
    // Angular dimensions are left out because angularMarkerBases has already chosen the side of
    // the from-point; flipping here would turn the marker round again.
    const bool flipped = kind != DimensionMarker::PointedTag && (d.state & DimensionState::MarkersOutside) &&
                         dimensionSubKind(d.props.flags) != DimensionSubKind::Angular;
    const Point2D n = turnLeft(dir);
    const Point2D base = add(tip, dir, flipped ? L : -L);
    const Point2D w1 = add(base, n, s / 2), w2 = add(base, n, -s / 2);
    // A plot gets a closed outline for open and filled heads alike, in draw mode whatever mode was
    // passed.
    if (plotting()) {
        drawTemporaryTriangle(kDimensionDraw, tip, w1, w2, colour);
        return;
    }
    switch (kind) {
    case DimensionMarker::ClosedArrow:
    case DimensionMarker::LongClosedArrow:
        drawTemporaryTriangle(mode, tip, w1, w2, colour);
        break;
    case DimensionMarker::FilledArrow:
    case DimensionMarker::LongFilledArrow:
        drawFilledTriangle(tip, w1, w2, tip, colour);
        break;
    default:
        drawTemporaryLine(d, mode, tip, w1, colour);
        drawTemporaryLine(d, mode, tip, w2, colour);
        break;
    }
}

void drawCircleMarker(const DimensionRecord& d, int kind, Point2D tip, Point2D dir, int colour) {
    const double r = d.markerSize / 2;
    const double width = d.props.penWidth;
    if (kind == DimensionMarker::FilledCircle) {
        drawFilledPie(tip.x, tip.y, r, 0.0, 0.0, colour, colour);
        return;
    }
    drawStyledCurveWithPen(tip.x, tip.y, r, 0.0, 0.0, colour, 0, width);
    const Point2D n = turnLeft(dir);
    if (kind == DimensionMarker::CrossedCircle) {
        const Point2D a = add(tip, dir, r), b = add(tip, dir, -r);
        const Point2D c = add(tip, n, r), e = add(tip, n, -r);
        drawStyledLineWithPen(a.x, a.y, b.x, b.y, colour, 0, width);
        drawStyledLineWithPen(c.x, c.y, e.x, e.y, colour, 0, width);
    } else if (kind == DimensionMarker::Benchmark) {
        // Two opposite quarters are filled, counted from the marker's direction: for dir (1, 0)
        // they run from 0 to 90 and from 180 to 270 degrees. atan2 gives negative angles below the
        // x axis, so these are first raised by a full turn.
        double a = std::atan2(dir.y, dir.x);
        if (a < 0.0) a += kTwoPi;
        drawFilledPie(tip.x, tip.y, r, a, a + kHalfPi, colour, colour);
        drawFilledPie(tip.x, tip.y, r, a + kPi, a + kPi + kHalfPi, colour, colour);
    }
}

// --- linear dimension line -------------------------------------------------

// Geometry of a linear dimension line shared by its drawing rules.
struct LinearLine {
    // S and E come from orderedEnds and u is the unit vector from S to E; L is the marker length,
    // W the text width and shape the class from dimensionMarkerShapeClass.
    Point2D S, E, u;
    double L = 0.0, W = 0.0;
    int shape = 0;
    bool markersOutside = false;
    int colour = 0;
};

void piece(const DimensionRecord& d, const LinearLine& g, Point2D a, Point2D b) {
    drawDimensionSegment(d, a, b, g.colour);
}

// The two lines of the pointed tag, L to either side of the dimension line.
void tagLines(const DimensionRecord& d, const LinearLine& g, Point2D from, Point2D to) {
    const Point2D n = turnLeft(g.u);
    piece(d, g, add(from, n, g.L), add(to, n, g.L));
    piece(d, g, add(from, n, -g.L), add(to, n, -g.L));
}

// Breaks the line around the text. GS and GE lie half a text width from the box centre, towards S
// and towards E: S (0, 0), E (100, 0), centre (50, 0) and W 20 give GS (40, 0) and GE (60, 0).
// With L 5, class 1 and markers inside, the pieces then run from 5 to 40 and from 95 to 60.
void centredTextLine(const DimensionRecord& d, const LinearLine& g) {
    const Point2D C = boxCentre(d.text.box);
    const Point2D GE = add(C, unitFrom(g.S, C), g.W / 2), GS = add(C, unitFrom(g.E, C), g.W / 2);
    const Point2D S = g.S, E = g.E, u = g.u;
    const double L = g.L;
    switch (g.shape) {
    case 1:
        // Outside markers take up the stretch from each end to L beyond it, so the line may reach
        // S and E, and a tail of L / 2 follows behind each marker.
        if (g.markersOutside) {
            piece(d, g, S, GS);
            piece(d, g, E, GE);
            piece(d, g, add(S, u, -1.5 * L), add(S, u, -L));
            piece(d, g, add(E, u, L), add(E, u, 1.5 * L));
        } else {
            piece(d, g, add(S, u, L), GS);
            piece(d, g, add(E, u, -L), GE);
        }
        break;
    case 2:
        // Class 2 has the length factor 0.5, which makes L equal to the radius in
        // drawCircleMarker: the line stops at the rim and a short tail starts at the opposite rim.
        piece(d, g, add(E, u, -L), GE);
        piece(d, g, add(S, u, L), GS);
        piece(d, g, add(S, u, -L), add(S, u, -1.5 * L));
        piece(d, g, add(E, u, L), add(E, u, 1.5 * L));
        break;
    case 3:
        tagLines(d, g, add(S, u, L), add(E, u, -L));
        break;
    case 4:
        // Class 4 runs through each end without a gap and stops 1.5 L past it.
        piece(d, g, add(E, u, 1.5 * L), GE);
        piece(d, g, add(S, u, -1.5 * L), GS);
        break;
    default:
        // Class 0 runs right up to the tip, so with outside markers it continues from the end
        // itself and not from L beyond it.
        piece(d, g, E, GE);
        piece(d, g, S, GS);
        if (g.markersOutside) {
            piece(d, g, add(S, u, -1.5 * L), S);
            piece(d, g, E, add(E, u, 1.5 * L));
        }
        break;
    }
}

// Follows the same classes as centredTextLine, but without the gap for the text.
void insideTextLine(const DimensionRecord& d, const LinearLine& g) {
    const Point2D S = g.S, E = g.E, u = g.u;
    const double L = g.L;
    switch (g.shape) {
    case 1:
        if (g.markersOutside) {
            piece(d, g, S, E);
            piece(d, g, add(S, u, -1.5 * L), add(S, u, -L));
            piece(d, g, add(E, u, L), add(E, u, 1.5 * L));
        } else {
            piece(d, g, add(S, u, L), add(E, u, -L));
        }
        break;
    case 2:
        piece(d, g, add(S, u, L), add(E, u, -L));
        piece(d, g, add(S, u, -L), add(S, u, -1.5 * L));
        piece(d, g, add(E, u, L), add(E, u, 1.5 * L));
        break;
    case 3:
        tagLines(d, g, add(S, u, L), add(E, u, -L));
        break;
    case 4:
        piece(d, g, add(S, u, -1.5 * L), add(E, u, 1.5 * L));
        break;
    default:
        piece(d, g, S, E);
        if (g.markersOutside) {
            piece(d, g, add(S, u, -1.5 * L), S);
            piece(d, g, E, add(E, u, 1.5 * L));
        }
        break;
    }
}

// Handles text beyond one end of the line. X is the end nearer the text and Y the other, wX and wY
// point outward from them, and R is how far the line runs past X.
void outsideTextLine(const DimensionRecord& d, const LinearLine& g, bool centred) {
    Point2D f0 = d.text.box.corner[0], f3 = d.text.box.corner[3];
    projectPointOnLine(f0, g.S, g.E);
    projectPointOnLine(f3, g.S, g.E);
    const bool onE = std::hypot(f0.x - g.E.x, f0.y - g.E.y) < std::hypot(f0.x - g.S.x, f0.y - g.S.y);
    const Point2D X = onE ? g.E : g.S, Y = onE ? g.S : g.E;
    const Point2D wX = onE ? g.u : scaleVector2D(g.u, -1.0), wY = scaleVector2D(wX, -1.0);
    double R = std::max(std::hypot(f0.x - X.x, f0.y - X.y), std::hypot(f3.x - X.x, f3.y - X.y));
    // Centred text takes the place of the line, which therefore stops one text width earlier: a
    // farther corner 30 past X and W 20 leave R 10. The twin lines of class 3 keep the full
    // length.
    if (centred && g.shape != 3) R -= g.W;
    const double L = g.L;
    switch (g.shape) {
    case 1:
    case 2:
        if (g.shape == 1)
            piece(d, g, g.S, g.E);
        else
            piece(d, g, add(g.S, g.u, L), add(g.E, g.u, -L));
        // Y gets only the tail behind its marker, while on the text's side the line goes on from L
        // to R.
        piece(d, g, add(Y, wY, 1.5 * L), add(Y, wY, L));
        piece(d, g, add(X, wX, R), add(X, wX, L));
        break;
    case 3:
        tagLines(d, g, add(Y, wY, -L), add(X, wX, R));
        break;
    default:
        piece(d, g, add(Y, wY, 1.5 * L), add(X, wX, R));
        break;
    }
}

// --- angular arcs -----------------------------------------------------------

double angularDistance(double a, double b) {
    // Measured the short way round: 350 and 10 degrees differ by 340, which becomes 20.
    double dist = std::fabs(foldDegrees(a) - foldDegrees(b));
    return dist > 180.0 ? 360.0 - dist : dist;
}

// Adds the short pieces beyond the sweep where angularOuterArcs is not used. Class 2 gets an arc
// from alpha to 2 alpha past each end; classes 0 and 1 get straight tangents, and only with
// markers outside.
void angularStubs(const DimensionRecord& d, int shape, double alpha) {
    if (shape == 2) {
        drawDimensionArc(d, d.startAngle - 2 * alpha, d.startAngle - alpha);
        drawDimensionArc(d, d.endAngle + alpha, d.endAngle + 2 * alpha);
        return;
    }
    if (shape > 1 || !(d.state & DimensionState::MarkersOutside)) return;
    const double L = markerLength(d);
    const Point2D c = xy(d.p3), p1 = xy(d.p1), p2 = xy(d.p2);
    // Both tangents lead out of the sweep, clockwise at p1 and counter-clockwise at p2. For p1 to
    // the right of the centre, the vector to the centre is (-1, 0), and turned left it is (0, -1).
    const Point2D t1 = turnLeft(unitFrom(p1, c)), t2 = turnLeft(unitFrom(c, p2));
    const double from = shape == 1 ? L : 0.0;
    drawDimensionSegment(d, add(p1, t1, from), add(p1, t1, 1.5 * L), d.lineColour);
    drawDimensionSegment(d, add(p2, t2, from), add(p2, t2, 1.5 * L), d.lineColour);
}

// Continues the arc past both ends when the markers lie outside. e is the reach in degrees, and a
// and b are where the pieces begin; classes 1 and 2 leave alpha free for the marker. With end
// angle 60, alpha 4 and class 1, the piece runs from 64 to 66.
void angularOuterArcs(const DimensionRecord& d, int shape, double alpha) {
    double e = 1.5 * alpha, a = d.startAngle, b = d.endAngle;
    if (shape == 1 || shape == 2) {
        a = d.startAngle - alpha;
        b = d.endAngle + alpha;
        if (shape == 2) e = 2 * alpha;
    } else if (shape == 4) {
        e = 0.5 * alpha;
    }
    double startFar = d.startAngle - e, endFar = d.endAngle + e;
    if (!(d.state & DimensionState::TextInside)) {
        const Point3D c{d.p3.x, d.p3.y, 0.0};
        const Point2D T{d.text.box.x, d.text.box.y};
        const bool endSide = isNearerSweepEnd(vectorAngleDeg(c, Point3D{T.x, T.y, 0.0}), d.startAngle,
                                              d.endAngle);
        // Turned left, v points along the circle away from the sweep: the outward radius gives
        // counter-clockwise on the end side, the inward one clockwise on the start side. Q is thus
        // half a text width further out than T.
        const Point2D v = endSide ? unitFrom(xy(d.p3), T) : unitFrom(T, xy(d.p3));
        const Point2D Q = add(T, turnLeft(v), d.text.box.width / 2);
        const double reach = vectorAngleDeg(c, Point3D{Q.x, Q.y, 0.0});
        // The text's reach replaces the usual one only when it is farther from the sweep than e.
        // With end angle 60 and e 6, a reach of 80 gives an arc to 80, while 63 leaves it at 66.
        if (!endSide && angularDistance(reach, d.startAngle) > e) startFar = reach;
        if (endSide && angularDistance(reach, d.endAngle) > e) endFar = reach;
    }
    // startFar may be larger than a when the arc crosses zero; drawDimensionArc then raises a, so
    // 350 to 10 is drawn as 350 to 370.
    drawDimensionArc(d, startFar, a);
    drawDimensionArc(d, b, endFar);
}

// The from-points of the two angular markers.
void angularMarkerBases(const DimensionRecord& d, Point2D& F1, Point2D& F2) {
    const double L = markerLength(d);
    const Point2D c = xy(d.p3), p1 = xy(d.p1), p2 = xy(d.p2);
    if (L <= d.radius && d.radius > kTiny) {
        // The from-point is one chord of length L away from a tip on the circle, so the base of
        // the arrowhead, L behind the tip, falls on the circle as well.
        const double delta = markerSweepRadians(L, d.radius);
        const bool outside = d.state & DimensionState::MarkersOutside;
        const double f1 = d.startAngle * kDegToRad + (outside ? -delta : delta);
        const double f2 = d.endAngle * kDegToRad + (outside ? delta : -delta);
        F1 = Point2D{c.x + d.radius * std::cos(f1), c.y + d.radius * std::sin(f1)};
        F2 = Point2D{c.x + d.radius * std::cos(f2), c.y + d.radius * std::sin(f2)};
        return;
    }
    // A marker that does not fit the circle points along the tangent. Up to 180 degrees both
    // from-points lie outside the sweep, for a wider one inside it. Their distance does not
    // matter, because drawDimensionArrow normalizes the direction.
    const double wide = d.endAngle - d.startAngle > 180.0 ? 1.0 : -1.0;
    F1 = add(p1, turnLeft(sub(p1, c)), wide);
    F2 = add(p2, turnLeft(sub(p2, c)), -wide);
}

// The predicate is asked with the stored colours even when erasing; the erase colour is put in
// only for the drawing itself. The cross arms are one marker size long, twice the radius of the
// benchmark at their centre.
void drawElevation(const DimensionRecord& d, int mode, const std::function<bool(int)>& take) {
    const double s = d.markerSize;
    if (take(d.markerColour)) drawDimensionArrow(d, mode, d.p1.x, d.p1.y, d.p1.x + s, d.p1.y);
    if (take(d.lineColour)) {
        const int colour = penColour(mode, d.lineColour);
        drawStyledLineWithPen(d.p1.x + s, d.p1.y, d.p1.x - s, d.p1.y, colour, 0, d.props.penWidth);
        drawStyledLineWithPen(d.p1.x, d.p1.y + s, d.p1.x, d.p1.y - s, colour, 0, d.props.penWidth);
    }
    if (take(d.text.props.colour)) drawDimensionText(d, mode);
}

}  // namespace

DimensionExportSink* setDimensionExportSink(DimensionExportSink* sink) {
    DimensionExportSink* before = exportSink;
    exportSink = sink;
    return before;
}

void drawDimension(const DimensionRecord* record, int mode) {
    if (!record) return;
    // Set before the first piece, so that the whole dimension is drawn with it.
    if (mode == kDimensionHighlight) setRasterOp(kNotXorPen);
    drawDimensionPieces(*record, mode, [](int) { return true; });
}

// A straight marker gets the opposite end as its from-point and so points outward along the line;
// an angular one needs a from-point of its own. The predicate is asked again for each marker, so
// it can see one colour several times.
void drawDimensionPieces(const DimensionRecord& d, int mode, const std::function<bool(int colour)>& take) {
    const Point3D &p1 = d.p1, &p2 = d.p2;
    const auto text = [&] {
        if (take(d.text.props.colour)) drawDimensionText(d, mode);
    };
    const auto geometry = [&] {
        if (take(d.lineColour)) drawDimensionGeometry(d, mode);
    };
    const auto marker = [&](double tipX, double tipY, double fromX, double fromY) {
        if (take(d.markerColour)) drawDimensionArrow(d, mode, tipX, tipY, fromX, fromY);
    };
    using namespace DimensionSubKind;
    switch (dimensionSubKind(d.props.flags)) {
    case Diameter:
        text();
        geometry();
        marker(p2.x, p2.y, p1.x, p1.y);
        marker(p1.x, p1.y, p2.x, p2.y);
        break;
    case Radius:
        text();
        geometry();
        marker(p2.x, p2.y, p1.x, p1.y);
        break;
    case PointToPoint:
    case ItemLength:
    case Bearing:
        if (take(d.witnessColour)) drawWitnessLines(d, mode);
        text();
        geometry();
        marker(p1.x, p1.y, p2.x, p2.y);
        marker(p2.x, p2.y, p1.x, p1.y);
        break;
    case Angular: {
        text();
        geometry();
        Point2D F1{}, F2{};
        angularMarkerBases(d, F1, F2);
        marker(p1.x, p1.y, F1.x, F1.y);
        marker(p2.x, p2.y, F2.x, F2.y);
        break;
    }
    case Elevation:
        drawElevation(d, mode, take);
        break;
    default:
        break;
    }
}

void drawDimensionText(const DimensionRecord& d, int mode) {
    if (exporting()) {
        exportPiece(Kind::Text, d.text.header);
        return;
    }
    if (!plotting()) {
        // Drawing only reads the text; its draw call is not marked const.
        const_cast<DBText&>(d.text).draw(d.text.props.colour, mode == kDimensionErase);
        return;
    }
    // A plot works on a temporary copy, since the text takes the dimension's layer and the record
    // must stay unchanged. The layer is set after props, whose assignment would overwrite it.
    DBText text;
    initItemFromDefaults(Kind::Text, &text.header, false);
    text.header.kind = Kind::Text;  // also when the document has no default of the kind
    text.props = d.text.props;
    text.text = d.text.text;
    text.box = d.text.box;
    text.font = d.text.font;
    text.lines = d.text.lines;
    text.props.layerId = d.props.layerId;
    redrawItem(&text.header, kDimensionDraw, kItemMargin);
}

void drawDimensionGeometry(const DimensionRecord& d, int mode) {
    // The functions called below ignore their mode: erasing comes from this pen's colour, so the
    // pen has to stay selected until they return.
    const PiecePen pen(mode, d.lineColour);
    switch (dimensionSubKind(d.props.flags)) {
    case DimensionSubKind::Radius:
        drawRadiusLeader(d, mode);
        break;
    case DimensionSubKind::Angular:
        drawAngularDimensionArcs(d, mode);
        break;
    case DimensionSubKind::Diameter:
    case DimensionSubKind::PointToPoint:
    case DimensionSubKind::ItemLength:
    case DimensionSubKind::Bearing:
        drawLinearDimensionLine(d, mode);
        break;
    default:
        break;
    }
}

void drawWitnessLines(const DimensionRecord& d, int mode) {
    if (!isLinearSubKind(dimensionSubKind(d.props.flags))) return;
    if (d.witnessMode < WitnessLineMode::Ticks || d.witnessMode > WitnessLineMode::ToMeasuredPoints) return;
    const PiecePen pen(mode, d.witnessColour);
    // Points from the dimension line towards the measured points; the first pair sets the
    // direction for both ends.
    const Point2D v = unitFrom(xy(d.p1), xy(d.p3));
    const double s = d.markerSize;
    // The shape class is 0 during an export, so the circle branch can use penPiece, which has no
    // export path.
    const bool circles = dimensionMarkerShapeClass(&d) == 2;
    const auto segment = [&](Point2D a, Point2D b) { drawDimensionSegment(d, a, b, d.witnessColour); };
    const std::pair<Point2D, Point2D> ends[2] = {{xy(d.p1), xy(d.p3)}, {xy(d.p2), xy(d.p4)}};
    for (const auto& [end, measured] : ends) {
        // With the end at 0, the measured point at 30, gap 2 and s 4, a line to the measured point
        // runs from 28 to -2. A circle, of radius 2, is kept free instead: one piece from 28 to 2
        // and a stub from -2 to -3.
        const Point2D G = d.witnessGap == 0.0 ? measured : add(measured, v, -d.witnessGap);
        const Point2D up = add(end, v, 0.5 * s), down = add(end, v, -0.5 * s);
        if (circles) {
            if (d.witnessMode == WitnessLineMode::Ticks) penPiece(up, add(end, v, 0.75 * s));
            if (d.witnessMode == WitnessLineMode::FixedLength) penPiece(up, add(end, v, d.witnessLength));
            if (d.witnessMode == WitnessLineMode::ToMeasuredPoints) penPiece(G, up);
            penPiece(down, add(end, v, -0.75 * s));
        } else if (d.witnessMode == WitnessLineMode::Ticks) {
            segment(up, down);
        } else if (d.witnessMode == WitnessLineMode::FixedLength) {
            segment(down, add(end, v, d.witnessLength));
        } else {
            segment(G, down);
        }
    }
}

void drawDimensionArrow(const DimensionRecord& d, int mode, double tipX, double tipY, double fromX,
                        double fromY) {
    const int kind = effectiveMarkerKind(d);
    if (kind < DimensionMarker::OpenArrow || kind > DimensionMarker::PointedTag ||
        kind == DimensionMarker::None)
        return;
    const int colour = penColour(mode, d.markerColour);
    const Point2D tip{tipX, tipY};
    const Point2D dir = unitFrom(Point2D{fromX, fromY}, tip);
    switch (kind) {
    case DimensionMarker::Tick:
    case DimensionMarker::SteepTick: {
        const double L = markerLength(d), s = d.markerSize;
        const Point2D n = turnLeft(dir);
        // The stroke passes through the tip. With a length factor of 0.5, L equals s / 2 and the
        // stroke stands at 45 degrees to the line; a smaller factor makes it steeper.
        drawTemporaryLine(d, mode, add(add(tip, dir, L), n, s / 2), add(add(tip, dir, -L), n, -s / 2), colour);
        break;
    }
    case DimensionMarker::OpenCircle:
    case DimensionMarker::FilledCircle:
    case DimensionMarker::CrossedCircle:
    case DimensionMarker::Benchmark:
        drawCircleMarker(d, kind, tip, dir, colour);
        break;
    default:
        drawArrowhead(d, mode, kind, tip, dir, colour);
        break;
    }
}

void drawDimensionSegment(const DimensionRecord& d, Point2D a, Point2D b, int colour) {
    // The colour argument counts only for the export; here the pen the caller selected decides.
    if (!exporting()) {
        drawStyledLine(a.x, a.y, b.x, b.y);
        return;
    }
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;  // also when the document has no default of the kind
    line.props.layerId = d.props.layerId;
    line.props.colour = colour;
    line.props.lineStyle = 0;
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    exportPiece(Kind::Line, line.header);
}

void drawDimensionArc(const DimensionRecord& d, double from, double to) {
    // An infinite or NaN angle has no usable number of turns, so nothing is drawn.
    if (!std::isfinite(from) || !std::isfinite(to)) return;
    // From 350 to 10, 340 / 360 rounds up to one turn and gives 370. Equal angles are left equal.
    if (to < from) to += 360.0 * std::ceil((from - to) / 360.0);
    if (!exporting()) {
        drawStyledArc(d.p3.x, d.p3.y, d.radius, from, to);
        return;
    }
    CircleItem arc;
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    arc.header.kind = Kind::Arc;  // also when the document has no default of the kind
    arc.props.layerId = d.props.layerId;
    arc.props.colour = d.lineColour;
    arc.props.lineStyle = 0;
    arc.centre = Point3D{d.p3.x, d.p3.y, 0.0};
    arc.radius = d.radius;
    arc.startAngle = from;
    arc.endAngle = to;
    exportPiece(Kind::Arc, arc.header);
}

void drawLinearDimensionLine(const DimensionRecord& d, int) {
    LinearLine g;
    orderedEnds(d, g.S, g.E);
    g.u = unitFrom(g.S, g.E);
    g.L = markerLength(d);
    g.W = d.text.box.width;
    g.shape = dimensionMarkerShapeClass(&d);
    g.markersOutside = d.state & DimensionState::MarkersOutside;
    g.colour = d.lineColour;
    const bool centred = getDimensionMode(&d) == kCentredText;
    if (!(d.state & DimensionState::TextInside))
        outsideTextLine(d, g, centred);
    else if (centred)
        centredTextLine(d, g);
    else
        insideTextLine(d, g);
}

void drawRadiusLeader(const DimensionRecord& d, int) {
    const Point2D p1 = xy(d.p1), p2 = xy(d.p2);
    const Point2D v = unitFrom(p2, p1);
    const double L = markerLength(d), W = d.text.box.width;
    // Places the text just short of p1: with W 20 and height 5 its centre is 11.5 back from p1 and
    // its edges 21.5 and 1.5 back.
    const Point2D T = add(p1, v, -(0.5 * W + 0.3 * d.text.box.height));
    const Point2D nearText = add(T, v, -W / 2), farText = add(T, v, W / 2);
    const bool centred = getDimensionMode(&d) == kCentredText;
    const int shape = dimensionMarkerShapeClass(&d);
    // An export always takes this branch, because its class is 0; the pieces further down can
    // therefore use the pen directly.
    if (shape == 0 || shape == 3) {
        if (centred) {
            drawDimensionSegment(d, p2, nearText, d.lineColour);
            drawDimensionSegment(d, farText, p1, d.lineColour);
        } else {
            drawDimensionSegment(d, p1, p2, d.lineColour);
        }
        return;
    }
    // Class 4 overshoots p2 by L; classes 1 and 2 stop L before it to leave room for the marker.
    const Point2D tipEnd = add(p2, v, shape == 4 ? -L : L);
    if (centred) {
        penPiece(nearText, tipEnd);
        penPiece(farText, p1);
    } else {
        penPiece(p1, tipEnd);
    }
    if (shape == 2) penPiece(add(p2, v, -L), add(p2, v, -1.5 * L));
}

void drawAngularDimensionArcs(const DimensionRecord& d, int) {
    const int shape = dimensionMarkerShapeClass(&d);
    const bool longMarker = d.state & DimensionState::MarkerLongerThanRadius;
    const double alpha = longMarker && shape != 2 ? 0.0
                                                  : markerSweepRadians(markerLength(d), d.radius) * kRadToDeg;
    const bool outside = d.state & DimensionState::MarkersOutside;
    const double beta = shape == 2 || (shape == 1 && !outside) ? alpha : 0.0;
    // A sweep too small for both trims is left out. From 10 to 16 with beta 5 the ends would be 15
    // and 11, and drawDimensionArc would raise 11 to 371 and draw almost a full circle.
    if (d.startAngle + beta < d.endAngle - beta) drawDimensionArc(d, d.startAngle + beta, d.endAngle - beta);
    if (longMarker || !outside) {
        if (longMarker || shape == 2) angularStubs(d, shape, alpha);
        return;
    }
    angularOuterArcs(d, shape, alpha);
}

bool isNearerSweepEnd(double angle, double start, double end) {
    // A tie counts as the end. For a sweep from 0 to 90, the angle 350 is 10 from the start and
    // 100 from the end, so the result is false.
    return angularDistance(end, angle) <= angularDistance(angle, start);
}
