#pragma once
// The small value records that every geometric routine passes around, and
// the numeric conventions shared by all geometry code.
//
// World coordinates are metres, x east, y north (y up), z an elevation in
// metres; all coordinates, lengths and angles are doubles. Angles are stored
// in degrees in every record and computed in radians.
//
// ArcVertex, CurveNode and CurveSegment are stored byte for byte in the
// document's record stream (little-endian, IEEE 754 doubles); their in-memory
// layout is that file layout and is checked at compile time below.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Numeric conventions.

// pi as the program has always used it (not the full double value).
inline constexpr double kPi = 3.14159265359;
inline constexpr double kTwoPi = 6.28318530718;
inline constexpr double kHalfPi = 1.570796326795;
inline constexpr double kQuarterPi = 0.7853981633975;
// Degrees to radians and back.
inline constexpr double kDegToRad = 0.017453292519944444;
inline constexpr double kRadToDeg = 57.29577951307855;
// The general tolerance: coordinates coincide, values are zero, parameters
// are 0 or 1 within it.
inline constexpr double kTolerance = 1e-8;
// The huge value: bounding boxes start from +-kHugeValue, distance searches
// start from it and return it when nothing was found.
inline constexpr double kHugeValue = 1e101;

// a - b in degrees brought into (-180, 180]; exactly -180 gives 180.
double angleDifferenceDeg(double a, double b);

// ---------------------------------------------------------------------------
// Points.

struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Drops z.
inline Point2D toPoint2D(const Point3D& p) { return Point2D{p.x, p.y}; }
// z = 0.
inline Point3D toPoint3D(const Point2D& p) { return Point3D{p.x, p.y, 0.0}; }

// ---------------------------------------------------------------------------
// ArcVertex: the vertex of an arc polyline (88 bytes). Vertex i describes the
// piece running from the point of vertex i-1 to its own point; the arc fields
// of vertex 0 carry no piece.
struct ArcVertex {
    // Radius of the piece ending here: > 0 a circular arc, anything else
    // (stored as -1.0) a straight piece.
    double radius = -1.0;
    // Sense of the arc: > 0 clockwise, otherwise counterclockwise. Stored as
    // the cross product (chord x incoming direction); only the sign is used.
    double turn = 0.0;
    Point3D centre;          // centre of the arc (z = 0)
    Point3D point;           // the vertex
    Point3D directionPoint;  // point plus the leaving tangent (x and y maintained)

    bool isArc() const { return radius > 0.0; }
};

// The arc of vertex v as an arc item would hold it (angles in degrees, seen
// from v.centre): the angle of the previous point and of v.point; a clockwise
// piece (turn > 0) runs counterclockwise from v.point's angle to the previous
// point's angle, otherwise from the previous point's angle to v.point's; 360
// is added to the end angle when it lies below the start angle. Returns false
// (and writes nothing) for a straight piece.
bool arcVertexPieceAngles(const Point3D& previousPoint, const ArcVertex& v, double& startAngleDeg,
                          double& endAngleDeg);

// ---------------------------------------------------------------------------
// CurveNode: one whole cubic piece of a spline or freehand line (96 bytes) in
// Hermite form. The tangents are relative vectors: translating a node moves
// start and end only. z plays no part in the curve.
struct CurveNode {
    Point3D start;         // P0
    Point3D startTangent;  // T0, derivative at the start
    Point3D end;           // P1
    Point3D endTangent;    // T1, derivative at the end (direction of travel)

    // P0 + T0 t + A2 t^2 + A3 t^3 in x and y, with A3 = T0 + T1 - 2 (P1 - P0)
    // and A2 = (P1 - P0) - T0 - A3. The z of the result is 0.
    Point2D pointAt(double t) const;
};

// ---------------------------------------------------------------------------
// CurveSegment: a line, full circle or counterclockwise arc in the plane with
// elevations at its ends (112 bytes).
enum CurveSegmentKind : int32_t {
    kSegmentLine = 2,
    kSegmentCircle = 4,
    kSegmentArc = 5,
};

struct CurveSegment {
    int32_t kind = 0;  // 2 line, 4 full circle, 5 arc; anything else is empty
    int32_t padding0 = 0;
    Point3D centre;           // circle or arc
    Point3D start;            // with its elevation
    Point3D end;              // with its elevation
    double radius = 0.0;      // circle or arc
    double startAngle = 0.0;  // degrees, angle of start about centre
    double endAngle = 0.0;    // degrees, never below startAngle
    int32_t tag = 0;          // carried by the road code; segment operations leave it alone
    int32_t padding1 = 0;

    bool isLine() const { return kind == kSegmentLine; }
    bool isCircle() const { return kind == kSegmentCircle; }
    bool isArc() const { return kind == kSegmentArc; }
    bool isEmpty() const { return !isLine() && !isCircle() && !isArc(); }
};

// ---------------------------------------------------------------------------
// The stored layouts.
static_assert(sizeof(double) == 8, "records need 64-bit doubles");
static_assert(sizeof(Point2D) == 16 && offsetof(Point2D, y) == 8);
static_assert(sizeof(Point3D) == 24 && offsetof(Point3D, y) == 8 && offsetof(Point3D, z) == 16);
static_assert(sizeof(ArcVertex) == 88);
static_assert(offsetof(ArcVertex, radius) == 0 && offsetof(ArcVertex, turn) == 8 &&
              offsetof(ArcVertex, centre) == 16 && offsetof(ArcVertex, point) == 40 &&
              offsetof(ArcVertex, directionPoint) == 64);
static_assert(sizeof(CurveNode) == 96);
static_assert(offsetof(CurveNode, start) == 0 && offsetof(CurveNode, startTangent) == 24 &&
              offsetof(CurveNode, end) == 48 && offsetof(CurveNode, endTangent) == 72);
static_assert(sizeof(CurveSegment) == 112);
static_assert(offsetof(CurveSegment, kind) == 0 && offsetof(CurveSegment, centre) == 8 &&
              offsetof(CurveSegment, start) == 32 && offsetof(CurveSegment, end) == 56 &&
              offsetof(CurveSegment, radius) == 80 && offsetof(CurveSegment, startAngle) == 88 &&
              offsetof(CurveSegment, endAngle) == 96 && offsetof(CurveSegment, tag) == 104);
