/*
 * Replaces the pieces of a contour with ones made from another item. The converters share one
 * sequence: clear the old pieces and set the smooth byte, store pieces by rising index, then
 * compute the box from the result. Arcs take one of two ways: spans of an arc polyline get
 * tangents computed here, while a circle or arc item is first turned into a temporary spline. If
 * storing a piece fails, a converter stops there and keeps what it has stored so far.
 */
#include "geometry/contour_conversion.h"

#include <cmath>

#include "geometry/curve_helpers.h"
#include "records/contour_line.h"
#include "records/vertex_lists.h"

namespace {

// The flags of a break vertex that shows the span before it.
constexpr std::uint8_t kWholeSpan = ContourVertexFlag::AllSet | ContourVertexFlag::Bit2 |
                                    ContourVertexFlag::Bit4 | ContourVertexFlag::Bit8 |
                                    ContourVertexFlag::Bit16;
// Degrees to radians, with the program's own value of pi / 2.
constexpr double kDegreesToRadians = kHalfPi / 90.0;

Point2D flat(const Point3D& p) { return {p.x, p.y}; }

// A piece from a to b with the tangents (zero for a straight piece), drawn
// whole: a break vertex at each end.
bool storePiece(ContourLine* contour, int i, Point2D a, Point2D b, Point2D ta = {}, Point2D tb = {}) {
    ContourPiece piece;
    resetContourPiece(&piece);
    piece.start = a;
    piece.end = b;
    piece.startTangent = ta;
    piece.endTangent = tb;
    for (int k = 0; k < 2; ++k) {
        ContourVertex v;
        // The two break vertices sit at parameters 0 and 1, the start and end of the piece.
        v.t = k;
        v.flags = kWholeSpan;
        setContourPieceVertex(&piece, k, v);
    }
    const bool stored = setContourPiece(contour, i, piece);
    // The local piece's vertices are released whether or not the contour accepted it; the result
    // tells the caller to go on or stop.
    freeContourPieceVertices(&piece);
    return stored;
}

void beginPieces(ContourLine* contour, bool smooth) {
    clearContourPieces(contour);
    setContourSmoothFlag(contour, smooth ? 1 : 0);
}

void finishPieces(ContourLine* contour) { contourBoundingBox(contour); }

// The Hermite piece that follows the arc of vertex v from the previous
// point: both tangents along the arc, 4 r tan(sweep / 4) long.
void arcPieceTangents(const Point3D& previous, const ArcVertex& v, Point2D& ta, Point2D& tb) {
    double from = 0.0, to = 0.0;
    // Without usable arc angles the span becomes straight: both tangents equal the vector from the
    // previous point to this one.
    if (!arcVertexPieceAngles(previous, v, from, to)) {
        ta = tb = Point2D{v.point.x - previous.x, v.point.y - previous.y};
        return;
    }
    const double sweep = (to - from) * kDegreesToRadians;
    // Example: a quarter arc of radius 10 gives 4 * 10 * tan(22.5 degrees), about 16.57.
    const double length = 4.0 * v.radius * std::tan(sweep / 4.0);
    // Travel from the previous point to v.point runs clockwise for turn > 0.
    const double sense = v.turn > 0.0 ? -1.0 : 1.0;
    // The tangent is the radius vector turned by a quarter and scaled. At centre + (10, 0) with
    // length 16.57 it is (0, 16.57), or (0, -16.57) when turn > 0. A point on the centre has no
    // direction and gets a zero tangent instead of a division by zero.
    auto along = [&](const Point3D& p) {
        const double rx = p.x - v.centre.x, ry = p.y - v.centre.y;
        const double r = std::hypot(rx, ry);
        if (r <= 0.0) return Point2D{};
        return Point2D{-ry / r * length * sense, rx / r * length * sense};
    };
    ta = along(previous);
    tb = along(v.point);
}

}  // namespace

void convertSegmentToDinamic(const LineItem* line, ContourLine* contour) {
    if (!line || !contour) return;
    beginPieces(contour, false);
    storePiece(contour, 0, flat(line->start), flat(line->end));
    finishPieces(contour);
}

void convertPointsToDinamic(const VertexListItem* polyline, ContourLine* contour) {
    if (!polyline || !contour) return;
    beginPieces(contour, false);
    Point3D a;
    getCurveVertex(polyline, &a, 0);
    // Piece i - 1 runs from vertex i - 1 to vertex i, so 4 vertices give 3 pieces.
    for (int i = 1; i < polyline->vertexCount; ++i) {
        Point3D b;
        getCurveVertex(polyline, &b, i);
        if (!storePiece(contour, i - 1, flat(a), flat(b))) break;
        a = b;
    }
    finishPieces(contour);
}

void convertCurveToDinamic(const VertexListItem* source, ContourLine* contour) {
    if (!source || !contour) return;
    beginPieces(contour, true);
    // Each node holds both ends of its piece, so the loop starts at 0 and pairs no neighbours.
    for (int i = 0; i < source->vertexCount; ++i) {
        CurveNode node;
        getCurveVertex(source, &node, i);
        if (!storePiece(contour, i, flat(node.start), flat(node.end), flat(node.startTangent),
                        flat(node.endTangent)))
            break;
    }
    finishPieces(contour);
}

void convertArcPolylineToDinamic(const VertexListItem* arcPolyline, ContourLine* contour) {
    if (!arcPolyline || !contour) return;
    beginPieces(contour, true);
    ArcVertex previous;
    getCurveVertex(arcPolyline, &previous, 0);
    // The arc data in a vertex describes the span that leads to it, so vertex 0 contributes just
    // its point.
    for (int i = 1; i < arcPolyline->vertexCount; ++i) {
        ArcVertex v;
        getCurveVertex(arcPolyline, &v, i);
        Point2D ta, tb;
        arcPieceTangents(previous.point, v, ta, tb);
        if (!storePiece(contour, i - 1, flat(previous.point), flat(v.point), ta, tb)) break;
        previous = v;
    }
    finishPieces(contour);
}

void convertArcToDinamic(const CircleItem* arc, ContourLine* contour) {
    if (!arc || !contour) return;
    VertexListItem spline;
    spline.header.kind = Kind::Spline;
    initVertexList(&spline);
    if (arcToSpline(spline, *arc)) {
        convertCurveToDinamic(&spline, contour);
    } else {
        // When no spline can be made, the contour ends up smooth and without pieces, with its box
        // recomputed, and keeps nothing of its former shape.
        beginPieces(contour, true);
        finishPieces(contour);
    }
    freeVertexList(&spline);
}
