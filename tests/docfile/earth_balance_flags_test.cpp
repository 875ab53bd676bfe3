// What an opened file gives the earth balance: the net and its reference
// only from a file that marks them as the design's; whole-site volumes of an
// older file are dropped, so that no bogus figure is ever shown.
#include <gtest/gtest.h>

#include "docfile/earth_balance_flags.h"

namespace {

TEST(EarthBalanceFlagsTest, OnlyTheDesignsFiguresAndAKeptReferenceAreTaken) {
    struct Case {
        std::uint8_t flags;
        double net, reference;
        std::uint8_t kept;
    };
    const Case cases[] = {
        {0, 0.0, 0.0, 0},                         // an older file: whole-site volumes
        {kEarthBalanceOfDesign, 1200.0, 0.0, 0},  // no reference kept
        {kEarthBalanceOfDesign | kEarthReferenceWasKept, 1200.0, -300.0, 1},
        {kEarthReferenceWasKept, 0.0, 0.0, 0},  // a kept mark without the design's figures
    };
    for (const Case& c : cases) {
        DocumentSettings s;
        s.earthVolumes[0] = 1200.0;
        s.earthVolumes[1] = -300.0;
        s.earthCut = s.earthFill = 5.0;
        takeEarthBalanceFlags(s, c.flags);
        EXPECT_EQ(s.earthVolumes[0], c.net) << int(c.flags);
        EXPECT_EQ(s.earthVolumes[1], c.reference) << int(c.flags);
        EXPECT_EQ(s.earthReferenceKept, c.kept) << int(c.flags);
        EXPECT_EQ(s.earthCut + s.earthFill, 0.0);
    }
    DocumentSettings kept;
    kept.earthReferenceKept = 1;
    EXPECT_EQ(earthBalanceFlags(kept), kEarthBalanceOfDesign | kEarthReferenceWasKept);
    EXPECT_EQ(earthBalanceFlags(DocumentSettings{}), kEarthBalanceOfDesign);
}

}  // namespace
