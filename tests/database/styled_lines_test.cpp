#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/styled_lines.h"

namespace {

struct Piece {
    double a, b;  // positions along the x axis
};

// Records the pieces and dots along the x axis.
class Recorder : public DashOutput {
public:
    std::vector<Piece> pieces;
    std::vector<double> dots;
    void piece(Point2D a, Point2D b) override {
        EXPECT_DOUBLE_EQ(a.y, b.y);
        pieces.push_back({a.x, b.x});
    }
    void dot(Point2D a) override { dots.push_back(a.x); }
};

void expectPieces(const Recorder& r, const std::vector<Piece>& want) {
    ASSERT_EQ(r.pieces.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(r.pieces[i].a, want[i].a, 1e-9) << i;
        EXPECT_NEAR(r.pieces[i].b, want[i].b, 1e-9) << i;
    }
}

const double kDashed[] = {2.0, 2.0};

TEST(StyledLines, FreshSegmentOfLengthFive) {
    Recorder r;
    DashState s;
    dashSegment(0, 0, 5, 0, kDashed, 2, 0, s, r);
    expectPieces(r, {{0, 2}, {4, 5}});
    EXPECT_EQ(s.k, 0);
    EXPECT_NEAR(s.o, 1.0, 1e-12);
}

TEST(StyledLines, StateCarriesAcrossPolylineSegments) {
    Recorder r;
    DashState s;
    dashSegment(0, 0, 3, 0, kDashed, 2, 0, s, r);
    expectPieces(r, {{0, 2}, {2, 3}});  // the end piece lies in the gap but e = 0 draws it
    EXPECT_EQ(s.k, 1);
    EXPECT_NEAR(s.o, 1.0, 1e-12);

    Recorder r2;
    dashSegment(3, 0, 6, 0, kDashed, 2, 0, s, r2);
    // gap 3-4, dash 4-6, then the zero-length end piece at the boundary.
    ASSERT_GE(r2.pieces.size(), 1u);
    EXPECT_NEAR(r2.pieces[0].a, 4.0, 1e-9);
    EXPECT_NEAR(r2.pieces[0].b, 6.0, 1e-9);
    for (size_t i = 1; i < r2.pieces.size(); ++i) EXPECT_NEAR(r2.pieces[i].a, r2.pieces[i].b, 1e-9);
    EXPECT_EQ(s.k, 1);
    EXPECT_NEAR(s.o, 0.0, 1e-12);
}

TEST(StyledLines, ShortSegmentsStayInTheirElement) {
    const struct {
        int k;
        double o;
        int e;
        size_t drawn;
        double newO;
    } cases[] = {
        {0, 0.5, 1, 1, 1.0},  // inside a dash: drawn
        {1, 0.5, 1, 0, 1.0},  // inside a gap, e = 1: nothing
        {1, 0.5, 0, 1, 1.0},  // inside a gap, e = 0: drawn
    };
    for (const auto& c : cases) {
        Recorder r;
        DashState s{c.k, c.o};
        dashSegment(0, 0, 0.5, 0, kDashed, 2, c.e, s, r);
        EXPECT_EQ(r.pieces.size(), c.drawn) << c.k << " " << c.e;
        EXPECT_EQ(s.k, c.k);
        EXPECT_NEAR(s.o, c.newO, 1e-12);
    }
}

TEST(StyledLines, DotsAndLongSegments) {
    const double dotDash[] = {0.0, 1.0, 2.0, 1.0};  // dot, gap, dash, gap: pattern 4
    Recorder r;
    DashState s;
    dashSegment(0, 0, 9, 0, dotDash, 4, 1, s, r);
    ASSERT_EQ(r.dots.size(), 3u);
    EXPECT_NEAR(r.dots[0], 0.0, 1e-9);
    EXPECT_NEAR(r.dots[1], 4.0, 1e-9);
    EXPECT_NEAR(r.dots[2], 8.0, 1e-9);
    // The segment ends exactly where the dash element 2 begins: its finishing
    // piece has no length and the state points at that element.
    expectPieces(r, {{1, 3}, {5, 7}, {9, 9}});
    EXPECT_EQ(s.k, 2);
    EXPECT_NEAR(s.o, 0.0, 1e-12);
}

TEST(StyledLines, ZeroLengthPatternDrawsSolidAndStateFromAnotherPatternRestarts) {
    const double zeros[] = {0.0, 0.0};
    Recorder r;
    DashState s;
    dashSegment(0, 0, 5, 0, zeros, 2, 0, s, r);
    expectPieces(r, {{0, 5}});

    Recorder r2;
    DashState bad{7, 0.5};
    dashSegment(0, 0, 5, 0, kDashed, 2, 0, bad, r2);
    expectPieces(r2, {{0, 2}, {4, 5}});
    EXPECT_EQ(bad.k, 0);
}

TEST(StyledLines, ArcChordCounts) {
    const struct {
        double r, a0, a1;
        int chords;
    } cases[] = {
        {100, 0, 0, 314}, {1, 0, 0, 20}, {100, 0, 90, 78}, {100, 90, 0, 78}, {10, 10, 20, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styledArcChordCount(c.r, c.a0, c.a1), c.chords) << c.r << " " << c.a0 << " " << c.a1;
}

// Counts the pieces of a dashed circle and checks they lie on it.
class ArcRecorder : public DashOutput {
public:
    int pieces = 0;
    double maxRadiusError = 0;
    void piece(Point2D a, Point2D) override {
        ++pieces;
        maxRadiusError = std::max(maxRadiusError, std::fabs(std::hypot(a.x, a.y) - 100.0));
    }
    void dot(Point2D) override {}
};

TEST(StyledLines, DashedCircleWalksItsChordsWithOneState) {
    const double solidish[] = {1000.0, 0.0};  // one dash longer than the circle
    ArcRecorder r;
    dashArc(0, 0, 100, 0, 0, solidish, 2, r);
    EXPECT_EQ(r.pieces, 314);  // every chord inside the one dash
    EXPECT_LT(r.maxRadiusError, 1e-9);
}

}  // namespace
