// Rectangle tests, tile index, contour copies and document set-up: cases
// that pin down behaviour the other suites leave open.
#include <gtest/gtest.h>

#include <cstring>

#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "database/record_copies.h"
#include "database/rect_tests.h"
#include "database/tile_index.h"
#include "platform/memory.h"
#include "database/text_item.h"
#include "document_fixture.h"
#include "item_builders.h"

namespace {


// A circle can cross a long, thin rectangle through two opposite sides with
// no corner inside the circle and no extreme point or centre inside the
// rectangle; it touches the rectangle all the same.
TEST(StorageRulesRect, CircleCrossingOppositeSidesOfAThinRectangleTouches) {
    const struct {
        double cx, cy, r, x1, y1, x2, y2;
        bool in;
    } cases[] = {
        {50, -10, 11.5, 0, 0, 100, 1, true},  // in through the bottom, out through the top
        {-10, 50, 11.5, 0, 0, 1, 100, true},  // in through the left, out through the right
        {50, 11, 10.5, 0, 0, 100, 1, true},   // from above
        {50, -10, 9.9, 0, 0, 100, 1, false},  // falls short of the bottom edge
        {-5, -5, 7, 0, 0, 100, 1, false},     // box overlaps, the circle passes the corner
        {50, 0.5, 200, 0, 0, 100, 1, false},  // encloses the whole rectangle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " r " << c.r);
        const CircleItem ci = circleOf(Kind::Circle, c.cx, c.cy, c.r);
        EXPECT_EQ(arcInRect(ci, c.x1, c.y1, c.x2, c.y2, 0), c.in);
        // The tile test also counts the centre.
        const bool centreInside = pointInRect(c.cx, c.cy, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(itemInRect(&ci.header, c.x1, c.y1, c.x2, c.y2, 0), c.in || centreInside);
    }
}

// Arc angles far beyond the first turn (as a damaged or foreign file may
// hold them) give the answers of the same arc within 0 to 360 degrees.
TEST(StorageRulesRect, ArcAnglesFarBeyondTheFirstTurnKeepTheirRange) {
    const double turns = 360.0 * 1073741824.0;  // 2^30 whole turns
    const struct {
        double a0, a1;
        bool in;
    } cases[] = {
        {90, 270, true},    // crosses the top edge at about 123.6 degrees
        {-60, 60, false},   // the right-hand part stays outside
        {100, 120, false},  // just short of the top-edge crossing
        {60, 80, false},    // above and right of the rectangle
        {170, 190, true},   // end points inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << "-" << c.a1);
        const CircleItem near = circleOf(Kind::Arc, 10, 5, 6, c.a0, c.a1);
        const CircleItem far = circleOf(Kind::Arc, 10, 5, 6, c.a0 + turns, c.a1 + turns);
        EXPECT_EQ(arcInRect(near, 0, 0, 10, 10, 0), c.in);
        EXPECT_EQ(arcInRect(far, 0, 0, 10, 10, 0), c.in);
    }
}

// ------------------------------------------------------------------ tiles

class StorageRulesTwoDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (DocumentRecord* d : {&a_, &b_}) {
            currentDocument = d;
            initDocumentDatabase();
        }
    }
    void TearDown() override {
        for (DocumentRecord* d : {&a_, &b_}) {
            currentDocument = d;
            releaseDocumentDatabase();
        }
        currentDocument = nullptr;
    }
    DocumentRecord a_;
    DocumentRecord b_;
};

// Every document keeps its own 48 tiles: a view change in one document
// leaves the tiles, tile bits and new masks of the other as they were.
TEST_F(StorageRulesTwoDocumentsTest, EachDocumentKeepsItsOwnTiles) {
    currentDocument = &a_;
    rebuildTiles(0, 0, 80, 60);
    currentDocument = &b_;
    rebuildTiles(0, 0, 800, 600);

    currentDocument = &a_;
    EXPECT_NEAR(documentTiles()[47].xmax, 80, 1e-9);
    EXPECT_EQ(tileOfPoint(75, 55, documentTiles()), 47);
    TileBit bit = tileBitOfPoint(75, 55);
    EXPECT_EQ(bit.word, 1);
    EXPECT_EQ(bit.bit, 1u << 15);
    LineItem line;
    line.header.kind = Kind::Line;
    line.start = {74, 54, 0};
    line.end = {76, 56, 0};
    computeTileMask(&line.header, documentTiles());
    EXPECT_EQ(line.header.tileMaskLow, 0u);
    EXPECT_EQ(line.header.tileMaskHigh, 1u << 15);

    currentDocument = &b_;
    EXPECT_NEAR(documentTiles()[47].xmax, 800, 1e-9);
    EXPECT_EQ(tileOfPoint(75, 55, documentTiles()), 0);
    bit = tileBitOfPoint(75, 55);
    EXPECT_EQ(bit.word, 0);
    EXPECT_EQ(bit.bit, 1u);
}

// A new document starts with an empty tile index and clear change stamps,
// whatever the record held before.
TEST(StorageRulesDocument, SetUpClearsTilesAndChangeStamps) {
    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    rebuildTiles(0, 0, 80, 60);
    releaseDocumentDatabase();

    doc.buildAttemptStamp.set(5);
    doc.buildAttemptStamp.set(9);
    doc.completedBuildStamp.set(4);
    initDocumentDatabase();
    EXPECT_EQ(doc.buildAttemptStamp.current, 0);
    EXPECT_EQ(doc.buildAttemptStamp.previous, 0);
    EXPECT_EQ(doc.completedBuildStamp.current, 0);
    EXPECT_EQ(doc.completedBuildStamp.previous, 0);
    EXPECT_EQ(doc.currentSerial, 0);
    for (int i = 0; i < TileCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(documentTiles()[i].xmax, 0.0);
        EXPECT_EQ(documentTiles()[i].centreY, 0.0);
    }
    releaseDocumentDatabase();
    currentDocument = nullptr;
}

// ------------------------------------------------------------------ contour copies

// A contour with `pieces` pieces in use in an array with room for `room`;
// piece i starts at (i, 10 i) and has i + 1 break vertices.
void fillContour(ContourLine& line, int pieces, int room) {
    initContourLine(&line);
    line.level = 7.5;
    ASSERT_TRUE(line.pieces.setLimit(room));
    line.pieces._count = pieces;
    line.pieceCount = pieces;
    for (int i = 0; i < pieces; ++i) {
        ContourPiece* p = line.pieces.elementAt(i);
        p->start = {double(i), 10.0 * i};
        p->end = {double(i) + 1, 10.0 * i};
        for (int j = 0; j <= i; ++j) {
            ContourVertex v;
            v.t = 0.1 * j;
            v.flags = ContourVertexFlag::Bit4;
            ASSERT_TRUE(setContourPieceVertex(p, j, v));
        }
    }
}

TEST(StorageRulesContour, CopyHoldsExactlyThePiecesInUse) {
    const std::int64_t before = handleByteCount();
    for (int room : {3, 10}) {
        SCOPED_TRACE(room);
        ContourLine src;
        fillContour(src, 3, room);
        // The destination already holds pieces of its own: they give way.
        ContourLine dst;
        fillContour(dst, 5, 6);
        copyItemRecord(&dst.header, &src.header);
        freeContourLine(&src);

        EXPECT_EQ(dst.level, 7.5);
        EXPECT_EQ(dst.pieceCount, 3);
        EXPECT_EQ(dst.pieces._limit, 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ContourPiece out;
            getContourPiece(&dst, i, out);
            EXPECT_EQ(out.start.y, 10.0 * i);
            std::int32_t vertices = 0;
            contourPieceVertexCount(&out, vertices);
            ASSERT_EQ(vertices, i + 1);
            ContourVertex v;
            ASSERT_TRUE(getContourPieceVertex(&out, i, v));
            EXPECT_DOUBLE_EQ(v.t, 0.1 * i);
            freeContourPieceVertices(&out);
        }
        freeContourLine(&dst);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(StorageRulesContour, CopyOfAnEmptyContourEmptiesTheDestination) {
    ContourLine src;
    initContourLine(&src);
    ContourLine dst;
    fillContour(dst, 2, 4);
    copyItemRecord(&dst.header, &src.header);
    EXPECT_EQ(dst.pieceCount, 0);
    EXPECT_EQ(dst.pieces._limit, 0);
    freeContourLine(&dst);
    freeContourLine(&src);
}

TEST(StorageRulesContour, LockedDestinationTakesTheScalarsOnly) {
    ContourLine src;
    fillContour(src, 2, 2);
    ContourLine dst;
    fillContour(dst, 4, 4);
    dst.pieces.lock();
    copyItemRecord(&dst.header, &src.header);
    dst.pieces.unlock();
    EXPECT_EQ(dst.level, 7.5);
    EXPECT_EQ(dst.pieces._limit, 4);
    EXPECT_EQ(dst.pieces.elementAt(3)->start.y, 30.0);
    freeContourLine(&dst);
    freeContourLine(&src);
}

}  // namespace

// ------------------------------------------------------------------ feature refill

namespace {

class StorageRulesRefillTest : public DocumentTest {};

// Paths, block models and house plots: the caller's plain buffers are kept
// and take the table's bytes, the block model's faces get their own points,
// and a later change of the table record does not reach the caller's copy.
TEST_F(StorageRulesRefillTest, PathsBlockModelsAndHousePlotsAreRefilledIndependently) {
    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    setHandleSize(path.nodes, 3 * sizeof(Point3D));
    for (int i = 0; i < 3; ++i) handleData<Point3D>(path.nodes)[i] = {double(i), 1, 2};
    path.nodeCount = 3;
    setHandleSize(path.values, 2 * sizeof(double));
    handleData<double>(path.values)[1] = 4.5;
    path.valueCount = 2;
    path.width = 3;
    append(doc_->paths, path);

    BlockModelItem model;
    model.header.kind = Kind::BlockModel;
    initBlockModelRecord(&model);
    for (int i = 0; i < 4; ++i) setBlockModelNode(&model, {double(i), double(i), 0}, i);
    SlopeFace face = flatFace(0, 0, 2, 3, true);
    storeSideSlopeFace(model.faces0, model.faces1, model.facesPerSide, face, 0, 1);
    disposeHandle(face.points);
    setHandleSize(model.lines, sizeof(BlockModelLine));
    handleData<BlockModelLine>(model.lines)[0] = {{1, 1, 0}, {2, 2, 0}};
    model.lineCount = 1;
    model.wallHeight = 6;
    append(doc_->blockModels, model);

    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&plot);
    for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, {double(i), 5, 1}, i);
    plot.baseLevel = 1.25;
    append(doc_->housePlots, plot);

    PathItem myPath;
    myPath.header.kind = Kind::Path;
    initPathRecord(&myPath);
    const Handle pathNodes = myPath.nodes;
    ASSERT_EQ(replaceFeatureRecord(myPath.header, 0), 1);
    EXPECT_EQ(myPath.nodes, pathNodes);
    EXPECT_EQ(myPath.width, 3);
    EXPECT_EQ(myPath.valueCount, 2);
    EXPECT_EQ(handleData<double>(myPath.values)[1], 4.5);
    handleData<Point3D>(tableRecord<PathItem>(doc_->paths, 0)->nodes)[2].x = 99;
    EXPECT_EQ(handleData<Point3D>(myPath.nodes)[2].x, 2);
    freePathRecord(&myPath);

    BlockModelItem myModel;
    myModel.header.kind = Kind::BlockModel;
    initBlockModelRecord(&myModel);
    ASSERT_EQ(replaceFeatureRecord(myModel.header, 0), 1);
    const BlockModelItem* stored = tableRecord<BlockModelItem>(doc_->blockModels, 0);
    EXPECT_EQ(myModel.wallHeight, 6);
    ASSERT_EQ(myModel.facesPerSide, 1);
    const SlopeFace& mine = handleData<SlopeFace>(myModel.faces1)[0];
    const SlopeFace& theirs = handleData<SlopeFace>(stored->faces1)[0];
    EXPECT_NE(mine.points, theirs.points);
    EXPECT_EQ(getHandleSize(mine.points), getHandleSize(theirs.points));
    EXPECT_NE(myModel.lines, stored->lines);
    EXPECT_EQ(handleData<BlockModelLine>(myModel.lines)[0].end.y, 2);
    freeBlockModelRecord(&myModel);
    EXPECT_EQ(handleData<Point3D>(theirs.points)[2].x, 2);

    HousePlotItem myPlot;
    myPlot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&myPlot);
    ASSERT_EQ(replaceFeatureRecord(myPlot.header, 0), 1);
    EXPECT_EQ(myPlot.nodeCount, 3);
    EXPECT_EQ(myPlot.baseLevel, 1.25);
    EXPECT_NE(myPlot.nodes, tableRecord<HousePlotItem>(doc_->housePlots, 0)->nodes);
    EXPECT_EQ(handleData<Point3D>(myPlot.nodes)[2].x, 2);
    // An index past the table leaves the caller's record as it was.
    EXPECT_EQ(replaceFeatureRecord(myPlot.header, 1), 0);
    EXPECT_EQ(myPlot.nodeCount, 3);
    freeHousePlotRecord(&myPlot);
}

}  // namespace

// ------------------------------------------------------------------ section drawings

namespace {

// A section drawing with room for 10 lines, 3 texts and 4 curves, of which
// 2 lines, 1 text and 1 polyline are in use.
SectionDrawingItem sectionDrawing() {
    SectionDrawingItem s;
    initSectionDrawing(&s);
    setHandleSize(s.lines, 10 * static_cast<std::int32_t>(sizeof(LineItem)));
    for (int i = 0; i < 2; ++i) {
        LineItem& l = handleData<LineItem>(s.lines)[i];
        l = LineItem{};
        l.header.kind = Kind::Line;
        l.end = {double(i + 1), 0, 0};
    }
    s.lineCount = 2;
    setHandleSize(s.texts, 3 * static_cast<std::int32_t>(sizeof(DBText)));
    DBText text;
    text.header.kind = Kind::Text;
    text.text = DString("label");
    copyTextRecord(&handleData<DBText>(s.texts)[0], text);
    s.textCount = 1;
    setHandleSize(s.curves, 4 * static_cast<std::int32_t>(sizeof(VertexListItem)));
    VertexListItem& v = handleData<VertexListItem>(s.curves)[0];
    v = VertexListItem{};
    v.header.kind = Kind::Polyline;
    v.vertices = newHandle(2 * static_cast<std::int32_t>(sizeof(Point3D)));
    handleData<Point3D>(v.vertices)[1] = {7, 8, 9};
    v.vertexCount = 2;
    s.curveCount = 1;
    return s;
}

TEST(StorageRulesSection, CopyHoldsTheRecordsInUseInListsOfItsOwn) {
    const std::int64_t before = handleByteCount();
    {
        SectionDrawingItem src = sectionDrawing();
        SectionDrawingItem dst{};
        copyItemRecord(&dst.header, &src.header);
        EXPECT_EQ(dst.lineCount, 2);
        EXPECT_EQ(dst.textCount, 1);
        EXPECT_EQ(dst.curveCount, 1);
        EXPECT_EQ(getHandleSize(dst.lines), 2 * static_cast<std::int32_t>(sizeof(LineItem)));
        EXPECT_EQ(getHandleSize(dst.texts), static_cast<std::int32_t>(sizeof(DBText)));
        EXPECT_EQ(getHandleSize(dst.curves), static_cast<std::int32_t>(sizeof(VertexListItem)));
        const Handle srcVertices = handleData<VertexListItem>(src.curves)[0].vertices;
        freeSectionDrawing(&src);

        EXPECT_EQ(handleData<LineItem>(dst.lines)[1].end.x, 2);
        EXPECT_STREQ(handleData<DBText>(dst.texts)[0].text.text(), "label");
        const VertexListItem& v = handleData<VertexListItem>(dst.curves)[0];
        EXPECT_NE(v.vertices, srcVertices);
        ASSERT_NE(v.vertices, nullptr);
        EXPECT_EQ(handleData<Point3D>(v.vertices)[1].z, 9);
        freeSectionDrawing(&dst);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(StorageRulesSection, EmptyOrMissingListsBecomeNewEmptyLists) {
    const std::int64_t before = handleByteCount();
    SectionDrawingItem src;
    src.header.kind = Kind::SectionDrawing;
    src.horizontalScale = 2.5;
    src.lineCount = 3;  // counts a list that holds nothing
    SectionDrawingItem dst{};
    copyItemRecord(&dst.header, &src.header);
    EXPECT_EQ(dst.horizontalScale, 2.5);
    for (Handle SectionDrawingItem::*list :
         {&SectionDrawingItem::lines, &SectionDrawingItem::texts, &SectionDrawingItem::curves}) {
        ASSERT_NE(dst.*list, nullptr);
        EXPECT_EQ(getHandleSize(dst.*list), 0);
    }
    EXPECT_EQ(dst.lineCount, 0);
    freeSectionDrawing(&dst);
    EXPECT_EQ(handleByteCount(), before);
}

}  // namespace
