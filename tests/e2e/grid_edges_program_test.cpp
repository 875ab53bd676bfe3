// The drawing grid of the plan view in the real program under Xvfb: a new
// document (Ctrl+N) zoomed out by the zoom rectangle of its keys (Ctrl+Shift+/
// and two clicks) until its grid lines stand a dozen pixels apart, then both
// documents tiled by the Window menu, which widens them. Each time the grid's
// lines run on to the paper's right and bottom edges, where the scroll bars
// begin, rather than stopping short of them.
#include "program_fixture.h"

namespace {

// The grid's lines on the screen: colour 93 of the program's palette.
constexpr std::uint32_t kGridColour = 0x000F31B3u;
// A line is taken for one of the grid's when the grid colour runs unbroken
// this far along it: farther than any two lines of the other family stand.
constexpr int kLineRun = 60;
// Where the pointer waits while the screen is read: on the paper, clear of
// the lines looked at, before and after the tiling.
constexpr dt::Point kPointerAside{600, 500};

bool isGrid(const dt::Pixmap& shot, int x, int y) { return shot.at(x, y) == kGridColour; }
bool isPaperOrGrid(const dt::Pixmap& shot, int x, int y) {
    return shot.at(x, y) == kDocumentPaper || isGrid(shot, x, y);
}

// The first row of the box that carries a horizontal grid line from its left
// side on (horizontal), or the first column that carries a vertical one from
// its top on; -1 when there is none.
int gridLineIn(const dt::Pixmap& shot, const dt::Rect& box, bool horizontal) {
    const int across = horizontal ? box.top : box.left, acrossEnd = horizontal ? box.bottom : box.right;
    const int along = horizontal ? box.left : box.top;
    for (int k = across; k < acrossEnd; ++k) {
        int run = 0;
        while (run < kLineRun && (horizontal ? isGrid(shot, along + run, k) : isGrid(shot, k, along + run)))
            ++run;
        if (run == kLineRun) return k;
    }
    return -1;
}

// Where the paper ends right of, or below, a pixel on it: the first pixel
// that is neither paper nor grid (the scroll bars, the window's edge).
int paperEndRight(const dt::Pixmap& shot, int x, int y) {
    while (x < shot.width() && isPaperOrGrid(shot, x, y)) ++x;
    return x;
}
int paperEndBelow(const dt::Pixmap& shot, int x, int y) {
    while (y < shot.height() && isPaperOrGrid(shot, x, y)) ++y;
    return y;
}

// The spacing of the vertical grid lines along a row of the box that no
// horizontal line takes: the distance from its first grid pixel to its
// second; 0 without two.
int verticalSpacing(const dt::Pixmap& shot, const dt::Rect& box) {
    for (int y = box.top; y < box.bottom; ++y) {
        std::vector<int> columns;
        for (int x = box.left; x < box.right; ++x)
            if (isGrid(shot, x, y)) columns.push_back(x);
        if (columns.size() >= 2 && static_cast<int>(columns.size()) < (box.right - box.left) / 2)
            return columns[1] - columns[0];
    }
    return 0;
}

// Within the box (on the plan's paper, clear of the input window and the
// tool palette) a horizontal grid line runs on to the paper's right edge and
// a vertical one down to its bottom edge.
void expectGridReachesTheEdges(const dt::Pixmap& shot, const dt::Rect& box, const char* what) {
    const int row = gridLineIn(shot, box, true);
    const int column = gridLineIn(shot, box, false);
    ASSERT_GE(row, 0) << what << ": no horizontal grid line";
    ASSERT_GE(column, 0) << what << ": no vertical grid line";
    const int right = paperEndRight(shot, box.left, row);
    int lineEnd = box.left;
    while (lineEnd < right && isGrid(shot, lineEnd, row)) ++lineEnd;
    EXPECT_EQ(lineEnd, right) << what << ": the line at y " << row << " stops at x " << lineEnd
                              << ", the paper reaches " << right;
    const int bottom = paperEndBelow(shot, column, box.top);
    lineEnd = box.top;
    while (lineEnd < bottom && isGrid(shot, column, lineEnd)) ++lineEnd;
    EXPECT_EQ(lineEnd, bottom) << what << ": the line at x " << column << " stops at y " << lineEnd
                               << ", the paper reaches " << bottom;
}

TEST_F(ProgramUnderX, DrawingGridReachesTheEdgesAfterZoomingAndTiling) {
    dt::Point palette;
    dt::Pixmap shot;
    startWithANewDocument(&palette, &shot);
    if (HasFatalFailure()) return;

    // A zoom rectangle about a fifth of the view zooms out that much: the
    // grid's lines, about 55 pixels apart in a new document, come closer
    // than the margin a fit leaves right of and below the drawing.
    const dt::Rect upper{200, 120, 700, 330};
    const int fitted = verticalSpacing(shot, upper);
    ASSERT_GT(fitted, 40) << "no grid on the new document";
    movePointer(kPaperPoint.x, kPaperPoint.y);
    pressKeys({XK_Control_L, XK_Shift_L}, XK_slash);
    clickAt(kPaperPoint.x - 85, kPaperPoint.y - 58);
    clickAt(kPaperPoint.x + 85, kPaperPoint.y + 58);
    // The pointer's marker away from the lines looked at.
    movePointer(kPointerAside.x, kPointerAside.y);
    auto closeGrid = [&](const dt::Pixmap& p) {
        const int spacing = verticalSpacing(p, upper);
        return spacing >= 10 && spacing < 18;
    };
    EXPECT_TRUE(waitForScreen(closeGrid, 10s, &shot)) << "spacing " << verticalSpacing(shot, upper) << "\n"
                                                      << programOutput();
    keepScreenshot(shot, "e2e_grid_zoomed_out.png");
    expectGridReachesTheEdges(shot, {100, 100, 440, 330}, "zoomed out");

    // Window > Tile Windows: the documents, one above the other, are wider
    // than the view each was fitted in.
    chooseByArrows(XK_w, XK_Down, 0);
    auto tiled = [](const dt::Pixmap& p) { return paperEndBelow(p, 300, 100) < 420; };
    ASSERT_TRUE(waitForScreen(tiled, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_grid_tiled.png");
    const int upperBottom = paperEndBelow(shot, 300, 100);
    expectGridReachesTheEdges(shot, {100, 100, 440, upperBottom - 20}, "upper tiled window");
    expectGridReachesTheEdges(shot, {100, upperBottom + 60, 440, upperBottom + 200}, "lower tiled window");
}

}  // namespace
