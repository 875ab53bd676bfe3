#pragma once
// The simple plan shapes of a feature geometry set: a circle around a
// location whose elevation changed, a polygon around a location, a band of a
// given width along a straight segment, and a 3D point before and after it
// was moved. Containment is strict: a point on a rim or a polygon edge is
// outside. The box of an element is the box of its anchor only (the band's:
// of its centre segment).

#include "terrain/feature_geometry_set.h"

class CircleElement : public GeometryElement {
public:
    CurveSegment circle;  // a full circle (kind 4) starting at (c.x + r, c.y)

    // Centre (with its z) and radius.
    void init(const Point3D& centre, double radius);

    void reset() override;
    bool contains(double x, double y, double z) const override;
    // The centre with the normal (0, 0, 1), fixed, as the anchor.
    int emitPrimary(double step, SampleVertexList& list) override;
    // About circumference / step points around the circle (one when that
    // rounds to 0), the last at (c.x + r, c.y); no vector, no flags.
    int emitOutline(double step, SampleVertexList& list) override;
    void drawMarker(PropertyBlock props, int mode) override;
    void drawOutline(PropertyBlock props, int mode) override;
    ElementType typeCode() const override { return ElementType::Circle; }
    int byteSize() const override { return static_cast<int>(sizeof(CircleElement)); }
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool reachBox(double& minX, double& minY, double& maxX, double& maxY) const override;
};

class PolygonElement : public GeometryElement {
public:
    Point3D reference;        // the location whose elevation changed
    Handle points = nullptr;  // owned closed ring of Point3D (last repeats first)
    int32_t count = 0;        // closing point included

    ~PolygonElement() override { release(); }
    // Copies the count points into a Handle of its own.
    void init(const Point3D& referencePoint, Handle ring, int32_t ringCount);

    // Frees the points and empties the fields.
    void reset() override;
    void release() override;
    bool contains(double x, double y, double z) const override;
    // The reference point with the normal (0, 0, 1), fixed, as the anchor;
    // -1 for a polygon of 3 points or fewer.
    int emitPrimary(double step, SampleVertexList& list) override;
    // Each edge sampled without its start and with its end, z interpolated
    // along the edge; no vector, no flags.
    int emitOutline(double step, SampleVertexList& list) override;
    void drawMarker(PropertyBlock props, int mode) override;
    void drawOutline(PropertyBlock props, int mode) override;
    ElementType typeCode() const override { return ElementType::Polygon; }
    int byteSize() const override { return static_cast<int>(sizeof(PolygonElement)); }
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool reachBox(double& minX, double& minY, double& maxX, double& maxY) const override;
};

class BandElement : public GeometryElement {
public:
    CurveSegment centre;      // line from p1 to p2 with their z
    CurveSegment outline[4];  // counter-clockwise stadium: right side, arc about p2, left side, arc about p1
    double width = 0.0;       // distance of the outline from the centre segment

    void init(const Point3D& p1, const Point3D& p2, double bandWidth);

    void reset() override;
    bool contains(double x, double y, double z) const override;
    // The centre segment sampled with both ends, each sample with the
    // upward normal of the segment's slope, fixed.
    int emitPrimary(double step, SampleVertexList& list) override;
    // The four outline pieces in ring order, each without its start and
    // with its end; no vector, no flags.
    int emitOutline(double step, SampleVertexList& list) override;
    void drawMarker(PropertyBlock props, int mode) override;
    void drawOutline(PropertyBlock props, int mode) override;
    ElementType typeCode() const override { return ElementType::Band; }
    int byteSize() const override { return static_cast<int>(sizeof(BandElement)); }
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool reachBox(double& minX, double& minY, double& maxX, double& maxY) const override;

    // The unit normal of a plane that rises along the segment p1 -> p2 and
    // is level across it.
    static Point3D slopeNormal(const Point3D& p1, const Point3D& p2);
};

class PointPairElement : public GeometryElement {
public:
    Point3D unedited;
    Point3D moved;
    double radius = 0.0;

    void init(const PointItem& uneditedPoint, const PointItem& movedPoint, double pairRadius);

    void reset() override;
    // Within the radius of either point.
    bool contains(double x, double y, double z) const override;
    // The moved point, a single point without a vector, as the anchor.
    int emitPrimary(double step, SampleVertexList& list) override;
    int emitOutline(double, SampleVertexList&) override { return 0; }
    void drawMarker(PropertyBlock props, int mode) override;
    void drawOutline(PropertyBlock, int) override {}
    ElementType typeCode() const override { return ElementType::PointPair; }
    int byteSize() const override { return static_cast<int>(sizeof(PointPairElement)); }
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool reachBox(double& minX, double& minY, double& maxX, double& maxY) const override;
};

// Stores centre, start, end and radius; an arc (kind 5) with its angles in
// degrees (the end angle raised by 360 below the start) when start and end
// differ by 1e-8 or more in x or y, otherwise a full circle (kind 4).
void makeArcSegment(CurveSegment& segment, const Point3D& centre, double radius, const Point3D& start,
                    const Point3D& end);

// Samples the segment (appendSamples) into SampleVertex records with the
// given vector and flags appended to the list; the number appended, -1 when
// the segment cannot be sampled or a sample cannot be appended (the list's
// count is then as it was).
int appendSegmentSamples(const CurveSegment& segment, double step, bool withStart, bool withEnd,
                         const Point3D& vector, int32_t flags, SampleVertexList& list);
