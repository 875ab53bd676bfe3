/*
 * Exercises the square grid that tells which contour pieces and slope faces can meet. Contours are
 * registered in the cells they cross, empty cells then get a height bracket from the terrain, and
 * face outlines are split into convex pieces and entered into the same cells. Comparing heights
 * within a cell settles some pieces as hidden, and collectAllCandidates lists for the others what
 * they must be tested against. Tests that use several of these steps run them in this order on one
 * shared ContourRun.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include "contour_items_support.h"
#include "contours/contour_cell_grid.h"
#include "contours/slope_face_grid.h"

using namespace contour_test;
using namespace contour_items_test;

namespace {

// The cells that list a piece, as (column, row).
std::set<std::pair<int, int>> cellsListing(const ContourRun& run, int level, int line, int piece) {
    // Asks the grid cell by cell instead of reading the piece's own record. Hidden entries count
    // as listed too, since only Absent is left out.
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < run.N; ++r)
        for (int c = 0; c < run.N; ++c)
            if (contourEntryState(run, *run.cellAt(c, r), level, line, piece) != EntryState::Absent)
                out.insert({c, r});
    return out;
}

TEST(ContourGridTest, CellsPerSideAreClampedAndTheExtentMustHaveSize) {
    EXPECT_EQ(clampContourGridSize(8), 16);
    EXPECT_EQ(clampContourGridSize(500), 128);
    EXPECT_EQ(clampContourGridSize(40), 40);
    EXPECT_EQ(kContourGridRun, 64);
    ContourRun run;
    // The requested 8 is raised to 16, so a cell is (42 - 10) / 16 = 2 wide and (36 - 20) / 16 = 1
    // deep.
    ASSERT_TRUE(setupContourGrid(run, 8, 10.0, 20.0, 42.0, 36.0));
    EXPECT_EQ(run.N, 16);
    EXPECT_EQ(run.cells.size(), 256u);
    EXPECT_DOUBLE_EQ(run.dx, 2.0);
    EXPECT_DOUBLE_EQ(run.dy, 1.0);
    // Column 3 starts at 10 + 3 * 2 = 16, and row 5 ends at 20 + 6 * 1 = 26.
    const ContourGridCell& c = *run.cellAt(3, 5);
    EXPECT_DOUBLE_EQ(c.x0, 16.0);
    EXPECT_DOUBLE_EQ(c.y1, 26.0);
    // Valid indices run from 0 to N - 1; anything else gives a null pointer, so callers with
    // unchecked indices must test the result.
    EXPECT_EQ(run.cellAt(16, 0), nullptr);
    EXPECT_EQ(run.cellAt(0, -1), nullptr);
    int column = 0, row = 0;
    EXPECT_FALSE(run.cellOf(9.99, 25.0, column, row));
    // Just short of the far corner: 31.99 / 2 and 15.99 / 1 both round down to 15, the last index.
    EXPECT_TRUE(run.cellOf(41.99, 35.99, column, row));
    EXPECT_EQ(column, 15);
    EXPECT_EQ(row, 15);
    // An extent under 1e-8 wide or deep would divide by zero.
    for (const auto& box : {std::array<double, 4>{0, 0, 5e-9, 10}, std::array<double, 4>{0, 0, 10, 0},
                            std::array<double, 4>{0, 0, NAN, 10}})
        EXPECT_FALSE(setupContourGrid(run, 64, box[0], box[1], box[2], box[3]));
}

class ContourCellsTest : public ContourDocumentTest {
protected:
    // 16 cells over 16 units make each cell 1 x 1, so the whole part of a coordinate is its column
    // or row. With an interval of 1, contour levels are the whole numbers.
    void SetUp() override {
        ContourDocumentTest::SetUp();
        ASSERT_TRUE(setupContourGrid(run_, 16, 0.0, 0.0, 16.0, 16.0));
        run_.interval = 1.0;
    }
    ContourRun run_;
    ContourSet set_;
};

TEST_F(ContourCellsTest, PiecesEnterTheCellsTheyCross) {
    addTableLine(set_, 1.0, {{2.2, 3.3}, {2.7, 3.8}});   // inside one cell
    addTableLine(set_, 2.0, {{4.3, 2.5}, {5.0, 2.5}});   // ends on the grid line x = 5
    addTableLine(set_, 3.0, {{-3.0, 1.5}, {1.5, 1.5}});  // reaches past the extent
    addTableLine(set_, 4.0, {{0.5, 7.5}, {3.5, 9.5}});   // diagonal over several cells
    // The pieces are looked up below by the position of their level in the set, so index 0 is the
    // line at z = 1.
    registerContourPieces(run_, set_);
    using Cells = std::set<std::pair<int, int>>;
    EXPECT_EQ(cellsListing(run_, 0, 0, 0), (Cells{{2, 3}}));
    // The end at x = 5 belongs to column 5 as well as column 4, so a piece that only touches a
    // grid line is found from both sides.
    EXPECT_EQ(cellsListing(run_, 1, 0, 0), (Cells{{4, 2}, {5, 2}}));
    // The part left of x = 0 has no cells; the piece is still entered from column 0 on.
    EXPECT_EQ(cellsListing(run_, 2, 0, 0), (Cells{{0, 1}, {1, 1}}));
    // y = 7.5 + 2/3 (x - 0.5) meets y = 8 at x = 1.25 and y = 9 at x = 2.75.
    EXPECT_EQ(cellsListing(run_, 3, 0, 0), (Cells{{0, 7}, {1, 7}, {1, 8}, {2, 8}, {2, 9}, {3, 9}}));
    // Each piece is entered into a cell once however often it meets it.
    EXPECT_EQ(run_.cellAt(2, 3)->contourCount, 1);
    // The work record keeps the range of columns the piece covers, here 4 to 5.
    EXPECT_EQ(run_.work(1, 0, 0)->col0, 4);
    EXPECT_EQ(run_.work(1, 0, 0)->col1, 5);
}

TEST_F(ContourCellsTest, CrossedCellsSpanTheirLevelsAndEmptyCellsGetABracket) {
    // The terrain is 12.3 left of x = 8 and 20.5 right of it; a wall of
    // level-10 and level-12 pieces along column 8 parts the empty cells.
    installSurface(TestGrid(
        17, 17, [](int a, int b) { return a <= 8 ? (a <= 1 && b <= 1 ? 12.3 : 14.7) : 20.5; }, 16.0, 16.0));
    // Reaching past both ends of the column leaves no gap in the wall through which the flood
    // could pass from left to right.
    addTableLine(set_, 10.0, {{8.5, -1.0}, {8.5, 17.0}});
    addTableLine(set_, 12.0, {{8.6, -1.0}, {8.6, 17.0}});
    registerContourPieces(run_, set_);
    fillEmptyCells(run_);
    for (int row = 0; row < 16; ++row) {
        const ContourGridCell& wall = *run_.cellAt(8, row);
        // A crossed cell spans its lowest to its highest level, widened by 5e-8 at each end.
        EXPECT_DOUBLE_EQ(wall.low, 10.0 - 5e-8);
        EXPECT_DOUBLE_EQ(wall.high, 12.0 + 5e-8);
        for (int column : {0, 3, 7}) {
            // The first empty cell is flooded from its own centre (12.3), and
            // every cell connected to it gets the same bracket.
            const ContourGridCell& left = *run_.cellAt(column, row);
            // 12.3 lies between the levels 12 and 13, and the bracket is drawn in by a third of
            // the interval at both ends. Sampled at their own centres, columns 3 and 7 would see
            // 14.7 and get 14 1/3 instead.
            EXPECT_NEAR(left.lowCopy, 12.0 + 1.0 / 3.0, 1e-12);
            EXPECT_NEAR(left.highCopy, 13.0 - 1.0 / 3.0, 1e-12);
        }
        const ContourGridCell& right = *run_.cellAt(12, row);
        // The right side is a separate flood: 20.5 lies between 20 and 21.
        EXPECT_NEAR(right.low, 20.0 + 1.0 / 3.0, 1e-12);
        EXPECT_NEAR(right.high, 21.0 - 1.0 / 3.0, 1e-12);
        EXPECT_EQ(right.lowCopy, right.low);
    }
}

TEST_F(ContourCellsTest, WithoutAUsableIntervalEmptyCellsGetNoBracket) {
    // A bracket lies between two multiples of the interval, which exist only for a finite interval
    // above zero.
    const double unusable[] = {0.0, -1.0, std::nan(""), HUGE_VAL};
    for (double bad : unusable) {
        ContourRun run;
        ASSERT_TRUE(setupContourGrid(run, 16, 0.0, 0.0, 16.0, 16.0));
        run.interval = bad;
        fillEmptyCells(run);
        // The cell keeps its empty marker, so it cannot be mistaken for one with a real height
        // range.
        EXPECT_EQ(run.cellAt(4, 4)->lowCopy, kEmptyLow) << bad;
    }
}

// ------------------------------------------------------------------ slope faces

class SlopeFaceCellsTest : public ContourCellsTest {};

// A convex outline is kept whole only when it runs counter-clockwise. The clockwise square has the
// same shape but goes through triangulation.
TEST_F(SlopeFaceCellsTest, ConvexOutlinesArePiecesAndOthersAreTriangulated) {
    // The four numbers are the coefficients of ax + by + cz + d = 0, so this plane is level at z =
    // 5.
    const Plane flat{0, 0, 1, -5};
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, flat);
    addFaceOutline(run_, slot, onPlane({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, flat));  // counter-clockwise
    ASSERT_EQ(run_.slots[slot].pieces.size(), 1u);
    // Four corners and the repeated first one.
    EXPECT_EQ(run_.slots[slot].pieces[0].outline.size(), 5u);

    const int cw = addSlot(run_, Kind::Plateau, 1, FaceSide::SlantDown, flat);
    addFaceOutline(run_, cw, onPlane({{1, 1}, {1, 4}, {5, 4}, {5, 1}}, flat));  // clockwise
    ASSERT_EQ(run_.slots[cw].pieces.size(), 2u);
    for (const FacePiece& p : run_.slots[cw].pieces) {
        EXPECT_EQ(p.outline.size(), 4u);  // a triangle, closed
        EXPECT_TRUE(isConvexOutline(p.outline));
    }

    const int l = addSlot(run_, Kind::Plateau, 2, FaceSide::SlantDown, flat);
    addFaceOutline(run_, l, onPlane({{8, 8}, {14, 8}, {14, 10}, {10, 10}, {10, 14}, {8, 14}}, flat));
    // Six corners give 6 - 2 = 4 triangles. The corner at (10, 10) turns inward, which is why the
    // outline is not convex.
    EXPECT_EQ(run_.slots[l].pieces.size(), 4u);
    EXPECT_FALSE(isConvexOutline(onPlane({{8, 8}, {14, 8}, {14, 10}, {10, 10}, {10, 14}, {8, 14}}, flat)));
}

TEST_F(SlopeFaceCellsTest, FaceContoursRunAcrossThePieceAndEndOnVertices) {
    // z = x: levels 2, 3 and 4 cross a piece from x = 1.5 to 4.5.
    const Plane ramp{1, 0, -1, 0};
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, ramp);
    addFaceOutline(run_, slot, onPlane({{1.5, 1}, {4.5, 1}, {4.5, 5}, {1.5, 5}}, ramp));
    const FacePiece& p = run_.slots[slot].pieces[0];
    // The height range of the piece, taken from the plane at its corners; only the levels within
    // it get a segment.
    EXPECT_DOUBLE_EQ(p.low, 1.5);
    EXPECT_DOUBLE_EQ(p.high, 4.5);
    ASSERT_EQ(p.segments.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const FaceLevelSegment& s = p.segments[k];
        EXPECT_DOUBLE_EQ(s.z, 2.0 + k);
        // A where the outline goes from above to below (the top edge runs
        // right to left), B where it rises again.
        EXPECT_NEAR(s.a.x, s.z, 1e-12);
        EXPECT_NEAR(s.a.y, 5.0, 1e-12);
        EXPECT_NEAR(s.b.x, s.z, 1e-12);
        EXPECT_NEAR(s.b.y, 1.0, 1e-12);
    }
    // A triangle with a vertex on level 2 ends that level's contour on it.
    const int tri = addSlot(run_, Kind::Plateau, 1, FaceSide::SlantDown, ramp);
    // The edge from (4, 6) to (4, 10) lies on level 4, the top of the range, and yields no
    // segment.
    addFaceOutline(run_, tri, onPlane({{2, 8}, {4, 6}, {4, 10}}, ramp));
    const FacePiece& t = run_.slots[tri].pieces[0];
    ASSERT_EQ(t.segments.size(), 2u);  // levels 2 (zero length, at the vertex) and 3
    EXPECT_DOUBLE_EQ(t.segments[0].a.x, 2.0);
    EXPECT_DOUBLE_EQ(t.segments[0].a.y, 8.0);
    EXPECT_DOUBLE_EQ(t.segments[0].b.x, 2.0);
    EXPECT_DOUBLE_EQ(t.segments[0].b.y, 8.0);
    // Level 3 is met halfway along both slanting edges: at (3, 9) coming down from (4, 10), and at
    // (3, 7) rising towards (4, 6).
    EXPECT_NEAR(t.segments[1].a.x, 3.0, 1e-12);
    EXPECT_NEAR(t.segments[1].a.y, 9.0, 1e-12);
    EXPECT_NEAR(t.segments[1].b.y, 7.0, 1e-12);
}

TEST_F(SlopeFaceCellsTest, PiecesCoverTheirCellsAndSkipCellsOutsideTheGrid) {
    const Plane flat{0, 0, 1, -5};
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, flat);
    addFaceOutline(run_, slot, onPlane({{2.5, 2.5}, {6.5, 2.5}, {6.5, 5.5}, {2.5, 5.5}}, flat));
    const int outside = addSlot(run_, Kind::Plateau, 1, FaceSide::SlantDown, flat);
    // Most of this outline lies beyond the grid; only columns 0 and 1 of rows 14 and 15 remain.
    addFaceOutline(run_, outside, onPlane({{-40, 14.5}, {1.5, 14.5}, {1.5, 40}, {-40, 40}}, flat));
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            const ContourGridCell& c = *run_.cellAt(column, row);
            // The outline from 2.5 to 6.5 by 2.5 to 5.5 touches columns 2 to 6 and rows 2 to 5.
            const bool covered = column >= 2 && column <= 6 && row >= 2 && row <= 5;
            const bool corner = column <= 1 && row >= 14;
            EXPECT_EQ(c.faceCount, (covered || corner) ? 1 : 0) << column << "," << row;
            if (c.faceCount == 0) continue;
            // faceHead is an index into the run's shared entries, not a pointer, and a cell
            // without faces has none to read.
            const CellFaceEntry& e = run_.faceEntries[c.faceHead];
            // Interior cells lie wholly inside the piece. The outline cuts through the ring of
            // cells around them, where the face covers only a part.
            const bool interior = column >= 3 && column <= 5 && row >= 3 && row <= 4;
            if (covered) {
                EXPECT_EQ(e.interior, interior ? 1 : 0) << column << "," << row;
            }
        }
}

TEST_F(SlopeFaceCellsTest, AFillPieceHidesTheLevelsItBuriesInAnInteriorCell) {
    // Levels 20 and 21 cross row 5; the fill face rises 0.5 per unit in x
    // and runs from 20.4 to 20.9 over cell (5, 5).
    addTableLine(set_, 20.0, {{0.0, 5.3}, {16.0, 5.3}});
    addTableLine(set_, 21.0, {{0.0, 5.6}, {16.0, 5.6}});
    registerContourPieces(run_, set_);
    fillEmptyCells(run_);
    // The plane is z = 20.4 + 0.5 (x - 5), so the cell's sides at x = 5 and x = 6 give its range
    // there.
    const Plane face = planeThrough({5, 0, 20.4}, {6, 0, 20.9}, {5, 1, 20.4});
    const int slot = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, face);
    addFaceOutline(run_, slot, onPlane({{2, 2}, {9, 2}, {9, 9}, {2, 9}}, face));
    const ContourGridCell& c = *run_.cellAt(5, 5);
    ASSERT_EQ(c.faceCount, 1);
    const CellFaceEntry& e = run_.faceEntries[c.faceHead];
    EXPECT_EQ(e.interior, 1);
    // The face lies between the cell's levels 20 and 21, so the cell alone cannot rule it out.
    EXPECT_EQ(e.hidden, 0);
    EXPECT_NEAR(e.low, 20.4, 1e-12);
    EXPECT_NEAR(e.high, 20.9, 1e-12);
    // Level 20 is under the fill's lowest point in the cell, 20.4, and is buried; level 21 is
    // above its highest, 20.9, and stays.
    EXPECT_EQ(contourEntryState(run_, c, 0, 0, 0), EntryState::Hidden);
    EXPECT_EQ(contourEntryState(run_, c, 1, 0, 0), EntryState::Visible);
    // The boundary cells of the piece leave the contours to the exact test.
    EXPECT_EQ(contourEntryState(run_, *run_.cellAt(2, 5), 0, 0, 0), EntryState::Visible);
    // Only the level that stays is handed the piece as a candidate.
    ASSERT_TRUE(collectAllCandidates(run_));
    // A head of 0 or more means the list holds at least one candidate.
    EXPECT_GE(run_.work(1, 0, 0)->candidateHead, 0);
}

// Both directions are covered: a SlantDown face at z = 10 under ground at 30.5, and a SlantUp face
// at z = 40 over it.
TEST_F(SlopeFaceCellsTest, AFillFaceBelowTheGroundIsBuried) {
    installSurface(TestGrid(
        3, 3, [](int, int) { return 30.5; }, 16.0, 16.0));
    // No contours are registered here, so the cells take their heights from the terrain bracket,
    // 30 1/3 to 30 2/3.
    fillEmptyCells(run_);
    const Plane low{0, 0, 1, -10};
    const Plane high{0, 0, 1, -40};
    const int buried = addSlot(run_, Kind::Plateau, 0, FaceSide::SlantDown, low);
    addFaceOutline(run_, buried, onPlane({{2, 2}, {9, 2}, {9, 9}, {2, 9}}, low));
    const int above = addSlot(run_, Kind::Plateau, 1, FaceSide::SlantUp, high);
    addFaceOutline(run_, above, onPlane({{2, 2}, {9, 2}, {9, 9}, {2, 9}}, high));
    const ContourGridCell& c = *run_.cellAt(5, 5);
    ASSERT_EQ(c.faceCount, 2);
    // The entries of a cell form a list linked by index, and a negative index ends it.
    for (int i = c.faceHead; i >= 0; i = run_.faceEntries[i].next)
        EXPECT_EQ(run_.faceEntries[i].hidden, 1) << run_.faceEntries[i].slot;
}

// A feature is its kind together with its index: plateau 3 and road 3 share the number but are
// still tested against each other.
TEST_F(SlopeFaceCellsTest, FacesOfOneFeatureAreNeverCandidatesOfEachOther) {
    const Plane ramp{1, 0, -1, 0};
    const Plane other{0, 1, -1, 0};
    installSurface(TestGrid(
        3, 3, [](int, int) { return 0.5; }, 16.0, 16.0));
    fillEmptyCells(run_);
    const std::vector<Point2D> square = {{2, 2}, {9, 2}, {9, 9}, {2, 9}};
    // Two faces of plateau 3 and one of road 3, all over the same cells.
    const int a = addSlot(run_, Kind::Plateau, 3, FaceSide::SlantDown, ramp);
    addFaceOutline(run_, a, onPlane(square, ramp));
    const int b = addSlot(run_, Kind::Plateau, 3, FaceSide::SlantUp, other);
    addFaceOutline(run_, b, onPlane(square, other));
    const int c = addSlot(run_, Kind::Road, 3, FaceSide::SlantDown, other);
    addFaceOutline(run_, c, onPlane(square, other));
    ASSERT_TRUE(collectAllCandidates(run_));
    // Gathers the candidates of all level segments of the slot's first piece, as pairs of slot and
    // piece; slot -1 stands for the terrain.
    auto candidatesOf = [&](int slot) {
        std::vector<std::pair<int, int>> out;
        for (const FaceLevelSegment& s : run_.slots[slot].pieces[0].segments)
            for (int i = s.candidateHead; i >= 0; i = run_.candidates[i].next)
                out.push_back({run_.candidates[i].slot, run_.candidates[i].piece});
        return out;
    };
    for (int s : {a, b}) {
        const auto list = candidatesOf(s);
        ASSERT_FALSE(list.empty());
        // Neither plateau face may list itself or the other one, which leaves the terrain and the
        // road.
        for (const auto& [slot, piece] : list) EXPECT_TRUE(slot == -1 || slot == c) << s << " got " << slot;
    }
    // Sorted, each pair once, the terrain marker first.
    const FaceLevelSegment& seg = run_.slots[c].pieces[0].segments[0];
    std::vector<std::pair<int, int>> list;
    for (int i = seg.candidateHead; i >= 0; i = run_.candidates[i].next)
        list.push_back({run_.candidates[i].slot, run_.candidates[i].piece});
    // The segment passes through several cells that hold the same faces, so the pairs found in
    // each cell have to be merged.
    EXPECT_EQ(list, (std::vector<std::pair<int, int>>{{-1, -1}, {a, 0}, {b, 0}}));
}

}  // namespace
