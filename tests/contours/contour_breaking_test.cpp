/*
 * Cuts contour lines at the outlines of other items and checks which parts stay drawn.
 * breakContoursAtItems collects the crossings of a line and an outline in a Handle that it grows
 * as needed, and markContourBreaks then inserts vertices there and clears flag bits on the hidden
 * side. The tests read the result back through stretchesOf. Marking needs the crossings, so their
 * Handle is disposed only after the last marking.
 */
#include <gtest/gtest.h>

#include "contour_test_support.h"
#include "contours/contour_breaking.h"

using namespace contour_test;

namespace {

// A closed square outline as a Handle of Point3D.
struct Outline {
    Handle points = nullptr;
    LevelPolyline poly;
    // The first corner is repeated as a fifth point, which is what closes the square.
    Outline(double x0, double y0, double x1, double y1)
        : Outline({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}}) {}
    explicit Outline(const std::vector<Point3D>& p) {
        // Handles are sized in bytes, while outlineOver takes the number of points.
        points = newHandle(static_cast<std::int32_t>(p.size() * sizeof(Point3D)));
        std::copy(p.begin(), p.end(), handleData<Point3D>(points));
        poly = outlineOver(points, static_cast<std::int32_t>(p.size()));
    }
    ~Outline() { disposeHandle(points); }
};

// The span between two neighbouring vertices of one piece, with t0 and t1 measured within that
// piece. The flags are those of the vertex that ends the span.
struct Stretch {
    int piece;
    double t0, t1;
    std::uint8_t flags;
};

// A piece with n vertices gives n - 1 stretches, so an unbroken piece gives one and each inserted
// break adds one more.
std::vector<Stretch> stretchesOf(const ContourLine& line) {
    std::vector<Stretch> out;
    for (int i = 0; i < line.pieceCount; ++i) {
        ContourPiece p;
        getContourPiece(&line, i, p);
        for (int k = 1; k < p.vertexCount; ++k) {
            ContourVertex a, b;
            getContourPieceVertex(&p, k - 1, a);
            getContourPieceVertex(&p, k, b);
            out.push_back(Stretch{i, a.t, b.t, b.flags});
        }
    }
    return out;
}

// With no crossing to report, the result still tells two cases apart: -1 for a line wholly inside
// the outline, 0 for a line outside it.
TEST(ContourBreakingTest, AContourInsideALabelBoxAnswersMinusOne) {
    ContourLine line;
    makeContour(line, {{1, 1}, {2, 1.5}, {3, 1}}, true, 0.0);
    Outline box(0, 0, 4, 3);
    Handle crossings = nullptr;
    EXPECT_EQ(breakContoursAtItems(&line, box.poly, crossings), -1);
    Outline away(10, 10, 12, 12);
    EXPECT_EQ(breakContoursAtItems(&line, away.poly, crossings), 0);
    // Boxes that meet while the line stays outside the outline: a U whose
    // gap holds the line.
    ContourLine inGap;
    // The line runs at y = 1 between the arms at x = 1 and x = 3, above the gap's floor at 0.5.
    makeContour(inGap, {{1.5, 1}, {2.5, 1}}, false, 0.0);
    Outline u({{0, 0, 0},
               {4, 0, 0},
               {4, 3, 0},
               {3, 3, 0},
               {3, 0.5, 0},
               {1, 0.5, 0},
               {1, 3, 0},
               {0, 3, 0},
               {0, 0, 0}});
    EXPECT_EQ(breakContoursAtItems(&inGap, u.poly, crossings), 0);
    disposeHandle(crossings);
}

TEST(ContourBreakingTest, StretchesOnTheHiddenSideLoseTheKindsBit) {
    // Each kind clears its own bit, and kind 3 runs with the sides swapped: it hides what lies
    // outside the outline.
    struct Case {
        std::int32_t kind;
        bool hideInside;
        std::uint8_t bit;
    };
    const Case cases[] = {{22, true, ContourVertexFlag::Bit8},
                          {6, true, ContourVertexFlag::Bit4},
                          {3, false, ContourVertexFlag::Bit16}};
    for (bool smooth : {false, true}) {
        for (const Case& c : cases) {
            // A straight line along y = 1 through the square [2, 4] x [0, 2].
            ContourLine line;
            // Three points make two pieces, each 3 long, so x = 2 is t = 2/3 of piece 0 and x = 4
            // is t = 1/3 of piece 1.
            makeContour(line, {{0, 1}, {3, 1}, {6, 1}}, smooth, 5.0);
            Outline square(2, 0, 4, 2);
            Handle crossings = nullptr;
            const int n = breakContoursAtItems(&line, square.poly, crossings);
            ASSERT_EQ(n, 2) << c.kind << " smooth " << smooth;
            markContourBreaks(&line, crossings, n, square.poly, c.kind, 77, c.hideInside);
            // Marking again with the same item inserts nothing more.
            markContourBreaks(&line, crossings, n, square.poly, c.kind, 77, c.hideInside);
            disposeHandle(crossings);

            const std::vector<Stretch> s = stretchesOf(line);
            // Two pieces with one break each; a second insertion by the repeated marking would
            // raise the count.
            ASSERT_EQ(s.size(), 4u);
            // Piece 0: outside up to x = 2, inside after; piece 1: inside up
            // to x = 4, outside after.
            const bool hidden[4] = {!c.hideInside, c.hideInside, c.hideInside, !c.hideInside};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ((s[i].flags & c.bit) == 0, hidden[i]) << c.kind << " stretch " << i;
                // A hidden stretch keeps no bit of AllSet either, while a shown one does.
                EXPECT_EQ((s[i].flags & ContourVertexFlag::AllSet) == 0, hidden[i])
                    << c.kind << " stretch " << i;
            }
            ContourPiece p0;
            getContourPiece(&line, 0, p0);
            ContourVertex v;
            // Vertex 1 is the inserted break, and it carries the kind and id of the item that
            // caused it.
            getContourPieceVertex(&p0, 1, v);
            EXPECT_NEAR(v.t, 2.0 / 3.0, 1e-9);
            EXPECT_EQ(v.kind, c.kind);
            EXPECT_EQ(contourVertexItemId(v), 77);
        }
    }
}

TEST(ContourBreakingTest, TheCrossingListGrowsForEveryCrossing) {
    // A zigzag outline crossing a straight contour 40 times.
    ContourLine line;
    makeContour(line, {{0, 0}, {50, 0}, {100, 0}}, false, 0.0);
    std::vector<Point3D> zigzag;
    // 41 points with y alternating between -1 and 1 give 40 segments, each meeting y = 0 at its
    // middle.
    for (int i = 0; i <= 40; ++i) zigzag.push_back({2.0 + 2.3 * i, i % 2 ? 1.0 : -1.0, 0.0});
    Outline cut(zigzag);
    Handle crossings = nullptr;
    ASSERT_EQ(breakContoursAtItems(&line, cut.poly, crossings), 40);
    const ContourBreakCrossing* c = handleData<ContourBreakCrossing>(crossings);
    for (int i = 0; i < 40; ++i) {
        // Half the step of 2.3 is 1.15. For i = 20 the crossing is at 49.15, in piece 0; for i =
        // 21 it is at 51.45, where t starts again at 0.029 in piece 1.
        const double x = 2.0 + 2.3 * i + 1.15;
        EXPECT_EQ(c[i].piece, x < 50 ? 0 : 1) << i;
        EXPECT_NEAR(c[i].t, x < 50 ? x / 50 : (x - 50) / 50, 1e-12) << i;
    }
    disposeHandle(crossings);
}

TEST(ContourBreakingTest, AClosedLineIsSeenWholeAcrossItsStart) {
    // A closed square contour whose start lies inside the cutting outline.
    ContourLine line;
    makeContour(line, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, false, 1.0);
    Outline cut(-1, -1, 1, 1);
    Handle crossings = nullptr;
    const int n = breakContoursAtItems(&line, cut.poly, crossings);
    // The breaks are at (1, 0) in the first piece and (0, 1) in the last, so four pieces become
    // six stretches.
    ASSERT_EQ(n, 2);
    markContourBreaks(&line, crossings, n, cut.poly, 24, 5, true);
    disposeHandle(crossings);
    const std::vector<Stretch> s = stretchesOf(line);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s.front().flags & ContourVertexFlag::Bit8, 0);  // from the start to the break: inside
    EXPECT_NE(s[1].flags & ContourVertexFlag::Bit8, 0);
    EXPECT_NE(s[4].flags & ContourVertexFlag::Bit8, 0);
    EXPECT_EQ(s.back().flags & ContourVertexFlag::Bit8, 0);  // back into the outline before the end
}

}  // namespace
