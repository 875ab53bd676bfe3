/*
 * Checks how ValueBuckets maps a double to one of a fixed number of equal parts of a range. Values
 * outside go to the nearest end bucket, order is kept, and ranges that cannot be divided put
 * everything in bucket 0.
 */
#include "platform/value_buckets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(ValueBuckets, SpansTheRangeInEqualParts) {
    // Each bucket is (20 - 10) / 5 = 2 wide, so 11.9 falls in bucket 0 and 12.1 in bucket 1.
    const ValueBuckets b(10.0, 20.0, 5);
    ASSERT_EQ(b.count(), 5u);
    EXPECT_EQ(b.of(10.0), 0u);
    EXPECT_EQ(b.of(11.9), 0u);
    EXPECT_EQ(b.of(12.1), 1u);
    EXPECT_EQ(b.of(19.9), 4u);
    EXPECT_EQ(b.of(20.0), 4u);  // the top of the range stays in the last bucket
    EXPECT_EQ(b.of(-1e300), 0u);
    EXPECT_EQ(b.of(1e300), 4u);
}

TEST(ValueBuckets, NeverPutsAHigherValueInALowerBucket) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    const ValueBuckets b(-3.0, 4.0, 97);
    std::vector<double> v(2000);
    for (double& x : v) x = u(rng);
    v.push_back(-0.0);
    v.push_back(0.0);
    // Sorting lets neighbouring pairs prove the order for the whole set, values outside the range
    // included.
    std::sort(v.begin(), v.end());
    for (std::size_t k = 1; k < v.size(); ++k) EXPECT_LE(b.of(v[k - 1]), b.of(v[k])) << v[k - 1] << " " << v[k];
}

TEST(ValueBuckets, RangesThatCannotBeDividedHoldOneBucket) {
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        double low, high, probe;
        std::size_t count;
    };
    const Case cases[] = {
        {"empty range", 5.0, 5.0, 7.0, 100},
        {"inverted range", 5.0, 4.0, 4.5, 100},
        {"range past the largest double", -big, big, big, 100},
        {"range of one subnormal step", 0.0, tiny, tiny, 100},
        {"no buckets asked", 0.0, 1.0, 0.5, 0},
    };
    for (const Case& c : cases) {
        const ValueBuckets b(c.low, c.high, c.count);
        // count() still reports the number asked for, with 0 raised to 1, though only bucket 0 is
        // used.
        EXPECT_EQ(b.count(), c.count == 0 ? 1u : c.count) << c.name;
        EXPECT_EQ(b.of(c.low), 0u) << c.name;
        EXPECT_EQ(b.of(c.probe), 0u) << c.name;
        EXPECT_EQ(b.of(c.high), 0u) << c.name;
    }
}

}  // namespace
