// The real program in its own X server, used as a new user would: two lines
// drawn from the palette, one selected by a rectangle and let go by a click
// on empty paper, Select All followed by a click on empty paper with the
// line tool, which then draws again; and the zoom rectangle started by its
// key, which changes the spacing of the grid on the screen.
#include "program_fixture.h"

#include <algorithm>
#include <map>

namespace {

// The palette's selection button (the first row) and the line family's
// button (the fifteenth), as pixels from the palette's client origin.
constexpr dt::Point kSelectionButton{16, 21};
constexpr dt::Point kLineButton{16, 323};

constexpr dt::Point kLineA[2] = {{220, 250}, {380, 250}};
constexpr dt::Point kLineB[2] = {{220, 420}, {380, 420}};
constexpr dt::Point kLineC[2] = {{220, 500}, {380, 520}};
constexpr dt::Point kEmptyPaper{560, 330};

bool isDark(std::uint32_t c) { return ((c >> 16) & 0xFF) < 160 && ((c >> 8) & 0xFF) < 160 && (c & 0xFF) < 160; }

class SelectionZoomUnderX : public ProgramUnderX {
protected:
    // Dark now and paper before, near each quarter of the segment.
    static bool newlyDarkAlong(const dt::Pixmap& now, const dt::Pixmap& before, dt::Point p, dt::Point q) {
        for (double t : {0.25, 0.5, 0.75}) {
            const int cx = static_cast<int>(p.x + (q.x - p.x) * t),
                      cy = static_cast<int>(p.y + (q.y - p.y) * t);
            bool found = false;
            for (int dy = -6; dy <= 6 && !found; ++dy)
                for (int dx = -6; dx <= 6 && !found; ++dx)
                    found = isDark(now.at(cx + dx, cy + dy)) && before.at(cx + dx, cy + dy) == kDocumentPaper;
            if (!found) return false;
        }
        return true;
    }
    // The most common distance between neighbouring vertical grid lines:
    // columns of a band of empty paper that are mostly not paper.
    static int gridSpacing(const dt::Pixmap& shot) {
        std::vector<int> columns;
        for (int x = 420; x < 700; ++x) {
            int marked = 0;
            for (int y = 280; y < 380; ++y) marked += shot.at(x, y) != kDocumentPaper ? 1 : 0;
            if (marked > 60) columns.push_back(x);
        }
        std::map<int, int> gaps;
        for (std::size_t i = 1; i < columns.size(); ++i)
            if (columns[i] - columns[i - 1] > 1) ++gaps[columns[i] - columns[i - 1]];
        int best = 0, seen = 0;
        for (const auto& [gap, n] : gaps)
            if (n > seen) {
                best = gap;
                seen = n;
            }
        return best;
    }
    // The pointer away from the drawing, on paper the program has drawn.
    void settle() {
        movePointer(700, 150);
        XSync(x_, False);
    }
};

TEST_F(SelectionZoomUnderX, SelectingDeselectingAndZoomingAsANewUser) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    drawSegments(palette, {kLineA, kLineB});
    settle();
    dt::Pixmap drawn;
    auto bothShown = [&](const dt::Pixmap& p) {
        return newlyDarkAlong(p, start, kLineA[0], kLineA[1]) && newlyDarkAlong(p, start, kLineB[0], kLineB[1]);
    };
    ASSERT_TRUE(waitForScreen(bothShown, 10s, &drawn)) << programOutput();

    // The selection tool: a rectangle round line A shows its highlight.
    clickAt(palette.x + kSelectionButton.x, palette.y + kSelectionButton.y);
    clickAt(kLineA[0].x - 20, kLineA[0].y - 25);
    clickAt(kLineA[1].x + 20, kLineA[1].y + 25);
    settle();
    dt::Pixmap selected;
    auto highlighted = [&](const dt::Pixmap& p) { return changedAlong(p, drawn, kLineA[0], kLineA[1]) > 10; };
    EXPECT_TRUE(waitForScreen(highlighted, 10s, &selected)) << programOutput();
    keepScreenshot(selected, "e2e_selection_rectangle.png");
    EXPECT_EQ(changedAlong(selected, drawn, kLineB[0], kLineB[1]), 0);

    // A click on empty paper: the highlight goes.
    clickAt(kEmptyPaper.x, kEmptyPaper.y);
    settle();
    dt::Pixmap cleared;
    auto unhighlighted = [&](const dt::Pixmap& p) { return changedAlong(p, drawn, kLineA[0], kLineA[1]) == 0; };
    EXPECT_TRUE(waitForScreen(unhighlighted, 10s, &cleared)) << programOutput();

    // Select All, then with the line tool a click on empty paper lets the
    // selection go and two more clicks draw a third line.
    clickAt(palette.x + kLineButton.x, palette.y + kLineButton.y);
    movePointer(kEmptyPaper.x, kEmptyPaper.y);
    pressKeys({XK_Control_L}, XK_a);
    clickAt(kEmptyPaper.x, kEmptyPaper.y);
    clickAt(kLineC[0].x, kLineC[0].y);
    clickAt(kLineC[1].x, kLineC[1].y);
    settle();
    dt::Pixmap third;
    auto thirdShown = [&](const dt::Pixmap& p) { return newlyDarkAlong(p, cleared, kLineC[0], kLineC[1]); };
    EXPECT_TRUE(waitForScreen(thirdShown, 10s, &third)) << programOutput();
    keepScreenshot(third, "e2e_third_line.png");
    EXPECT_EQ(changedAlong(third, cleared, kLineA[0], kLineA[1]), 0);

    // Ctrl+/ and two clicks zoom into empty paper: the grid's spacing on
    // the screen changes.
    const int before = gridSpacing(third);
    ASSERT_GT(before, 0) << "no grid on the paper";
    movePointer(kEmptyPaper.x, kEmptyPaper.y);
    pressKeys({XK_Control_L}, XK_slash);
    clickAt(kEmptyPaper.x - 60, kEmptyPaper.y - 40);
    clickAt(kEmptyPaper.x + 60, kEmptyPaper.y + 40);
    settle();
    dt::Pixmap zoomed;
    auto spacingChanged = [&](const dt::Pixmap& p) { return gridSpacing(p) != before; };
    EXPECT_TRUE(waitForScreen(spacingChanged, 10s, &zoomed)) << programOutput();
    keepScreenshot(zoomed, "e2e_zoomed.png");
}

}  // namespace
