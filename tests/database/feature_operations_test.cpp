/*
 * Runs edits that touch whole tables of the document and checks the records they leave behind. A
 * typical test inserts records under one operation serial, opens a new serial, runs the edit and
 * then reads the tables by index. Replacing edits mark the old record deleted and append a changed
 * copy, so indices stay valid and undoRedoLastOperation can swap the two back. The elevation shift
 * differs: it changes the stored records in place. Counting and refreshing features are covered at
 * the end.
 */
#include <gtest/gtest.h>

#include "edit_fixture.h"

#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/text_records.h"
#include "database/elevation_shift.h"
#include "database/feature_refresh.h"
#include "database/insertion_followups.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/point_contour_ops.h"
#include "database/site_boundary.h"

namespace {

constexpr std::uint32_t Generated = 0x10000;
constexpr std::uint32_t Placed = 0x40000;

class FeatureOperationsTest : public EditDocumentTest {
protected:
    // A flat-roofed square block model standing on the ground (no boundary:
    // the ground is the document's lowest elevation) with walls 3 high.
    int insertBlockModel(double x0) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        // The fifth node repeats the first and closes the outline.
        const Point3D nodes[5] = {{x0, 0, 0}, {x0 + 4, 0, 0}, {x0 + 4, 4, 0}, {x0, 4, 0}, {x0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
        m.roofType = FlatRoofType;
        // With the ground at the lowest elevation, the inserted model's elevation is ground plus
        // wall height: 2.0 + 3.0 = 5.0 in the reseating test.
        m.wallHeight = 3.0;
        const int index = insertItem(Kind::BlockModel, &m.header);
        // The local record is freed right after insertion, and the tests go on using the table's
        // record through the returned index.
        freeBlockModelRecord(&m);
        return index;
    }
    BlockModelItem& modelAt(int i) { return *tableRecord<BlockModelItem>(doc_.blockModels, i); }

    int liveModels() {
        int n = 0;
        // Deleted records stay in the table with a negative state, so the table's count can exceed
        // this number: after reseating one of two models it is 3 against 2 live ones.
        for (int i = 0; i < doc_.blockModels.count; ++i) n += modelAt(i).header.state > 0;
        return n;
    }
};

TEST_F(FeatureOperationsTest, BlockModelsOffTheirGroundByMoreThanACentimetreAreReseated) {
    doc_.minElevation = 2.0;
    newOperationSerial();
    const int close = insertBlockModel(0);
    const int off = insertBlockModel(10);
    ASSERT_DOUBLE_EQ(modelAt(close).elevation, 5.0);
    // The elevations are spoiled directly in the table: 0.005 off stays within the centimetre,
    // 0.02 off does not.
    modelAt(close).elevation = 5.005;
    modelAt(off).elevation = 5.02;
    // A serial of its own separates the reseating from the insertions, so the undo below takes
    // back the reseating and leaves the models in place.
    newOperationSerial();
    reseatBlockModels();
    EXPECT_EQ(liveModels(), 2);
    EXPECT_GT(modelAt(close).header.state, 0);
    EXPECT_DOUBLE_EQ(modelAt(close).elevation, 5.005);
    EXPECT_LT(modelAt(off).header.state, 0);
    ASSERT_EQ(doc_.blockModels.count, 3);
    // The replacement is appended at index 2, back on the correct 5.0. The record at the old index
    // keeps its 5.02, which is what the undo brings back.
    EXPECT_DOUBLE_EQ(modelAt(2).elevation, 5.0);
    EXPECT_GT(modelAt(2).header.state, 0);

    undoRedoLastOperation();
    EXPECT_GT(modelAt(off).header.state, 0);
    EXPECT_DOUBLE_EQ(modelAt(off).elevation, 5.02);
    EXPECT_LT(modelAt(2).header.state, 0);
}

// The surface lies at 10.0, so 10.2 is 0.2 off and stays, while 10.3 and 9.7 are 0.3 off and go.
// The points outside and placed are also 0.3 off, but each fails one other condition: x = 60 is
// beyond the extent, and the Placed flag is not a generated one.
TEST_F(FeatureOperationsTest, StrayGeneratedPointsMoreThanAQuarterOffTheSurfaceAreDeleted) {
    drawing_recorder::FlatTerrain terrain(10.0);
    newOperationSerial();
    const int near = insertPoint(5, 5, 10.2, Generated);
    const int stray = insertPoint(6, 6, 10.3, Generated);
    const int below = insertPoint(7, 7, 9.7, Generated);
    const int outside = insertPoint(60, 6, 10.3, Generated);
    const int placed = insertPoint(8, 8, 10.3, Placed);
    // Just the extents are filled in and no nodes are set, so the box alone has to be enough to
    // tell inside from outside.
    BoundaryItem b;
    b.extentMin = {0, 0, 0};
    b.extentMax = {50, 50, 0};
    newOperationSerial();
    deleteStrayGeneratedPoints(&b);
    EXPECT_EQ(pointAt(near).header.state, StateNormal);
    EXPECT_EQ(pointAt(stray).header.state, StateDeleted);
    EXPECT_EQ(pointAt(below).header.state, StateDeleted);
    EXPECT_EQ(pointAt(outside).header.state, StateNormal);
    EXPECT_EQ(pointAt(placed).header.state, StateNormal);
}

TEST_F(FeatureOperationsTest, GeneratedPointsAreConvertedToPlacedPointsWithTheDefaultColour) {
    doc_.defaultPoint.props.colour = 7;
    newOperationSerial();
    insertPoint(1, 1, 1, Generated);
    // The bit 0x20000 marks a generated point as well as 0x10000 does, which is why the count
    // below is 2.
    insertPoint(2, 2, 1, 0x20000);
    insertPoint(3, 3, 1, Placed);
    EXPECT_EQ(countGeneratedPoints(), 2);
    newOperationSerial();
    EXPECT_EQ(convertGeneratedPoints(), 2);
    EXPECT_EQ(countGeneratedPoints(), 0);
    int placed = 0;
    for (int i = 0; i < doc_.points.count; ++i) {
        const PointItem& p = pointAt(i);
        // The walk covers the whole table and skips records that are no longer live, so a replaced
        // point is not counted twice.
        if (p.header.state > 0 && (p.props.flags & Placed)) {
            ++placed;
            // The points at x = 1 and 2 are the converted ones and take the default colour. The
            // one at x = 3 was a placed point from the start, so its colour is not checked.
            if (p.position.x < 2.5) {
                EXPECT_EQ(p.props.colour, 7);
            }
        }
    }
    EXPECT_EQ(placed, 3);
}

TEST_F(FeatureOperationsTest, SettingAPointElevationReplacesItByAPlacedPoint) {
    newOperationSerial();
    const int p = insertPoint(4, 4, 1.0, Generated);
    const std::int32_t before = doc_.currentSerial;
    EXPECT_TRUE(setPointElevationAt(4, 4, 1.0));
    // Setting the elevation the point already has succeeds but opens no operation, so it leaves no
    // empty step to undo.
    EXPECT_EQ(doc_.currentSerial, before);
    EXPECT_TRUE(setPointElevationAt(4, 4, 2.5));
    // The function opens its own serial, exactly one for each real change. The caller does not
    // call newOperationSerial first.
    EXPECT_EQ(doc_.currentSerial, before + 1);
    EXPECT_EQ(pointAt(p).header.state, StateDeleted);
    double at[3];
    // No point lies near (40, 40), so the call fails. The undo that follows still reverses the
    // change to 2.5.
    EXPECT_FALSE(setPointElevationAt(40, 40, 2.5));
    undoRedoLastOperation();
    // After the undo the original record is live again at its old index with elevation 1.0. An
    // index of -1 is answered with -1 instead of 1.
    EXPECT_EQ(getGeneratedPoint(p, at), 1);
    EXPECT_DOUBLE_EQ(at[2], 1.0);
    EXPECT_EQ(getGeneratedPoint(-1, at), -1);
}

TEST_F(FeatureOperationsTest, ChangingAContourLevelMakesItAnInputContourWithoutLabels) {
    ContourLine contour;
    initContourLine(&contour);
    ContourPiece piece;
    piece.start = Point2D{0, 5};
    piece.end = Point2D{20, 5};
    for (int i = 0; i < 3; ++i) {
        ContourVertex v;
        // The parameter runs 0, 0.5, 1 along the piece, which puts the middle vertex at (10, 5).
        v.t = 0.5 * i;
        v.flags = 255;
        setContourPieceVertex(&piece, i, v);
    }
    ASSERT_TRUE(setContourPiece(&contour, 0, piece));
    setContourBox(&contour, 0, 5, 20, 5);
    contour.level = 3.0;
    contour.header.linkId = 12;
    newOperationSerial();
    const int c = insertItem(Kind::ContourLine, &contour.header);
    freeContourLine(&contour);
    DBText label;
    // The label belongs to the contour through the owner kind and the shared link id 12. That pair
    // is how the change of level finds the text to delete.
    label.header.ownerKind = Kind::ContourLine;
    label.header.linkId = 12;
    const int t = insertItem(Kind::Text, &label.header);

    // The piece runs along y = 5, so (10, 30) is 25 away and finds no contour, while (10, 5) lies
    // on it.
    EXPECT_FALSE(setContourElevationAt(10, 30, 4.0));
    EXPECT_TRUE(setContourElevationAt(10, 5, 4.0));
    EXPECT_EQ(doc_.contours.storage.elementAt(c)->header.state, StateDeleted);
    EXPECT_EQ(textAt(t).header.state, StateDeleted);
    // The changed contour is appended, so it is the last entry of the table.
    const int copy = doc_.contours.count - 1;
    const ContourLine& changed = *doc_.contours.storage.elementAt(copy);
    EXPECT_EQ(changed.header.state, StateNormal);
    EXPECT_DOUBLE_EQ(changed.level, 4.0);
    EXPECT_DOUBLE_EQ(changed.props.penWidth, 2.0);
    EXPECT_NE(changed.props.flags & 0x20000u, 0u);
    ASSERT_EQ(changed.pieceCount, 1);
    // Three vertices were set, at indices 0 to 2, and the copy reports 2. Do not take vertexCount
    // for the number of vertices set.
    EXPECT_EQ(changed.pieces.elementAt(0)->vertexCount, 2);
    EXPECT_EQ(changed.pieces.elementAt(0)->vertices.elementAt(1)->flags, 255);
    // The same level again changes nothing.
    const std::int32_t serial = doc_.currentSerial;
    EXPECT_TRUE(setContourElevationAt(10, 5, 4.0));
    EXPECT_EQ(doc_.currentSerial, serial);
}

TEST_F(FeatureOperationsTest, ShiftBelowTheToleranceChangesNothing) {
    newOperationSerial();
    const int p = insertPoint(1, 1, 3.0, Placed);
    doc_.minElevation = 1.0;
    shiftElevations(5e-9, 1);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, far less than 5e-9 at this size, so
    // even that small a shift would be noticed.
    EXPECT_DOUBLE_EQ(pointAt(p).position.z, 3.0);
    EXPECT_DOUBLE_EQ(doc_.minElevation, 1.0);
}

TEST_F(FeatureOperationsTest, ShiftRaisesEveryElevation) {
    newOperationSerial();
    const int p = insertPoint(1, 1, 3.0, Placed);
    const int m = insertBlockModel(10);
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    initPlateauRecord(&plateau);
    // The nodes form no sensible outline; what matters here is that they share the height 4.0.
    for (int i = 0; i < 5; ++i) setPlateauNode(&plateau, Point3D{double(i % 2) * 3, double(i / 2), 4.0}, i);
    plateau.level = 4.0;
    const int pl = insertItem(Kind::Plateau, &plateau.header);
    freePlateauRecord(&plateau);
    BoundaryItem b = squareBoundary(50);
    const int bi = insertItem(Kind::SiteBoundary, &b.header);
    freeBoundaryRecord(&b);
    ContourLine contour;
    contour.level = 6.0;
    const int c = insertItem(Kind::ContourLine, &contour.header);
    doc_.minElevation = 1.0;
    doc_.maxElevation = 9.0;
    // The level and the boundary's top are read before the shift, because the comparisons below
    // need the old values and the records change in place.
    const double modelLevel = modelAt(m).elevation;
    const BoundaryItem* boundary = tableRecord<BoundaryItem>(doc_.boundaries, bi);
    const double boundaryTop = boundary->extentMax.z;

    shiftElevations(1.0, 2);
    EXPECT_DOUBLE_EQ(pointAt(p).position.z, 4.0);
    EXPECT_DOUBLE_EQ(modelAt(m).elevation, modelLevel + 1.0);
    Point3D node;
    getBlockModelNode(&modelAt(m), node, 0);
    // A model's nodes carry heights of their own and move with its elevation: 0 becomes 1. The
    // document's lowest and highest elevation must follow too, or they would no longer enclose the
    // shifted records.
    EXPECT_DOUBLE_EQ(node.z, 1.0);
    const PlateauItem* stored = tableRecord<PlateauItem>(doc_.plateaus, pl);
    EXPECT_DOUBLE_EQ(stored->level, 5.0);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(stored->nodes)[2].z, 5.0);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(boundary->nodes)[1].z, 1.0);
    EXPECT_DOUBLE_EQ(boundary->extentMax.z, boundaryTop + 1.0);
    EXPECT_DOUBLE_EQ(doc_.contours.storage.elementAt(c)->level, 7.0);
    EXPECT_DOUBLE_EQ(doc_.minElevation, 2.0);
    EXPECT_DOUBLE_EQ(doc_.maxElevation, 10.0);
}

TEST_F(FeatureOperationsTest, FeatureKindsToConvertFollowTheOptions) {
    newOperationSerial();
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    insertItem(Kind::Road, &road.header);
    freeRoadRecord(&road);
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    initPlateauRecord(&plateau);
    insertItem(Kind::Plateau, &plateau.header);
    freePlateauRecord(&plateau);
    doc_.convertRoads = 1;
    // With true the options count, and just the road's has been switched on here, giving 1. With
    // false the road and the plateau both count, giving 2.
    EXPECT_EQ(countFeatureKindsToConvert(true), 1);
    EXPECT_EQ(countFeatureKindsToConvert(false), 2);
}

TEST_F(FeatureOperationsTest, FeatureStateOnlyForPlateausAndHousePlots) {
    EXPECT_EQ(getFeatureState(Kind::Plateau, -1), 0);
    newOperationSerial();
    insertBlockModel(0);
    // The block model exists at index 0, yet the answer is 0, the same as for a plateau index
    // outside the table. A 0 therefore does not say that the item is missing.
    EXPECT_EQ(getFeatureState(Kind::BlockModel, 0), 0);
}

TEST_F(FeatureOperationsTest, RefreshOfADraftingKindRunsAndReportsDone) {
    // Lines have no dependants: the refresh leaves the cancel flags at 1.
    doc_.surfaceCancel = 0;
    EXPECT_EQ(refreshAfterFeatureEdit(Kind::Line, 1), 1);
    // The flag was cleared before the call, so the 1 was written by the refresh.
    EXPECT_EQ(doc_.surfaceCancel, 1);
}

}  // namespace
