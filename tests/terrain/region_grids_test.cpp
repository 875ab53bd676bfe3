// The site boundary's height grids, the changed-point and changed-contour
// lists, the earth balance text and the region settings.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "database/layers.h"
#include "database/record_copies.h"
#include "surface_fixture.h"
#include "terrain/changed_lists.h"
#include "terrain/earth_balance.h"
#include "terrain/region_grids.h"
#include "terrain/surface_items.h"

namespace {

using RegionGridTest = SurfaceDocumentTest;

// The line count of 50 goes to the longer side, and the shorter one gets its share by length: 50 *
// 100 / 200 = 25.
TEST_F(RegionGridTest, MeshLinesGiveTheLongerSideItsLines) {
    const int at = insertBoundary(0, 0, 200, 100, 75);
    ASSERT_GE(at, 0);
    ASSERT_EQ(applySurfaceSettings(50), 1);
    const BoundaryItem* b = boundary();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gridAColumns, 50);  // rows along x
    EXPECT_EQ(b->gridARows, 25);     // columns along y
    // The buffer holds a frame of one extra node on every side, so 50 x 25 nodes take (50 + 2) *
    // (25 + 2) doubles of 8 bytes.
    EXPECT_EQ(getHandleSize(b->gridAData), 52 * 27 * 8);
    EXPECT_EQ(doc_.defaultBoundary.gridAColumns, 50);
}

TEST_F(RegionGridTest, AFlatSourceIsRefilledWithoutSamplingOrProgress) {
    const int at = insertBoundary(0, 0, 30, 30, 6);
    BoundaryItem* stored = boundary();
    // Equal lowest and highest elevations are what makes the source flat; 4.25 is then the height
    // of every node.
    stored->extentMin.z = stored->extentMax.z = 4.25;
    BoundaryItem copy;
    // The fill works on a copy with grids of its own, so the stored boundary stays as it is and
    // the copy has to be freed at the end.
    copyItemRecord(&copy.header, &stored->header);
    ScopedPoll poll(0);
    int result = 0;
    EXPECT_EQ(gridFillRegion(result, &copy, at, GridFill::CopyOtherGrids), 1);
    EXPECT_EQ(result, 1);
    // The poll counter stands still, which shows that the fill never reached the progress and
    // cancel check.
    EXPECT_EQ(poll.calls(), 0);
    for (Handle g : {copy.gridAData, copy.gridBData, copy.gridCData}) {
        // The node count comes from the buffer's size, so the frame nodes are checked along with
        // the inner ones.
        const int n = getHandleSize(g) / 8;
        ASSERT_GT(n, 0);
        for (int k = 0; k < n; ++k) ASSERT_EQ(handleData<double>(g)[k], 4.25);
    }
    EXPECT_EQ(copy.extentMin.z, 4.25);
    EXPECT_EQ(copy.extentMax.z, 4.25);
    freeBoundaryRecord(&copy);
}

TEST_F(RegionGridTest, GridSizesBelowTwoBecomeTwoAndHugeOnesAreRefused) {
    Handle grid = nullptr;
    // Both sizes are passed by reference and come back corrected; 2 x 2 nodes with their frame
    // make 4 * 4 = 16 doubles.
    std::int32_t nx = 1, ny = 0;
    ASSERT_TRUE(resizeRegionGrid(grid, nx, ny));
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(getHandleSize(grid), 16 * 8);
    // About 100002 * 100002 * 8 bytes, some 80 GB, is far beyond a 32-bit handle size. The refusal
    // must leave the earlier buffer at its 16 doubles.
    nx = 100000;
    ny = 100000;
    EXPECT_FALSE(resizeRegionGrid(grid, nx, ny));
    EXPECT_EQ(getHandleSize(grid), 16 * 8);
    disposeHandle(grid);
}

TEST_F(RegionGridTest, AOneNodeGridIsSampledWithoutDividingByZero) {
    insertBoundary(0, 0, 30, 30, 6);
    BoundaryItem* b = boundary();
    // A node spacing of extent / (nodes - 1) would have a zero divisor here, so the count has to
    // be raised to 2 before the sampling. The loop below covers all 16 framed values, as one bad
    // spacing would show up as an infinity or NaN.
    b->gridAColumns = 1;
    b->gridARows = 1;
    ScopedPoll poll(0);
    ASSERT_EQ(recomputeSurfaceGrid(b, 0.8, 1.0), 1);
    EXPECT_EQ(b->gridAColumns, 2);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(handleData<double>(b->gridAData)[k]));
}

TEST_F(RegionGridTest, HeightInTheSiteRegion) {
    EXPECT_EQ(getBoundaryItemIndex(), -1);
    // With no site boundary the index is -1, and the height falls back to 0 instead of reading a
    // record.
    EXPECT_EQ(heightInSurfaceRegion(1, 1, kSiteRegion), 0.0);
    const int at = insertBoundary(0, 0, 30, 30, 6);
    EXPECT_EQ(getBoundaryItemIndex(), at);
    EXPECT_EQ(heightInSurfaceRegion(1, 1, 57), 0.0);  // outside the table
}

TEST_F(RegionGridTest, BoundaryStampsCountTheHeldMaterial) {
    insertBoundary(0, 0, 30, 30, 6);
    // Either of the two flags is enough for a point to count as held, so two of the three points
    // are counted.
    addPoint(1, 1, 1, SurfaceBits::PointTaken);
    addPoint(2, 2, 1, 0x10000);
    addPoint(3, 3, 1);  // new: not yet held
    updateBoundaryStamps();
    EXPECT_EQ(surfacePointCount(*boundary()), 2);
    EXPECT_EQ(surfaceContourCount(*boundary()), 0);
}

TEST_F(RegionGridTest, SelectedRegionsTakeEveryAppliedField) {
    createDefaultLayers();
    insertBoundary(0, 0, 30, 30, 6);
    BoundaryItem* b = boundary();
    b->header.state = 2;
    // The starting pen width, colour and line style all differ from the settings below, so each
    // equality check proves that the value was written.
    b->props.penWidth = 0.1;
    b->props.colour = 3;
    b->props.lineStyle = 0;
    RegionSettings s;
    for (std::uint8_t& a : s.apply) a = 1;
    s.apply[4] = 0;
    s.penWidth = 0.7;
    s.layerId = 113;
    s.pen = 9;
    s.lineStyle = 2;
    doc_.currentSerial = 5;
    updateSelectedRegions(s);
    int replaced = 0;
    // The table is scanned because the test does not rely on where the updated record sits.
    // Exactly one record may be left in state 2: an old and a new one both selected would give 2.
    for (int i = 0; i < doc_.boundaries.count; ++i) {
        const BoundaryItem* r = tableRecord<BoundaryItem>(doc_.boundaries, i);
        if (r->header.state != 2) continue;
        ++replaced;
        EXPECT_EQ(r->props.penWidth, 0.7);
        EXPECT_EQ(r->props.layerId, 113);
        EXPECT_EQ(r->props.colour, 9);
        EXPECT_EQ(r->props.lineStyle, 2);
        EXPECT_TRUE(r->props.flags & 0x80u);
    }
    EXPECT_EQ(replaced, 1);
}

// ---- changed lists -----------------------------------------------------------------------------------

class ChangedListTest : public SurfaceDocumentTest {
protected:
    static PointItem copyOf(std::int32_t id, std::int32_t serial, std::int32_t state = 1) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.itemId = id;
        p.header.serial = serial;
        p.header.state = state;
        return p;
    }
    // Copies marked as removed are listed too, since the state is not looked at; only entries
    // really taken out of the list disappear.
    std::vector<std::int32_t> ids() {
        std::vector<std::int32_t> out;
        for (int i = 0; i < doc_.changedPoints._count; ++i)
            out.push_back(doc_.changedPoints.elementAt(i)->header.itemId);
        return out;
    }
};

TEST_F(ChangedListTest, LookupSkipsDeletedCopies) {
    EXPECT_EQ(findPointRecordByKey(4, doc_.changedPoints), -1);
    // One id may stand in the list twice, as a removed copy and a live one. The search for 4 must
    // pass the negative state at index 0 and answer 2.
    doc_.changedPoints.append(copyOf(4, 1, -1));
    doc_.changedPoints.append(copyOf(7, 1));
    doc_.changedPoints.append(copyOf(4, 1));
    EXPECT_EQ(findPointRecordByKey(4, doc_.changedPoints), 2);
    EXPECT_EQ(findPointRecordByKey(7, doc_.changedPoints), 1);
    EXPECT_EQ(findPointRecordByKey(8, doc_.changedPoints), -1);
}

TEST_F(ChangedListTest, RemovalFollowsTheSerials) {
    doc_.currentSerial = 5;
    doc_.changedPoints.append(copyOf(1, 3));  // older
    doc_.changedPoints.append(copyOf(2, 5));  // current
    doc_.changedPoints.append(copyOf(3, 5));
    doc_.changedPoints.append(copyOf(4, 6));  // newer
    // A copy from an earlier operation (serial 3 against 5) stays in the list: its state is
    // negated and it takes the current serial.
    deletePointRecord(0, doc_.changedPoints);
    EXPECT_EQ(doc_.changedPoints._count, 4);
    EXPECT_EQ(doc_.changedPoints.elementAt(0)->header.state, -1);
    EXPECT_EQ(doc_.changedPoints.elementAt(0)->header.serial, 5);
    // A copy made by the current operation is taken out altogether and the later ones move down,
    // so id 4 is now at index 2.
    deletePointRecord(1, doc_.changedPoints);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 3, 4}));
    // A copy with a serial above the current one is left untouched, state included.
    deletePointRecord(2, doc_.changedPoints);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(doc_.changedPoints.elementAt(2)->header.state, 1);
    // Indexes outside the list are ignored.
    deletePointRecord(9, doc_.changedPoints);
    deletePointRecord(-1, doc_.changedPoints);
    EXPECT_EQ(doc_.changedPoints._count, 3);
}

// A copy of a selected point (state 2) removed by a later operation keeps
// its state negated, so that Undo, which negates it again, gives it back
// selected.
TEST_F(ChangedListTest, ACopyRemovedByALaterOperationKeepsItsStateForUndo) {
    doc_.currentSerial = 5;
    doc_.changedPoints.append(copyOf(1, 3, 2));
    deletePointRecord(0, doc_.changedPoints);
    // State 2 tells negation apart from simply storing -1, which the state 1 copies above cannot
    // do.
    EXPECT_EQ(doc_.changedPoints.elementAt(0)->header.state, -2);
    EXPECT_EQ(doc_.changedPoints.elementAt(0)->header.serial, 5);
}

TEST_F(ChangedListTest, AContourCopyRemovedForGoodReleasesItsPieces) {
    doc_.currentSerial = 5;
    const int a = addContour({{0, 0}, {5, 0}, {5, 5}}, 2.0);
    const int b = addContour({{0, 1}, {4, 1}}, 3.0);
    // The slots are made first and filled in place, so each copy owns its pieces directly in the
    // list.
    ASSERT_TRUE(doc_.changedContours.resize(2));
    doc_.changedContours._count = 2;
    for (const int i : {a, b}) {
        ContourLine* copy = doc_.changedContours.elementAt(i == a ? 0 : 1);
        copyItemRecord(&copy->header, &doc_.contours.storage.elementAt(i)->header);
        // The current serial makes the removal below a real one instead of a mark.
        copy->header.serial = 5;
    }
    const std::int32_t idA = doc_.contours.storage.elementAt(a)->header.itemId;
    const std::int32_t idB = doc_.contours.storage.elementAt(b)->header.itemId;
    ASSERT_EQ(findContourLineByKey(idA, doc_.changedContours), 0);
    const std::int64_t before = handleByteCount();
    deleteContourLine(0, doc_.changedContours);
    EXPECT_EQ(doc_.changedContours._count, 1);
    const ContourLine* left = doc_.changedContours.elementAt(0);
    // The second copy moves into slot 0 and must bring its own pieces: the id, the level 3 and the
    // single piece ending at x = 4 all belong to contour b.
    EXPECT_EQ(left->header.itemId, idB);
    EXPECT_EQ(left->level, 3.0);
    ASSERT_EQ(left->pieceCount, 1);
    EXPECT_EQ(left->pieces.elementAt(0)->end.x, 4.0);
    // The freed slot at the end owns no pieces.
    const ContourLine* freed = doc_.changedContours.elementAt(1);
    // Slot 1 now lies past the count, so the lookup may give null; if it gives a slot, that slot
    // must not still refer to the pieces that moved to slot 0.
    if (freed) {
        EXPECT_EQ(freed->pieces.elementAt(0), nullptr);
    }
    EXPECT_LE(handleByteCount(), before);
}

// ---- earth balance -------------------------------------------------------------------------------------

TEST(EarthBalanceTextTest, Formats) {
    struct Case {
        double value;
        bool metric;
        const char* text;
    };
    // Values are rounded to whole units with halves away from zero (-1234.5 gives -1235), but the
    // sign follows the unrounded value: 0.4 gives +0 and only an exact 0 has no sign. Without
    // metric units, 10 cubic metres become 13.08 cubic yards, shown as 13.
    const Case cases[] = {
        {1234.4, true, " +1234 cu m"}, {-0.6, true, " -1 cu m"},       {0.0, true, " 0 cu m"},
        {0.4, true, " +0 cu m"},       {-1234.5, true, " -1235 cu m"}, {10.0, false, " +13 cu yd"},
    };
    for (const Case& c : cases) {
        char text[32] = {};
        formatEarthBalance(c.value, c.metric, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(EarthBalanceTextTest, AHugeBalanceDoesNotOverflow) {
    char text[64] = {};
    // 3e20 is beyond a 64-bit integer (about 9.2e18), so rounding through one would spoil the
    // text. The value is exact as a double, hence the clean row of zeros.
    formatEarthBalance(3.0e20, true, text, sizeof text);
    EXPECT_STREQ(text, " +300000000000000000000 cu m");
    formatEarthBalance(-3.0e20, true, text, sizeof text);
    EXPECT_STREQ(text, " -300000000000000000000 cu m");
}

using EarthBalanceTest = SurfaceDocumentTest;

TEST_F(EarthBalanceTest, UpdateKeepsTheReferenceAndShowsZero) {
    std::strcpy(doc_.earthBalanceText, "before");
    doc_.settings.earthVolumes[0] = 50.0;
    updateEarthBalance(true);  // no site boundary: nothing happens
    EXPECT_STREQ(doc_.earthBalanceText, "before");
    insertBoundary(0, 0, 10, 10, 5);
    // With the balance marked valid, the 50 in slot 0 becomes the reference in slot 1. The text
    // shows the difference from that reference, 50 - 50 = 0, and so carries no sign.
    doc_.earthBalanceValid = 1;
    updateEarthBalance(true);
    EXPECT_EQ(doc_.settings.earthVolumes[1], 50.0);
    EXPECT_EQ(doc_.settings.earthReferenceKept, 1);
    EXPECT_STREQ(doc_.earthBalanceText, " 0 cu m since kept (cut 0, fill 0)");
    invalidateEarthBalance();
    EXPECT_EQ(doc_.earthBalanceValid, 0);
}

}  // namespace
