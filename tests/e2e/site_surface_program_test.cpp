// The real program in its own X server, used as a new user uses it: 3D
// points and a contour line placed with tools chosen on the palette and
// elevations typed with real keys, Build Surface by its key, and a plateau
// rectangle drawn from the palette; the screen is read back after each step.
#include "program_fixture.h"

namespace {

// Rows of the tool palette, as pixels from its client origin: the centres
// of the 3D point family's button and of the contour and plateau groups.
constexpr dt::Point kPointFamily{16, 67};
constexpr dt::Point kContourFamily{16, 88};
constexpr dt::Point kPlateauFamily{16, 109};

// The 3D points: a 3 x 3 grid of pixels in the first document's paper, each
// with its elevation; one carries a decimal point.
struct TypedPoint {
    dt::Point at;
    const char* z;
};
constexpr TypedPoint kPoints[] = {
    {{240, 220}, "0"},  {{340, 220}, "4"}, {{440, 220}, "8"}, {{240, 300}, "2"},    {{340, 300}, "6"},
    {{440, 300}, "10"}, {{240, 380}, "4"}, {{340, 380}, "8"}, {{440, 380}, "12.5"},
};
// Nodes of the user contour at 5, where the points' slope passes 5.
constexpr dt::Point kContourNodes[] = {{290, 340}, {315, 300}, {340, 260}};
// The plateau rectangle, inside the points' grid.
constexpr dt::Point kPlateauCorners[] = {{280, 250}, {400, 250}, {400, 350}};

bool isDark(std::uint32_t colour) {
    const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return r < 160 && g < 160 && b < 160;
}

class SiteSurfaceUnderX : public ProgramUnderX {
protected:
    // The input window's progress bar: a long row of the caption colour in
    // the lower third of the frame (the caption itself is at the top).
    static bool withoutProgressBar(const dt::Pixmap& shot) {
        for (int y = shot.height() * 2 / 3; y < shot.height(); ++y) {
            int run = 0;
            for (int x = 0; x < shot.width(); ++x) {
                run = shot.at(x, y) == kActiveCaption ? run + 1 : 0;
                if (run >= 150) return false;
            }
        }
        return true;
    }

    // Pixels inside the points' grid, away from the points and the user
    // contour, that are dark now and were paper in the earlier shot.
    static int newlyDarkInsideTheGrid(const dt::Pixmap& now, const dt::Pixmap& earlier) {
        auto nearPoint = [](int x, int y) {
            for (const TypedPoint& p : kPoints)
                if (std::abs(x - p.at.x) < 12 && std::abs(y - p.at.y) < 12) return true;
            return false;
        };
        int n = 0;
        for (int y = 225; y < 376; ++y)
            for (int x = 245; x < 436; ++x)
                if (!nearPoint(x, y) && isDark(now.at(x, y)) && earlier.at(x, y) == kDocumentPaper) ++n;
        return n;
    }
    // A pixel near (x, y) is dark now and was not in the earlier shot.
    static bool newlyDarkNear(const dt::Pixmap& now, const dt::Pixmap& earlier, int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (isDark(now.at(x + dx, y + dy)) && now.at(x + dx, y + dy) != earlier.at(x + dx, y + dy))
                    return true;
        return false;
    }
};

TEST_F(SiteSurfaceUnderX, TypedPointsAndAContourMakeContoursAndAPlateauShowsItsOutline) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // The 3D point tool: each elevation is typed, then the point clicked.
    clickAt(palette.x + kPointFamily.x, palette.y + kPointFamily.y);
    movePointer(kPoints[0].at.x - 30, kPoints[0].at.y - 30);
    for (const TypedPoint& p : kPoints) {
        typeText(p.z);
        clickAt(p.at.x, p.at.y);
    }
    // The contour by nodes at a typed 5, finished by a second click on its
    // last node.
    chooseMember(palette, kContourFamily, 2);
    movePointer(kContourNodes[0].x - 20, kContourNodes[0].y + 20);
    typeText("5");
    for (const dt::Point& n : kContourNodes) clickAt(n.x, n.y);
    clickAt(kContourNodes[2].x, kContourNodes[2].y);
    movePointer(700, 150);
    XSync(x_, False);
    const dt::Pixmap placed = grab();
    keepScreenshot(placed, "e2e_site_placed.png");

    // Build Surface: contour lines appear where there was paper.
    sendKeys({XK_Control_L, XK_Shift_L}, XK_s);
    auto contoursShown = [&](const dt::Pixmap& p) { return newlyDarkInsideTheGrid(p, placed) >= 40; };
    dt::Pixmap built;
    EXPECT_TRUE(waitForScreen(contoursShown, 20s, &built)) << programOutput();
    // The contours show before the build ends; while its progress bar runs
    // the program takes no clicks, so the plateau waits for the build to end
    // (the program waits for input again) and its bar to go.
    EXPECT_TRUE(waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 60s))
        << programOutput();
    EXPECT_TRUE(waitForScreen(withoutProgressBar, 10s, &built)) << programOutput();
    keepScreenshot(built, "e2e_site_surface.png");

    // A plateau rectangle at a typed level: its outline shows.
    chooseMember(palette, kPlateauFamily, 1);
    movePointer(kPlateauCorners[0].x - 20, kPlateauCorners[0].y + 20);
    typeText("4");
    for (const dt::Point& c : kPlateauCorners) clickAt(c.x, c.y);
    pressKeys({}, XK_Return);
    movePointer(700, 150);
    const dt::Point a = kPlateauCorners[0], b = kPlateauCorners[1], c = kPlateauCorners[2];
    auto outlineShown = [&](const dt::Pixmap& p) {
        return newlyDarkNear(p, built, (a.x + b.x) / 2, a.y) && newlyDarkNear(p, built, b.x, (b.y + c.y) / 2) &&
               newlyDarkNear(p, built, (a.x + b.x) / 2, c.y) && newlyDarkNear(p, built, a.x, (b.y + c.y) / 2);
    };
    dt::Pixmap plateau;
    EXPECT_TRUE(waitForScreen(outlineShown, 10s, &plateau)) << programOutput();
    keepScreenshot(plateau, "e2e_site_plateau.png");
}

}  // namespace
