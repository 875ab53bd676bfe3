// The real program in its own X server, used as a new user uses it: the
// road tool chosen on the palette, a straight segment and a bend clicked in
// the first document, the road finished by a second click on its last node;
// the road's two edges show on the screen afterwards; a road drawn by its
// bends leaves no marker on the plan.
#include "program_fixture.h"

namespace {

// The centre of the road family's button, from the palette's client origin.
constexpr dt::Point kRoadFamily{16, 151};
// The road's nodes in the first document's paper: a straight run to the
// right, then a bend through the third node.
constexpr dt::Point kNodes[] = {{230, 250}, {380, 250}, {470, 330}};
// Where the pointer waits: on the menu bar right of the menus.
constexpr dt::Point kRestPoint{700, 30};

bool isDark(std::uint32_t colour) {
    const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return r < 160 && g < 160 && b < 160;
}

// Rows of the column near x where the pixel is dark now and was paper before.
std::vector<int> newlyDarkRows(const dt::Pixmap& now, const dt::Pixmap& before, int x, int top, int bottom) {
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (isDark(now.at(x, y)) && before.at(x, y) == kDocumentPaper) rows.push_back(y);
    return rows;
}

class CenterlineUnderX : public ProgramUnderX {};

TEST_F(CenterlineUnderX, ARoadDrawnFromThePaletteShowsBothEdges) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    chooseMember(palette, kRoadFamily, 1);
    movePointer(kNodes[0].x - 20, kNodes[0].y - 20);
    clickAt(kNodes[0].x, kNodes[0].y);
    clickAt(kNodes[1].x, kNodes[1].y);
    chooseMember(palette, kRoadFamily, 2);
    clickAt(kNodes[2].x, kNodes[2].y);
    clickAt(kNodes[2].x, kNodes[2].y);
    movePointer(700, 150);

    // Across the straight run, half way: the two edges are dark above and
    // below the centre line, where the paper was white.
    const int x = (kNodes[0].x + kNodes[1].x) / 2;
    const int y = kNodes[0].y;
    auto edgesShown = [&](const dt::Pixmap& p) {
        const std::vector<int> rows = newlyDarkRows(p, start, x, y - 40, y + 40);
        bool above = false, below = false;
        for (int r : rows) {
            above = above || r < y - 1;
            below = below || r > y + 1;
        }
        return above && below;
    };
    dt::Pixmap drawn;
    EXPECT_TRUE(waitForScreen(edgesShown, 10s, &drawn)) << programOutput();
    keepScreenshot(drawn, "e2e_centerline_road.png");
}

// The middle member of the family: the first node, a click that sets the
// first bend's tangent, a double click on the bend's end. The marker at the
// reference point shows while the bend is entered and goes with the
// construction: View > Redraw changes nothing around the clicked points.
TEST_F(CenterlineUnderX, ARoadDrawnByItsBendsLeavesNoMarkersBehind) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    chooseMember(palette, kRoadFamily, 2);

    const dt::Point start = kPaperPoint, tangent{kPaperPoint.x + 60, kPaperPoint.y},
                    end{kPaperPoint.x + 180, kPaperPoint.y - 100};
    clickAt(start.x, start.y);
    clickAt(tangent.x, tangent.y);
    movePointer(end.x, end.y);
    for (bool down : {true, false, true, false}) pressButton(down);
    movePointer(kRestPoint.x, kRestPoint.y);
    const dt::Pixmap drawn = settled();
    keepScreenshot(drawn, "e2e_road_bend.png");
    ASSERT_GT(changedNear(before, drawn, start, 12), 0) << "no road at its first node\n" << programOutput();
    ASSERT_GT(changedNear(before, drawn, end, 12), 0) << "no road at its end\n" << programOutput();

    pressKeys({XK_Control_L}, XK_r);
    const dt::Pixmap redrawn = settled();
    keepScreenshot(redrawn, "e2e_road_bend_redrawn.png");
    for (const auto& [where, at] :
         {std::pair{"first node", start}, std::pair{"tangent click", tangent}, std::pair{"end", end}})
        EXPECT_EQ(changedNear(drawn, redrawn, at, 8), 0) << "a mark stays at the road's " << where;
}

}  // namespace
