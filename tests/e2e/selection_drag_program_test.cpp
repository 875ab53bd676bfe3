// The real program in its own X server, used as a new user would: two lines
// drawn from the palette are selected by a rectangle and dragged to a new
// place with the mouse (they follow the cursor past the release and land at
// the next click), then one of them is selected alone and its end grip is
// dragged to a new point.
#include "program_fixture.h"

#include <algorithm>

namespace {

// The palette's selection button (the first row), as pixels from the
// palette's client origin.
constexpr dt::Point kSelectionButton{16, 21};

constexpr dt::Point kLineA[2] = {{220, 250}, {380, 250}};
constexpr dt::Point kLineB[2] = {{220, 330}, {380, 330}};
// The drag takes line A by its middle and moves both lines by this much.
constexpr dt::Point kDragBy{60, 90};
constexpr dt::Point kEmptyPaper{620, 180};

dt::Point shifted(dt::Point p) { return {p.x + kDragBy.x, p.y + kDragBy.y}; }

class SelectionDragUnderX : public ProgramUnderX {
protected:
    // Near each quarter of the segment some pixel differs from the first shot.
    static bool drawnAlong(const dt::Pixmap& now, const dt::Pixmap& before, dt::Point p, dt::Point q) {
        for (double t : {0.25, 0.5, 0.75}) {
            const int cx = static_cast<int>(p.x + (q.x - p.x) * t),
                      cy = static_cast<int>(p.y + (q.y - p.y) * t);
            bool found = false;
            for (int dy = -6; dy <= 6 && !found; ++dy)
                for (int dx = -6; dx <= 6 && !found; ++dx)
                    found = now.at(cx + dx, cy + dy) != before.at(cx + dx, cy + dy);
            if (!found) return false;
        }
        return true;
    }
    // Every input sent is taken and the program waits for more.
    void settle() {
        waitUntilTaken();
        XSync(x_, False);
    }
    // A press at the first pixel, the mouse through the others, the release
    // at the last.
    void dragThrough(std::initializer_list<dt::Point> path) {
        const dt::Point* p = path.begin();
        movePointer(p->x, p->y);
        pressButton(true);
        for (++p; p != path.end(); ++p) movePointer(p->x, p->y);
        pressButton(false);
        pastDoubleClickTime();
    }
};

TEST_F(SelectionDragUnderX, TwoLinesDraggedByTheMouseThenALineEndByItsGrip) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    drawSegments(palette, {kLineA, kLineB});
    settle();
    dt::Pixmap drawn;
    auto bothShown = [&](const dt::Pixmap& p) {
        return drawnAlong(p, start, kLineA[0], kLineA[1]) && drawnAlong(p, start, kLineB[0], kLineB[1]);
    };
    ASSERT_TRUE(waitForScreen(bothShown, 10s, &drawn)) << programOutput();

    // The selection tool: a rectangle round both lines selects them.
    clickAt(palette.x + kSelectionButton.x, palette.y + kSelectionButton.y);
    clickAt(kLineA[0].x - 20, kLineA[0].y - 25);
    clickAt(kLineB[1].x + 20, kLineB[1].y + 25);
    settle();
    dt::Pixmap selected;
    auto bothHighlighted = [&](const dt::Pixmap& p) {
        return changedAlong(p, drawn, kLineA[0], kLineA[1]) > 10 &&
               changedAlong(p, drawn, kLineB[0], kLineB[1]) > 10;
    };
    ASSERT_TRUE(waitForScreen(bothHighlighted, 10s, &selected)) << programOutput();

    // Press on line A, drag, release: the lines follow the cursor; the next
    // click puts them down there.
    const dt::Point grip{(kLineA[0].x + kLineA[1].x) / 2, kLineA[0].y};
    const dt::Point target = shifted(grip);
    dragThrough({grip, {grip.x + 8, grip.y + 10}, {grip.x + 30, grip.y + 45}, target});
    clickAt(target.x, target.y);
    movePointer(kEmptyPaper.x, kEmptyPaper.y);
    settle();
    dt::Pixmap moved;
    auto movedByTheDrag = [&](const dt::Pixmap& p) {
        return drawnAlong(p, start, shifted(kLineA[0]), shifted(kLineA[1])) &&
               drawnAlong(p, start, shifted(kLineB[0]), shifted(kLineB[1])) &&
               changedAlong(p, start, kLineA[0], kLineA[1]) == 0;
    };
    EXPECT_TRUE(waitForScreen(movedByTheDrag, 10s, &moved)) << programOutput();
    keepScreenshot(moved, "e2e_selection_dragged.png");

    // Line A alone: a click on empty paper drops the selection, a click on
    // the line selects it; its end grip dragged and clicked moves the end.
    clickAt(kEmptyPaper.x, kEmptyPaper.y);
    const dt::Point a0 = shifted(kLineA[0]), a1 = shifted(kLineA[1]);
    clickAt((a0.x + a1.x) / 2, a0.y);
    settle();
    const dt::Point newEnd{a1.x + 40, a1.y - 70};
    dragThrough({a1, {a1.x + 6, a1.y - 8}, {a1.x + 25, a1.y - 40}, newEnd});
    clickAt(newEnd.x, newEnd.y);
    movePointer(kEmptyPaper.x, kEmptyPaper.y);
    settle();
    dt::Pixmap edited;
    const dt::Point oldEndPart{(a0.x + 3 * a1.x) / 4, a1.y};
    auto endMoved = [&](const dt::Pixmap& p) {
        return drawnAlong(p, start, a0, newEnd) && changedAlong(p, start, oldEndPart, {a1.x - 8, a1.y}) == 0;
    };
    EXPECT_TRUE(waitForScreen(endMoved, 10s, &edited)) << programOutput();
    keepScreenshot(edited, "e2e_line_end_moved.png");
    // Line B stayed where the drag put it.
    EXPECT_TRUE(drawnAlong(edited, start, shifted(kLineB[0]), shifted(kLineB[1])));
}

}  // namespace
