// The real program in its own X server, used as a new user would: a circle
// drawn with the arc family's first tool (centre, a point of the circle, that
// point again), then a dimension between two points chosen from the
// dimension family's member strip; both show as dark pixels where there was
// paper.
#include "program_fixture.h"

#include <cmath>

namespace {

// The arc family's button (the seventeenth row) and the dimension family's
// (the twenty-third), as pixels from the palette's client origin.
constexpr dt::Point kArcFamily{16, 365};
constexpr dt::Point kDimensionFamily{16, 491};
// The two-point dimension is the dimension family's second member.
constexpr int kPointsDimensionMember = 2;

TEST_F(ProgramUnderX, ACircleAndATwoPointDimensionFromThePalette) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // The circle: its centre, a point 60 pixels right of it, and that point
    // again, which closes the sweep to a full circle.
    const dt::Point centre{kPaperPoint.x + 60, kPaperPoint.y - 120};
    const dt::Point rim{centre.x + 60, centre.y};
    clickAt(palette.x + kArcFamily.x, palette.y + kArcFamily.y);
    clickAt(centre.x, centre.y);
    clickAt(rim.x, rim.y);
    // The same point again: clickAt has the program take each click and
    // keeps the next press past the double-click time.
    clickAt(rim.x, rim.y);

    // The dimension: two points below the circle, the line placed 40 pixels lower.
    chooseMember(palette, kDimensionFamily, kPointsDimensionMember);
    const dt::Point a{kPaperPoint.x, kPaperPoint.y + 40}, b{kPaperPoint.x + 200, kPaperPoint.y + 40};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    clickAt((a.x + b.x) / 2, a.y + 40);
    movePointer(kPaperPoint.x + 300, kPaperPoint.y - 200);

    auto newlyDarkNear = [&](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == 0 && before.at(x + dx, y + dy) == kDocumentPaper) return true;
        return false;
    };
    // The circle at its top, left and bottom, away from the radius lines.
    auto circleShown = [&](const dt::Pixmap& p) {
        return newlyDarkNear(p, centre.x, centre.y - 60) && newlyDarkNear(p, centre.x - 60, centre.y) &&
               newlyDarkNear(p, centre.x, centre.y + 60);
    };
    // The dimension line between the extension lines, 40 pixels below the points.
    auto dimensionShown = [&](const dt::Pixmap& p) {
        return newlyDarkNear(p, a.x + 50, a.y + 40) && newlyDarkNear(p, b.x - 50, b.y + 40);
    };
    dt::Pixmap shot;
    EXPECT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return circleShown(p) && dimensionShown(p); }, 30s, &shot))
        << programOutput();
    keepScreenshot(shot, "e2e_circle_dimension.png");
    EXPECT_TRUE(circleShown(shot));
    EXPECT_TRUE(dimensionShown(shot));
    // Inside the circle the paper stays paper: no rubber band is left.
    EXPECT_FALSE(newlyDarkNear(shot, centre.x - 25, centre.y - 25));
}

}  // namespace
