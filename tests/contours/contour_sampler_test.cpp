/*
 * Checks how a contour sampler takes an item, completes or refuses its parameters, and steps along
 * the pieces. An item has to be set before parameters can be valid. After that setParams places
 * the sampler on its first point, and next moves it on while hasNext holds. Most tests share one
 * straight line of seven unit pieces, so x equals the distance walked.
 */
#include <gtest/gtest.h>

#include "contour_test_support.h"
#include "contours/contour_sampler.h"

using namespace contour_test;

namespace {

// A value of -1 leaves the count unused, or a node bound open.
SampleParams stepParams(double step, int first, int last, int count = -1) {
    SampleParams p;
    p.step = step;
    p.count = count;
    p.firstNode = first;
    p.lastNode = last;
    return p;
}

// A straight contour of seven 1-long pieces along x at level 4.
void sevenPieces(ContourLine& line) {
    std::vector<Point2D> pts;
    // Eight points make seven pieces, so valid nodes run from 0 to 6.
    for (int i = 0; i <= 7; ++i) pts.push_back({double(i), 0.0});
    makeContour(line, pts, false, 4.0);
}

TEST(ContourSamplerTest, RangesAreCompletedOrChecked) {
    ContourLine line;
    sevenPieces(line);
    ContourSampler s;
    ASSERT_TRUE(s.setContourItem(&line.header));
    s.params = stepParams(0.5, -1, -1);
    ASSERT_TRUE(s.applyParams());
    EXPECT_EQ(s.params.firstNode, 0);
    EXPECT_EQ(s.params.lastNode, 6);
    struct Case {
        int first, last;
        bool ok;
    };
    // Refused are a reversed range, a last node one past the end, and a range with only its first
    // bound open.
    for (const Case& c : {Case{2, 1, false}, Case{0, 7, false}, Case{3, 6, true}, Case{-1, 2, false}}) {
        s.params = stepParams(0.5, c.first, c.last);
        EXPECT_EQ(s.applyParams(), c.ok) << c.first << ".." << c.last;
    }
    // Sampling by a count of points is not supported.
    s.params = stepParams(0.5, -1, -1, 3);
    EXPECT_FALSE(s.applyParams());
}

TEST(ContourSamplerTest, ValidityFollowsStepCountAndRange) {
    ContourLine line;
    sevenPieces(line);
    ContourSampler s;
    s.params = stepParams(0.5, -1, -1);
    EXPECT_FALSE(s.paramsValid());  // no item yet
    ASSERT_TRUE(s.setContourItem(&line.header));
    // The reversed range 5..2 passes while a count is in use, and fails below once the count is
    // off.
    s.params = stepParams(0.5, 5, 2, 3);
    EXPECT_TRUE(s.paramsValid());  // step and count both in use
    s.params = stepParams(0.5, 5, 2);
    EXPECT_FALSE(s.paramsValid());
}

TEST(ContourSamplerTest, OnlyContourItemsAreTaken) {
    ContourLine line;
    sevenPieces(line);
    ContourSampler s;
    ASSERT_TRUE(s.setContourItem(&line.header));
    ItemHeader point;
    point.kind = 1;
    EXPECT_FALSE(s.setContourItem(&point));
    // A refused item leaves the earlier contour in place.
    EXPECT_EQ(s.contour, &line);
}

TEST(ContourSamplerTest, WalksEveryPieceOnceAtTheContourLevel) {
    ContourLine line;
    sevenPieces(line);
    line.props.flags = 0x20000;
    ContourSampler s;
    ASSERT_TRUE(s.setContourItem(&line.header));
    ASSERT_TRUE(s.setParams(stepParams(0.5, 1, 3)));
    // The first point is already current after setParams, so it is recorded before any call to
    // next.
    std::vector<double> xs{s.current.x};
    EXPECT_EQ(s.current.z, 4.0);
    std::int32_t flags = 0;
    ASSERT_TRUE(s.reportFlags(flags));
    EXPECT_EQ(flags, SampleFlags::AtPieceEnd | SampleFlags::FeatureContour);
    while (s.hasNext && s.next()) xs.push_back(s.current.x);
    // Pieces 1 to 3 from x = 1 to x = 4 at a step of 0.5, no point twice.
    const std::vector<double> expected = {1, 1.5, 2, 2.5, 3, 3.5, 4};
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-9) << i;
}

// The value f goes 0, 1, 3, 2, 2. Clearing bit 1 returns false yet takes effect, so false alone
// does not mean the call was refused.
TEST(SampleFlagsTest, OnlyBitsOneAndTwo) {
    std::int32_t f = 0;
    EXPECT_TRUE(SampleFlags::set(f, 1, true));
    EXPECT_TRUE(SampleFlags::set(f, 2, true));
    EXPECT_FALSE(SampleFlags::set(f, 1, false));
    EXPECT_FALSE(SampleFlags::set(f, 4, true));
    EXPECT_EQ(f, 2);
}

}  // namespace
