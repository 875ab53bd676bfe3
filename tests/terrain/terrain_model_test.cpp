// The terrain model of a document: a new model's surface, the ring of two
// networks under undo and redo of a build, the transforms, the known contour
// points, and the document's terrain queries that it answers.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "database/drawing_shift.h"
#include "database/insertion_fixture.h"
#include "terrain/network_build.h"
#include "terrain/surface_height.h"
#include "terrain/terrain_model.h"
#include "terrain/terrain_elevation.h"

namespace {

double hill(double x, double y) { return 10.0 + 0.05 * x * x - 0.02 * y; }

class TerrainModelTest : public InsertionDocumentTest {
protected:
    TerrainModelTest() : InsertionDocumentTest(false) {}

    TerrainModel& model() { return *doc_.terrain; }

    // A surface build under the document's current serial: the chain, a new
    // network pushed into the ring.
    void build(const std::vector<ChainPoint>& points) {
        ASSERT_TRUE(buildSurfaceFrom(model(), points, doc_.currentSerial));
    }
};

TEST_F(TerrainModelTest, ANewDocumentHasALevelSurfaceAtZero) {
    ASSERT_NE(doc_.terrain, nullptr);
    EXPECT_EQ(model().count, 1);
    EXPECT_EQ(model().current, 0);
    for (const Point2D p : {Point2D{0, 0}, Point2D{123.5, -77.25}, Point2D{1e7, 1e7}}) {
        EXPECT_EQ(model().heightAt(p.x, p.y), 0.0);
        const Point3D n = model().normalAt(p.x, p.y);
        EXPECT_EQ(n.x, 0.0);
        EXPECT_EQ(n.y, 0.0);
        EXPECT_EQ(n.z, 1.0);
    }
}

TEST_F(TerrainModelTest, UndoAndRedoOfTheFirstBuild) {
    doc_.currentSerial = 7;
    build(jitteredLattice(6, 4.0, hill));
    const double built = model().heightAt(9.0, 11.0);
    ASSERT_NEAR(built, hill(9.0, 11.0), 0.5);
    model().removeOperation(false);
    EXPECT_EQ(model().heightAt(9.0, 11.0), 0.0);
    EXPECT_EQ(model().count, 1);
    EXPECT_EQ(model().offset, -1);
    EXPECT_EQ(model().currentRecord()->header.serial, 7);
    EXPECT_TRUE(model().chains.at(model().linkAt(0).chain.head).flags & ChainFlag::Hidden);
    model().removeOperation(false);
    EXPECT_EQ(model().heightAt(9.0, 11.0), built);
    EXPECT_EQ(model().count, 2);
    EXPECT_EQ(model().offset, 0);
    EXPECT_FALSE(model().chains.at(model().linkAt(0).chain.head).flags & ChainFlag::Hidden);
}

TEST_F(TerrainModelTest, UndoOfAnotherEditTogglesItsRecordsNotTheRing) {
    doc_.currentSerial = 3;
    build(jitteredLattice(4, 4.0, hill));
    doc_.currentSerial = 4;
    const std::vector<int32_t> later = addChain(model(), 1, 0, {{{50, 50, 1}, 0, {0, 0, 1}, 4}});
    const int32_t slot = model().current;
    const double h = model().heightAt(5.0, 5.0);
    model().removeOperation(false);
    EXPECT_EQ(model().current, slot);
    EXPECT_EQ(model().heightAt(5.0, 5.0), h);
    EXPECT_TRUE(model().chains.at(later[0]).flags & ChainFlag::Hidden);
    // A rollback shows the records again with serial 0.
    model().removeOperation(true);
    EXPECT_FALSE(model().chains.at(later[0]).flags & ChainFlag::Hidden);
    EXPECT_EQ(model().chains.at(later[0]).serial, 0);
}

TEST_F(TerrainModelTest, TranslateAndShiftMoveBothReachableNetworks) {
    doc_.currentSerial = 2;
    build(jitteredLattice(5, 4.0, hill));
    const double before = model().heightAt(6.0, 7.0);
    double dx = 100.0, dy = -50.0, dz = 2.5;
    model().translate(dx, dy);
    model().shiftHeights(dz);
    EXPECT_EQ(model().current, 1);
    EXPECT_EQ(model().count, 2);
    EXPECT_NEAR(model().heightAt(106.0, -43.0), before + 2.5, 1e-9);
    model().removeOperation(false);  // back to the frame-only network, moved too
    EXPECT_NEAR(model().heightAt(106.0, -43.0), 2.5, 1e-9);
}

TEST_F(TerrainModelTest, RenewingGivesANewModelsStateAndKeepsTheFirstStorage) {
    TerrainModel fresh;
    ASSERT_TRUE(fresh.usable());
    // Two builds (the older network undone once), a grid, and chain records
    // left behind: the state a document file can leave.
    doc_.currentSerial = 2;
    build(jitteredLattice(5, 4.0, hill));
    doc_.currentSerial = 3;
    build(jitteredLattice(4, 3.0, hill));
    model().removeOperation(false);
    ASSERT_TRUE(model().grid.setUp(4, 4, Point2D{0, 0}, Point2D{20, 20}));
    GridPoint spot;
    spot.x = spot.y = 5.0;
    spot.z = 1.0;
    ASSERT_TRUE(model().grid.insert(spot));
    ASSERT_NE(model().heightAt(6.0, 7.0), 0.0);
    const void* chainSegment = model().chains.segment(0)->data;
    ASSERT_TRUE(model().renew());
    EXPECT_TRUE(model().usable());
    EXPECT_EQ(model().chains.segment(0)->data, chainSegment);
    EXPECT_EQ(model().current, fresh.current);
    EXPECT_EQ(model().count, fresh.count);
    EXPECT_EQ(model().offset, fresh.offset);
    EXPECT_EQ(model().chains._count, 0);
    EXPECT_EQ(model().chains.freeHead, -1);
    EXPECT_EQ(model().links._count, 0);
    EXPECT_EQ(model().chains._limit, fresh.chains._limit);
    EXPECT_EQ(model().links._limit, fresh.links._limit);
    EXPECT_FALSE(model().grid.usable());
    EXPECT_EQ(model().grid.columns, 0);
    for (int slot = 0; slot < 2; ++slot) {
        TinRecord* renewed = model().ring.recordAt(slot);
        TinRecord* made = fresh.ring.recordAt(slot);
        EXPECT_EQ(renewed->vertexCount(), made->vertexCount()) << slot;
        EXPECT_EQ(renewed->edgeRecordCount(), made->edgeRecordCount()) << slot;
        EXPECT_EQ(renewed->header.kind, made->header.kind) << slot;
        EXPECT_EQ(renewed->header.serial, made->header.serial) << slot;
        EXPECT_EQ(renewed->owner, renewed) << slot;
        for (int32_t v = 0; v < made->vertexCount(); ++v) {
            EXPECT_EQ(renewed->vertex(v).x, made->vertex(v).x);
            EXPECT_EQ(renewed->vertex(v).y, made->vertex(v).y);
        }
    }
    for (const Point2D p : {Point2D{6, 7}, Point2D{-300, 45}}) {
        EXPECT_EQ(model().heightAt(p.x, p.y), 0.0);
        EXPECT_EQ(model().normalAt(p.x, p.y).z, 1.0);
    }
    // The renewed model builds as a new one does.
    doc_.currentSerial = 4;
    build(jitteredLattice(5, 4.0, hill));
    EXPECT_NEAR(model().heightAt(9.0, 11.0), hill(9.0, 11.0), 0.5);
    model().removeOperation(false);
    EXPECT_EQ(model().heightAt(9.0, 11.0), 0.0);
}

// The first vertex and edge segments of a record's arrays (null without
// storage).
struct Storage {
    const void* vertices = nullptr;
    const void* edges = nullptr;
    bool operator==(const Storage&) const = default;
};
Storage storageOf(TinRecord& r) {
    if (!r.vertices.isValid() || !r.edges.isValid()) return {};
    return {r.vertices.segment(0)->data, r.edges.segment(0)->data};
}
// The storage the model lends a record to build in; the record goes unpushed,
// so the model keeps the storage again.
Storage lentStorage(TerrainModel& m) {
    ScratchNetwork probe(m);
    return storageOf(probe.record);
}

TEST_F(TerrainModelTest, ADroppedNetworksStorageIsKeptForTheNextBuild) {
    const auto heights = [&] { return std::vector<double>{model().heightAt(9, 11), model().heightAt(-40, 3)}; };
    // A new model has dropped no network.
    EXPECT_EQ(lentStorage(model()), Storage{});
    const Storage frame = storageOf(*model().ring.recordAt(0));
    ASSERT_NE(frame, Storage{});
    doc_.currentSerial = 2;
    build(jitteredLattice(5, 4.0, hill));
    EXPECT_EQ(lentStorage(model()), Storage{});
    const Storage first = storageOf(*model().currentRecord());
    // The second build drops the frame network; its storage is kept, and a
    // record that borrows it and is not pushed hands it back, the ring
    // untouched.
    doc_.currentSerial = 3;
    build(jitteredLattice(4, 3.0, hill));
    const std::vector<double> built = heights();
    EXPECT_EQ(lentStorage(model()), frame);
    EXPECT_EQ(lentStorage(model()), frame);
    EXPECT_EQ(heights(), built);
    EXPECT_EQ(model().count, 2);
    // A network built in the lent storage and pushed: the one it drops
    // leaves its storage in turn.
    {
        ScratchNetwork scratch(model());
        ASSERT_EQ(buildTinFromChains(scratch.record, model(), 0.0, 1.0), BuildResult::Complete);
        EXPECT_EQ(storageOf(scratch.record), frame);
        model().pushRecord(scratch.record);
    }
    EXPECT_EQ(storageOf(*model().currentRecord()), frame);
    EXPECT_EQ(heights(), built);
    EXPECT_EQ(lentStorage(model()), first);
    // A renewal drops the second slot's network and keeps nothing else: the
    // first slot holds the frame network again.
    ASSERT_TRUE(model().renew());
    EXPECT_EQ(model().ring.recordAt(1)->vertexCount(), 0);
    EXPECT_EQ(lentStorage(model()), first);
    EXPECT_EQ(heights(), (std::vector<double>{0.0, 0.0}));
}

TEST_F(TerrainModelTest, AGrownNetworksStorageIsNotKept) {
    // 4900 points pass the arrays' first size.
    doc_.currentSerial = 2;
    build(jitteredLattice(70, 1.0, hill));
    ASSERT_GT(model().currentRecord()->vertexCount(), 4096);
    // The renewal frees the grown network: the model keeps no storage
    // beyond the first size.
    ASSERT_TRUE(model().renew());
    EXPECT_EQ(lentStorage(model()), Storage{});
    EXPECT_EQ(model().heightAt(9, 11), 0.0);
}

TEST_F(TerrainModelTest, ShiftingTheDrawingMovesTheSurfaceWithIt) {
    doc_.currentSerial = 2;
    build(jitteredLattice(5, 4.0, hill));
    const double before = model().heightAt(6.0, 7.0);
    ASSERT_TRUE(shiftDrawing(100.0, -50.0));
    EXPECT_NEAR(model().heightAt(106.0, -43.0), before, 1e-9);
}

TEST_F(TerrainModelTest, ContourChainsQualifyNearALevelOnly) {
    doc_.settings.contourStep = 1.0;
    // Network vertices with a normal 1.2 degrees off the vertical.
    TinRecord t;
    ASSERT_TRUE(t.setUp());
    const double tilt = 0.02;
    const struct {
        double z;
        bool qualifies;
    } cases[] = {{3.0 + 0.0000005, true}, {3.0 + 0.000002, false}, {4.0 - 0.0000005, true}};
    std::vector<int32_t> records;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::vector<int32_t> r = addChain(model(), 28, static_cast<int32_t>(k + 1),
                                                {{{1.0 * k, 0, cases[k].z}, 3, {0, 0, 1}}});
        TinVertex v;
        v.x = 1.0 * k;
        v.z = cases[k].z;
        v.vector = Point3D{std::sin(tilt), 0.0, std::cos(tilt)};
        v.flags = 3;
        model().chains.at(r[0]).tinIndex = t.insertSite(v);
        records.push_back(r[0]);
    }
    model().replaceCurrent(t);
    std::vector<ContourPointRecord> list;
    model().collectContourPoints(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].point.z, cases[0].z);
    EXPECT_EQ(list[1].point.z, cases[2].z);
    EXPECT_EQ(list[0].hasDirection, 1);
    EXPECT_EQ(list[0].fixed, 0);
    EXPECT_NEAR(list[0].value[0], 0.0, 1e-15);
    EXPECT_NEAR(list[0].value[1], 1.0, 1e-15);
    // Without a positive interval no contour chain qualifies.
    for (double interval : {0.0, -1.0}) {
        doc_.settings.contourStep = interval;
        model().collectContourPoints(list);
        EXPECT_TRUE(list.empty()) << interval;
    }
}

TEST_F(TerrainModelTest, TheDocumentQueriesAskTheModel) {
    doc_.currentSerial = 5;
    build(jitteredLattice(6, 4.0, hill));
    const double h = model().heightAt(8.0, 9.0);
    double query = -1.0;
    ASSERT_TRUE(terrainHeightAt(8.0, 9.0, query));
    EXPECT_EQ(query, h);
    double elevation = -1.0;
    ASSERT_TRUE(getElevationAt(8.0, 9.0, elevation));
    EXPECT_EQ(elevation, h);
    Point3D p{8.0, 9.0, -3.0}, n;
    surfaceElevationAt(p, 0, 0, &n);
    EXPECT_EQ(p.z, h);
    const Point3D expected = model().normalAt(8.0, 9.0);
    EXPECT_EQ(n.z, expected.z);
    Point3D viaQuery;
    ASSERT_TRUE(terrainNormalAt(8.0, 9.0, viaQuery));
    EXPECT_EQ(viaQuery.x, expected.x);
}

}  // namespace
