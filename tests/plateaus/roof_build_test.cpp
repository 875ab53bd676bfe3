// Hip and gable roofs of block models, judged by their known figures and by
// CGAL's straight skeleton (the hip roof of one pitch over a convex
// footprint) through GEOS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "database/document_fixture.h"
#include "geos_judge.h"
#include "plateaus/roof_build.h"
#include "skeleton_judge.h"

namespace {

using plateau_oracle::Geos;
using plateau_oracle::ringArea;

// A copy of one face that outlives the record's point storage: RoofTest::faces frees the SlopeFace
// after filling it, so later code takes only the coefficients from `plane` and the corners from
// `points` or `ring`.
struct RoofFace {
    std::vector<Point2D> ring;  // open
    std::vector<Point3D> points;
    SlopeFace plane;
    double area = 0.0;
};

class RoofTest : public DocumentTest {
public:
    // Sets both elevation and wall height to the eaves level, so the roof starts at z = eaves. The
    // returned pointer leads to the record in the table, not to the local m, so a test sees what
    // the build writes there.
    BlockModelItem* addModel(const std::vector<Point2D>& pts, double pitch, int roofType, double eaves = 3.0) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        m.header.itemId = 5;
        m.header.state = 1;
        initBlockModelRecord(&m);
        // Runs one step past the last point: the modulo brings the first point back as the closing
        // node, so four corners make five nodes.
        for (size_t i = 0; i <= pts.size(); ++i)
            setBlockModelNode(&m, {pts[i % pts.size()].x, pts[i % pts.size()].y, 0.0}, static_cast<int>(i));
        m.roofType = roofType;
        m.elevation = eaves;
        m.wallHeight = eaves;
        m.pitchAngle = pitch;
        return tableRecord<BlockModelItem>(doc_->blockModels, append(doc_->blockModels, m));
    }
    // Reads side 1, which holds the roof polygons; HipRoofOverARectangle shows that side 0 has an
    // angle and no points. Each face is copied out and its storage freed before the next is read.
    static std::vector<RoofFace> faces(const BlockModelItem* m) {
        std::vector<RoofFace> out;
        for (int i = 0; i < m->facesPerSide; ++i) {
            RoofFace f;
            initSlopeFace(&f.plane);
            getBlockModelSlopeFace(m, f.plane, i, 1);
            for (int k = 0; k < f.plane.pointCount; ++k) {
                Point3D q;
                getSlopeFacePoint(&f.plane, q, k);
                f.points.push_back(q);
                if (k + 1 < f.plane.pointCount) f.ring.push_back({q.x, q.y});
            }
            f.area = std::fabs(ringArea(f.ring));
            freeSlopeFace(&f.plane);
            out.push_back(f);
        }
        return out;
    }
    static std::vector<BlockModelLine> lines(const BlockModelItem* m) {
        std::vector<BlockModelLine> out;
        for (int i = 0; i < m->lineCount; ++i) {
            BlockModelLine l;
            getBlockModelPart(m, l, i);
            out.push_back(l);
        }
        return out;
    }
    // True when some line runs between the two points (either way).
    static bool hasLine(const std::vector<BlockModelLine>& ls, Point3D a, Point3D b) {
        auto near = [](const Point3D& p, const Point3D& q) {
            return std::fabs(p.x - q.x) < 1e-7 && std::fabs(p.y - q.y) < 1e-7 && std::fabs(p.z - q.z) < 1e-7;
        };
        for (const BlockModelLine& l : ls)
            if ((near(l.start, a) && near(l.end, b)) || (near(l.start, b) && near(l.end, a))) return true;
        return false;
    }
    // Height of the face's stored (negated) plane at (x, y).
    static double heightAt(const RoofFace& f, double x, double y) {
        // Solves a x + b y + c z + d = 0 for z. A common sign of the four coefficients cancels
        // out, so the negation does not matter, but c must not be zero: callers have to keep
        // vertical walls away.
        return -(f.plane.a * x + f.plane.b * y + f.plane.d) / f.plane.c;
    }
    // The face whose plane is z = z0 + gx x + gy y (checked at three points).
    static const RoofFace* faceOn(const std::vector<RoofFace>& fs, double z0, double gx, double gy) {
        // z0 is the plane's height carried on to the origin, not the eaves height: the east side
        // of a model 10 wide rises inwards from x = 10 as z = 13 - x, so it is looked up with 13,
        // -1, 0.
        for (const RoofFace& f : fs) {
            if (std::fabs(f.plane.c) < 1e-9) continue;
            bool all = true;
            for (const Point2D q : std::vector<Point2D>{{0, 0}, {1, 0}, {0, 1}})
                all = all && std::fabs(heightAt(f, q.x, q.y) - (z0 + gx * q.x + gy * q.y)) < 1e-9;
            if (all) return &f;
        }
        return nullptr;
    }
    // The vertical wall on the plan line a x + b y + c = 0.
    static const RoofFace* wallOn(const std::vector<RoofFace>& fs, double a, double b, double c) {
        for (const RoofFace& f : fs) {
            if (std::fabs(f.plane.c) > 1e-9) continue;
            // A face without points would otherwise pass the loop below untested and count as a
            // wall on any line.
            bool all = !f.points.empty();
            for (const Point3D& p : f.points) all = all && std::fabs(a * p.x + b * p.y + c) < 1e-9;
            if (all) return &f;
        }
        return nullptr;
    }
};

// Checks the output of createSides alone. At this stage a wedge is bounded only by the hip lines
// at its two ends, so those of the long sides reach past the later ridge at y = 3.
TEST_F(RoofTest, WedgesOfARectangleMeetAtTheHipApices) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 45.0, 2);
    BlockRoofBuilder builder;
    ASSERT_TRUE(builder.setRecord(m));
    SideRing ring;
    ring.setUp();
    builder.createSides(ring);
    ASSERT_EQ(ring.size(), 4);
    // The hips bisect the right angles, so an apex lies half the edge length in from its edge: 5
    // for the edges of 10, giving (5, 5) and (5, 1), and 3 for the edges of 6, giving (7, 3) and
    // (3, 3).
    const Point2D apex[4] = {{5, 5}, {7, 3}, {5, 1}, {3, 3}};
    for (int k = 0; k < 4; ++k) {
        const PointBuffer& r = ring.side(k).region.polygon(0).ring(0);
        ASSERT_EQ(r.count, 3) << k;
        EXPECT_NEAR(r[2].x, apex[k].x, 1e-9) << k;
        EXPECT_NEAR(r[2].y, apex[k].y, 1e-9) << k;
    }
}

// The long eaves are 6 apart, so their sides meet after a run of 3 at z = 3 + 3 tan 45 = 6. The
// hips cut the ridge back by the same 3 at both ends, to x = 3..7. Four hips and the ridge make
// five lines.
TEST_F(RoofTest, HipRoofOverARectangle) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 45.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    const auto ls = lines(m);
    EXPECT_EQ(ls.size(), 5u);
    EXPECT_TRUE(hasLine(ls, {3, 3, 6}, {7, 3, 6}));
    for (const Point3D corner : {Point3D{0, 0, 3}, Point3D{10, 0, 3}, Point3D{10, 6, 3}, Point3D{0, 6, 3}})
        EXPECT_TRUE(hasLine(ls, corner, {corner.x < 5 ? 3.0 : 7.0, 3, 6})) << corner.x << " " << corner.y;
    const auto fs = faces(m);
    ASSERT_EQ(fs.size(), 4u);
    struct Want {
        double z0, gx, gy, area;
    };
    // The long sides are trapezoids of (10 + 4) / 2 * 3 = 21, the short ones triangles of 6 * 3 /
    // 2 = 9; together they give the footprint of 60.
    for (const Want& w : {Want{3, 0, 1, 21}, Want{13, -1, 0, 9}, Want{9, 0, -1, 21}, Want{3, 1, 0, 9}}) {
        const RoofFace* f = faceOn(fs, w.z0, w.gx, w.gy);
        ASSERT_NE(f, nullptr) << w.z0 << " " << w.gx << " " << w.gy;
        EXPECT_NEAR(f->area, w.area, 1e-9);
    }
    // Stored negated: the side plane of the south face has c = cos 45 > 0,
    // the face holds (0, s, -c, 3c) with s = sin 45.
    const RoofFace* south = faceOn(fs, 3, 0, 1);
    EXPECT_NEAR(south->plane.c, -std::cos(M_PI / 4), 1e-12);
    EXPECT_NEAR(south->plane.b, std::sin(M_PI / 4), 1e-12);
    // Side 0 answers for the same face index but holds the pitch alone, without an outline.
    SlopeFace f0;
    initSlopeFace(&f0);
    ASSERT_TRUE(getBlockModelSlopeFace(m, f0, 0, 0));
    EXPECT_EQ(f0.pointCount, 0);
    EXPECT_EQ(f0.angle, 45.0);
    freeSlopeFace(&f0);
}

TEST_F(RoofTest, PitchSetsTheRidgeHeight) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 30.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    // The run from eaves to ridge stays 3 whatever the pitch; only the rise follows the tangent,
    // here 3 * 0.57735 = 1.73205.
    const double z = 3 + 3 * std::tan(M_PI / 6);
    EXPECT_NEAR(z, 4.7320508, 1e-7);
    const double run = 3.0;  // the hips of one pitch still bisect the corners
    EXPECT_TRUE(hasLine(lines(m), {run, 3, z}, {10 - run, 3, z}));
}

// Roof type 1 stands the two short sides upright as walls, so the ridge spans the whole length and
// each corner's line climbs within its end wall. The long sides become rectangles of 10 by 3 in
// plan.
TEST_F(RoofTest, GableRoofOverARectangle) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 45.0, 1);
    ASSERT_TRUE(buildBlockModelRoof(m));
    const auto ls = lines(m);
    EXPECT_EQ(ls.size(), 5u);
    EXPECT_TRUE(hasLine(ls, {0, 3, 6}, {10, 3, 6}));
    for (const Point3D corner : {Point3D{0, 0, 3}, Point3D{10, 0, 3}, Point3D{10, 6, 3}, Point3D{0, 6, 3}})
        EXPECT_TRUE(hasLine(ls, corner, {corner.x, 3, 6})) << corner.x << " " << corner.y;
    const auto fs = faces(m);
    ASSERT_EQ(fs.size(), 4u);
    EXPECT_NE(wallOn(fs, 1, 0, 0), nullptr);
    EXPECT_NE(wallOn(fs, 1, 0, -10), nullptr);
    ASSERT_NE(faceOn(fs, 3, 0, 1), nullptr);
    EXPECT_NEAR(faceOn(fs, 3, 0, 1)->area, 30.0, 1e-9);
}

// No pair of sides is shorter here; the walls are expected on y = 0 and y = 10, which puts the
// ridge on x = 5 at z = 3 + 5 = 8.
TEST_F(RoofTest, GableRoofOverASquare) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 45.0, 1);
    ASSERT_TRUE(buildBlockModelRoof(m));
    const auto fs = faces(m);
    EXPECT_NE(wallOn(fs, 0, 1, 0), nullptr);
    EXPECT_NE(wallOn(fs, 0, 1, -10), nullptr);
    const RoofFace* west = faceOn(fs, 3, 1, 0);
    const RoofFace* east = faceOn(fs, 13, -1, 0);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NEAR(west->area, 50.0, 1e-9);
    EXPECT_NEAR(east->area, 50.0, 1e-9);
    const auto ls = lines(m);
    // The ridge is recorded as two lines meeting at the centre of the square, not joined into one.
    EXPECT_TRUE(hasLine(ls, {5, 0, 8}, {5, 5, 8}));
    EXPECT_TRUE(hasLine(ls, {5, 5, 8}, {5, 10, 8}));
    // Counts the lines lying in either gable wall: both ends at one y, on 0 or 10. The ridge
    // pieces change y and stay out, which leaves two rakes per wall.
    int rakes = 0;
    for (const BlockModelLine& l : ls)
        if ((std::fabs(l.start.y - l.end.y) < 1e-9) &&
            (std::fabs(l.start.y) < 1e-9 || std::fabs(l.start.y - 10) < 1e-9))
            ++rakes;
    EXPECT_EQ(rakes, 4);
}

// Both arms are 10 wide, so both ridges lie 5 in from the eaves at z = 8 and join at (5, 5), where
// the valley from the inner corner (10, 10) arrives.
TEST_F(RoofTest, HipRoofOverAnLShape) {
    BlockModelItem* m = addModel({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 45.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    const auto ls = lines(m);
    EXPECT_TRUE(hasLine(ls, {10, 10, 3}, {5, 5, 8}));
    EXPECT_TRUE(hasLine(ls, {5, 5, 8}, {15, 5, 8}));
    EXPECT_TRUE(hasLine(ls, {5, 5, 8}, {5, 15, 8}));
    EXPECT_EQ(ls.size(), 8u);  // valley, two ridges, five hips
    std::vector<double> areas;
    for (const RoofFace& f : faces(m)) areas.push_back(f.area);
    // In edge order: the long outer sides are trapezoids of (20 + 10) / 2 * 5 = 75, the arm ends
    // triangles of 10 * 5 / 2 = 25, the sides at the inner corner parallelograms of 10 * 5 = 50.
    // They add up to 300, the area of the L.
    std::vector<double> want{75, 25, 50, 50, 25, 75};
    std::sort(areas.begin(), areas.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(areas.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(areas[i], want[i], 1e-9);
}

// Random convex footprints: every roof face is the straight-skeleton face
// of its edge (GEOS judges the plan polygons), and its plane gives the
// skeleton's offset time as height.
TEST_F(RoofTest, RandomConvexFootprintsMatchTheStraightSkeleton) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 12; ++trial) {
        const std::vector<Point2D> pts = plateau_oracle::randomConvexOutline(rng, 3 + trial % 8, 0, 0, 8, 5);
        const double pitch = 20 + 50 * unit(rng);
        BlockModelItem* m = addModel(pts, pitch, 2);
        ASSERT_TRUE(buildBlockModelRoof(m)) << trial;
        const auto fs = faces(m);
        const auto sk = plateau_oracle::interiorSkeletonFaces(pts);
        ASSERT_EQ(fs.size(), sk.size()) << trial;
        Geos geos;
        for (const auto& face : sk) {
            std::vector<Point2D> plan;
            for (const Point3D& q : face.ring) plan.push_back({q.x, q.y});
            const RoofFace* match = nullptr;
            for (const RoofFace& f : fs)
                if (geos.mismatch(geos.polygon(f.ring), geos.polygon(plan)) < 1e-9) match = &f;
            ASSERT_NE(match, nullptr) << trial << " edge " << face.edge;
            // The skeleton's z is an offset at unit slope, so it is scaled by the tangent of the
            // pitch and lifted by the eaves height: at 45 degrees a point with z = 2 would lie at
            // 5.
            for (const Point3D& q : face.ring)
                EXPECT_NEAR(heightAt(*match, q.x, q.y), 3 + std::tan(pitch * M_PI / 180) * q.z, 1e-9) << trial;
        }
    }
}

TEST_F(RoofTest, ClockwiseAndRepeatedNodesBuildTheSameRoof) {
    // The third node lies 1e-9 from the second, too close to make an edge with a face of its own,
    // so five given nodes still yield four faces.
    BlockModelItem* m = addModel({{0, 6}, {10, 6}, {10, 6 + 1e-9}, {10, 0}, {0, 0}}, 45.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    EXPECT_TRUE(hasLine(lines(m), {3, 3, 6}, {7, 3, 6}));
    EXPECT_EQ(faces(m).size(), 4u);
}

// An earlier roof with more lines and faces leaves none of them behind.
TEST_F(RoofTest, RebuildDropsTheSurplusOfAnEarlierRoof) {
    BlockModelItem* m = addModel({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 45.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    ASSERT_EQ(m->lineCount, 8);
    for (int i = 0; i < 6; ++i)
        setBlockModelNode(m, {i == 1 || i == 2 ? 10.0 : 0.0, i >= 2 && i <= 3 ? 6.0 : 0.0, 0}, i);
    // Lowering the count cuts off what is left of the L: the rectangle needs four corners and a
    // closing node, five places where the L had seven.
    m->nodeCount = 5;
    setBlockModelNode(m, {0, 0, 0}, 0);
    setBlockModelNode(m, {10, 0, 0}, 1);
    setBlockModelNode(m, {10, 6, 0}, 2);
    setBlockModelNode(m, {0, 6, 0}, 3);
    setBlockModelNode(m, {0, 0, 0}, 4);
    ASSERT_TRUE(buildBlockModelRoof(m));
    EXPECT_EQ(m->lineCount, 5);
    EXPECT_EQ(m->facesPerSide, 4);
}

// Pitches and outlines that give no roof: false, nothing of the record
// changes, and the build ends.
TEST_F(RoofTest, RefusedInputKeepsTheRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Point2D> pts;
        double pitch;
        double eaves;
    };
    const std::vector<Point2D> rect{{0, 0}, {10, 0}, {10, 6}, {0, 6}};
    // NaN fails every ordered comparison, so a range check written as two rejections lets it
    // through; hence its own rows for pitch and eaves. The last two outlines enclose no area.
    const Case cases[] = {
        {"zero", rect, 0.0, 3.0},
        {"ninety", rect, 90.0, 3.0},
        {"beyond", rect, 120.0, 3.0},
        {"negative", rect, -30.0, 3.0},
        {"nan", rect, nan, 3.0},
        {"inf", rect, INFINITY, 3.0},
        {"eaves", rect, 45.0, nan},
        {"two", {{0, 0}, {5, 0}}, 45.0, 3.0},
        {"flat", {{0, 0}, {5, 0}, {10, 0}}, 45.0, 3.0},
    };
    for (const Case& c : cases) {
        BlockModelItem* m = addModel(c.pts, c.pitch, 2, c.eaves);
        const int faces = m->facesPerSide;
        EXPECT_FALSE(buildBlockModelRoof(m)) << c.name;
        EXPECT_EQ(m->lineCount, 0) << c.name;
        EXPECT_EQ(m->facesPerSide, faces) << c.name;
    }
}

// Collinearity concerns the carrying line alone: the third pair holds although its second segment
// runs backwards past both ends of the first. Raising one end by 1 in z breaks it.
TEST(RoofHelpers, SegmentsCollinearAndOverlap) {
    EXPECT_TRUE(segmentsCollinear({0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {5, 5, 5}));
    EXPECT_FALSE(segmentsCollinear({0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {5, 5, 6}));
    EXPECT_TRUE(segmentsCollinear({0, 0, 0}, {2, 0, 0}, {7, 0, 0}, {-1, 0, 0}));
    Point3D a, b;
    // The second segment runs backwards, from 6 to 2, yet the common part comes out along the
    // first one, from 2 to 4.
    ASSERT_TRUE(collinearOverlap({0, 0, 0}, {4, 0, 0}, {6, 0, 0}, {2, 0, 0}, a, b));
    EXPECT_EQ(a.x, 2.0);
    EXPECT_EQ(b.x, 4.0);
    EXPECT_FALSE(collinearOverlap({0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {6, 0, 0}, a, b));  // end to end
    EXPECT_FALSE(collinearOverlap({0, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, a, b));
}

// The return value tells the cases apart: 2 for a line, 1 for the same plane, 0 for parallel
// planes. The first two planes are z = 3 + y and z = 9 - y, which meet above y = 3.
TEST(RoofHelpers, PlaneIntersectionLines) {
    SlopeSide a, b;
    ASSERT_TRUE(edgePlane({0, 0, 3}, {10, 0, 3}, 45.0, a.plane));
    ASSERT_TRUE(edgePlane({10, 6, 3}, {0, 6, 3}, 45.0, b.plane));
    double line[3];
    ASSERT_EQ(planeIntersectionLine(a, b, line), 2);
    // Either sign of the coefficients describes the same line, so the checks use the magnitude of
    // the normal and the ratio -c / b.
    EXPECT_NEAR(std::fabs(line[1]), 1.0, 1e-12);  // the horizontal line y = 3
    EXPECT_NEAR(-line[2] / line[1], 3.0, 1e-12);
    EXPECT_EQ(planeIntersectionLine(a, a, line), 1);
    SlopeSide c = a;
    c.plane.d += 1.0;
    EXPECT_EQ(planeIntersectionLine(a, c, line), 0);
}

}  // namespace

namespace {

// Two collinear edges of one pitch have one plane: the hip line between
// them has no direction, and its wedge corner stays at the shared node.
TEST_F(RoofTest, CollinearEdgesShareOneFace) {
    // The node at (5, 0) splits the south eaves into two edges; their shared face has to cover the
    // full trapezoid of 21.
    BlockModelItem* m = addModel({{0, 0}, {5, 0}, {10, 0}, {10, 6}, {0, 6}}, 45.0, 2);
    ASSERT_TRUE(buildBlockModelRoof(m));
    EXPECT_TRUE(hasLine(lines(m), {3, 3, 6}, {7, 3, 6}));
    const auto fs = faces(m);
    EXPECT_EQ(fs.size(), 4u);
    const RoofFace* south = faceOn(fs, 3, 0, 1);
    ASSERT_NE(south, nullptr);
    EXPECT_NEAR(south->area, 21.0, 1e-9);
}

TEST_F(RoofTest, FootprintDiagonalLeavesTheDocumentAlone) {
    BlockModelItem* m = addModel({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 45.0, 2);
    const double window[4] = {doc_->worldWindow[0], doc_->worldWindow[1], doc_->worldWindow[2],
                              doc_->worldWindow[3]};
    EXPECT_NEAR(footprintDiagonal(m), std::hypot(10.0, 6.0), 1e-12);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(doc_->worldWindow[k], window[k]);
}

}  // namespace
