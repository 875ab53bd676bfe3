// Contour breaks at features and labels: which break vertices each clearing
// removes and which flags the rest get, labels under a new feature (touching
// counts) are deleted while others stay, and deleting the contours keeps the
// input contours unless asked.
#include <gtest/gtest.h>

#include <vector>

#include "database/contour_breaks.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/road_records.h"
#include "insertion_fixture.h"
#include "database/text_item.h"

namespace {

constexpr std::int32_t kLink = 77;

class ContourBreaksTest : public InsertionDocumentTest {
protected:
    ContourBreaksTest() : InsertionDocumentTest(false) {}

    // A straight contour from (0, 0) to (40, 0) with the given break
    // vertices (t, flags, causing kind), inserted; its table index.
    long insertContour(const std::vector<ContourVertex>& breaks, std::int32_t link, std::uint32_t flags = 0) {
        ContourLine line;
        initContourLine(&line);
        line.header.linkId = link;
        line.props.flags = flags;
        ContourPiece piece;
        piece.start = {0, 0};
        piece.end = {40, 0};
        for (int i = 0; i < static_cast<int>(breaks.size()); ++i) setContourPieceVertex(&piece, i, breaks[i]);
        setContourPiece(&line, 0, piece);
        freeContourPieceVertices(&piece);
        line.pieceCount = 1;
        const long at = insertItem(&line.header);
        freeContourLine(&line);
        return at;
    }
    // A label of the contour with link id `link` whose box spans x0..x1,
    // y0..y1; its table index.
    long insertLabel(double x0, double y0, double x1, double y1, std::int32_t link) {
        DBText text;
        text.header.kind = Kind::Text;
        text.header.ownerKind = Kind::ContourLine;
        text.header.linkId = link;
        text.text.assign("100");
        text.box.corner[0] = {x0, y1};
        text.box.corner[1] = {x1, y1};
        text.box.corner[2] = {x0, y0};
        text.box.corner[3] = {x1, y0};
        return insertItem(&text.header);
    }
    ContourLine* contour(long index) { return doc_.contours.storage.elementAt(static_cast<int>(index)); }
    const DBText* label(long index) { return doc_.texts.storage.elementAt(static_cast<int>(index)); }
    std::vector<ContourVertex> breaksOf(long index) {
        ContourPiece piece;
        getContourPiece(contour(index), 0, piece);
        std::vector<ContourVertex> out;
        for (int i = 0; i < piece.vertexCount; ++i) {
            ContourVertex v;
            getContourPieceVertex(&piece, i, v);
            out.push_back(v);
        }
        freeContourPieceVertices(&piece);
        return out;
    }
    // A straight contour (see insertContour) broken at a road across x
    // 25..45, and a label of it over x 30..50 (its label breaks not made);
    // its table index.
    long insertContourWithRoadAndLabelOverItsEnd();
};

// A road whose outline is the rectangle x0..x1 by -5..5, across the test
// contours; not inserted.
RoadItem roadAcross(double x0, double x1) {
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    const Point3D ring[5] = {{x0, -5, 0}, {x1, -5, 0}, {x1, 5, 0}, {x0, 5, 0}, {x0, -5, 0}};
    setHandleSize(road.nodes, sizeof ring);
    std::copy(ring, ring + 5, handleData<Point3D>(road.nodes));
    road.nodeCount = 5;
    return road;
}

// The same break vertices: position, flags and the kind that made them.
void expectSameBreaks(const std::vector<ContourVertex>& got, const std::vector<ContourVertex>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].t, want[i].t) << i;
        EXPECT_EQ(got[i].flags, want[i].flags) << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
    }
}

ContourVertex breakAt(double t, std::uint8_t flags, std::int32_t kind) {
    ContourVertex v;
    v.t = t;
    v.flags = flags;
    v.kind = kind;
    return v;
}

long ContourBreaksTest::insertContourWithRoadAndLabelOverItsEnd() {
    const long at = insertContour({breakAt(0, 255, 0), breakAt(1, 255, 0)}, kLink);
    if (at < 0) return at;
    contourBoundingBox(contour(at));
    RoadItem road = roadAcross(25, 45);
    breakContourAtFeature(contour(at), &road.header, Kind::Road);
    freeRoadRecord(&road);
    return insertLabel(30, -1, 50, 1, kLink) < 0 ? -1 : at;
}

}  // namespace

TEST_F(ContourBreaksTest, FeatureBreaksGoAndTheRestShowInBothSpanSets) {
    const long at = insertContour({breakAt(0, 2, 0), breakAt(0.2, 2, Kind::Text), breakAt(0.4, 2, Kind::Road),
                                   breakAt(0.6, 2, Kind::HousePlot), breakAt(0.8, 2, Kind::SiteBoundary),
                                   breakAt(1, 2, 0)},
                                  kLink);
    ASSERT_GE(at, 0);
    removeFeatureBreaks(contour(at));
    const std::vector<ContourVertex> left = breaksOf(at);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1].kind, Kind::SiteBoundary);
    for (const ContourVertex& v : left) EXPECT_EQ(v.flags, 2 | 4 | 8);
}

TEST_F(ContourBreaksTest, LabelBreaksGoAndNoStretchStaysHiddenByALabel) {
    const long at = insertContour({breakAt(0, 250, 0), breakAt(0.3, 2, Kind::Text), breakAt(0.5, 2, Kind::Road),
                                   breakAt(1, 16, 0)},
                                  kLink);
    ASSERT_GE(at, 0);
    clearContourBreakMarks(contour(at));
    const std::vector<ContourVertex> left = breaksOf(at);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].flags, 255) << "shown again, bit 1 follows the four bits";
    EXPECT_EQ(left[1].kind, Kind::Road);
    EXPECT_EQ(left[1].flags, 2 | 4) << "still hidden by the others, no longer by a label";
    EXPECT_EQ(left[2].flags, 16 | 4);
}

// A contour built from a drawn line (a rotated, mirrored or edited one)
// starts with vertices that carry only the low flag bits.  A label over its
// end hides the stretch to the end vertex; clearing the label breaks shows
// it again, so that breaking the contour again gives the same vertices.
TEST_F(ContourBreaksTest, ClearingLabelBreaksShowsABuiltContourWholeAgain) {
    constexpr std::uint8_t kWholeSpan = 31;
    const long at = insertContour({breakAt(0, kWholeSpan, 0), breakAt(1, kWholeSpan, 0)}, kLink, 0x20000);
    ASSERT_GE(at, 0);
    ASSERT_GE(insertLabel(30, -1, 50, 1, kLink), 0);
    contourBoundingBox(contour(at));
    breakContourAtLabels(contour(at));
    const std::vector<ContourVertex> broken = breaksOf(at);
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[1].kind, Kind::Text);
    EXPECT_EQ(broken[2].flags, kWholeSpan & ~(4 | 1)) << "the stretch under the label is hidden";

    clearContourBreakMarks(contour(at));
    const std::vector<ContourVertex> cleared = breaksOf(at);
    ASSERT_EQ(cleared.size(), 2u);
    for (const ContourVertex& v : cleared) EXPECT_EQ(v.flags, kWholeSpan);

    breakContourAtLabels(contour(at));
    expectSameBreaks(breaksOf(at), broken);
}

// A label over a stretch that a road hides as well: breaking the contour at
// its labels once more, as Undo does when labels come back, repeats the
// breaks it has, the stretch between the road and the label not hidden by
// the label.
TEST_F(ContourBreaksTest, BreakingAtLabelsAgainRepeatsTheBreaksUnderARoad) {
    const long at = insertContourWithRoadAndLabelOverItsEnd();
    ASSERT_GE(at, 0);
    breakContourAtLabels(contour(at));
    const std::vector<ContourVertex> broken = breaksOf(at);
    ASSERT_EQ(broken.size(), 4u);
    EXPECT_EQ(broken[1].kind, Kind::Road);
    EXPECT_EQ(broken[2].kind, Kind::Text);
    EXPECT_EQ(broken[2].flags, 255 & ~(8 | 1)) << "between road and label: the road hides it";
    EXPECT_EQ(broken[3].flags, 255 & ~(8 | 4 | 1)) << "under the label: both hide it";

    renewContourLabelBreaks(contour(at));
    expectSameBreaks(breaksOf(at), broken);
}

// A feature drawn over one label of a contour deletes the label and breaks
// a copy of the contour; Undo brings the label and the contour back, and
// the contour must be the one it was, its other label still over a stretch
// a road hides.
TEST_F(ContourBreaksTest, UndoOfAFeatureOverALabelGivesBackTheContourAsItWas) {
    const long at = insertContourWithRoadAndLabelOverItsEnd();
    ASSERT_GE(at, 0);
    const long under = insertLabel(10, -1, 14, 1, kLink);
    breakContourAtLabels(contour(at));
    const std::vector<ContourVertex> before = breaksOf(at);

    newOperationSerial();
    RoadItem feature = roadAcross(8, 16);
    breakContoursAtNewFeature(&feature.header, Kind::Road);
    ASSERT_LT(contour(at)->header.state, 0) << "replaced by a copy under the operation";
    ASSERT_LT(label(under)->header.state, 0);

    undoRedoLastOperation();
    ASSERT_GT(contour(at)->header.state, 0);
    EXPECT_GT(label(under)->header.state, 0);
    expectSameBreaks(breaksOf(at), before);
    freeRoadRecord(&feature);
}

TEST_F(ContourBreaksTest, LabelsTouchingOrUnderANewRoadAreDeleted) {
    const long line = insertContour({breakAt(0, 1, 0), breakAt(1, 1, 0)}, kLink);
    ASSERT_GE(line, 0);
    const long touching = insertLabel(6, -1, 10, 1, kLink);  // its right side lies on the road's left side
    const long under = insertLabel(14, -1, 18, 1, kLink);
    const long apart = insertLabel(30, -1, 34, 1, kLink);
    const long other = insertLabel(14, -1, 18, 1, kLink + 1);  // a label of another contour
    RoadItem road = roadAcross(10, 20);
    int count = 0, closed = 0;
    Handle polygon = breakPolygon(&road.header, count, closed);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(closed, 1);

    EXPECT_EQ(dropLabelsUnderFeature(contour(line), polygon, count), 2);
    EXPECT_LT(label(touching)->header.state, 0) << "touching is not disjoint";
    EXPECT_LT(label(under)->header.state, 0);
    EXPECT_GT(label(apart)->header.state, 0);
    EXPECT_GT(label(other)->header.state, 0);
    disposeHandle(polygon);
    freeRoadRecord(&road);
}

TEST_F(ContourBreaksTest, BreakPolygonsByKind) {
    BoundaryItem boundary = squareBoundary(50);
    int count = 0, closed = 1;
    Handle h = breakPolygon(&boundary.header, count, closed);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(closed, 0) << "the boundary's polygon is open";
    disposeHandle(h);
    freeBoundaryRecord(&boundary);
    LineItem l = line(3);
    EXPECT_EQ(breakPolygon(&l.header, count, closed), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ContourBreaksTest, DeletingContoursKeepsInputContoursUnlessAll) {
    const long computed = insertContour({}, kLink);
    const long input = insertContour({}, kLink + 1, 0x20000);
    const long labelOfComputed = insertLabel(1, 1, 3, 3, kLink);
    deleteAllContours(false, false);
    EXPECT_LT(contour(computed)->header.state, 0);
    EXPECT_LT(label(labelOfComputed)->header.state, 0) << "its labels go with it";
    EXPECT_GT(contour(input)->header.state, 0);
    deleteAllContours(false, true);
    EXPECT_LT(contour(input)->header.state, 0);
}

TEST_F(ContourBreaksTest, RelabellingReplacesOlderComputedContoursOnly) {
    const long older = insertContour({breakAt(0, 2, 0), breakAt(0.5, 2, Kind::Road), breakAt(1, 2, 0)}, kLink);
    const long input = insertContour({}, kLink + 1, 0x20000);
    const long oldLabel = insertLabel(1, 1, 3, 3, kLink);
    doc_.currentSerial = 2;
    const long current = insertContour({}, kLink + 2);
    const int before = doc_.contours.count;
    relabelAllContours();
    EXPECT_LT(contour(older)->header.state, 0) << "replaced under the current operation";
    EXPECT_LT(label(oldLabel)->header.state, 0);
    EXPECT_GT(contour(input)->header.state, 0);
    EXPECT_EQ(contour(input)->header.serial, 1);
    EXPECT_GT(contour(current)->header.state, 0);
    ASSERT_EQ(doc_.contours.count, before + 1);
    const long copy = doc_.contours.count - 1;
    EXPECT_EQ(contour(copy)->header.linkId, kLink);
    EXPECT_EQ(contour(copy)->header.serial, 2);
    const std::vector<ContourVertex> breaks = breaksOf(copy);
    ASSERT_EQ(breaks.size(), 2u) << "the feature breaks are made anew";
    EXPECT_EQ(breaks[1].flags, 2 | 4 | 8);
}

TEST_F(ContourBreaksTest, RebreakingReplacesTheContourUnderTheCurrentOperation) {
    const long at = insertContour({breakAt(0, 2, 0), breakAt(0.5, 2, Kind::BlockModel), breakAt(1, 2, 0)},
                                  kLink);
    doc_.currentSerial = 2;
    rebreakContour(static_cast<int>(at));
    EXPECT_LT(contour(at)->header.state, 0);
    const long copy = doc_.contours.count - 1;
    ASSERT_NE(copy, at);
    EXPECT_GT(contour(copy)->header.state, 0);
    EXPECT_EQ(contour(copy)->header.serial, 2);
    EXPECT_EQ(breaksOf(copy).size(), 2u);
}
