// View > Show Ponds: the pond display switch, the pond computation it runs
// and the menu text that follows it.
#include <cmath>
#include <vector>

#include "app/frame_fixture.h"
#include "contours/pond_results.h"
#include "planview/drawing_primitives.h"
#include "support/site_grid.h"

namespace {

// The whole number goes to DispatchMenuCommand as its first argument, with 0 as the second, and
// the same number finds the menu entry by command in pondsMenuText.
constexpr int kShowPonds = 521;

std::string pondsMenuText() { return dt::menuItemText(mainMenu, kShowPonds, dt::MF_BYCOMMAND); }

// A bowl of 21 x 21 nodes one metre apart spilling at 8.5 over its rim.
void installBowl(DocumentRecord* doc) {
    const int n = 21;
    // The grid carries a frame one node wide, left at 0.0, so it holds 23 x 23 values and node (0,
    // 0) lands at index 1 * 23 + 1 = 24.
    std::vector<double> framed(static_cast<std::size_t>(n + 2) * (n + 2), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The centre node is 2.0 high. At r = 7 the bowl reaches 2.0 + 0.1 * 49 = 6.9, and
            // beyond that the ground steps up to the flat 8.5.
            const double r = std::hypot(i - 10.0, j - 10.0);
            framed[static_cast<std::size_t>(i + 1) * (n + 2) + (j + 1)] = r <= 7.0 ? 2.0 + 0.1 * r * r : 8.5;
        }
    installSiteBoundary(doc, n, n, 0, 0, n - 1.0, n - 1.0, 2.0, 8.5, framed);
}

}  // namespace

TEST_F(FrameTest, ShowPondsFindsThePondsAndHidePondsStopsShowingThem) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    ASSERT_NE(currentDocument->ponds, nullptr);
    installBowl(currentDocument);
    PondResults& ponds = *currentDocument->ponds;

    DispatchMenuCommand(kShowPonds, 0);
    EXPECT_EQ(ponds.pondsShown, 1);
    ASSERT_EQ(ponds.state(), PondSlot::kCurrent);
    // z starts at 0.0, so the 8.475 read below must have been written by waterLevelAt; it lies
    // 0.025 under the rim.
    Point3D p{10.0, 10.0, 0.0};
    EXPECT_TRUE(ponds.waterLevelAt(p));
    EXPECT_NEAR(p.z, 8.475, 1e-12);
    EXPECT_EQ(pondsMenuText(), "Hide Ponds\tCtrl + Shift + R");

    DispatchMenuCommand(kShowPonds, 0);
    EXPECT_EQ(ponds.pondsShown, 0);
    EXPECT_NE(ponds.state(), PondSlot::kCurrent) << "hidden ponds are not drawn";
    EXPECT_FALSE(ponds.waterLevelAt(p));
    EXPECT_EQ(pondsMenuText(), "Show Ponds\tCtrl + Shift + R");
}

// No bowl is installed here, so the command leaves the switch at 0 and the menu still offers Show.
TEST_F(FrameTest, ShowPondsWithoutASiteSwitchesItselfOffAgain) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    DispatchMenuCommand(kShowPonds, 0);
    EXPECT_EQ(currentDocument->ponds->pondsShown, 0);
    EXPECT_EQ(currentDocument->ponds->state(), 0);
    EXPECT_EQ(pondsMenuText(), "Show Ponds\tCtrl + Shift + R");
}
