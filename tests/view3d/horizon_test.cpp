#include "view3d/horizon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "segment_recorder.h"

namespace {

using Segment = RecordedSegment;

// Horizons of `columns` columns, every column at device y `level` (a level
// below the window makes everything drawn above the upper horizon).
class HorizonTest : public ::testing::Test {
protected:
    void SetUp() override { reset(100, 1000); }
    void TearDown() override { releaseHorizons(); }
    static void reset(int columns, int level) {
        createHorizons(columns);
        std::fill(previewHorizon.upperHorizon.begin(), previewHorizon.upperHorizon.end(), level);
        std::fill(previewHorizon.lowerHorizon.begin(), previewHorizon.lowerHorizon.end(), level);
    }
    static void draw(desktop::Point p, desktop::Point q, bool includeLast = false, bool skipFirst = false,
                     bool shift = false) {
        drawHiddenDeviceLine(p, q, shift, includeLast, skipFirst);
    }
    static int U(int x) { return previewHorizon.upperHorizon[static_cast<size_t>(x)]; }
    static int L(int x) { return previewHorizon.lowerHorizon[static_cast<size_t>(x)]; }

    SegmentRecorder recorder_;
    std::vector<Segment>& recorded = recorder_.segments;
};

TEST_F(HorizonTest, FirstLineIsDrawnWholeAndBecomesTheUpperHorizon) {
    draw({10, 500}, {90, 500}, true);
    EXPECT_EQ(recorded, (std::vector<Segment>{{{10, 500}, {90, 500}}}));
    for (int x = 10; x <= 90; ++x) EXPECT_EQ(U(x), 500) << x;
    EXPECT_EQ(U(9), 1000);
    EXPECT_EQ(U(91), 1000);
    EXPECT_EQ(L(50), 1000);
}

TEST_F(HorizonTest, LineBehindAnEarlierOneIsHidden) {
    draw({10, 500}, {90, 500}, true);
    recorded.clear();
    const std::vector<std::int32_t> before = previewHorizon.upperHorizon;
    draw({20, 600}, {80, 600});
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(previewHorizon.upperHorizon, before);
}

TEST_F(HorizonTest, LineRisingAboveTheHorizonIsDrawnFromTheCrossingOn) {
    draw({10, 500}, {90, 500}, true);
    recorded.clear();
    // y = 600 at column 20 rising to 400 at column 80: it meets the horizon
    // at column 50.
    draw({20, 600}, {80, 400});
    EXPECT_EQ(recorded, (std::vector<Segment>{{{50, 500}, {80, 400}}}));
    EXPECT_EQ(U(30), 500);  // still behind there
    EXPECT_EQ(U(60), 466);  // 600 - 40 * 200 / 60, truncated
    EXPECT_EQ(U(80), 500);  // the last column is not taken over
}

TEST_F(HorizonTest, LineSinkingBehindTheHorizonIsDrawnUpToTheCrossing) {
    draw({10, 500}, {90, 500}, true);
    recorded.clear();
    draw({20, 400}, {80, 600});
    EXPECT_EQ(recorded, (std::vector<Segment>{{{20, 400}, {50, 500}}}));
    EXPECT_EQ(U(20), 400);
    EXPECT_EQ(U(40), 466);  // 400 + 20 * 200 / 60, truncated
    EXPECT_EQ(U(60), 500);
}

TEST_F(HorizonTest, LineDippingBelowTheHorizonInTheMiddleShowsTwoRuns) {
    // A horizon with a notch from column 40 to 60.
    for (int x = 0; x < 100; ++x)
        previewHorizon.upperHorizon[static_cast<size_t>(x)] = x >= 40 && x <= 60 ? 700 : 500;
    draw({10, 480}, {90, 480}, true);
    EXPECT_EQ(recorded, (std::vector<Segment>{{{10, 480}, {90, 480}}}));
    recorded.clear();
    // Between the horizons at both ends, visible only over the notch.
    for (int x = 0; x < 100; ++x) {
        previewHorizon.upperHorizon[static_cast<size_t>(x)] = x >= 40 && x <= 60 ? 700 : 500;
        previewHorizon.lowerHorizon[static_cast<size_t>(x)] = 900;
    }
    draw({10, 600}, {90, 600});
    EXPECT_EQ(recorded, (std::vector<Segment>{{{40, 600}, {61, 600}}}));
    EXPECT_EQ(U(50), 600);
    EXPECT_EQ(U(30), 500);
}

TEST_F(HorizonTest, LineOnTheHorizonIsVisibleAndLeavesItUnchanged) {
    draw({10, 500}, {90, 500}, true);
    recorded.clear();
    const std::vector<std::int32_t> before = previewHorizon.upperHorizon;
    draw({10, 500}, {90, 500}, true);
    EXPECT_EQ(recorded, (std::vector<Segment>{{{10, 500}, {90, 500}}}));
    EXPECT_EQ(previewHorizon.upperHorizon, before);
}

TEST_F(HorizonTest, LowerHorizonShowsLinesBelowIt) {
    reset(100, 0);  // the columns away from the front start at the top
    draw({10, 300}, {90, 300}, true);
    EXPECT_EQ(recorded, (std::vector<Segment>{{{10, 300}, {90, 300}}}));
    EXPECT_EQ(L(50), 300);
    recorded.clear();
    draw({10, 200}, {90, 200}, true);  // above the lower horizon: hidden
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(L(50), 300);
}

TEST_F(HorizonTest, ColumnFlagsChooseTheColumnsWalked) {
    struct Case {
        bool includeLast, skipFirst;
        int first, last;  // columns taken over
    } cases[] = {{false, false, 10, 19}, {true, false, 10, 20}, {false, true, 11, 19}, {true, true, 11, 20}};
    for (const Case& c : cases) {
        reset(100, 1000);
        draw({10, 500}, {20, 500}, c.includeLast, c.skipFirst);
        for (int x = 8; x <= 22; ++x)
            EXPECT_EQ(U(x), x >= c.first && x <= c.last ? 500 : 1000)
                << "column " << x << " include " << c.includeLast << " skip " << c.skipFirst;
    }
}

TEST_F(HorizonTest, SegmentsOutsideTheColumnsDrawNothing) {
    const std::vector<Segment> outside[] = {{{{-20, 10}, {-1, 50}}}, {{{100, 10}, {140, 50}}}};
    for (const auto& s : outside) {
        draw(s[0].from, s[0].to, true);
        EXPECT_TRUE(recorded.empty());
        EXPECT_TRUE(std::all_of(previewHorizon.upperHorizon.begin(), previewHorizon.upperHorizon.end(),
                                [](int v) { return v == 1000; }));
    }
}

TEST_F(HorizonTest, SegmentsAreClippedToTheColumns) {
    struct Case {
        desktop::Point p, q;
        Segment drawn;
    } cases[] = {
        // Both ends outside: clipped at column 0 and column 99.
        {{-10, 100}, {110, 300}, {{0, 116}, {99, 281}}},
        // Right to left is drawn left to right.
        {{110, 300}, {-10, 100}, {{0, 116}, {99, 281}}},
        {{-20, 100}, {30, 200}, {{0, 140}, {30, 200}}},
        {{50, 100}, {150, 300}, {{50, 100}, {99, 198}}},
    };
    for (const Case& c : cases) {
        reset(100, 1000);
        recorded.clear();
        draw(c.p, c.q);
        EXPECT_EQ(recorded, (std::vector<Segment>{c.drawn})) << c.p.x << "," << c.p.y;
    }
}

TEST_F(HorizonTest, SegmentWithinOneColumnLeavesTheHorizons) {
    for (int x = 0; x < 100; ++x) {
        previewHorizon.upperHorizon[static_cast<size_t>(x)] = 400;
        previewHorizon.lowerHorizon[static_cast<size_t>(x)] = 600;
    }
    struct Case {
        desktop::Point p, q;
        std::vector<Segment> drawn;
    } cases[] = {
        // From above the upper horizon into the band: drawn to the horizon.
        {{30, 300}, {30, 500}, {{{30, 300}, {30, 400}}}},
        {{30, 500}, {30, 300}, {{{30, 400}, {30, 300}}}},
        // Wholly inside the band: hidden.
        {{30, 450}, {30, 550}, {}},
        // Through the band: both visible pieces.
        {{30, 300}, {30, 700}, {{{30, 300}, {30, 400}}, {{30, 600}, {30, 700}}}},
        // Below the lower horizon.
        {{30, 650}, {30, 700}, {{{30, 650}, {30, 700}}}},
    };
    for (const Case& c : cases) {
        recorded.clear();
        draw(c.p, c.q, true);
        EXPECT_EQ(recorded, c.drawn) << c.p.y << " to " << c.q.y;
        EXPECT_EQ(U(30), 400);
        EXPECT_EQ(L(30), 600);
    }
}

TEST(HorizonCrossingTest, CrossingsAndFallbacks) {
    struct Case {
        double xa, ya, xb, yb;
        int X0, Y0, X1, Y1;
        bool shift, fallbackToStart;
        desktop::Point expected;
    } cases[] = {
        // A falling segment meets a flat horizon between columns 49 and 50.
        {49, 500, 50, 500, 20, 600, 80, 400, false, false, {50, 500}},
        // The horizon rises across the column: the crossing lies inside it
        // and is rounded to the nearest pixel (49.5 -> 50, 49.4 -> 49).
        {49, 480, 50, 520, 40, 500, 60, 500, false, true, {50, 500}},
        {49, 480, 50, 530, 40, 500, 60, 500, false, true, {49, 500}},
        // Parallel lines: the fallback, the start or the end.
        {10, 500, 11, 500, 0, 300, 99, 300, false, true, {0, 300}},
        {10, 500, 11, 500, 0, 300, 99, 300, false, false, {99, 300}},
        // The lines meet outside the horizon segment: the fallback.
        {10, 480, 11, 520, 40, 500, 60, 500, false, false, {60, 500}},
        // Shifted, the horizon segment runs from 49.9 to 50 and is met at
        // 49.94.
        {49, 480, 50, 530, 40, 500, 60, 500, true, true, {50, 500}},
        // A vertical drawn segment meets the horizon at its column.
        {9, 100, 10, 300, 10, 0, 10, 400, false, true, {10, 300}},
    };
    for (const Case& c : cases) {
        const desktop::Point got = horizonCrossing(c.xa, c.ya, c.xb, c.yb, c.X0, c.Y0, c.X1, c.Y1, c.shift,
                                                   c.fallbackToStart);
        EXPECT_EQ(got, c.expected) << c.xa << "," << c.ya << " - " << c.xb << "," << c.yb << " shift "
                                   << c.shift;
    }
}

}  // namespace
