#include <gtest/gtest.h>

#include "app/frame.h"

namespace {

TEST(SpeedClass, ThresholdsOfTheScaledBenchmarkTime) {
    struct Case {
        int millis;
        int expected;
    };
    const Case cases[] = {{0, 12},  {249, 12}, {250, 11}, {299, 11}, {300, 10}, {360, 9},  {400, 8},
                          {500, 7}, {699, 7},  {700, 6},  {1000, 5}, {1499, 5}, {1500, 4}, {60000, 4}};
    for (const Case& c : cases) EXPECT_EQ(speedClassForMillis(c.millis), c.expected) << c.millis;
}

// The measurement scales the elapsed time by 1.2 before it is classed.
TEST(SpeedClass, MeasurementScalesTheInjectedClock) {
    struct Case {
        std::uint32_t elapsed;
        int expected;
    };
    const Case cases[] = {{207, 12}, {209, 11}, {1249, 5}, {1250, 4}};
    for (const Case& c : cases) {
        std::uint32_t calls = 0;
        MeasureMachineSpeed([&] { return calls++ == 0 ? 1000u : 1000u + c.elapsed; });
        EXPECT_EQ(speedClass, c.expected) << c.elapsed;
    }
}

TEST(CommandLine, DocumentPathIsTakenWholeAndLosesItsQuotes) {
    EXPECT_EQ(documentPathFromCommandLine("\"/home/a b/site.rxq\""), "/home/a b/site.rxq");
    EXPECT_EQ(documentPathFromCommandLine("/home/a b/site.rxq"), "/home/a b/site.rxq");
    EXPECT_EQ(documentPathFromCommandLine("\"/x.rxq"), "\"/x.rxq");
    EXPECT_EQ(documentPathFromCommandLine("\""), "\"");
}

}  // namespace
