// The feature passes on small scenes whose result is known by hand: tops
// hide the terrain, cut volumes open it, walls are culled by their facing,
// nested plateau outlines cut holes, and a cancel stops a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "database/block_model_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "plateaus/side_slopes.h"
#include "view3d/band_fixture.h"
#include "view3d/feature_passes.h"
#include "view3d/terrain_cell_pass.h"

namespace {

class FeaturePassesTest : public BandTest {
protected:
    // A flat site 0..10 at height `ground`, with a 3 x 3 grid.
    void flatSite(double ground) {
        addSite(10.0, 3, 3, [ground](double, double) { return ground; });
    }

    // The face numbers of a feature's fragments heading a list anywhere.
    std::set<int> headFacesOf(int feature) {
        std::set<int> faces;
        for (std::int32_t ref : headRefs())
            if (featureIndexOf(ref) == feature) faces.insert(faceNumberOf(ref));
        return faces;
    }

    // The kind of the feature whose fragment heads the pixel's list, 0 for
    // an empty list.
    int headKind(int x, int y) {
        const std::vector<std::int32_t> refs = fragmentRefs(x, y);
        return refs.empty() ? 0 : sceneFeature(featureIndexOf(refs[0])).kind;
    }

    // Appends a plateau-table record with one square outline (from plateau
    // item `tag`) and the same square as its base ring, every ring edge on
    // that outline.
    void addTableRecord(int parentRecord, int parentOutline, double x0, double y0, double size, double level,
                        std::int32_t tag) {
        PlateauTable& t = doc_->plateauTable;
        const int n = t.count < 0 ? 0 : t.count;
        if (n >= t.records._limit) {
            ASSERT_TRUE(t.records.resize(n + 4));
        }
        PlateauRecord& r = *t.records.elementAt(n);
        r.reset();
        r.parentRecord = parentRecord;
        r.parentOutline = parentOutline;
        LevelPolyline square;
        square.kind = kLevelPolylinePlateau;
        square.tag = tag;
        square.level = level;
        const Point3D corners[5] = {{x0, y0, level},
                                    {x0 + size, y0, level},
                                    {x0 + size, y0 + size, level},
                                    {x0, y0 + size, level},
                                    {x0, y0, level}};
        for (const Point3D& p : corners) square.appendPoint(p);
        ASSERT_TRUE(r.pieces.append(square));
        square.kind = kLevelPolylineNoKind;
        square.tag = 0;
        ASSERT_TRUE(r.rings.append(square));
        LevelPolyline& ring = r.rings.at(0);
        ring.initEdgeArrays();
        for (int k = 0; k < 4; ++k) ring.appendEdgeSource(0, k, 0.0);
        square.release();
        t.records.setCount(n + 1);
        t.count = n + 1;
    }

    // On a flat site at 0 with plateaus and house plots shown: plateau 11
    // over (1, 1) .. (9, 9) at 3 (colour 6) and plateau 12 over (4, 4) ..
    // (6, 6) at 1 (colour 7), without plateau-table records.
    void outerAndInnerPlateaus() {
        flatSite(0.0);
        doc_->plateausIn3DModel = 1;
        doc_->settings.view3DHousePlots = 1;
        addPlateau(1, 1, 8, 3.0, 11, 6);
        addPlateau(4, 4, 2, 1.0, 12, 7);
    }

    bool terrainAt(int x, int y) {
        const std::int32_t ref = pixel(x, y).featureRef;
        return ref >= 0 && ref != kEmptyPixelWord &&
               sceneFeature(featureIndexOf(ref)).kind == kSceneTerrainKind;
    }
};

TEST_F(FeaturePassesTest, APlateauTopHidesTheTerrainBelowIt) {
    flatSite(0.0);
    doc_->plateausIn3DModel = 1;
    addPlateau(2, 2, 4, 3.0, 11);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    // The plateau's top, then the site boundary's volume as the first own
    // feature.
    ASSERT_EQ(renderState.features.firstOwnFeature, 1);
    EXPECT_EQ(sceneFeature(0).kind, Kind::Plateau);
    EXPECT_EQ(sceneFeature(0).colour, 6);
    EXPECT_EQ(sceneFeature(1).kind, kSceneSiteBoundaryKind);
    EXPECT_EQ(sceneFeature(1).colour, 4);
    ASSERT_EQ(renderTerrainCells(), 1);
    // World (4, 4) is pixel (4, 6): the plateau's top heads the list and the
    // terrain was not taken; world (8, 8) is terrain.
    const std::vector<std::int32_t> inside = fragmentRefs(4, 6);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(featureIndexOf(inside.back()), 0);
    EXPECT_FALSE(terrainAt(4, 6));
    EXPECT_TRUE(terrainAt(8, 2));
    EXPECT_TRUE(terrainAt(1, 9));
}

TEST_F(FeaturePassesTest, ACutVolumeOpensTheTerrainAboveASunkenPlateau) {
    // The ground stands at 5; the plateau lies at 2, dug into it. With the
    // plateau table (house plots shown) the plateau's outline gets a cut
    // volume and the terrain inside it is hidden.
    flatSite(5.0);
    doc_->plateausIn3DModel = 1;
    doc_->settings.view3DHousePlots = 1;
    addPlateau(2, 2, 4, 2.0, 11);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    ASSERT_EQ(renderTerrainCells(), 1);
    // The cut volume: same kind and item index as the outline's top, the
    // boundary's colour, its top feature noted.
    int cut = -1;
    for (int f = renderState.features.firstOwnFeature; f < sceneFeatureCount(); ++f)
        if (sceneFeature(f).kind == kScenePlateauOutlineKind) cut = f;
    ASSERT_GE(cut, 0);
    EXPECT_EQ(sceneFeature(cut).topFeature, 0);
    EXPECT_EQ(sceneFeature(cut).itemIndex, sceneFeature(0).itemIndex);
    EXPECT_EQ(sceneFeature(cut).colour, 4);
    EXPECT_FALSE(terrainAt(4, 6));
    EXPECT_TRUE(terrainAt(8, 2));
    EXPECT_EQ(headKind(4, 6), kSceneSiteBoundaryKind);
}

TEST_F(FeaturePassesTest, WithoutACutVolumeTheTerrainCoversASunkenPlateau) {
    // The same scene without the plateau table: the plateau's top is not an
    // outline of the table, so nothing cuts the ground above it.
    flatSite(5.0);
    doc_->plateausIn3DModel = 1;
    addPlateau(2, 2, 4, 2.0, 11);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    ASSERT_EQ(renderTerrainCells(), 1);
    EXPECT_TRUE(terrainAt(4, 6));
}

TEST_F(FeaturePassesTest, AWallFacingAwayIsCulled) {
    flatSite(0.0);
    doc_->plateausIn3DModel = 1;
    addPlateau(2, 2, 4, 3.0, 11);
    struct Case {
        const char* name;
        Point3D viewer;
        std::set<int> faces;  // faces that head a list
    };
    // Edges: 1 front (y = 2), 2 right, 3 back, 4 left. The front view shows
    // the front wall below the top when the viewer stands in front; the back
    // wall lies behind the top whatever is drawn.
    const Case cases[] = {
        {"viewer in front", {0, -0.7071067811865476, 0.7071067811865476}, {0, 1}},
        {"viewer behind: the front wall is culled", {0, 0.7071067811865476, 0.7071067811865476}, {0}},
        {"viewer above: facing value 0 draws no wall", {0, 0, 1}, {0}},
    };
    for (const Case& c : cases) {
        beginBand(kFrontView, 12, 16, 1.0, 36.0);
        renderState.view.viewerDirection = c.viewer;
        ASSERT_EQ(renderFeatureTops(), 1) << c.name;
        EXPECT_EQ(headFacesOf(0), c.faces) << c.name;
        freeBandBuffers();
    }
}

TEST_F(FeaturePassesTest, ANestedPlateauCutsAHoleIntoTheOuterTop) {
    // Record 1 lies in outline 0 of record 0 and is lower: the outer top
    // must not cover it. The records are listed child first, so the sweep
    // has to come back for it.
    outerAndInnerPlateaus();
    addTableRecord(1, 0, 4, 4, 2, 1.0, 12);
    addTableRecord(-1, -1, 1, 1, 8, 3.0, 11);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureTops(), 1);
    // The outer outline first (record 1, outline 0), then the hole of
    // record 0 in it, then record 0's own top.
    ASSERT_EQ(renderState.features.firstOwnFeature, 3);
    EXPECT_EQ(sceneFeature(0).itemIndex, 1 * 65536 + 0);
    EXPECT_EQ(sceneFeature(0).colour, 6);
    EXPECT_EQ(sceneFeature(1).itemIndex, 1 * 65536 + 0);
    EXPECT_EQ(sceneFeature(1).subIndex, ~0);
    EXPECT_EQ(sceneFeature(2).itemIndex, 0);
    EXPECT_EQ(sceneFeature(2).colour, 7);
    // From above: world (5, 5), pixel (5, 5), shows the inner top through
    // the hole; world (2, 2), pixel (2, 8), the outer top.
    const std::vector<std::int32_t> inner = fragmentRefs(5, 5);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(featureIndexOf(inner[0]), 2);
    const std::vector<std::int32_t> outer = fragmentRefs(2, 8);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(featureIndexOf(outer[0]), 0);
    freeBandBuffers();

    // From the front the hole's back wall shows from level 3 down: the edge
    // from (6, 6) to (4, 6), edge 3 of the hole, facing away from the
    // viewer. Its front edge (edge 1) faces the viewer and gets no wall.
    beginBand(kFrontView, 12, 16, 1.0, 36.0);
    renderState.view.viewerDirection = {0, -0.7071067811865476, 0.7071067811865476};
    ASSERT_EQ(renderFeatureTops(), 1);
    const std::set<int> holeFaces = headFacesOf(1);
    EXPECT_TRUE(holeFaces.count(3));
    EXPECT_FALSE(holeFaces.count(1));
}

TEST_F(FeaturePassesTest, WithoutTheHoleTheOuterTopWouldCoverTheInnerOne) {
    // The same two plateaus as unrelated records: the outer one, nearer,
    // keeps the pixels.
    outerAndInnerPlateaus();
    addTableRecord(-1, -1, 1, 1, 8, 3.0, 11);
    addTableRecord(-1, -1, 4, 4, 2, 1.0, 12);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureTops(), 1);
    const std::vector<std::int32_t> inner = fragmentRefs(5, 5);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(sceneFeature(featureIndexOf(inner[0])).colour, 6);
}

TEST_F(FeaturePassesTest, HiddenKindsStillLeaveTheBoundaryVolumeAndTheTerrain) {
    flatSite(1.0);
    addPlateau(2, 2, 4, 3.0, 11);  // plateaus are not shown
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    EXPECT_EQ(renderState.features.firstOwnFeature, 0);
    ASSERT_GE(sceneFeatureCount(), 1);
    EXPECT_EQ(sceneFeature(0).kind, kSceneSiteBoundaryKind);
    ASSERT_EQ(renderTerrainCells(), 1);
    EXPECT_TRUE(terrainAt(4, 6));
    EXPECT_TRUE(terrainAt(8, 2));
}

TEST_F(FeaturePassesTest, TheBoundaryVolumeNeedsBoundaryNodes) {
    beginBand(kTopView, 8, 8, 1.0, 81.0);
    EXPECT_EQ(renderBoundaryVolume(), 0);
    EXPECT_EQ(renderFeatureVolumes(), 0);
    EXPECT_EQ(sceneFeatureCount(), 0);
}

TEST_F(FeaturePassesTest, ARoadOfOnePairHasNoTopQuads) {
    flatSite(0.0);
    doc_->roadsIn3DModel = 1;
    RoadItem road = squareRoad(2, 2, 4, 21);
    road.header.state = 1;
    const int index = append(doc_->roads, road);
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    // Five points: sides 1-2 and 4-3, one quad over the whole square.
    ASSERT_EQ(renderFeatureTops(), 1);
    EXPECT_EQ(sceneFeature(0).kind, Kind::Road);
    EXPECT_EQ(headFacesOf(0), std::set<int>{0});
    freeBandBuffers();
    // Three points (one pair): no quad, so no top.
    roadRecordAt(index)->nodeCount = 3;
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    ASSERT_EQ(renderFeatureTops(), 1);
    EXPECT_TRUE(headFacesOf(0).empty());
}

TEST_F(FeaturePassesTest, ACancelStopsAPassWithItsValue) {
    flatSite(0.0);
    doc_->plateausIn3DModel = 1;
    addPlateau(2, 2, 4, 3.0, 11);
    addPlateau(6, 6, 2, 3.0, 12);
    struct Case {
        unsigned key;
        int result;
    };
    for (const Case& c : {Case{desktop::VK_ESCAPE, 0}, Case{desktop::VK_RIGHT, 29}}) {
        beginBand(kFrontView, 12, 16, 1.0, 36.0);
        postKey(c.key);
        // The poll after the first plateau's top stops the pass: its walls
        // and the second plateau are not drawn.
        EXPECT_EQ(renderFeatureVolumes(), c.result);
        EXPECT_EQ(headFacesOf(0), std::set<int>{0});
        EXPECT_EQ(sceneFeatureCount(), 1);
        freeBandBuffers();
    }
    // Undisturbed, both plateaus with their walls.
    beginBand(kFrontView, 12, 16, 1.0, 36.0);
    renderState.view.viewerDirection = {0, -0.7071067811865476, 0.7071067811865476};
    EXPECT_EQ(renderFeatureTops(), 1);
    EXPECT_EQ(renderState.features.firstOwnFeature, 2);
    EXPECT_TRUE(headFacesOf(0).count(1));
}

// A plateau dug into the ground with 45-degree slopes built by the slope
// builder: the slope volume hides the ground above the rising slopes, the
// ground beyond the slopes' foot stays.
class SlopedPlateauTest : public FeaturePassesTest {
protected:
    void SetUp() override {
        FeaturePassesTest::SetUp();
        addSite(20.0, 5, 5, [](double, double) { return 5.0; });
        doc_->plateausIn3DModel = 1;
        doc_->worldWindow[0] = 0.0;
        doc_->worldWindow[1] = 0.0;
        doc_->worldWindow[2] = 20.0;
        doc_->worldWindow[3] = 20.0;
        PlateauItem* p = plateauRecordAt(addPlateau(8, 8, 4, 2.0, 11));
        p->makeSlopes = 1;
        ASSERT_TRUE(growSlopeFaceArrays(p->faces0, p->faces1, p->facesPerSide, 3));
        setPlateauSlopeAngles(p, 45.0, 0);
        setPlateauSlopeAngles(p, 45.0, 1);
        ASSERT_TRUE(buildPlateauSlopeFaces(p));
        faces_ = plateauSlopeFaceCount(0);
        ASSERT_EQ(faces_, 4);
    }
    int faces_ = 0;
};

TEST_F(SlopedPlateauTest, TheSlopeVolumeHidesTheGroundAboveTheRisingSlopes) {
    beginBand(kTopView, 22, 22, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    // Plateau top, boundary volume, then slope 1: its own surface, its four
    // faces, its stored foot.
    ASSERT_EQ(renderState.features.firstOwnFeature, 1);
    const int s = 2;
    ASSERT_GE(sceneFeatureCount(), s + faces_ + 2);
    EXPECT_EQ(sceneFeature(s).kind, kSceneSlopeFaceKind);
    EXPECT_EQ(sceneFeature(s).itemIndex, 1);
    for (int k = 0; k < faces_; ++k) {
        EXPECT_EQ(sceneFeature(s + 1 + k).kind, kSceneSlopeFaceKind);
        EXPECT_EQ(sceneFeature(s + 1 + k).itemIndex, 1 + (k + 1) * kFaceNumberUnit);
    }
    EXPECT_EQ(sceneFeature(s + 1 + faces_).itemIndex, 1 + (faces_ + 1) * kFaceNumberUnit);
    // The volume's lid shows the plateau's top: its colour, naming itself as
    // the top; the slope faces take the 3D model colour.
    EXPECT_EQ(sceneFeature(s).colour, plateauRecordAt(0)->props.colour);
    EXPECT_EQ(sceneFeature(s).topFeature, s);
    EXPECT_EQ(sceneFeature(s + 1).colour, getModelColour());
    EXPECT_NE(plateauRecordAt(0)->props.colour, getModelColour());
    ASSERT_EQ(renderTerrainCells(), 1);
    // World (9.7, 6.3) lies on the front slope, below the ground: the ground
    // there is cut away. World (9.7, 3.3) lies beyond the slope's foot.
    EXPECT_FALSE(terrainAt(10, 14));
    EXPECT_TRUE(terrainAt(10, 17));
    EXPECT_TRUE(terrainAt(1, 1));
    // Over the plateau the ground is cut too, and the plateau's top heads
    // the list.
    EXPECT_FALSE(terrainAt(10, 10));
}

TEST_F(SlopedPlateauTest, TheSurfacePassNumbersTheSlopesOnFromTheVolumes) {
    beginBand(kTopView, 22, 22, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    ASSERT_EQ(renderTerrainCells(), 1);
    const int before = sceneFeatureCount();
    ASSERT_EQ(renderSlopeSurfaces(), 1);
    // Slope 2: its own surface and its four side-0 faces (the falling
    // faces lie below the ground here and are not drawn, but each is a
    // feature).
    ASSERT_GE(sceneFeatureCount(), before + 1 + faces_);
    EXPECT_EQ(sceneFeature(before).itemIndex, 2);
    EXPECT_EQ(sceneFeature(before + faces_).itemIndex, 2 + faces_ * kFaceNumberUnit);
    // The ground beyond the slopes is untouched by the falling faces.
    EXPECT_TRUE(terrainAt(10, 17));
}

TEST_F(SlopedPlateauTest, APlateauWithSlopesGetsNoCutVolume) {
    doc_->settings.view3DHousePlots = 1;
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    beginBand(kTopView, 22, 22, 1.0, 81.0);
    ASSERT_EQ(renderFeatureVolumes(), 1);
    for (int f = renderState.features.firstOwnFeature; f < sceneFeatureCount(); ++f)
        EXPECT_NE(sceneFeature(f).kind, kScenePlateauOutlineKind) << f;
}

class BlockModelPassTest : public FeaturePassesTest {
protected:
    // A block model over (3, 3) .. (7, 7) with walls up to 4.
    BlockModelItem* addBlockModel(int roofType) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        m.header.state = 1;
        initBlockModelRecord(&m);
        m.props.colour = 9;
        m.props2.colour = 10;
        const Point3D nodes[5] = {{3, 3, 0}, {7, 3, 0}, {7, 7, 0}, {3, 7, 0}, {3, 3, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
        m.elevation = 4.0;
        m.roofType = roofType;
        return blockModelRecordAt(append(doc_->blockModels, m));
    }

    void renderUpToBlocks() {
        ASSERT_EQ(renderFeatureVolumes(), 1);
        ASSERT_EQ(renderTerrainCells(), 1);
        ASSERT_EQ(renderSlopeSurfaces(), 1);
        trimCrossedLists();
    }
};

TEST_F(BlockModelPassTest, AFlatRoofAndTheWallsFacingTheViewer) {
    flatSite(0.0);
    addBlockModel(3);
    beginBand(kFrontView, 12, 16, 1.0, 36.0);
    renderState.view.viewerDirection = {0, -0.7071067811865476, 0.7071067811865476};
    renderUpToBlocks();
    const int group = renderState.band.surfaceGroup;
    const int first = sceneFeatureCount();
    renderBlockModels();
    EXPECT_EQ(renderState.band.surfaceGroup, group + 1);
    ASSERT_EQ(sceneFeatureCount(), first + 2);
    EXPECT_EQ(sceneFeature(first).kind, Kind::BlockModel);
    EXPECT_EQ(sceneFeature(first).itemIndex, 0);
    EXPECT_EQ(sceneFeature(first).colour, 9);
    EXPECT_EQ(sceneFeature(first + 1).itemIndex, 1);
    EXPECT_EQ(sceneFeature(first + 1).colour, 10);
    // The roof at (5, 5, 4) and the front wall at (5, 3, 2) show; no pixel
    // shows another wall.
    auto refAt = [&](const Point3D& p) {
        const PixelPoint q = projectToPixel(p);
        return pixel(static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y))).featureRef;
    };
    EXPECT_EQ(refAt({5, 5, 4}), first + 1);
    EXPECT_EQ(refAt({5, 3, 2}), makeFeatureRef(first, 1));
    std::set<int> wallFaces;
    for (int k = 0; k < renderState.band.width * renderState.band.rows; ++k) {
        const std::int32_t ref = renderState.band.pixels()[k].featureRef;
        if (ref != kEmptyPixelWord && ref >= 0 && featureIndexOf(ref) == first)
            wallFaces.insert(faceNumberOf(ref));
    }
    EXPECT_EQ(wallFaces, std::set<int>{1});
}

TEST_F(BlockModelPassTest, PitchedRoofFacesSeenFromAbove) {
    flatSite(0.0);
    BlockModelItem* m = addBlockModel(2);
    // Two roof faces meeting at a ridge along y = 5 at height 6.
    const Point3D front[5] = {{3, 3, 4}, {7, 3, 4}, {7, 5, 6}, {3, 5, 6}, {3, 3, 4}};
    const Point3D back[5] = {{3, 5, 6}, {7, 5, 6}, {7, 7, 4}, {3, 7, 4}, {3, 5, 6}};
    for (int k = 0; k < 2; ++k) {
        SlopeFace face;
        initSlopeFace(&face);
        for (int i = 0; i < 5; ++i) setSlopeFacePoint(&face, (k == 0 ? front : back)[i], i);
        // The planes z = y + 1 and z = 11 - y, their normals pointing down:
        // the pass turns them up.
        face.b = k == 0 ? 1.0 : -1.0;
        face.c = -1.0;
        face.d = k == 0 ? 1.0 : 11.0;
        setBlockModelSlopeFace(m, face, k, 1);
        freeSlopeFace(&face);
    }
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    renderUpToBlocks();
    const int first = sceneFeatureCount();
    renderBlockModels();
    // World (4.7, 4.3) on the front face, (4.7, 6.3) on the back face: both
    // the roof; world (1.7, 1.3) is ground.
    EXPECT_EQ(pixel(5, 6).featureRef, first + 1);
    EXPECT_EQ(pixel(5, 4).featureRef, first + 1);
    EXPECT_TRUE(terrainAt(2, 9));
    // Near the ridge, world (4.7, 5.3), the roof stands at 5.7.
    EXPECT_NEAR(pixel(5, 5).elevation, 570, 1);
}

TEST_F(BlockModelPassTest, NothingWhenBlockModelsAreHidden) {
    flatSite(0.0);
    addBlockModel(3);
    doc_->show3DBlockModels = 0;
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    renderUpToBlocks();
    const int first = sceneFeatureCount();
    const int group = renderState.band.surfaceGroup;
    renderBlockModels();
    EXPECT_EQ(sceneFeatureCount(), first);
    EXPECT_EQ(renderState.band.surfaceGroup, group);
}

}  // namespace
