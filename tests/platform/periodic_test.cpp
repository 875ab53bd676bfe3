// One reduction into one period, for any finite value; non-finite input is
// refused and left as it was.
#include "platform/periodic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTurn = 6.28318530718;

TEST(Periodic, WrapsIntoTheHalfOpenPeriod) {
    struct Case {
        double value, low, period, want;
    } cases[] = {
        {370.0, 0.0, 360.0, 10.0},
        {-10.0, 0.0, 360.0, 350.0},
        {360.0, 0.0, 360.0, 0.0},
        {0.0, 0.0, 360.0, 0.0},
        {-360.0, 0.0, 360.0, 0.0},
        {180.0, -180.0, 360.0, -180.0},
        {-180.0, -180.0, 360.0, -180.0},
        {540.0, -180.0, 360.0, -180.0},
        {725.0, 90.0, 360.0, 365.0},
        {10.0 + 360.0 * 1e6, 0.0, 360.0, 10.0},
        {-3.0 * kTurn + 1.0, 0.0, kTurn, 1.0},
    };
    for (const Case& c : cases) {
        double v = c.value;
        ASSERT_TRUE(wrapIntoPeriod(v, c.low, c.period)) << c.value;
        EXPECT_NEAR(v, c.want, 1e-6) << c.value << " into [" << c.low << ", +" << c.period << ")";
    }
}

TEST(Periodic, HugeValuesAndReferencesReturnAValueInTheRange) {
    // Stepping 1e20 by 360 never moves it; one reduction lands in the period.
    const double values[] = {
        1e20,  -1e20, 1e300, -1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        1e-300};
    for (double value : values) {
        double v = value;
        ASSERT_TRUE(wrapIntoPeriod(v, 0.0, 360.0)) << value;
        EXPECT_GE(v, 0.0) << value;
        EXPECT_LT(v, 360.0) << value;
        v = value;
        ASSERT_TRUE(wrapIntoPeriod(v, -std::numeric_limits<double>::max(), kTurn)) << value;
        EXPECT_TRUE(std::isfinite(v)) << value;
    }
    // A reference so large that the period is below its rounding step: the
    // result is finite and next to the reference.
    double v = 10.0;
    ASSERT_TRUE(wrapIntoPeriod(v, 1e20, 360.0));
    EXPECT_NEAR(v, 1e20, 1e5);
}

TEST(Periodic, NonFiniteInputIsRefusedUntouched) {
    struct Case {
        double value, low, period;
    } cases[] = {
        {kInf, 0.0, 360.0}, {-kInf, 0.0, 360.0},        {std::nan(""), 0.0, 360.0},
        {5.0, kInf, 360.0}, {5.0, std::nan(""), 360.0}, {5.0, 0.0, kInf},
        {5.0, 0.0, 0.0},    {5.0, 0.0, -360.0},         {5.0, 0.0, std::nan("")},
    };
    for (const Case& c : cases) {
        double v = c.value;
        EXPECT_FALSE(wrapIntoPeriod(v, c.low, c.period)) << c.value << " " << c.low << " " << c.period;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v));
        else
            EXPECT_EQ(v, c.value);
    }
}

}  // namespace
