// The contour band element: the width profile of its bands, band
// containment, the polygon between the two stretches, the copy of the edited
// stretch with its chain samples, and stretches that wrap past piece 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/contour_line_ops.h"
#include "geometry/kernel/band_width_profile.h"
#include "straight_contour.h"
#include "terrain/contour_band.h"

namespace {

using Contour = StraightContour;

// (0, 0) to (length, 0) in pieces of 2.
Contour straight(double length, double level = 10.0) {
    std::vector<Point2D> points;
    // The 1e-9 margin keeps rounding from adding a second point at the end. Length 3 gives nodes
    // at 0, 2 and 3.
    for (double x = 0.0; x < length - 1e-9; x += 2.0) points.push_back(Point2D{x, 0});
    points.push_back(Point2D{length, 0});
    return Contour(points, level);
}

// The arguments give the unedited range and then the edited one, while the struct holds both first
// pieces and then both ends. A swap still compiles, since all are int32_t.
ContourChange change(int32_t kind, int32_t firstU, int32_t endU, int32_t firstE, int32_t endE) {
    return ContourChange{kind, firstU, firstE, endU, endE};
}

// The samples are copied out because the list dies with the function. result is the number of
// samples, or -1 when there is no edited stretch.
std::vector<SampleVertex> primaryOf(ContourBandElement& e, double step, int& result) {
    SampleVertexList list;
    result = e.emitPrimary(step, list);
    std::vector<SampleVertex> out;
    for (int32_t i = 0; i < list._count; ++i) out.push_back(*list.elementAt(i));
    return out;
}

std::vector<Point3D> ringOf(const ContourBandElement& e) {
    std::vector<Point3D> ring;
    if (!e.polygon) return ring;
    const auto* p = handleData<Point3D>(e.polygon);
    ring.assign(p, p + e.polygonCount);
    return ring;
}

// Shoelace sum, signed by the ring's direction, so callers take the absolute value. It needs a
// ring that repeats its start. Where a ring crosses itself the lobes cancel, which is how a bow
// tie shows up.
double ringArea(const std::vector<Point3D>& ring) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return a / 2.0;
}

// Compares neighbours only, so the closing point may equal the first but not the one before it.
void expectNoRepeatedPoints(const std::vector<Point3D>& ring) {
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        EXPECT_FALSE(std::fabs(ring[i].x - ring[i + 1].x) < 1e-8 && std::fabs(ring[i].y - ring[i + 1].y) < 1e-8)
            << "repeated point " << i << " at " << ring[i].x << ", " << ring[i].y;
}

// The expected values fit m as the smaller of w and half the length, and t as the smaller of m and
// 0.4 of the length. The half-width rises from 0 at either end to m at distance t. Length 3 with w
// 2 gives m = 1.5 and t = 1.2, so station 0.3 has 0.3 * 1.5 / 1.2 = 0.375.
TEST(BandWidthProfileTest, ProfilesAndHalfWidths) {
    struct Case {
        double length, w;
        bool usable;
        double m, t;
        std::vector<std::pair<double, double>> widths;  // station, half-width
    };
    const Case cases[] = {
        {10, 2, true, 2, 2, {{5, 2}, {3, 2}, {7, 2}, {0.5, 0.5}, {9.5, 0.5}, {0, 0}, {10, 0}, {2, 2}, {1, 1}}},
        {3, 2, true, 1.5, 1.2, {{1.5, 1.5}, {1.2, 1.5}, {1.8, 1.5}, {0, 0}, {0.15, 0.1875}, {0.3, 0.375}}},
        {20, 0.5, true, 0.5, 0.5, {{10, 0.5}, {0.25, 0.25}, {19.9, 0.1}}},
        {10, 0, false, 0, 0, {}},
        {10, 3e-8, false, 3e-8, 3e-8, {}},   // a taper this short is never divided by
        {5e-8, 1, false, 2.5e-8, 2e-8, {}},  // nor is a band this short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", w " << c.w);
        BandWidthProfile p;
        p.compute(c.length, c.w);
        EXPECT_EQ(p.isUsable(), c.usable);
        EXPECT_NEAR(p.m, c.m, 1e-15);
        EXPECT_NEAR(p.t, c.t, 1e-15);
        EXPECT_EQ(p.length, c.length);
        if (!c.usable) {
            EXPECT_EQ(p.slope, 0.0);
            EXPECT_EQ(p.intercept, 0.0);
            EXPECT_EQ(bandHalfWidthAt(p, c.length / 2), 0.0);
        }
        for (const auto& [station, width] : c.widths)
            EXPECT_NEAR(bandHalfWidthAt(p, station), width, 1e-12) << station;
    }
    // Just past an end within 1e-8 the width is that of the end.
    BandWidthProfile p;
    p.compute(10, 2);
    EXPECT_EQ(bandHalfWidthAt(p, -5e-9), 0.0);
    EXPECT_EQ(bandHalfWidthAt(p, 10 + 5e-9), 0.0);
}

TEST(ContourBandTest, BandContainsWhatLiesWithinItsTaperedWidth) {
    Contour c = straight(10);
    StationedPolyline band;
    ContourBandElement::buildBand(band, c.line, 0, c.line.pieceCount, 2.0, 0.5);
    ASSERT_TRUE(band.profile.isUsable());
    EXPECT_NEAR(band.points.total(), 10.0, 1e-12);
    EXPECT_EQ(band.profile.m, 2.0);
    EXPECT_EQ(band.profile.t, 2.0);
    struct Case {
        double x, y;
        bool inside;
    };
    // At x = 0.5 the half-width is 0.5, so y = 0.4 is in and 1.5 is out. At x = 5 it is 2, and y =
    // 2.0 itself is out: the edge does not belong to the band. Points past either end are out even
    // on the axis.
    const Case cases[] = {
        {5, 1.5, true},  {5, -1.5, true},  {0.5, 1.5, false}, {0.5, 0.4, true},   {5, 2.0, false},
        {3, 1.99, true}, {-0.1, 0, false}, {10.5, 0, false},  {9.5, -0.45, true},
    };
    for (const Case& k : cases) EXPECT_EQ(band.contains(k.x, k.y), k.inside) << k.x << ", " << k.y;

    Contour shortOne = straight(3);
    // The same object is built again, so buildBand has to replace the old points and profile. Half
    // of length 3 now caps the half-width at 1.5.
    ContourBandElement::buildBand(band, shortOne.line, 0, shortOne.line.pieceCount, 2.0, 0.5);
    ASSERT_TRUE(band.profile.isUsable());
    EXPECT_EQ(band.profile.m, 1.5);
    EXPECT_NEAR(band.profile.t, 1.2, 1e-15);
    EXPECT_NEAR(band.profile.taperStart, 0.3, 1e-15);
    EXPECT_TRUE(band.contains(1.5, 1.4));
}

TEST(ContourBandTest, WithoutAnAffectRangeOnlyThePolygonContains) {
    // The edited contour bulges up to y = 2 between x = 2 and x = 6.
    Contour u({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}, 10);
    Contour e({{0, 0}, {2, 0}, {4, 2}, {6, 0}, {8, 0}}, 10);
    // First is inclusive and end exclusive: pieces 1 and 2, from (2, 0) to (6, 0).
    const ContourChange k = change(ContourChangeKind::BetweenSharedNodes, 1, 3, 1, 3);
    // 3e-8 is not zero but gives no usable profile, and must behave like no range at all.
    for (double w : {0.0, 3e-8}) {
        ContourBandElement band;
        band.init(u.line, e.line, k, w, 0.25);
        EXPECT_EQ(band.uneditedBand.points.count(), 0);
        EXPECT_EQ(band.editedBand.points.count(), 0);
        EXPECT_TRUE(band.contains(4, 1, 0));
        EXPECT_FALSE(band.contains(4, -0.01, 0));
        EXPECT_FALSE(band.contains(4, 2.01, 0));
    }
    ContourBandElement wide;
    wide.init(u.line, e.line, k, 1.0, 0.25);
    EXPECT_TRUE(wide.contains(4, -0.5, 0));
    EXPECT_TRUE(wide.contains(4, 2.5, 0));
}

TEST(ContourBandTest, PolygonJoinsTheStretchesWithoutDoubledEnds) {
    Contour u({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}, 10);
    Contour e({{0, 0}, {2, 0}, {4, 2}, {6, 0}, {8, 0}}, 10);
    for (int32_t kind : {ContourChangeKind::BetweenSharedNodes, ContourChangeKind::AtContourEnds}) {
        ContourBandElement band;
        // The small range of 0.1 is needed for the bands to be sampled at all; the count check
        // below compares the ring with their points.
        band.init(u.line, e.line, change(kind, 1, 3, 1, 3), 0.1, 0.25);
        const auto ring = ringOf(band);
        ASSERT_GT(ring.size(), 3u);
        EXPECT_EQ(ring.front().x, ring.back().x);
        EXPECT_EQ(ring.front().y, ring.back().y);
        expectNoRepeatedPoints(ring);
        // Both stretches sampled as their bands are, less the two shared
        // ends, and the closing point.
        EXPECT_EQ(band.polygonCount, static_cast<int32_t>(ring.size()));
        EXPECT_EQ(static_cast<int>(ring.size()),
                  band.uneditedBand.points.count() + band.editedBand.points.count() - 2 + 1);
        EXPECT_NEAR(std::fabs(ringArea(ring)), 4.0, 1e-9);
    }
    ContourBandElement oneSide;
    // With -1 as first unedited piece there is nothing to join the edited stretch to, yet its band
    // is still built.
    oneSide.init(u.line, e.line, change(ContourChangeKind::OneSideOnly, -1, 3, 1, 3), 0.1, 0.25);
    EXPECT_EQ(oneSide.polygon, nullptr);
    EXPECT_EQ(oneSide.polygonCount, 0);
    EXPECT_EQ(oneSide.uneditedBand.points.count(), 0);  // its first piece is -1
    EXPECT_GT(oneSide.editedBand.points.count(), 0);
}

TEST(ContourBandTest, WholeContoursAreJoinedAsOneSimpleRing) {
    Contour u({{0, 0}, {5, 0}, {10, 0}}, 10);
    Contour sameWay({{0, 2}, {5, 2}, {10, 2}}, 10);
    Contour otherWay({{10, 2}, {5, 2}, {0, 2}}, 10);
    // The contours share no end, and the edited one may run either way. Joining must pick the ends
    // so that the sides don't cross: both cases give the 10 by 2 rectangle, while a crossed ring
    // would sum to 0.
    for (const Contour* e : {&sameWay, &otherWay}) {
        ContourBandElement band;
        band.init(u.line, e->line, change(ContourChangeKind::WholeContours, 0, 2, 0, 2), 0.1, 0.5);
        const auto ring = ringOf(band);
        ASSERT_GT(ring.size(), 3u);
        EXPECT_NEAR(std::fabs(ringArea(ring)), 20.0, 1e-9);  // not a bow tie
        EXPECT_TRUE(band.contains(5, 1, 0));
        EXPECT_FALSE(band.contains(5, 3, 0));
    }
    ContourBandElement none;
    none.init(u.line, sameWay.line, change(0, 0, 2, 0, 2), 0.1, 0.5);
    EXPECT_EQ(none.polygon, nullptr);
}

TEST(ContourBandTest, PrimarySamplesFormOneChainAlongTheEditedStretch) {
    Contour u({{0, 0}, {2, 0}, {4, 0}, {6, 0}}, 12.5);
    Contour e({{0, 0}, {2, 0}, {4, 0}, {6, 1}}, 12.5);
    ContourBandElement band;
    band.init(u.line, e.line, change(ContourChangeKind::AtContourEnds, 0, 2, 0, 2), 1.0, 0.5);
    ASSERT_EQ(band.editedStretch.pieceCount, 2);
    int result = 0;
    const auto samples = primaryOf(band, 0.5, result);
    ASSERT_EQ(result, 9);  // 0, 0.5, ... 4
    ASSERT_EQ(samples.size(), 9u);
    // Bits 0x200 and 0x400 mark the first and last sample, 0x3000 a sample on a contour node, and
    // 0x11 is on each sample.
    EXPECT_EQ(samples.front().flags, 0x211 | 0x3000);
    EXPECT_EQ(samples.back().flags, 0x411 | 0x3000);
    EXPECT_EQ(samples[4].flags, 0x3011);  // the node at (2, 0)
    for (size_t i = 1; i + 1 < samples.size(); ++i)
        if (i != 4) {
            EXPECT_EQ(samples[i].flags, 0x11) << i;
        }
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].position.x, 0.5 * static_cast<double>(i), 1e-12);
        EXPECT_EQ(samples[i].position.z, 12.5);
        EXPECT_NEAR(samples[i].vector.x, 1.0, 1e-12);
        EXPECT_NEAR(samples[i].vector.y, 0.0, 1e-12);
        EXPECT_EQ(samples[i].vector.z, kHugeValue);
    }
    double x0, y0, x1, y1;
    // The box is that of the edited stretch itself, not widened by the range of 1.0, so y1 stays
    // 0.
    band.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(x1, 4.0);
    EXPECT_EQ(y1, 0.0);

    // A stretch shorter than half the step still gives its two ends; a
    // single sample would carry 0x211 only.
    ContourBandElement piece;
    // Piece 2 runs from (4, 0) to (6, 1), sqrt(5) = 2.24 long, below half the step of 5. Its
    // direction is (2, 1) / sqrt(5).
    piece.init(u.line, e.line, change(ContourChangeKind::BetweenSharedNodes, 2, 3, 2, 3), 1.0, 5.0);
    const auto two = primaryOf(piece, 5.0, result);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].flags, 0x3211);
    EXPECT_EQ(two[1].flags, 0x3411);
    EXPECT_NEAR(two[1].vector.y, 1.0 / std::sqrt(5.0), 1e-12);
}

TEST(ContourBandTest, AWrappingChangeNeedsAClosedContour) {
    // A square of four pieces; the change covers pieces 3 and 0.
    Contour closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 5);
    Contour edited({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 5);
    // The end 1 lies before the first 3, so the range runs on past the last piece: (0, 10) to (0,
    // 0) to (10, 0).
    const ContourChange wrap = change(ContourChangeKind::BetweenSharedNodes, 3, 1, 3, 1);
    ContourBandElement band;
    band.init(closed.line, edited.line, wrap, 1.0, 0.5);
    // Two passes, the shared node (0, 0) sampled once: a repeated point
    // would have failed the band.
    ASSERT_EQ(band.uneditedBand.points.count(), 41);
    // Two sides of 10 at step 0.5 make 40 intervals, hence 41 points with the last at index 40.
    EXPECT_NEAR(band.uneditedBand.points.total(), 20.0, 1e-9);
    EXPECT_EQ(band.uneditedBand.points.at(0).y, 10.0);
    EXPECT_EQ(band.uneditedBand.points.at(40).x, 10.0);
    EXPECT_TRUE(band.contains(0.5, 5, 0));
    EXPECT_TRUE(band.contains(5, 0.5, 0));
    EXPECT_FALSE(band.contains(9.5, 9, 0));
    ASSERT_EQ(band.editedStretch.pieceCount, 2);
    // The copied stretch counts its pieces from 0 again: its piece 0 is the contour's piece 3,
    // starting at (0, 10). The vertices of the fetched piece are released here by the caller.
    ContourPiece first;
    getContourPiece(&band.editedStretch, 0, first);
    EXPECT_EQ(first.start.y, 10.0);
    freeContourPieceVertices(&first);
    int result = 0;
    EXPECT_EQ(primaryOf(band, 0.5, result).size(), 41u);

    // The same range on an open contour leaves everything empty.
    Contour open({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}, 5);
    ContourBandElement empty;
    empty.init(open.line, open.line, wrap, 1.0, 0.5);
    EXPECT_EQ(empty.uneditedBand.points.count(), 0);
    EXPECT_EQ(empty.editedBand.points.count(), 0);
    EXPECT_EQ(empty.polygon, nullptr);
    EXPECT_EQ(primaryOf(empty, 0.5, result).size(), 0u);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(empty.contains(0.5, 5, 0));
}

TEST(ContourBandTest, InvalidRangesLeaveThePartsEmpty) {
    Contour c = straight(8);
    struct Case {
        int32_t first, end;
    };
    // The contour is open and has four pieces. The pairs are a negative first, an end past 4, a
    // first past the last piece, and a negative end.
    for (const Case& r : {Case{-1, 2}, Case{0, 5}, Case{5, 1}, Case{2, -3}}) {
        ContourBandElement band;
        band.init(c.line, c.line, change(ContourChangeKind::BetweenSharedNodes, r.first, r.end, r.first, r.end),
                  1.0, 0.5);
        EXPECT_EQ(band.editedBand.points.count(), 0);
        EXPECT_EQ(band.polygon, nullptr);
        int result = 0;
        primaryOf(band, 0.5, result);
        EXPECT_EQ(result, -1) << r.first << ", " << r.end;
    }
    // first = end copies the whole contour.
    ContourBandElement whole;
    whole.init(c.line, c.line, change(ContourChangeKind::WholeContours, 2, 2, 2, 2), 1.0, 0.5);
    EXPECT_EQ(whole.editedStretch.pieceCount, 4);
}

}  // namespace
