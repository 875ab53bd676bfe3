// The station profile: splitting, adding, coverage and envelope operations.
#include <gtest/gtest.h>

#include <vector>

#include "contours/station_profile.h"

namespace {

using Src = ProfileSource;

// Holds just the two end heights of a segment, so the interval checks built on it say nothing
// about source or source index; tests that care about those read them from the profile.
struct Seg {
    double z0, z1;
};

// Keeps the stored order of the interval's segments, which the tests rely on: a newly added
// segment is expected after the ones already there.
std::vector<Seg> segs(const StationProfile& p, int i) {
    std::vector<Seg> out;
    for (const ProfileSegment& s : p.segments(i)) out.push_back({s.zStart, s.zEnd});
    return out;
}

// A failed ASSERT leaves this helper but not the calling test, so later expectations still run.
// Checking the size first keeps the loop from reading past the last station.
void expectStations(const StationProfile& p, const std::vector<double>& want) {
    ASSERT_EQ(p.stationCount(), static_cast<int>(want.size()));
    ASSERT_EQ(p.intervalCount(), p.stationCount() - 1);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(p.station(static_cast<int>(i)), want[i], 1e-12) << i;
}

// Compares position by position, so the right segments in another order fail. An empty list states
// that the interval is uncovered.
void expectSegs(const StationProfile& p, int i, const std::vector<Seg>& want) {
    const std::vector<Seg> got = segs(p, i);
    ASSERT_EQ(got.size(), want.size()) << "interval " << i;
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].z0, want[k].z0, 1e-9) << "interval " << i << " segment " << k;
        EXPECT_NEAR(got[k].z1, want[k].z1, 1e-9) << "interval " << i << " segment " << k;
    }
}

// The segment rises 1 per unit, so its height at 2.5 is 2.5 and both halves must meet there. The
// returned 1 is the index of the new station.
TEST(StationProfile, SplitInterpolatesEverySegmentOnBothSides) {
    StationProfile p(10.0);
    p.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    EXPECT_EQ(p.splitAt(2.5), 1);
    expectStations(p, {0.0, 2.5, 10.0});
    expectSegs(p, 0, {{0.0, 2.5}});
    expectSegs(p, 1, {{2.5, 10.0}});
}

TEST(StationProfile, SplitNearAStationOrOutsideChangesNothing) {
    struct Case {
        double t;
        int index;
    };
    // Within the tolerance the existing station's index comes back, and a position before the
    // start gives 0. Past the end the result is 3, the station count, so it is not a valid station
    // index and a caller must check it before use.
    const Case cases[] = {{2.5 + 5e-9, 1}, {2.5 - 5e-9, 1}, {1e-9, 0}, {-3.0, 0}, {10.0 - 1e-9, 2}, {12.0, 3}};
    for (const Case& c : cases) {
        // A fresh profile per case keeps a wrongly added station from disturbing the cases after
        // it.
        StationProfile p(10.0);
        p.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
        p.splitAt(2.5);
        EXPECT_EQ(p.splitAt(c.t), c.index) << c.t;
        expectStations(p, {0.0, 2.5, 10.0});
    }
}

TEST(StationProfile, SplitOfAnEmptyIntervalGivesTwoEmptyIntervals) {
    StationProfile p(10.0);
    EXPECT_EQ(p.splitAt(4.0), 1);
    expectStations(p, {0.0, 4.0, 10.0});
    EXPECT_TRUE(p.segments(0).empty());
    EXPECT_TRUE(p.segments(1).empty());
}

TEST(StationProfile, AddSegmentCoversItsRangeClippedToTheProfile) {
    StationProfile p(10.0);
    p.addSegment(2.0, 2.0, 6.0, 6.0, Src::featureLevel, 0);
    // This line has height t + 5, so clipping to 0..10 leaves 5 at the start and 15 at the end.
    // The stations 2 and 6 of the first segment cut it at 7 and 11, and in the middle interval it
    // is stored behind the first segment.
    p.addSegment(-5.0, 0.0, 15.0, 20.0, Src::pathSurface, 3);  // runs past both ends
    expectStations(p, {0.0, 2.0, 6.0, 10.0});
    expectSegs(p, 0, {{5.0, 7.0}});
    expectSegs(p, 1, {{2.0, 6.0}, {7.0, 11.0}});
    expectSegs(p, 2, {{11.0, 15.0}});
    EXPECT_EQ(p.segments(2)[0].source, Src::pathSurface);
    EXPECT_EQ(p.segments(2)[0].sourceIndex, 3);
}

TEST(StationProfile, AddSegmentShorterThanTheToleranceOrOutsideAddsNothing) {
    StationProfile p(10.0);
    // Both ends fall on the same station, so no segment is stored, yet station 3 has already been
    // made and stays. The two ranges wholly outside the profile leave no station behind.
    p.addSegment(3.0, 1.0, 3.0 + 5e-9, 2.0, Src::insideSite, 0);
    p.addSegment(12.0, 1.0, 14.0, 2.0, Src::insideSite, 0);
    p.addSegment(-4.0, 1.0, -1.0, 2.0, Src::insideSite, 0);
    expectStations(p, {0.0, 3.0, 10.0});
    EXPECT_TRUE(p.segments(0).empty());
    EXPECT_TRUE(p.segments(1).empty());
}

TEST(StationProfile, InvertAndClip) {
    StationProfile p(10.0);
    p.addSegment(2.0, 1.0, 4.0, 1.0, Src::insideSite, 0);
    StationProfile inverted(p);
    // Inverting works on a copy because p is needed again below as a clip range. The covered
    // interval 2..4 becomes empty and the gaps get segments of height 0; the old level 1 does not
    // carry over.
    inverted.invertCoverage();
    expectSegs(inverted, 0, {{0.0, 0.0}});
    expectSegs(inverted, 1, {});
    expectSegs(inverted, 2, {{0.0, 0.0}});

    StationProfile full(10.0);
    full.addSegment(0.0, 0.0, 10.0, 0.0, Src::insideSite, 0);
    StationProfile empty(10.0);

    StationProfile a(10.0);
    a.addSegment(0.0, 0.0, 10.0, 10.0, Src::featureLevel, 0);
    StationProfile kept(a);
    kept.clipTo(full);
    expectStations(kept, {0.0, 10.0});
    expectSegs(kept, 0, {{0.0, 10.0}});

    StationProfile gone(a);
    gone.clipTo(empty);
    for (int i = 0; i < gone.intervalCount(); ++i) EXPECT_TRUE(gone.segments(i).empty());

    // Clipping takes over the stations 2 and 4 of p but keeps the heights of the clipped profile:
    // 2 to 4 remains, not the level 1 of p.
    StationProfile clipped(a);
    clipped.clipTo(p);
    expectStations(clipped, {0.0, 2.0, 4.0, 10.0});
    expectSegs(clipped, 0, {});
    expectSegs(clipped, 1, {{2.0, 4.0}});
    expectSegs(clipped, 2, {});
}

TEST(StationProfile, FillGapsFillsOnlyTheGaps) {
    StationProfile p(10.0);
    p.addSegment(3.0, 7.0, 6.0, 7.0, Src::featureLevel, 0);
    StationProfile terrain(10.0);
    terrain.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    // With a second terrain segment the test shows that a gap receives all segments of the other
    // profile, while the covered interval 3..6 receives none of them.
    terrain.addSegment(0.0, 1.0, 10.0, 1.0, Src::fillSlope, 0);
    p.fillGapsFrom(terrain);
    expectStations(p, {0.0, 3.0, 6.0, 10.0});
    expectSegs(p, 0, {{0.0, 3.0}, {1.0, 1.0}});
    expectSegs(p, 1, {{7.0, 7.0}});
    EXPECT_EQ(p.segments(1)[0].source, Src::featureLevel);
    expectSegs(p, 2, {{6.0, 10.0}, {1.0, 1.0}});
}

TEST(StationProfile, UpperAndLowerEnvelopesOfTwoCrossingSegments) {
    StationProfile up(10.0);
    up.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    up.addSegment(0.0, 10.0, 10.0, 0.0, Src::insideSite, 0);
    // The copy must be taken before the upper envelope is formed, which drops the lower segments.
    StationProfile down(up);

    up.keepUpperEnvelope();
    expectStations(up, {0.0, 5.0, 10.0});
    expectSegs(up, 0, {{10.0, 5.0}});
    expectSegs(up, 1, {{5.0, 10.0}});

    down.keepLowerEnvelope();
    expectStations(down, {0.0, 5.0, 10.0});
    expectSegs(down, 0, {{0.0, 5.0}});
    expectSegs(down, 1, {{5.0, 0.0}});
}

TEST(StationProfile, EnvelopeOfSeveralSegmentsIsTheirPointwiseMaximum) {
    StationProfile p(10.0);
    p.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    p.addSegment(0.0, 8.0, 10.0, 2.0, Src::insideSite, 0);
    p.addSegment(0.0, 6.0, 10.0, 6.0, Src::insideSite, 0);
    p.keepUpperEnvelope();
    // The number of stations is left open: the first two lines cross at 5 with height 5, below the
    // level 6, and a split there would do no harm. The maximum of straight lines is convex, so a
    // straight segment that meets it at both ends and in the middle matches it over the whole
    // interval.
    for (int i = 0; i < p.intervalCount(); ++i) {
        ASSERT_EQ(p.segments(i).size(), 1u);
        for (double f : {0.0, 0.5, 1.0}) {
            const double t = p.station(i) + f * (p.station(i + 1) - p.station(i));
            const ProfileSegment& s = p.segments(i)[0];
            const double z = s.zStart + f * (s.zEnd - s.zStart);
            EXPECT_NEAR(z, std::max({t, 8.0 - 0.6 * t, 6.0}), 1e-9) << t;
        }
    }
}

TEST(StationProfile, EnvelopeEndsWhenTheCrossingSitsOnAStation) {
    // One segment starts 2e-8 higher, the other ends 100 higher: they cross
    // 2e-9 after station 5, too close for a station, so the interval is
    // settled by the segment that is higher (lower) at its middle.
    for (bool upper : {true, false}) {
        const double sign = upper ? 1.0 : -1.0;
        StationProfile p(10.0);
        // Station 5 is made beforehand, so the interval under test starts exactly there.
        p.splitAt(5.0);
        // The crossing lies about 5 * 2e-8 / 100 = 1e-9 past station 5. At the middle, 7.5, the
        // heights are sign * 1e-8 and sign * 50, so the second segment wins in both runs.
        p.addSegment(5.0, sign * 2e-8, 10.0, 0.0, Src::insideSite, 0);
        p.addSegment(5.0, 0.0, 10.0, sign * 100.0, Src::insideSite, 0);
        if (upper) {
            p.keepUpperEnvelope();
        } else {
            p.keepLowerEnvelope();
        }
        expectStations(p, {0.0, 5.0, 10.0});
        expectSegs(p, 1, {{0.0, sign * 100.0}});
    }
}

TEST(StationProfile, SplitAtTopCrossingSplitsOnceAndKeepsSegments) {
    StationProfile p(10.0);
    p.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    p.addSegment(0.0, 10.0, 10.0, 0.0, Src::insideSite, 0);
    // Unlike the envelope calls, this one only adds the station: both segments stay in both
    // halves, in their old order.
    p.splitAtTopCrossing();
    expectStations(p, {0.0, 5.0, 10.0});
    expectSegs(p, 0, {{0.0, 5.0}, {10.0, 5.0}});
    expectSegs(p, 1, {{5.0, 10.0}, {5.0, 0.0}});
}

TEST(StationProfile, SettersAndStableSortBySource) {
    StationProfile p(10.0);
    // The levels 1 to 4 serve as labels for the order of adding. The two featureLevel segments
    // must stay as 2 before 4, which an unstable sort could swap.
    p.addSegment(0.0, 1.0, 10.0, 1.0, Src::fillSlope, 0);
    p.addSegment(0.0, 2.0, 10.0, 2.0, Src::featureLevel, 0);
    p.addSegment(0.0, 3.0, 10.0, 3.0, Src::insideSite, 0);
    p.addSegment(0.0, 4.0, 10.0, 4.0, Src::featureLevel, 0);
    p.sortBySource();
    expectSegs(p, 0, {{3.0, 3.0}, {2.0, 2.0}, {4.0, 4.0}, {1.0, 1.0}});

    p.setLevel(7.5);
    p.setSource(Src::cutSlope);
    p.setSourceIndex(9);
    for (const ProfileSegment& s : p.segments(0)) {
        EXPECT_EQ(s.zStart, 7.5);
        EXPECT_EQ(s.zEnd, 7.5);
        EXPECT_EQ(s.source, Src::cutSlope);
        EXPECT_EQ(s.sourceIndex, 9);
    }
}

TEST(StationProfile, MergeAndCopyAreDeep) {
    StationProfile a(10.0);
    a.addSegment(2.0, 1.0, 8.0, 1.0, Src::featureLevel, 0);
    StationProfile b(10.0);
    b.addSegment(0.0, 0.0, 10.0, 10.0, Src::insideSite, 0);
    // Merging brings in the stations 2 and 8 and puts the segment of a behind b's own, without
    // choosing between them.
    b.mergeFrom(a);
    expectStations(b, {0.0, 2.0, 8.0, 10.0});
    expectSegs(b, 1, {{2.0, 8.0}, {1.0, 1.0}});

    // Copying replaces the old length 1 along with the contents. If c shared segments with b, the
    // level set on b afterwards would show up here as 0.
    StationProfile c(1.0);
    c.copy(b);
    b.setLevel(0.0);
    expectSegs(c, 1, {{2.0, 8.0}, {1.0, 1.0}});
}

}  // namespace
