// The local rebuild of the surface-editing tools: a spot lifts the surface
// inside its circle only, the held 3D points inside go while new ones stay,
// Undo brings the old surface back, a cancel keeps the edits pending, and a
// ridge line shapes a rising crest. Also how a sample becomes a chain record.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "database/operation_serials.h"
#include "surface_fixture.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/par_interpreter.h"
#include "terrain/surface_build.h"

namespace {

class ParInterpreterTest : public SurfaceDocumentTest {
protected:
    // A level surface at z over (x0, y0)-(x1, y1): points every 5 units,
    // built in full.
    void levelSurface(double x0, double y0, double x1, double y1, double z) {
        insertBoundary(x0, y0, x1, y1, 16);
        for (double x = x0; x <= x1 + 1e-9; x += 5.0)
            for (double y = y0; y <= y1 + 1e-9; y += 5.0) addPoint(x, y, z);
        int result = 0;
        ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
        ASSERT_NEAR(model().heightAt(12, 13), z, 1e-9);
    }

    void addSpot(double x, double y, double z, double radius) {
        doc_.surfaceEdits.spots.push_back(Point3D{x, y, z});
        doc_.surfaceEdits.spotRadii.push_back(radius);
    }

    int pointAt(double x, double y) {
        for (int i = 0; i < doc_.points.count; ++i) {
            const PointItem& p = point(i);
            if (p.header.state > 0 && p.position.x == x && p.position.y == y) return i;
        }
        return -1;
    }
};

TEST_F(ParInterpreterTest, ASpotLiftsTheSurfaceInsideItsCircleOnly) {
    levelSurface(0, 0, 30, 30, 10.0);
    const int held = pointAt(15, 15);
    ASSERT_GE(held, 0);
    ASSERT_NE(point(held).props.flags & SurfaceBits::PointHeld, 0u);
    const int fresh = addPoint(16, 16, 10.0, SurfaceBits::PointNew);
    const int outside = pointAt(25, 15);
    addSpot(15, 15, 20.0, 5.0);

    ASSERT_EQ(buildSurfaceByAction(1), 1);
    EXPECT_NEAR(model().heightAt(15, 15), 20.0, 1e-9);
    // Inside the circle the surface rises towards the centre.
    const double half = model().heightAt(17.5, 15);
    EXPECT_GT(half, 10.0 + 1e-6);
    EXPECT_LT(half, 20.0);
    // Beyond the rim the surface is the old one.
    for (const Point2D p :
         {Point2D{15, 21}, Point2D{21, 15}, Point2D{9, 15}, Point2D{20, 20}, Point2D{25, 25}, Point2D{2, 28}})
        EXPECT_NEAR(model().heightAt(p.x, p.y), 10.0, 1e-9) << p.x << ", " << p.y;
    // The held point inside goes, the new one inside and the one outside stay.
    EXPECT_LE(point(held).header.state, 0);
    EXPECT_GT(point(fresh).header.state, 0);
    EXPECT_GT(point(outside).header.state, 0);
    // The edits are used up.
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
    EXPECT_TRUE(doc_.featureGeometry->isEmpty());

    undoRedoLastOperation();
    EXPECT_NEAR(model().heightAt(15, 15), 10.0, 1e-9);
    EXPECT_NEAR(model().heightAt(17.5, 15), 10.0, 1e-9);
    EXPECT_GT(point(held).header.state, 0);
}

TEST_F(ParInterpreterTest, EscKeepsTheSpotsPendingAndTheSurface) {
    levelSurface(0, 0, 30, 30, 10.0);
    const std::int32_t built = doc_.completedBuildStamp.current;
    addSpot(15, 15, 20.0, 5.0);
    {
        // The first poll is the interpreter's own report, which does not
        // look at a cancel; Esc at the next one cancels the rebuild.
        ScopedPoll poll(2);
        EXPECT_EQ(buildSurfaceByAction(1), 2);
    }
    EXPECT_EQ(doc_.surfaceEdits.spots.size(), 1u);
    EXPECT_EQ(doc_.surfaceEdits.spotRadii.size(), 1u);
    EXPECT_FALSE(doc_.featureGeometry->isEmpty());
    EXPECT_NEAR(model().heightAt(15, 15), 10.0, 1e-9);
    EXPECT_EQ(doc_.completedBuildStamp.current, built);
    EXPECT_GE(pointAt(15, 15), 0);
}

TEST_F(ParInterpreterTest, ARidgeLineRisesAlongItsCentre) {
    levelSurface(-10, -10, 20, 20, 0.0);
    doc_.surfaceEdits.ridgeNodes = {Point3D{0, 0, 0}, Point3D{10, 0, 10}};
    doc_.surfaceEdits.affectWidth = 3.0;
    ASSERT_EQ(buildSurfaceByAction(6), 1);
    double last = model().heightAt(0, 0);
    EXPECT_NEAR(last, 0.0, 1e-6);
    for (int i = 1; i <= 20; ++i) {
        const double x = 0.5 * i;
        const double z = model().heightAt(x, 0);
        EXPECT_GT(z, last) << x;
        EXPECT_NEAR(z, x, 1e-6) << x;
        last = z;
    }
    // Beside the band the surface is level as before.
    EXPECT_NEAR(model().heightAt(5, 5), 0.0, 1e-9);
    EXPECT_NEAR(model().heightAt(15, 0), 0.0, 1e-9);
}

TEST_F(ParInterpreterTest, ThePreviewActionBuildsNothingAndActionThreeDiscards) {
    levelSurface(0, 0, 30, 30, 10.0);
    doc_.surfaceEdits.ridgeNodes = {Point3D{5, 5, 10}, Point3D{20, 5, 15}};
    doc_.surfaceEdits.affectWidth = 2.0;
    addSpot(15, 15, 20.0, 5.0);
    const std::int32_t serial = doc_.currentSerial;
    EXPECT_EQ(buildSurfaceByAction(0), 1);
    EXPECT_EQ(doc_.featureGeometry->elementCount(), 1);
    EXPECT_EQ(doc_.currentSerial, serial);
    EXPECT_NEAR(model().heightAt(12, 5), 10.0, 1e-9);
    EXPECT_EQ(buildSurfaceByAction(3), 1);
    EXPECT_TRUE(doc_.featureGeometry->isEmpty());
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
    EXPECT_EQ(doc_.currentSerial, serial);
}

TEST_F(ParInterpreterTest, SupersedesMarksDeferredAndAnswersContainment) {
    levelSurface(0, 0, 30, 30, 10.0);
    PaR_Interpreter par;
    ConstraintVertex inside, outside;
    inside.point = Point3D{16, 15, 10};
    outside.point = Point3D{21, 15, 10};
    // An empty set holds nothing, and finish deletes nothing.
    EXPECT_FALSE(par.supersedes(inside));
    const int held = pointAt(15, 15);
    EXPECT_EQ(par.finish(0, 1), 1);
    EXPECT_GT(point(held).header.state, 0);

    doc_.featureGeometry->addCircle(15, 15, 20, 5);
    inside.flags = 0;
    EXPECT_TRUE(par.supersedes(inside));
    EXPECT_FALSE(par.supersedes(outside));
    EXPECT_NE(inside.flags & ChainFlag::Deferred, 0);
    EXPECT_NE(outside.flags & ChainFlag::Deferred, 0);
}

TEST(ParChainRecord, FlagsFollowTheSample) {
    struct Case {
        std::int32_t sample, record;
    };
    const Case cases[] = {
        {0, 0},
        {SampleBit::Direction, 2},
        {SampleBit::FixedNormal, 3},
        {SampleBit::VectorMask, 0},
        {SampleBit::NodeMark, ChainFlag::BuildMark1},
        {SampleBit::OnNode, 0},
        {SampleBit::Anchor | SampleBit::FixedNormal, 3},
        {SampleBit::NodeMark | SampleBit::Direction | SampleBit::ChainStart, 2 | ChainFlag::BuildMark1},
    };
    for (const Case& c : cases) {
        SampleVertex v;
        v.position = Point3D{1, 2, 3};
        v.vector = Point3D{0, 0.6, 0.8};
        v.flags = c.sample;
        const ConstraintVertex r = chainRecordFromSample(v);
        EXPECT_EQ(r.flags, c.record) << std::hex << c.sample;
        EXPECT_EQ(r.serial, -1);
        EXPECT_EQ(r.tinIndex, -1);
        EXPECT_EQ(r.point.z, 3.0);
        EXPECT_EQ(r.vector.y, 0.6);
    }
}

}  // namespace
