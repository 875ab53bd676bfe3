/*
 * Exercises lists kept in resizable handles: the vertices of curve items, the points and per-side
 * arrays of slope faces, and lists of point lists. A write past the end grows the storage and a
 * read outside gives a default, so the tests look at counts, handle sizes and values together.
 * Each structure is initialised before use and freed afterwards; two tests compare the total of
 * handle bytes before and after to prove that nothing stays allocated. The angle of an edge's
 * normal is checked as plain arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "records/vertex_lists.h"

namespace {

// The kind goes in before anything else because the vertex calls take untyped elements and choose
// their layout by it.
VertexListItem listOfKind(ItemKind kind) {
    VertexListItem v;
    v.header.kind = kind;
    initVertexList(&v);
    return v;
}

TEST(VertexLists, WritingPastTheEndGrowsExactlyAndZeroFills) {
    const std::int64_t bytesBefore = handleByteCount();
    VertexListItem v = listOfKind(Kind::Polyline);
    const Point3D p{1.5, -2.0, 3.25};
    setCurveVertex(&v, &p, 5);
    EXPECT_EQ(v.vertexCount, 6);
    // Writing index 5 into an empty list makes six vertices of 24 bytes, 144 in all, with no spare
    // room.
    EXPECT_EQ(getHandleSize(v.vertices), 6 * 24);
    for (int i = 0; i < 5; ++i) {
        Point3D q{9, 9, 9};
        getCurveVertex(&v, &q, i);
        EXPECT_EQ(q.x, 0.0);
        EXPECT_EQ(q.y, 0.0);
        EXPECT_EQ(q.z, 0.0);
    }
    Point3D q;
    getCurveVertex(&v, &q, 5);
    EXPECT_EQ(q.x, 1.5);
    EXPECT_EQ(q.z, 3.25);
    // A write inside the list keeps the count.
    setCurveVertex(&v, &p, 2);
    EXPECT_EQ(v.vertexCount, 6);
    clearVertexList(&v);
    EXPECT_EQ(v.vertexCount, 0);
    // Clearing keeps an empty handle that can be filled again; freeing gives the handle up and
    // nulls the pointer.
    EXPECT_NE(v.vertices, nullptr);
    EXPECT_EQ(getHandleSize(v.vertices), 0);
    freeVertexList(&v);
    EXPECT_EQ(v.vertices, nullptr);
    EXPECT_EQ(handleByteCount(), bytesBefore);
}

// Each output is filled with other values first, so a field that the read leaves alone can be told
// from one it sets. For marked points and index triples some fields do keep the caller's value.
TEST(VertexLists, ReadingPastTheEndGivesTheValueOfTheListKind) {
    VertexListItem arcs = listOfKind(Kind::ArcPolyline);
    ArcVertex a;
    a.radius = 7.0;
    a.turn = -3.0;
    a.point = Point3D{4, 4, 4};
    getCurveVertex(&arcs, &a, 0);
    EXPECT_EQ(a.radius, -1.0);
    EXPECT_EQ(a.turn, 1.0);
    EXPECT_EQ(a.point.x, 0.0);
    EXPECT_EQ(a.point.z, 0.0);
    freeVertexList(&arcs);

    VertexListItem nodes = listOfKind(Kind::Freehand);
    CurveNode n;
    n.start = Point3D{1, 2, 3};
    n.endTangent = Point3D{5, 6, 7};
    getCurveVertex(&nodes, &n, 3);
    EXPECT_EQ(n.start.y, 0.0);
    EXPECT_EQ(n.endTangent.z, 0.0);
    freeVertexList(&nodes);

    VertexListItem marked = listOfKind(Kind::MarkedPoints);
    MarkedPoint m;
    m.x = 3;
    m.y = 4;
    m.marker = 9;
    m.rest[0] = 0x5A;
    getCurveVertex(&marked, &m, 0);
    EXPECT_EQ(m.x, 0.0);
    EXPECT_EQ(m.y, 0.0);
    EXPECT_EQ(m.marker, 1);
    // The bytes after the marker are not part of the default and stay as the caller had them.
    EXPECT_EQ(m.rest[0], 0x5A);
    freeVertexList(&marked);

    VertexListItem triples = listOfKind(Kind::IndexTriples);
    IndexTriple t{5, 6, 7};
    getCurveVertex(&triples, &t, 2);
    EXPECT_EQ(t.first, -1);
    EXPECT_EQ(t.second, -1);
    // The third index is untouched by a read past the end, although a read inside the list does
    // fill it, as the check after the write shows.
    EXPECT_EQ(t.third, 7);
    const IndexTriple w{1, 2, 3};
    setCurveVertex(&triples, &w, 1);
    // Two triples in 12 bytes: 6 bytes per entry, without padding.
    EXPECT_EQ(getHandleSize(triples.vertices), 12);
    IndexTriple r{0, 0, 0};
    getCurveVertex(&triples, &r, 1);
    EXPECT_EQ(r.third, 3);
    freeVertexList(&triples);
}

TEST(VertexLists, NegativeIndexIsNeitherWrittenNorReadOutOfBounds) {
    VertexListItem v = listOfKind(Kind::Spline);
    CurveNode n;
    n.start = Point3D{1, 1, 1};
    setCurveVertex(&v, &n, 0);
    setCurveVertex(&v, &n, -1);
    EXPECT_EQ(v.vertexCount, 1);
    CurveNode out;
    out.start = Point3D{8, 8, 8};
    getCurveVertex(&v, &out, -1);
    EXPECT_EQ(out.start.x, 0.0);  // the past-the-end value, not memory before the list
    freeVertexList(&v);
}

// For a kind with no vertex layout here, a write stores nothing and a read leaves the output as it
// was, unlike a read past the end of a known kind, which overwrites it.
TEST(VertexLists, OtherListKindsAreIgnored) {
    for (ItemKind kind : {Kind::VertexListScratch, Kind::VertexListPlain, Kind::Line, 0, 40}) {
        VertexListItem v = listOfKind(kind);
        const Point3D p{1, 2, 3};
        setCurveVertex(&v, &p, 2);
        EXPECT_EQ(v.vertexCount, 0) << "kind " << kind;
        EXPECT_EQ(getHandleSize(v.vertices), 0);
        Point3D out{7, 8, 9};
        getCurveVertex(&v, &out, 0);
        EXPECT_EQ(out.x, 7.0);
        EXPECT_EQ(out.z, 9.0);
        freeVertexList(&v);
    }
}

TEST(SlopeFaces, FreshFace) {
    SlopeFace f;
    // Stale values are set first so that the test sees them replaced, not merely absent.
    f.active = 1;
    f.angle = 3.0;
    f.c = 5.0;
    initSlopeFace(&f);
    EXPECT_EQ(f.active, 0);
    EXPECT_EQ(f.pointCount, 0);
    EXPECT_NE(f.points, nullptr);
    EXPECT_EQ(f.angle, 45.0);
    EXPECT_EQ(f.a, 0.0);
    EXPECT_EQ(f.c, 0.0);
    freeSlopeFace(&f);
    EXPECT_EQ(f.points, nullptr);
}

// The size of the angle is held between 0.01 and 89.9 and the side gives the sign, negative for 0
// and positive for 1; the sign passed in is dropped. So -120 on side 1 has size 120, is cut to
// 89.9 and stored positive.
TEST(SlopeFaces, AngleIsClampedAndSignedBySide) {
    struct Case {
        double angle;
        int side;
        double stored;
    };
    const Case cases[] = {
        {-120.0, 1, 89.9},
        {0.005, 0, -0.01},
        {30.0, 0, -30.0},
        {-30.0, 1, 30.0},
        {89.900000005, 1, 89.900000005},  // inside the tolerance band: unchanged
        {0.009999995, 0, -0.009999995},
        {90.0, 0, -89.9},
        {0.0, 1, 0.01},
    };
    for (const Case& c : cases) {
        SlopeFace f;
        f.angle = 12345.0;
        setSlopeFaceAngle(&f, c.angle, c.side);
        double out = 0.0;
        getSlopeFaceAngle(&f, out);
        EXPECT_EQ(out, c.stored) << c.angle << " side " << c.side;
    }
    SlopeFace f;
    f.angle = 12.0;
    // A side other than 0 or 1 changes nothing, not even the old angle.
    setSlopeFaceAngle(&f, 30.0, 2);
    setSlopeFaceAngle(&f, 30.0, -1);
    EXPECT_EQ(f.angle, 12.0);
}

TEST(SlopeFaces, PointsGrowExactlyAndReadZerosOutside) {
    SlopeFace f;
    initSlopeFace(&f);
    setSlopeFacePoint(&f, Point3D{1, 2, 3}, 3);
    EXPECT_EQ(f.pointCount, 4);
    EXPECT_EQ(getHandleSize(f.points), 4 * 24);
    Point3D p{5, 5, 5};
    getSlopeFacePoint(&f, p, 0);
    EXPECT_EQ(p.x, 0.0);
    getSlopeFacePoint(&f, p, 3);
    EXPECT_EQ(p.z, 3.0);
    // The output is refilled before each outside read, since it would otherwise still hold an
    // earlier result.
    p = Point3D{5, 5, 5};
    getSlopeFacePoint(&f, p, 4);
    EXPECT_EQ(p.x, 0.0);
    p = Point3D{5, 5, 5};
    getSlopeFacePoint(&f, p, -1);
    EXPECT_EQ(p.y, 0.0);
    clearSlopeFacePoints(&f);
    EXPECT_EQ(f.pointCount, 0);
    EXPECT_EQ(getHandleSize(f.points), 0);
    freeSlopeFace(&f);
}

TEST(SlopeFaces, TranslationKeepsPointsOnThePlane) {
    SlopeFace f;
    initSlopeFace(&f);
    f.c = 1.0;
    f.d = -10.0;  // z = 10
    setSlopeFacePoint(&f, Point3D{1, 1, 10}, 0);
    translateSlopeFace(&f, 0.0, 0.0, 2.0);
    // Moving the plane lowers d by a*dx + b*dy + c*dz, here -10 - 1*2 = -12, so z = 12 solves it.
    EXPECT_EQ(f.d, -12.0);
    Point3D p;
    getSlopeFacePoint(&f, p, 0);
    EXPECT_EQ(p.z, 12.0);

    // A tilted plane: x + 2y - z + 1 = 0 moved by (3, -1, 4).
    f.a = 1.0;
    f.b = 2.0;
    f.c = -1.0;
    f.d = 1.0;
    setSlopeFacePoint(&f, Point3D{1, 1, 4}, 0);
    // The dot product is 3 - 2 - 4 = -3, so d goes from 1 to 4. The point moves to (4, 0, 8), and
    // 4 + 0 - 8 + 4 = 0.
    translateSlopeFace(&f, 3.0, -1.0, 4.0);
    getSlopeFacePoint(&f, p, 0);
    EXPECT_NEAR(f.a * p.x + f.b * p.y + f.c * p.z + f.d, 0.0, 1e-12);
    freeSlopeFace(&f);
}

TEST(SlopeFaces, PlaneHeightOfAVerticalPlaneIsTheFallback) {
    SlopeFace f;
    f.a = 1.0;
    f.c = 0.0;
    f.d = -3.0;
    // With c zero the height cannot be solved for, so the last argument comes back. With c = 2 it
    // is -(2 - 3) / 2 = 0.5.
    const double z = slopeFacePlaneHeight(f, 2.0, 5.0, 7.5);
    EXPECT_EQ(z, 7.5);
    f.c = 2.0;
    EXPECT_DOUBLE_EQ(slopeFacePlaneHeight(f, 2.0, 5.0, 7.5), 0.5);
}

TEST(SlopeFaces, GrowingTheSideArraysInitialisesBothSides) {
    Handle f0 = newHandle(0), f1 = newHandle(0);
    std::int32_t perSide = 0;
    SlopeFace given;
    initSlopeFace(&given);
    given.active = 1;
    given.angle = -20.0;
    given.c = 1.0;
    setSlopeFacePoint(&given, Point3D{1, 2, 3}, 1);
    // Storing at index 3 of side 0 grows both sides to four faces, because they share one count.
    // The entries not stored to must still be initialised faces, or later reads and frees would
    // work on garbage.
    ASSERT_TRUE(storeSideSlopeFace(f0, f1, perSide, given, 3, 0));
    EXPECT_EQ(perSide, 4);
    for (int k = 0; k < 4; ++k) {
        const SlopeFace* other = slopeFaceAt(f1, perSide, k);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->angle, 45.0);
        EXPECT_EQ(other->active, 0);
    }
    const SlopeFace* stored = slopeFaceAt(f0, perSide, 3);
    EXPECT_EQ(stored->angle, -20.0);
    EXPECT_EQ(stored->pointCount, 2);
    EXPECT_NE(stored->points, given.points);  // its own copy
    // The source is freed before the stored point is read, which works only because the points
    // were copied.
    freeSlopeFace(&given);
    Point3D p;
    getSlopeFacePoint(stored, p, 1);
    EXPECT_EQ(p.y, 2.0);
    EXPECT_EQ(slopeFaceAt(f0, perSide, 2)->angle, 45.0);
    // The faces own point handles of their own, so these go before the arrays that hold them.
    freeSlopeFaceArrayPoints(f0, perSide);
    freeSlopeFaceArrayPoints(f1, perSide);
    disposeHandle(f0);
    disposeHandle(f1);
}

// The result is the edge's direction plus 90 degrees, brought into the range above 0 up to 360:
// direction 315 gives 405, hence 45, and straight down gives 360 rather than 0.
TEST(EdgeAngles, NormalAngleOfEdgesInEveryQuadrant) {
    struct Case {
        double x2, y2, angle;
    };
    const Case cases[] = {
        {1, -1, 45}, {-1, 0, 270}, {0, 1, 180},  {0, -1, 360},
        {1, 0, 90},  {1, 1, 135},  {-1, 1, 225}, {-1, -1, 315},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(edgeNormalAngleDeg(0, 0, c.x2, c.y2), c.angle, 1e-9) << c.x2 << "," << c.y2;
    EXPECT_NEAR(edgeNormalAngleDeg(10, 10, 11, 9), 45.0, 1e-9);
}

// With no direction to go by, the result equals that of an edge along +x.
TEST(EdgeAngles, ZeroLengthEdgeGivesANumber) {
    const double a = edgeNormalAngleDeg(3, 4, 3, 4);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_EQ(a, 90.0);
}

TEST(PointListLists, InitAppendClearFree) {
    const std::int64_t before = handleByteCount();
    PointListList l;
    initPointListList(l);
    EXPECT_EQ(l.capacity, 5);
    EXPECT_EQ(l.count, 0);
    const Point3D quad[5] = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    // Five entries fit at first; the sixth append forces the growth from 5 to 15.
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(appendPointList(l, quad, 5));
    EXPECT_EQ(l.count, 6);
    EXPECT_EQ(l.capacity, 15);  // grown by 10 entries
    const PointListEntry* e = pointListEntry(l, 5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 5);
    // An entry's capacity is separate from its count: five points sit in room for 40.
    EXPECT_EQ(e->capacity, 40);
    EXPECT_EQ(handleData<Point3D>(e->points)[1].x, 1.0);
    clearPointListList(l);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.capacity, 15);
    freePointListList(l);
    EXPECT_EQ(l.entries, nullptr);
    EXPECT_EQ(handleByteCount(), before);
}

}  // namespace
