/*
 * Checks the division of an extent into 48 overlapping tiles, 8 columns by 6 rows, and the item
 * masks built on it. buildTileGrid fills the array that point lookup and computeTileMask work
 * from; a mask has one bit per tile, 0 to 31 in the low word and 32 to 47 in the high one.
 * tileBitOfPoint and rebuildTiles take no array and work on shared document state, which must be
 * set up first.
 */
#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/tile_index.h"

namespace {

struct TileCase {
    int index;
    double xmin, ymin, xmax, ymax, cx, cy;
};

TEST(TileGrid, TilesOfAnEightyBySixtyExtent) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);
    // Cells are 10 by 10 and reach 1 into each neighbour but not past the extent: tile 20, column
    // 4 of row 2, covers x 39 to 51. Centres are those of the bare cells, so tile 0 has 5, not
    // 5.5.
    const TileCase cases[] = {
        {0, 0, 0, 11, 11, 5, 5},    {9, 9, 9, 21, 21, 15, 15},    {7, 69, 0, 80, 11, 75, 5},
        {40, 0, 49, 11, 60, 5, 55}, {47, 69, 49, 80, 60, 75, 55}, {20, 39, 19, 51, 31, 45, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const DrawingTile& t = tiles[c.index];
        EXPECT_NEAR(t.xmin, c.xmin, 1e-9);
        EXPECT_NEAR(t.ymin, c.ymin, 1e-9);
        EXPECT_NEAR(t.xmax, c.xmax, 1e-9);
        EXPECT_NEAR(t.ymax, c.ymax, 1e-9);
        EXPECT_NEAR(t.centreX, c.cx, 1e-9);
        EXPECT_NEAR(t.centreY, c.cy, 1e-9);
        EXPECT_EQ(t.reserved, 0);
    }
}

// Nearness is the product of the x and y distances: (11, 5) lies 6 from the centre of tile 0 and 4
// from that of tile 1, yet both products are 0 and the lower index wins.
TEST(TileGrid, TileOfPointTakesNearestCentreAndLowestOnTies) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);
    const struct {
        double x, y;
        int tile;
    } cases[] = {
        {10, 10, 0},  // in 0, 1, 8, 9, all products 25: lowest wins
        {15, 15, 9},  // a centre
        {11, 5, 0},   // in 0 and 1, both products 0 (row centre): lowest wins
        {12, 5, 1},   // only in tile 1
        {79.9, 59.9, 47}, {0, 0, 0}, {80, 60, 47}, {-0.01, 5, -1},  // left of the extent
        {40, 60.5, -1},                                             // above it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(tileOfPoint(c.x, c.y, tiles), c.tile);
    }
}

TEST(TileGrid, TileBitOfPointSplitsWordsAndGivesNoBitOutside) {
    buildTileGrid(0, 0, 80, 60, documentTiles());
    TileBit b = tileBitOfPoint(5, 5);
    EXPECT_EQ(b.word, 0);
    EXPECT_EQ(b.bit, 1u);
    b = tileBitOfPoint(75, 25);  // tile 23
    EXPECT_EQ(b.word, 0);
    EXPECT_EQ(b.bit, 1u << 23);
    b = tileBitOfPoint(75, 55);  // tile 47
    EXPECT_EQ(b.word, 1);
    EXPECT_EQ(b.bit, 1u << 15);
    // The lookup gives -1 here, whose low five bits are 31.
    b = tileBitOfPoint(200, 200);  // outside: must not match tile 31
    EXPECT_EQ(b.word, 0);
    EXPECT_EQ(b.bit, 0u);
}

TEST(TileMask, MasksOfPointsLinesAndBlockReferences) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);

    PointItem p;
    p.header.kind = Kind::Point;
    p.position = {10, 10, 0};
    computeTileMask(&p.header, tiles);
    EXPECT_EQ(p.header.tileMaskLow, (1u << 0) | (1u << 1) | (1u << 8) | (1u << 9));
    EXPECT_EQ(p.header.tileMaskHigh, 0u);

    p.position = {500, 500, 0};
    computeTileMask(&p.header, tiles);
    EXPECT_EQ(p.header.tileMaskLow, 0u);
    EXPECT_EQ(p.header.tileMaskHigh, 0u);

    // A horizontal line along y = 55 crosses the whole top row only.
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = {-10, 55, 0};
    l.end = {90, 55, 0};
    computeTileMask(&l.header, tiles);
    EXPECT_EQ(l.header.tileMaskLow, 0u);
    // Tiles 40 to 47 are bits 8 to 15 of the high word.
    EXPECT_EQ(l.header.tileMaskHigh, 0xff00u);

    BlockReferenceItem r;
    r.header.kind = Kind::BlockReference;
    // Cleared first, so the full mask must come from the call.
    r.header.tileMaskLow = r.header.tileMaskHigh = 0;
    computeTileMask(&r.header, tiles);
    EXPECT_EQ(r.header.tileMaskLow, 0xffffffffu);
    EXPECT_EQ(r.header.tileMaskHigh, 0xffffu);
}

TEST(TileMask, ApplyTileMasksVisitsLiveAndCurrentOperationRecords) {
    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    doc.currentSerial = 7;
    doc.lines.count = 3;
    LineItem* lines = handleData<LineItem>(doc.lines.storage);
    for (int i = 0; i < 3; ++i) {
        lines[i] = LineItem{};
        lines[i].header.kind = Kind::Line;
        lines[i].start = {1, 1, 0};
        lines[i].end = {2, 2, 0};
    }
    lines[1].header.state = StateDeleted;  // deleted earlier: left alone
    lines[1].header.serial = 3;
    lines[2].header.state = StateDeleted;  // deleted by the current operation
    lines[2].header.serial = 7;
    rebuildTiles(0, 0, 80, 60);
    EXPECT_EQ(lines[0].header.tileMaskLow, 1u);
    EXPECT_EQ(lines[0].header.tileMaskHigh, 0u);
    // A new LineItem starts with these bits all set; finding them unchanged shows the record was
    // skipped.
    EXPECT_EQ(lines[1].header.tileMaskLow, 0xffffffffu);
    EXPECT_EQ(lines[2].header.tileMaskLow, 1u);
    // Takes no argument, so it must run while currentDocument still points to doc.
    releaseDocumentDatabase();
    currentDocument = nullptr;
}

}  // namespace
