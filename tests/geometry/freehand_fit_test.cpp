// The greedy fit of a freehand stroke into pieces: from each piece's first
// sample the piece spans three sample intervals (fewer at the stroke's end)
// and grows one sample at a time while its fitted cubic stays within the
// tolerance; the first fit that reaches the tolerance, or the one that ran
// out of samples, is the piece. The pieces are checked against that rule,
// one fit of the per-piece fitter at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "records/item_records.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"

namespace {

struct Curve {
    VertexListItem item{};
    explicit Curve(ItemKind kind) {
        item.header.kind = kind;
        initVertexList(&item);
    }
    ~Curve() { freeVertexList(&item); }
    std::vector<CurveNode> nodes() const {
        std::vector<CurveNode> out(static_cast<std::size_t>(item.vertexCount));
        for (int i = 0; i < item.vertexCount; ++i) getCurveVertex(&item, &out[i], i);
        return out;
    }
};

// The samples as the freehand input stores them: z holds the way from the
// sample before (0 for the first).
std::vector<Point3D> strokeOf(const std::vector<Point2D>& path) {
    std::vector<Point3D> out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const double step = i == 0 ? 0.0 : std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        out.push_back({path[i].x, path[i].y, step});
    }
    return out;
}

std::vector<CurveNode> fit(const std::vector<Point3D>& samples, double tolerance) {
    Curve stroke(Kind::Polyline), freehand(Kind::Freehand);
    for (std::size_t i = 0; i < samples.size(); ++i)
        setCurveVertex(&stroke.item, &samples[i], static_cast<int>(i));
    fitFreehandNodesWithin(stroke.item, freehand.item, tolerance);
    return freehand.nodes();
}

// The sample index at which a piece starts or ends (the pieces end on samples).
int sampleAt(const std::vector<Point3D>& samples, const Point3D& p) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i].x == p.x && samples[i].y == p.y) return static_cast<int>(i);
    return -1;
}

// Every piece follows the greedy rule, and the pieces run from the first
// sample to the last without a gap.
void expectGreedyPieces(const std::vector<Point3D>& samples, double tolerance, const char* name) {
    const std::vector<CurveNode> pieces = fit(samples, tolerance);
    const int last = static_cast<int>(samples.size()) - 1;
    ASSERT_FALSE(pieces.empty()) << name;
    int expectedStart = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const int s = sampleAt(samples, pieces[k].start);
        const int e = sampleAt(samples, pieces[k].end);
        ASSERT_EQ(s, expectedStart) << name << " piece " << k;
        ASSERT_GT(e, s) << name << " piece " << k;
        // At least three intervals, unless the samples ran out first.
        EXPECT_TRUE(e - s >= 3 || e == last) << name << " piece " << k;
        // It did not stop while the fit one sample shorter stayed within.
        CurveNode shorter;
        if (e - 1 >= s + 3) {
            EXPECT_LT(fitNodeToPoints(samples.data(), s, e - 1, shorter), tolerance) << name << k;
        }
        // It stopped at the first fit that reached the tolerance, or at the end;
        // and it is that fit.
        CurveNode same;
        const double deviation = fitNodeToPoints(samples.data(), s, e, same);
        EXPECT_TRUE(deviation >= tolerance || e == last) << name << " piece " << k;
        EXPECT_EQ(same.startTangent.x, pieces[k].startTangent.x) << name << " piece " << k;
        EXPECT_EQ(same.endTangent.y, pieces[k].endTangent.y) << name << " piece " << k;
        expectedStart = e;
    }
    EXPECT_EQ(expectedStart, last) << name;
}

TEST(FreehandFitRule, PiecesFollowTheGreedyRuleOnWanderingStrokes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> turn(-0.6, 0.6);
    std::uniform_real_distribution<double> step(0.2, 2.0);
    for (int stroke = 0; stroke < 20; ++stroke) {
        std::vector<Point2D> path{{0, 0}};
        double heading = 0.0;
        const int count = 5 + stroke * 7;
        for (int i = 1; i < count; ++i) {
            heading += turn(rng);
            const double d = step(rng);
            path.push_back({path.back().x + d * std::cos(heading), path.back().y + d * std::sin(heading)});
        }
        for (double tolerance : {0.05, 0.5, 5.0}) expectGreedyPieces(strokeOf(path), tolerance, "wandering");
    }
}

// A sharp zigzag: the fit over three intervals still passes through its two
// inner samples, the fit over four cannot, so every piece takes four.
TEST(FreehandFitRule, AZigzagIsCutIntoPiecesOfFourIntervals) {
    std::vector<Point2D> path;
    for (int i = 0; i <= 12; ++i) path.push_back({2.0 * i, (i % 2) ? 3.0 : 0.0});
    const auto samples = strokeOf(path);
    expectGreedyPieces(samples, 0.1, "zigzag");
    const auto pieces = fit(samples, 0.1);
    ASSERT_EQ(pieces.size(), 3u);
    for (std::size_t k = 0; k < pieces.size(); ++k) EXPECT_EQ(sampleAt(samples, pieces[k].end), 4 * (k + 1));
}

// Samples on a line, unevenly spaced, fit within any tolerance: one piece,
// straight from the first sample to the last.
TEST(FreehandFitRule, AStraightStrokeIsOnePiece) {
    std::vector<Point2D> path;
    double x = 0.0;
    for (int i = 0; i < 40; ++i) {
        path.push_back({x, 0.5 * x});
        x += (i % 3 == 0) ? 0.3 : 1.7;
    }
    const auto pieces = fit(strokeOf(path), 1e-6);
    ASSERT_EQ(pieces.size(), 1u);
    for (double t : {0.1, 0.5, 0.9}) {
        const Point2D p = pieces[0].pointAt(t);
        EXPECT_NEAR(p.y, 0.5 * p.x, 1e-9);
    }
    EXPECT_EQ(pieces[0].end.x, path.back().x);
}

// Two samples make one straight piece; the pieces are appended after the
// nodes the freehand record holds already.
TEST(FreehandFitRule, PiecesAreAppended) {
    Curve stroke(Kind::Polyline), freehand(Kind::Freehand);
    const auto samples = strokeOf({{1, 1}, {4, 5}});
    for (int i = 0; i < 2; ++i) setCurveVertex(&stroke.item, &samples[i], i);
    CurveNode kept;
    kept.start = {-3, -3, 0};
    kept.end = {1, 1, 0};
    setCurveVertex(&freehand.item, &kept, 0);
    fitFreehandNodesWithin(stroke.item, freehand.item, 1.0);
    const auto nodes = freehand.nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].start.x, -3.0);
    EXPECT_EQ(nodes[1].start.x, 1.0);
    EXPECT_EQ(nodes[1].end.y, 5.0);
    const Point2D mid = nodes[1].pointAt(0.5);
    EXPECT_NEAR(mid.x, 2.5, 1e-12);
    EXPECT_NEAR(mid.y, 3.0, 1e-12);
}

}  // namespace
