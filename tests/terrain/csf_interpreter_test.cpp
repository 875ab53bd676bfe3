// The site-feature interpreter: where it places a constraint (on a plateau,
// on the innermost house plot, clamped between cut and fill faces, or not
// at all when no kind is enabled), that a vertical face is passed over, and
// the conversion build that moves the surface onto a plateau and deletes
// the plateau in one undoable operation.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "plateaus/plateau_rebuild.h"
#include "surface_fixture.h"
#include "terrain/csf_interpreter.h"
#include "terrain/surface_build.h"

namespace {

struct Options {
    bool housePlots, roads, paths, plateaus;
};

ConstraintVertex recordAt(double x, double y, double z) {
    ConstraintVertex r;
    r.point = Point3D{x, y, z};
    return r;
}

class CsfInterpreterTest : public SurfaceDocumentTest {
protected:
    void enable(Options o) {
        doc_.convertHousePlots = o.housePlots;
        doc_.convertRoads = o.roads;
        doc_.convertPaths = o.paths;
        doc_.convertPlateaus = o.plateaus;
    }

    static std::vector<Point3D> square(double x0, double y0, double x1, double y1, double z) {
        return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
    }

    // A live plateau over the rectangle at the level; its table index.
    int addPlateau(double x0, double y0, double x1, double y1, double level) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = 1;
        initPlateauRecord(&p);
        const std::vector<Point3D> nodes = square(x0, y0, x1, y1, level);
        for (size_t i = 0; i < nodes.size(); ++i) setPlateauNode(&p, nodes[i], static_cast<int>(i));
        p.level = level;
        const int at = static_cast<int>(insertItem(&p.header));
        freePlateauRecord(&p);
        return at;
    }

    void addHousePlot(double x0, double y0, double x1, double y1, double level) {
        HousePlotItem h;
        h.header.kind = Kind::HousePlot;
        h.header.state = 1;
        initHousePlotRecord(&h);
        const std::vector<Point3D> nodes = square(x0, y0, x1, y1, level);
        for (size_t i = 0; i < nodes.size(); ++i) setHousePlotNode(&h, nodes[i], static_cast<int>(i));
        h.baseLevel = level;
        insertItem(&h.header);
        freeHousePlotRecord(&h);
    }

    // Gives plateau `at` a face over the rectangle on the side with the
    // plane a x + b y + c z + d = 0 and turns its slopes on.
    void addFace(int at, int i, int side, double x0, double y0, double x1, double y1, double a, double b,
                 double c, double d) {
        PlateauItem* p = tableRecord<PlateauItem>(doc_.plateaus, at);
        ASSERT_NE(p, nullptr);
        SlopeFace face;
        initSlopeFace(&face);
        face.active = 1;
        const std::vector<Point3D> ring = square(x0, y0, x1, y1, 0.0);
        for (size_t k = 0; k < ring.size(); ++k) setSlopeFacePoint(&face, ring[k], static_cast<int>(k));
        face.a = a;
        face.b = b;
        face.c = c;
        face.d = d;
        setPlateauSlopeFace(p, face, i, side);
        freeSlopeFace(&face);
        p->makeSlopes = 1;
    }

    CSF_Interpreter csf;
};

constexpr int kFill = 0;  // slant-down faces
constexpr int kCut = 1;   // slant-up faces

TEST_F(CsfInterpreterTest, APointInAPlateauBecomesFixedAtItsLevel) {
    enable({false, false, false, true});
    addPlateau(0, 0, 10, 10, 12.5);
    ConstraintVertex r = recordAt(4, 6, 3.0);
    ASSERT_TRUE(csf.supersedes(r));
    EXPECT_EQ(r.point.z, 12.5);
    EXPECT_EQ(r.vector.x, 0.0);
    EXPECT_EQ(r.vector.y, 0.0);
    EXPECT_EQ(r.vector.z, 1.0);
    EXPECT_EQ(r.flags & ChainFlag::NormalModeMask, 3);
    // Outside the plateau nothing changes.
    ConstraintVertex outside = recordAt(14, 6, 3.0);
    EXPECT_FALSE(csf.supersedes(outside));
    EXPECT_EQ(outside.point.z, 3.0);
    EXPECT_EQ(outside.flags, 0);
}

TEST_F(CsfInterpreterTest, WithHousePlotsOnTheNestedPlotWins) {
    enable({true, false, false, true});
    addPlateau(0, 0, 20, 20, 12.5);
    addHousePlot(5, 5, 10, 10, 14.0);
    rebuildPlateauTable();
    ConstraintVertex inPlot = recordAt(7, 8, 0.0);
    ASSERT_TRUE(csf.supersedes(inPlot));
    EXPECT_EQ(inPlot.point.z, 14.0);
    EXPECT_EQ(inPlot.flags & ChainFlag::NormalModeMask, 3);
    ConstraintVertex onPlateau = recordAt(15, 15, 0.0);
    ASSERT_TRUE(csf.supersedes(onPlateau));
    EXPECT_EQ(onPlateau.point.z, 12.5);
    // Plateaus off: the plot alone is converted.
    enable({true, false, false, false});
    ConstraintVertex plateauOff = recordAt(15, 15, 0.0);
    EXPECT_FALSE(csf.supersedes(plateauOff));
    EXPECT_EQ(plateauOff.point.z, 0.0);
}

TEST_F(CsfInterpreterTest, SlopeFacesClampTheHeight) {
    enable({false, false, false, true});
    const int at = addPlateau(50, 50, 60, 60, 0.0);
    // Cut face z = 5 + 0.5 x over [0, 10]^2; fill face z = 3 over [20, 30]^2;
    // over [40, 45]^2 a cut face at 2 below a fill face at 4 (L < U).
    addFace(at, 0, kCut, 0, 0, 10, 10, 0.5, 0.0, -1.0, 5.0);
    addFace(at, 0, kFill, 20, 20, 30, 30, 0.0, 0.0, -1.0, 3.0);
    addFace(at, 1, kCut, 40, 40, 45, 45, 0.0, 0.0, -1.0, 2.0);
    addFace(at, 1, kFill, 40, 40, 45, 45, 0.0, 0.0, -1.0, 4.0);
    const double r2 = std::sqrt(0.5 * 0.5 + 1.0);
    const struct {
        const char* what;
        Point3D at;
        bool changed;
        double z;
        Point3D normal;
    } cases[] = {
        {"above the cut face: lowered", {4, 5, 9.0}, true, 7.0, {-0.5 / r2, 0.0, 1.0 / r2}},
        {"below the cut face: kept", {4, 5, 6.0}, false, 6.0, {}},
        {"below the fill face: raised", {25, 25, 1.0}, true, 3.0, {0, 0, 1}},
        {"above the fill face: kept", {25, 25, 5.0}, false, 5.0, {}},
        {"below L with L < U: raised only to L", {42, 42, 1.0}, true, 2.0, {0, 0, 1}},
        {"between L and U: down to L", {42, 42, 3.0}, true, 2.0, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConstraintVertex r = recordAt(c.at.x, c.at.y, c.at.z);
        EXPECT_EQ(csf.clampToSlopeFaces(r), c.changed);
        EXPECT_NEAR(r.point.z, c.z, 1e-12);
        if (!c.changed) continue;
        EXPECT_NEAR(r.vector.x, c.normal.x, 1e-12);
        EXPECT_NEAR(r.vector.y, c.normal.y, 1e-12);
        EXPECT_NEAR(r.vector.z, c.normal.z, 1e-12);
        EXPECT_EQ(r.flags & ChainFlag::NormalModeMask, 3);
    }
}

TEST_F(CsfInterpreterTest, AVerticalFaceIsPassedOver) {
    enable({false, false, false, true});
    const int at = addPlateau(50, 50, 60, 60, 0.0);
    // A vertical cut face (c = 0) over the point, and a proper one at 5.
    addFace(at, 0, kCut, 0, 0, 10, 10, 1.0, 0.0, 0.0, -4.0);
    addFace(at, 1, kCut, 0, 0, 10, 10, 0.0, 0.0, -1.0, 5.0);
    const SlopeFaceHit hit = cutFaceBelow(documentConversionKinds(), 4, 5);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.height, 5.0);
    ConstraintVertex r = recordAt(4, 5, 8.0);
    ASSERT_TRUE(csf.clampToSlopeFaces(r));
    EXPECT_EQ(r.point.z, 5.0);
    // With only the vertical face there is no face at all.
    setPlateauSlopeAngles(tableRecord<PlateauItem>(doc_.plateaus, at), 45.0, kCut);
    addFace(at, 0, kCut, 0, 0, 10, 10, 1.0, 0.0, 0.0, -4.0);
    EXPECT_FALSE(cutFaceBelow(documentConversionKinds(), 4, 5).found);
}

// A straight road of three centre nodes: its outline's first three points
// lie on one side, in line; the normal comes from the plane of the outline,
// which rises by 0.1 along x.
TEST_F(CsfInterpreterTest, AStraightRoadTakesTheNormalOfItsOutlinePlane) {
    enable({false, true, false, false});
    RoadItem road;
    road.header.kind = Kind::Road;
    road.header.state = 1;
    initRoadRecord(&road);
    const std::vector<Point3D> outline = {{0, 0, 0},  {10, 0, 1}, {20, 0, 2}, {20, 4, 2},
                                          {10, 4, 1}, {0, 4, 0},  {0, 0, 0}};
    road.nodeCount = static_cast<std::int32_t>(outline.size());
    setHandleSize(road.nodes, road.nodeCount * 24);
    std::copy(outline.begin(), outline.end(), handleData<Point3D>(road.nodes));
    const int at = doc_.roads.count;
    setHandleSize(doc_.roads.storage, (at + 1) * static_cast<std::int32_t>(sizeof(RoadItem)));
    doc_.roads.count = at + 1;
    *tableRecord<RoadItem>(doc_.roads, at) = road;

    ConstraintVertex r = recordAt(12, 2, 50.0);
    ASSERT_TRUE(csf.supersedes(r));
    const double n = std::sqrt(1.01);
    EXPECT_NEAR(r.vector.x, -0.1 / n, 1e-12);
    EXPECT_NEAR(r.vector.y, 0.0, 1e-12);
    EXPECT_NEAR(r.vector.z, 1.0 / n, 1e-12);
    EXPECT_EQ(r.flags & ChainFlag::NormalModeMask, 3);
    ConstraintVertex outside = recordAt(12, 6, 50.0);
    EXPECT_FALSE(csf.supersedes(outside));
}

TEST_F(CsfInterpreterTest, NothingEnabledChangesNothing) {
    enable({false, false, false, false});
    const int at = addPlateau(0, 0, 10, 10, 12.5);
    addFace(at, 0, kCut, 0, 0, 10, 10, 0.0, 0.0, -1.0, 1.0);
    ConstraintVertex r = recordAt(4, 6, 3.0);
    EXPECT_FALSE(csf.supersedes(r));
    EXPECT_EQ(r.point.z, 3.0);
    EXPECT_EQ(r.flags, 0);
    insertBoundary(-10, -10, 20, 20, 10);
    EXPECT_EQ(buildSurfaceFromSiteFeatures(), 0);
}

TEST_F(CsfInterpreterTest, ConvertingAPlateauMovesTheSurfaceOntoItAndUndoBringsItBack) {
    insertBoundary(0, 0, 30, 30, 16);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) addPoint(i * 5.0, j * 5.0, 1.0 + 0.1 * i);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    const double before = model().heightAt(15, 15);
    EXPECT_NEAR(before, 1.3, 1e-9);
    // Without a live feature of an enabled kind nothing happens.
    enable({false, false, false, true});
    const std::int32_t serial = doc_.currentSerial;
    EXPECT_EQ(buildSurfaceFromSiteFeatures(), 0);
    EXPECT_EQ(doc_.currentSerial, serial);

    const int plateau = addPlateau(12, 12, 18, 18, 12.5);
    const std::int32_t plateauId = tableRecord<PlateauItem>(doc_.plateaus, plateau)->header.itemId;
    auto plateauLive = [&] {
        for (int i = 0; i < doc_.plateaus.count; ++i) {
            const ItemHeader& h = tableRecord<PlateauItem>(doc_.plateaus, i)->header;
            if (h.itemId == plateauId && h.state > 0) return true;
        }
        return false;
    };
    ASSERT_EQ(buildSurfaceFromSiteFeatures(), 1);
    EXPECT_EQ(doc_.completedBuildStamp.current, doc_.currentSerial);
    // The plateau is now part of the terrain and is deleted.
    EXPECT_FALSE(plateauLive());
    // The point constraint at (15, 15) now holds the plateau's level.
    EXPECT_NEAR(model().heightAt(15, 15), 12.5, 1e-9);
    EXPECT_NEAR(model().normalAt(15, 15).z, 1.0, 1e-9);
    // Far from the plateau the surface is the old one.
    EXPECT_NEAR(model().heightAt(0, 30), 1.0, 1e-9);
    undoRedoLastOperation();
    EXPECT_EQ(model().heightAt(15, 15), before);
    EXPECT_TRUE(plateauLive()) << "Undo brings the plateau back";
}

}  // namespace
