// The interpreter of the point and contour edits since the last build: what
// counts as a change, the chains its samples make (a stretch that starts
// where the previous one ended continues its chain), the thinning of those
// chains, and what finish retires: the copies, the changed contour lines and
// the held points that lay in a changed area.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "database/operation_serials.h"
#include "surface_fixture.h"
#include "terrain/ce_interpreter.h"
#include "terrain/changed_lists.h"
#include "terrain/contour_band.h"
#include "terrain/region_grids.h"
#include "terrain/surface_build.h"
#include "terrain/surface_items.h"

namespace {

std::vector<ChainRecord> chainOf(ConstraintSet& set, int32_t link) {
    std::vector<ChainRecord> out;
    ChainList& chain = set.linkAt(link).chain;
    chain.store = &set.chains;
    chain.beginWalk();
    while (ChainRecord* r = chain.next()) out.push_back(*r);
    return out;
}

// A band whose edited stretch runs straight from (x0, 0) to (x1, 0) at level
// 10 in pieces of 2.
std::unique_ptr<ContourBandElement> stretch(double x0, double x1) {
    std::vector<Point2D> points;
    for (double x = x0; x < x1 - 1e-9; x += 2.0) points.push_back(Point2D{x, 0});
    points.push_back(Point2D{x1, 0});
    std::vector<Point2D> moved = points;
    for (Point2D& p : moved) p.y += 0.5;
    StraightContour unedited(moved, 10.0);
    StraightContour edited(points, 10.0);
    const int32_t pieces = static_cast<int32_t>(points.size()) - 1;
    auto band = std::make_unique<ContourBandElement>();
    band->init(unedited.line, edited.line,
               ContourChange{ContourChangeKind::WholeContours, 0, 0, pieces, pieces}, 1.0, 0.5);
    return band;
}

SampleVertex sample(double x, double y, int32_t flags) {
    SampleVertex v;
    v.position = Point3D{x, y, 10.0};
    v.vector = Point3D{1.0, 0.0, 0.0};
    v.flags = flags;
    return v;
}

class CeInterpreterTest : public SurfaceDocumentTest {
protected:
    void SetUp() override {
        SurfaceDocumentTest::SetUp();
        ASSERT_TRUE(set_.setUp());
        doc_.settings.modificationRange = 2.0;
    }

    // A copy of 3D point i as it was at (x, y, z), kept in the changed list.
    void keepPointCopy(int i, double x, double y, double z) {
        PointItem copy = point(i);
        copy.position = Point3D{x, y, z};
        copy.header.serial = doc_.currentSerial;
        doc_.changedPoints.append(copy);
    }

    void keepContourCopy(int i) {
        DDynArray<ContourLine>& list = doc_.changedContours;
        const int at = list.count();
        ASSERT_TRUE(list.resize(at + 1));
        list.setCount(at + 1);
        ContourLine* copy = list.elementAt(at);
        initContourLine(copy);
        const ContourLine* c = doc_.contours.storage.elementAt(i);
        copy->header = c->header;
        copy->header.serial = doc_.currentSerial;
        copy->level = c->level;
    }

    ConstraintSet set_;
};

TEST_F(CeInterpreterTest, OnlyAChangedItemWithACopyIsAChange) {
    addPoint(0, 0, 5);  // new since the last build, no copy
    const int contour = addContour({{0, 5}, {4, 5}}, 10.0);
    CE_Interpreter ce;
    EXPECT_FALSE(ce.prepare());
    const int moved = addPoint(3, 3, 5);
    keepPointCopy(moved, 3, 4, 5);
    EXPECT_TRUE(ce.prepare());
    point(moved).props.flags = SurfaceBits::PointHeld;  // no longer marked changed
    EXPECT_FALSE(ce.prepare());
    keepContourCopy(contour);
    EXPECT_TRUE(ce.prepare());
}

TEST_F(CeInterpreterTest, AMovedPointDeletesTheHeldPointsWithinItsRadius) {
    const int near = addPoint(1, 0, 3, 0x10000);
    const int nearOld = addPoint(10, 1.5, 3, 0x20000);
    const int far = addPoint(5, 0, 3, 0x10000);
    const int fresh = addPoint(0.5, 0.5, 3);  // new, no copy: left to the full build
    const int moved = addPoint(0, 0, 7);
    const std::int32_t movedId = point(moved).header.itemId;
    keepPointCopy(moved, 10, 0, 4);

    CE_Interpreter ce;
    ASSERT_TRUE(ce.prepare());
    ConstraintVertex inside;
    inside.point = Point3D{10.5, 0.5, 0.0};  // near the copy's place
    EXPECT_TRUE(ce.supersedes(inside));
    EXPECT_TRUE(inside.flags & ChainFlag::Deferred);
    ConstraintVertex outside;
    outside.point = Point3D{5, 0, 0};
    EXPECT_FALSE(ce.supersedes(outside));
    EXPECT_TRUE(outside.flags & ChainFlag::Deferred);

    ASSERT_EQ(ce.interpret(ce.tolerance(), set_, 0.0, 1.0), 1);
    ASSERT_EQ(set_.links.count(), 1);
    EXPECT_EQ(set_.linkAt(0).kind, ChainKind::Emitted);
    EXPECT_EQ(set_.linkAt(0).subkind, ChainKind::Points);
    const auto records = chainOf(set_, 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].point.x, 0.0);
    EXPECT_EQ(records[0].point.z, 7.0);

    // The replacement may reuse a freed slot: the points are told by their ids.
    const std::int32_t nearId = point(near).header.itemId, nearOldId = point(nearOld).header.itemId;
    const std::int32_t farId = point(far).header.itemId, freshId = point(fresh).header.itemId;
    ASSERT_EQ(ce.finish(0.0, 1.0), 1);
    std::vector<std::int32_t> live;
    forEachLivePoint(doc_, [&](PointItem& p, int) { live.push_back(p.header.itemId); });
    auto isLive = [&](std::int32_t id) { return std::find(live.begin(), live.end(), id) != live.end(); };
    EXPECT_FALSE(isLive(nearId));
    EXPECT_FALSE(isLive(nearOldId));
    EXPECT_TRUE(isLive(farId));
    EXPECT_TRUE(isLive(freshId));
    EXPECT_EQ(live.size(), 3u);  // far, fresh and the moved point's taken copy
    EXPECT_EQ(findPointRecordByKey(movedId, doc_.changedPoints), -1);
    int taken = 0;
    forEachLivePoint(doc_, [&](PointItem& p, int) {
        if (p.header.itemId != movedId && p.position.z != 7.0) return;
        ++taken;
        EXPECT_EQ(p.props.flags, 0x20080u);
        EXPECT_EQ(p.props.colour, doc_.settings.pointImportWord);
        EXPECT_EQ(p.position.x, 0.0);
    });
    EXPECT_EQ(taken, 1);
}

TEST_F(CeInterpreterTest, AChangedContourGoesWithItsCopy) {
    const int changed = addContour({{0, 0}, {4, 0}}, 10.0);
    const int kept = addContour({{0, 8}, {4, 8}}, 11.0);
    const std::int32_t id = doc_.contours.storage.elementAt(changed)->header.itemId;
    keepContourCopy(changed);
    CE_Interpreter ce;
    ASSERT_TRUE(ce.prepare());
    EXPECT_EQ(ce.finish(0.0, 1.0), 0);  // nothing collected yet
    ASSERT_TRUE(ce.collectChanges());
    ASSERT_EQ(ce.finish(0.0, 1.0), 1);
    EXPECT_LE(doc_.contours.storage.elementAt(changed)->header.state, 0);
    EXPECT_GT(doc_.contours.storage.elementAt(kept)->header.state, 0);
    EXPECT_EQ(findContourLineByKey(id, doc_.changedContours), -1);
}

TEST_F(CeInterpreterTest, AStretchStartingWhereTheLastEndedContinuesItsChain) {
    CE_Interpreter ce;
    ce.features().add(stretch(0, 4));
    ce.features().add(stretch(4, 8));
    ce.features().add(stretch(20, 24));
    ce.flags |= CE_Interpreter::kCollected;
    ASSERT_EQ(ce.interpret(0.5, set_, 0.0, 1.0), 1);
    ASSERT_EQ(set_.links.count(), 2);
    for (int32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(set_.linkAt(j).kind, ChainKind::Emitted);
        EXPECT_EQ(set_.linkAt(j).subkind, ChainKind::Contour);
    }
    const auto joined = chainOf(set_, 0);
    EXPECT_EQ(joined.size(), 18u);  // 9 samples of each stretch
    const auto alone = chainOf(set_, 1);
    EXPECT_EQ(alone.size(), 9u);
    for (const ChainRecord& r : alone) {
        EXPECT_GE(r.point.x, 20.0);
        EXPECT_EQ(r.flags & ChainFlag::NormalModeMask, 2);  // the contour direction is kept
    }
    // Nodes of the contour carry both marks.
    int nodes = 0;
    for (const ChainRecord& r : alone)
        if (r.flags & ChainFlag::BuildMark1) {
            ++nodes;
            EXPECT_TRUE(r.flags & ChainFlag::BuildMark2);
        }
    EXPECT_EQ(nodes, 3);
}

TEST_F(CeInterpreterTest, JoiningHonoursTheTolerance) {
    struct Case {
        double startX;
        int links;
    };
    for (const Case c : {Case{1.0 + 5e-9, 1}, Case{1.0 - 5e-9, 1}, Case{1.0 + 1e-6, 2}}) {
        ConstraintSet set;
        ASSERT_TRUE(set.setUp());
        CE_Interpreter::EmitContext context;
        context.set = &set;
        // The first stretch starts at the origin, where no stretch ended: it
        // gets a chain of its own.
        CE_Interpreter::emitChangedVertex(sample(0, 0, 0x211), &context);
        CE_Interpreter::emitChangedVertex(sample(1, 0, 0x411), &context);
        CE_Interpreter::emitChangedVertex(sample(c.startX, 0, 0x211), &context);
        CE_Interpreter::emitChangedVertex(sample(2, 0, 0x411), &context);
        ASSERT_EQ(set.links.count(), c.links) << c.startX;
        int32_t total = 0;
        for (int32_t j = 0; j < set.links.count(); ++j) total += static_cast<int32_t>(chainOf(set, j).size());
        EXPECT_EQ(total, 4) << c.startX;
    }
}

TEST_F(CeInterpreterTest, ContourChainsAreThinnedToAboutEveryFourthRecord) {
    CE_Interpreter ce;
    ce.features().add(stretch(0, 5.5));  // 12 samples at step 0.5
    ce.flags |= CE_Interpreter::kCollected;
    ASSERT_EQ(ce.interpret(0.5, set_, 0.0, 1.0), 1);
    ASSERT_EQ(set_.links.count(), 1);
    const auto records = chainOf(set_, 0);
    ASSERT_EQ(records.size(), 12u);
    std::vector<int> kept;
    for (size_t k = 0; k < records.size(); ++k)
        if (!(records[k].flags & ChainFlag::Deferred)) kept.push_back(static_cast<int>(k));
    ASSERT_GE(kept.size(), 2u);
    ASSERT_LE(kept.size(), 3u);
    EXPECT_LT(kept.front(), 5);
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i] - kept[i - 1], 4);
}

}  // namespace

namespace {

// Through Build Surface: a surface from a 5 x 5 grid of points, one of them
// then raised. The rebuild goes through this interpreter alone and takes the
// raised point in, the held points around it go.
TEST_F(CeInterpreterTest, BuildSurfaceAppliesARaisedPointLocally) {
    insertBoundary(0, 0, 20, 20, 21);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addPoint(5.0 * i, 5.0 * j, 3.0);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    ASSERT_NEAR(model().heightAt(10, 10), 3.0, 1e-9);
    updateBoundaryStamps();  // as the command does after a build

    int centre = -1;
    forEachLivePoint(doc_, [&](PointItem& p, int i) {
        if (p.position.x == 10.0 && p.position.y == 10.0) centre = i;
    });
    ASSERT_GE(centre, 0);
    newOperationSerial();
    keepPointCopy(centre, 10, 10, 3);
    point(centre).position.z = 12.0;
    point(centre).props.flags = (point(centre).props.flags & 0xFFFFu) | SurfaceBits::PointNew;
    doc_.settings.modificationRange = 6.0;
    SDE_Interpreter sde;
    CE_Interpreter ce;
    EXPECT_FALSE(sde.prepare());
    ASSERT_TRUE(ce.prepare());

    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    EXPECT_NEAR(model().heightAt(10, 10), 12.0, 1e-6);
    EXPECT_FALSE(ce.prepare());
    std::vector<Point3D> live;
    forEachLivePoint(doc_, [&](PointItem& p, int) { live.push_back(p.position); });
    EXPECT_EQ(live.size(), 21u);  // the four neighbours 5 away went
    for (const Point3D& p : live) {
        const double d = std::hypot(p.x - 10.0, p.y - 10.0);
        EXPECT_TRUE(d == 0.0 || d > 6.0) << p.x << ", " << p.y;
    }
}

}  // namespace
