/*
 * Checks which parts of a contour piece stay visible, from interval arithmetic up to the finished
 * contour items. Visible parts are spans of the parameter 0..1, kept as nodes in the run's span
 * table and linked by index, with -1 as an empty list. Terrain pieces start with a full span that
 * clipping by face pieces reduces; face contours collect signed crossings that are then turned
 * into spans, and the ground decides when there are none. The last tests turn spans into vertex
 * markers and build items from them. The fixtures build on one another, so the later ones also use
 * the grid set up for clipping.
 */
#include <gtest/gtest.h>

#include "contour_items_support.h"
#include "contours/contour_breaking.h"
#include "contours/contour_items.h"
#include "contours/jittered_point_test.h"
#include "contours/slope_face_grid.h"
#include "contours/visible_spans.h"
#include "records/item_records.h"

using namespace contour_test;
using namespace contour_items_test;

namespace {

using Spans = std::vector<std::pair<double, double>>;

// Works from the last span to the first, so the index of the following node is known when a node
// is stored. For 0..0.2 and 0.5..1, node 0 is 0.5..1 with next -1, node 1 is 0..0.2 with next 0,
// and the head is 1. Further lists can be added to the same run, since indices count from the
// current table size.
int listOf(ContourRun& run, const Spans& spans) {
    int head = -1;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        run.spans.push_back(ParamSpan{it->first, it->second, head});
        head = static_cast<int>(run.spans.size()) - 1;
    }
    return head;
}

TEST(SpanArithmeticTest, CutAndAdd) {
    struct Case {
        Spans before;
        bool cut;
        double a, b;
        Spans after;
    };
    // A cut inside a span leaves two, and one falling in a gap changes nothing. An added interval
    // joins all spans it overlaps: 0.1..0.9 reaches into the first and last of three spans and
    // gives 0..1. Results are compared exactly, so span ends must be carried over without
    // rounding.
    const Case cases[] = {
        {{{0, 1}}, true, 0.2, 0.5, {{0, 0.2}, {0.5, 1}}},
        {{{0.1, 0.9}}, true, 0, 1, {}},
        {{{0, 1}}, true, 0, 0.3, {{0.3, 1}}},
        {{{0, 1}}, true, 0.6, 1, {{0, 0.6}}},
        {{{0, 0.2}, {0.5, 1}}, true, 0.1, 0.7, {{0, 0.1}, {0.7, 1}}},
        {{{0, 0.2}, {0.5, 1}}, true, 0.25, 0.45, {{0, 0.2}, {0.5, 1}}},
        {{{0, 0.2}, {0.5, 1}}, false, 0.4, 0.6, {{0, 0.2}, {0.4, 1}}},
        {{{0, 0.2}, {0.5, 0.6}, {0.8, 1}}, false, 0.1, 0.9, {{0, 1}}},
        {{{0.5, 0.6}}, false, 0.1, 0.2, {{0.1, 0.2}, {0.5, 0.6}}},
        {{{0.1, 0.2}}, false, 0.5, 0.6, {{0.1, 0.2}, {0.5, 0.6}}},
        {{}, false, 0.3, 0.4, {{0.3, 0.4}}},
        {{{0.2, 0.4}, {0.6, 0.7}}, false, 0.3, 0.65, {{0.2, 0.7}}},
    };
    for (const Case& c : cases) {
        ContourRun run;
        // The head is read again after the call because the first node can change: cutting 0..1
        // out of 0.1..0.9 leaves -1, and adding 0.1..0.2 before 0.5..0.6 puts a new span in front.
        int head = listOf(run, c.before);
        if (c.cut)
            cutSpan(run, head, c.a, c.b);
        else
            addSpanInterval(run, head, c.a, c.b);
        EXPECT_EQ(spanList(run, head), c.after) << (c.cut ? "cut " : "add ") << c.a << ".." << c.b;
    }
}

TEST(SpanArithmeticTest, ManyCutsKeepEverySpan) {
    // Far more than 50 spans: the list grows.
    ContourRun run;
    int head = newFullSpan(run, true);
    EXPECT_EQ(newFullSpan(run, false), -1);
    // Cut k removes the stretch from (2k+1)/400 to (2k+2)/400, each leaving a span before it. The
    // last one, k = 199, reaches exactly 1, so nothing remains behind it and the count is 200, not
    // 201. The last span starts at 398/400.
    for (int k = 0; k < 200; ++k) cutSpan(run, head, (2 * k + 1) / 400.0, (2 * k + 2) / 400.0);
    const Spans left = spanList(run, head);
    ASSERT_EQ(left.size(), 200u);
    EXPECT_DOUBLE_EQ(left[199].first, 398 / 400.0);
}

TEST(SegmentCrossingTest, DirectionsSayWhichWayTheCrossingGoes) {
    ElementCrossing c;
    // An edge running up along x = 1 (a counter-clockwise square's right
    // side): going left across it enters the square.
    ASSERT_TRUE(segmentCrossing({2, 0.5}, {0, 0.5}, {1, 0}, {1, 1}, c));
    // The crossing parameter runs along the first segment, from x = 2 to x = 0, so x = 1 lies at
    // 0.5. The direction is -1 when passing to the left side of the edge and +1 when passing to
    // its right.
    EXPECT_DOUBLE_EQ(c.t, 0.5);
    EXPECT_EQ(c.direction, -1);
    ASSERT_TRUE(segmentCrossing({0, 0.5}, {2, 0.5}, {1, 0}, {1, 1}, c));
    EXPECT_EQ(c.direction, 1);
    EXPECT_FALSE(segmentCrossing({0, 0.5}, {2, 0.5}, {1, 0.6}, {1, 1}, c));
    EXPECT_FALSE(segmentCrossing({0, 0}, {2, 0}, {0, 1}, {2, 1}, c));  // parallel

    ContourPiece p;
    // The same entry as above, now through the curve routine: a straight piece must give the same
    // parameter and sign as the plain segment test.
    makeStraight(p, {2, 0.5}, {0, 0.5});
    const auto hits = cubicSegmentCrossings(p, {1, 0}, {1, 1});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].t, 0.5, 1e-12);
    EXPECT_EQ(hits[0].direction, -1);
    freeContourPieceVertices(&p);
}

// One terrain piece in a table and one face piece in a slot.
class ClipTest : public ContourDocumentTest {
protected:
    // The base set-up has to come first, as it prepares the document. A fatal failure here keeps
    // the test body from running without a grid. The fixed seed makes the outline jitter the same
    // in each run.
    void SetUp() override {
        ContourDocumentTest::SetUp();
        ASSERT_TRUE(setupContourGrid(run_, 16, 0.0, 0.0, 20.0, 20.0));
        run_.interval = 1.0;
        seedOutlineJitter(99);
    }
    // The spans the piece keeps after clipping by the face piece.
    Spans clip(std::vector<Point2D> line, double z, int side, double faceHeight, std::vector<Point2D> outline) {
        addTableLine(set_, z, line);
        registerContourPieces(run_, set_);
        // The plane is given by its equation, here z - faceHeight = 0, a level face.
        const Plane flat{0, 0, 1, -faceHeight};
        const int slot = addSlot(run_, Kind::Plateau, 0, side, flat);
        addFaceOutline(run_, slot, onPlane(outline, flat));
        const ContourElement e = ContourElement::terrain(run_, 0, 0, 0);
        // A reference to the head stored for this element, so the changes made by clipping are
        // seen when the spans are read at the end.
        int& head = e.spanHead(run_);
        head = newFullSpan(run_, true);
        // One outline may be stored as several pieces, so each has to clip the line; stopping at
        // the first could leave covered parts visible.
        for (int piece = 0; piece < static_cast<int>(run_.slots[slot].pieces.size()); ++piece)
            clipByFacePiece(run_, e, slot, piece);
        return spanList(run_, head);
    }
    ContourRun run_;
    ContourSet set_;
};

TEST_F(ClipTest, APieceEnteringAFillFaceBelowItKeepsWhatLiesOutside) {
    // The line is 10 long and meets the outline at x = 4, hence 0.4. Beyond that it lies at 5,
    // under the fill at 10, and ends inside the outline.
    EXPECT_EQ(clip({{0, 5}, {10, 5}}, 5.0, FaceSide::SlantDown, 10.0, {{4, 0}, {20, 0}, {20, 10}, {4, 10}}),
              (Spans{{0, 0.4}}));
}

TEST_F(ClipTest, APieceAboveAFillFaceStays) {
    EXPECT_EQ(clip({{0, 5}, {10, 5}}, 12.0, FaceSide::SlantDown, 10.0, {{4, 0}, {20, 0}, {20, 10}, {4, 10}}),
              (Spans{{0, 1}}));
}

TEST_F(ClipTest, APieceInsideACutFaceAboveItIsCutAway) {
    // The line never meets the outline, so there is no crossing to go by: that it lies inside, and
    // at 5 above the cut level 2, must be enough to remove it whole.
    EXPECT_EQ(clip({{6, 5}, {8, 5}}, 5.0, FaceSide::SlantUp, 2.0, {{4, 0}, {20, 0}, {20, 10}, {4, 10}}),
              Spans{});
}

// A clockwise face is triangulated and its triangles turned round.
TEST_F(ClipTest, APieceCrossingAClockwiseOutlineIsStillCut) {
    EXPECT_EQ(clip({{0, 5}, {10, 5}}, 5.0, FaceSide::SlantDown, 10.0, {{4, 10}, {20, 10}, {20, 0}, {4, 0}}),
              (Spans{{0, 0.4}}));
}

TEST_F(ClipTest, ACornerTouchCutsNothing) {
    // The diagonal passes through the corner (4, 4) at parameter 0.5 and is outside the face on
    // both sides of it. One unbroken span is expected, not two that meet at 0.5.
    EXPECT_EQ(clip({{0, 0}, {8, 8}}, 5.0, FaceSide::SlantUp, 2.0, {{4, 0}, {10, 0}, {10, 4}, {4, 4}}),
              (Spans{{0, 1}}));
}

TEST_F(ClipTest, AFaceContourAtTheSameLevelSplitsBelowFromAbove) {
    // The fill face z = x over x 4..16 carries its own level-8 contour at
    // x = 8: the piece at level 8 lies below the face beyond it.
    addTableLine(set_, 8.0, {{0, 5}, {10, 5}});
    registerContourPieces(run_, set_);
    // The equation x - z = 0 gives z = x.
    const Plane ramp{1, 0, -1, 0};
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, ramp);
    run_.slots[slot].pieces.emplace_back();
    FacePiece& piece = run_.slots[slot].pieces[0];
    piece.outline = onPlane({{4, 0}, {16, 0}, {16, 10}, {4, 10}}, ramp);
    FaceLevelSegment s;
    s.z = 8.0;
    // The contour runs towards smaller y, which puts the higher part of the ramp, at larger x, on
    // its left. The line going towards larger x therefore crosses it with direction -1, as when
    // entering an outline; with the ends swapped the sign would turn.
    s.a = {8, 10};
    s.b = {8, 0};
    piece.segments.push_back(s);
    const ContourElement e = ContourElement::terrain(run_, 0, 0, 0);
    int& head = e.spanHead(run_);
    head = newFullSpan(run_, true);
    clipByFacePiece(run_, e, slot, 0);
    const Spans left = spanList(run_, head);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_DOUBLE_EQ(left[0].first, 0.0);
    // The line enters the outline at x = 4, but up to x = 8 the ramp is lower than 8 and hides
    // nothing. The cut therefore starts at 8 / 10 = 0.8, not at 0.4.
    EXPECT_NEAR(left[0].second, 0.8, 1e-9);
}

// A face contour with crossings written by hand.
class FaceContourSpansTest : public ClipTest {
protected:
    // Each call makes its own slot, so several calls in one test do not mix their crossings. All
    // crossings must be inserted before the finishing step, which turns them into spans.
    Spans spansFrom(int side, const std::vector<std::pair<double, int>>& crossings) {
        const int slot = addSlot(run_, Kind::Plateau, 0, side, Plane{1, 0, -1, 0});
        run_.slots[slot].pieces.emplace_back();
        FaceLevelSegment s;
        s.z = 3.0;
        s.a = {3, 10};
        s.b = {3, 0};
        run_.slots[slot].pieces[0].segments.push_back(s);
        const ContourElement e = ContourElement::faceContour(run_, slot, 0, 0);
        int& head = e.spanHead(run_);
        for (const auto& [at, direction] : crossings) insertCrossing(run_, head, at, direction);
        finishFaceSegmentSpans(run_, e);
        return spanList(run_, head);
    }
};

TEST_F(FaceContourSpansTest, CrossingsOpenAndCloseTheExposedStretches) {
    // On this fill face +1 ends an exposed stretch and -1 starts one. A first crossing of +1 means
    // the contour was exposed from 0, and a last one of -1 leaves it exposed up to 1.
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, {{0.3, +1}}), (Spans{{0, 0.3}}));
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, {{0.3, -1}}), (Spans{{0.3, 1}}));
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, {{0.2, -1}, {0.5, +1}, {0.7, -1}}), (Spans{{0.2, 0.5}, {0.7, 1}}));
    // The same crossing found twice (two pieces meeting on the contour) is
    // recorded once.
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, {{0.3, -1}, {0.3 + 5e-9, -1}}), (Spans{{0.3, 1}}));
    // Far more than 50 spans are all kept.
    std::vector<std::pair<double, int>> many;
    // Even k opens and odd k closes, so the 120 crossings pair up into 60 spans, the last closing
    // at 239/250.
    for (int k = 0; k < 120; ++k) many.push_back({(2 * k + 1) / 250.0, k % 2 == 0 ? -1 : 1});
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, many).size(), 60u);
}

TEST_F(FaceContourSpansTest, WithoutCrossingsTheGroundDecides) {
    // Ground 1.5 over the whole site: level 3 lies above it.
    installSurface(TestGrid(
        3, 3, [](int, int) { return 1.5; }, 20.0, 20.0));
    // The grid cells are filled from the installed ground, so the surface has to be in place
    // first. Without crossings the finishing step depends on this height.
    fillEmptyCells(run_);
    // The result is 1 where the level lies above the ground, as 3 over 1.5, and -1 where it lies
    // below, as 1 under 1.5.
    EXPECT_EQ(segmentTerrainSide(run_, {3, 10}, {3, 0}, 3.0), 1);
    EXPECT_EQ(segmentTerrainSide(run_, {3, 10}, {3, 0}, 1.0), -1);
    EXPECT_EQ(spansFrom(FaceSide::SlantDown, {}), (Spans{{0, 1}}));  // a fill face above ground shows
    EXPECT_EQ(spansFrom(FaceSide::SlantUp, {}), Spans{});            // a cut face above ground does not
}

// ------------------------------------------------------------------ markers and items

TEST(VertexMarkerTest, SpansBecomeMarkers) {
    using Markers = std::vector<std::pair<double, int>>;
    struct Case {
        Spans spans;
        Markers markers;
    };
    // In the expected lists 252 stands at the start of a span and 255 at its end. The ends of the
    // piece always get a marker too: 255 at 0 if no span starts there, and 252 at 1 if none ends
    // there. So 0.2..0.7 gives four markers, and an empty list still gives two.
    const Case cases[] = {
        {{{0, 1}}, {{0, 252}, {1, 255}}},
        {{{0.2, 0.7}}, {{0, 255}, {0.2, 252}, {0.7, 255}, {1, 252}}},
        {{}, {{0, 255}, {1, 252}}},
        {{{0, 0.3}, {0.6, 1}}, {{0, 252}, {0.3, 255}, {0.6, 252}, {1, 255}}},
        {{{0.25, 1}}, {{0, 255}, {0.25, 252}, {1, 255}}},
    };
    for (const Case& c : cases) {
        ContourRun run;
        const int head = listOf(run, c.spans);
        ContourPiece p;
        makeStraight(p, {0, 0}, {1, 0});
        spansToVertexMarkers(run, head, p);
        EXPECT_EQ(markersOf(p), c.markers);
        // Markers made from spans refer to no item, so both the kind and the item id must read -1.
        for (int i = 0; i < p.vertexCount; ++i) {
            EXPECT_EQ(p.vertices.elementAt(i)->kind, -1);
            EXPECT_EQ(contourVertexItemId(*p.vertices.elementAt(i)), -1);
        }
        freeContourPieceVertices(&p);
    }
}

class ContourItemBuildTest : public ClipTest {
protected:
    static std::vector<const ContourLine*> liveItems() { return liveContourItems(); }
};

TEST_F(ContourItemBuildTest, ALineOfThreePiecesIsOneItemWithItsOwnMarkers) {
    addTableLine(set_, 4.0, {{1, 1}, {5, 1}, {9, 1}, {13, 1}});
    registerContourPieces(run_, set_);
    // The heads are written by hand in place of clipping: the first piece is fully visible, the
    // second in part and the third not at all.
    run_.work(0, 0, 0)->spanHead = listOf(run_, {{0, 1}});
    run_.work(0, 0, 1)->spanHead = listOf(run_, {{0.2, 0.7}});
    run_.work(0, 0, 2)->spanHead = -1;
    ASSERT_TRUE(buildTerrainContourItems(run_));
    const auto items = liveItems();
    ASSERT_EQ(items.size(), 1u);
    const ContourLine& item = *items[0];
    EXPECT_EQ(item.smooth, 1);
    EXPECT_EQ(item.level, 4.0);
    EXPECT_EQ(item.props.flags >> 16, 1u);
    // The hidden third piece still belongs to the item; its markers alone keep it from being
    // drawn. Dropping it would break the match between line pieces and item pieces.
    ASSERT_EQ(item.pieceCount, 3);
    EXPECT_TRUE(drawnAt(*item.pieces.elementAt(0), 0.5));
    EXPECT_FALSE(drawnAt(*item.pieces.elementAt(1), 0.1));
    EXPECT_TRUE(drawnAt(*item.pieces.elementAt(1), 0.5));
    EXPECT_FALSE(drawnAt(*item.pieces.elementAt(1), 0.8));
    EXPECT_FALSE(drawnAt(*item.pieces.elementAt(2), 0.5));
    EXPECT_DOUBLE_EQ(item.pieces.elementAt(2)->start.x, 9.0);
}

TEST_F(ContourItemBuildTest, VisibleFaceContoursBecomeStraightItemsWithoutLabels) {
    // Labels are switched on here so that the unchanged text count at the end means something:
    // face contours get none even then.
    doc_->settings.contourLabelStep = 1;
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, Plane{1, 0, -1, 0});
    run_.slots[slot].pieces.emplace_back();
    FaceLevelSegment shown, cut;
    shown.z = 3.0;
    shown.a = {3, 10};
    shown.b = {3, 0};
    shown.spanHead = listOf(run_, {{0.25, 1}});
    // The copy also takes over the span head, which must be reset to -1 below, or both segments
    // would count as visible and two items would result.
    cut = shown;
    cut.z = 4.0;
    cut.spanHead = -1;
    run_.slots[slot].pieces[0].segments = {shown, cut};
    const int textsBefore = doc_->texts.count;
    ASSERT_TRUE(buildFaceContourItems(run_));
    const auto items = liveItems();
    ASSERT_EQ(items.size(), 1u);
    const ContourLine& item = *items[0];
    EXPECT_EQ(item.smooth, 0);
    EXPECT_EQ(item.level, 3.0);
    // The upper 16 bits hold the sub-kind, so the lower flag bits are masked out before comparing.
    EXPECT_EQ(item.props.flags & 0xFFFF0000u, kComputedContourSubKind);
    // The contour runs from y = 10 down to y = 0, so the box must order its limits itself: 0 as
    // the lower and 10 as the upper y.
    EXPECT_EQ(item.box[0], 3.0);
    EXPECT_EQ(item.box[1], 0.0);
    EXPECT_EQ(item.box[3], 10.0);
    ASSERT_EQ(item.pieceCount, 1);
    const ContourPiece& p = *item.pieces.elementAt(0);
    EXPECT_EQ(markersOf(p), (std::vector<std::pair<double, int>>{{0, 255}, {0.25, 252}, {1, 255}}));
    EXPECT_EQ(p.startTangent.x, 0.0);
    EXPECT_EQ(doc_->texts.count, textsBefore);
}

}  // namespace
