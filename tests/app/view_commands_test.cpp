// The view commands of a document window: a new document's view is fitted
// and tiled, Fit In Window frames the drawing, Previous View swaps back and
// Redraw draws the items again.
#include <vector>

#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "database/tile_index.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"

namespace {

LineItem lineBetween(Point2D a, Point2D b) {
    LineItem line;
    line.header.kind = Kind::Line;
    line.start = {a.x, a.y, 0};
    line.end = {b.x, b.y, 0};
    return line;
}

ViewWindow& planWindow() { return documentViews(currentDocument)->forMode(2); }

void runCommand(int id) { DispatchMenuCommand(id, 0); }

}  // namespace

TEST_F(FrameTest, ANewDocumentsViewIsTiledOverWhatItShows) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    dt::Rect client;
    dt::GetClientRect(doc->window, &client);
    // Every point of the shown area lies in a tile.
    for (dt::Point p : {dt::Point{1, 1}, dt::Point{client.right / 2, client.bottom / 2},
                        dt::Point{client.right - 20, client.bottom - 20}}) {
        const Point2D w = deviceToWorld(p.x, p.y);
        EXPECT_GE(tileOfPoint(w.x, w.y, documentTiles()), 0) << p.x << ", " << p.y;
    }
    fillViewBackground();
    const std::vector<dt::Color> paper = clientPixels(doc->window);
    LineItem line = lineBetween(deviceToWorld(40, 40), deviceToWorld(200, 150));
    ASSERT_GE(insertItem(&line.header), 0);
    EXPECT_NE(clientPixels(doc->window), paper) << "the inserted line is drawn";
}

TEST_F(FrameTest, FitInWindowFramesTheDrawingAndPreviousViewSwapsBack) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const ViewWindow first = planWindow();
    // A horizontal line far outside the shown area.
    LineItem line = lineBetween({5000, 3000}, {5400, 3000});
    ASSERT_GE(insertItem(&line.header), 0);

    runCommand(507);
    const ViewWindow& v = planWindow();
    EXPECT_LE(v.worldExtent[0], 5000.0);
    EXPECT_GE(v.worldExtent[2], 5400.0);
    const dt::Point a = worldToDevice(5000, 3000), b = worldToDevice(5400, 3000);
    EXPECT_GE(a.x, 10);
    EXPECT_LE(b.x, v.clientRect[2] + 10);
    EXPECT_GE(a.y, 10);
    EXPECT_LE(a.y, v.clientRect[3] + 10);
    // After the fit the tiles cover the line.
    EXPECT_GE(tileOfPoint(5200, 3000, documentTiles()), 0);

    runCommand(506);
    EXPECT_DOUBLE_EQ(planWindow().scaleX, first.scaleX);
    EXPECT_DOUBLE_EQ(planWindow().shiftX, first.shiftX);
    EXPECT_EQ(planWindow().scrollY, first.scrollY);
    runCommand(506);
    EXPECT_EQ(worldToDevice(5000, 3000).x, a.x);
    EXPECT_EQ(worldToDevice(5000, 3000).y, a.y);
}

TEST_F(FrameTest, RedrawDrawsTheItemsAgainOnFreshPaper) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    fillViewBackground();
    const std::vector<dt::Color> paper = clientPixels(doc->window);
    LineItem line = lineBetween(deviceToWorld(40, 40), deviceToWorld(200, 150));
    ASSERT_GE(insertItem(&line.header), 0);
    const std::vector<dt::Color> drawn = clientPixels(doc->window);
    ASSERT_NE(drawn, paper);
    fillViewBackground();
    ASSERT_EQ(clientPixels(doc->window), paper);
    runCommand(501);
    const std::vector<dt::Color> redrawn = clientPixels(doc->window);
    // The drawing grid comes first, the items over it: every pixel of the
    // line keeps its colour where the grid crosses it.
    int linePixels = 0, mismatched = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] == paper[i]) continue;
        ++linePixels;
        if (redrawn[i] != drawn[i]) ++mismatched;
    }
    EXPECT_GT(linePixels, 100);
    EXPECT_EQ(mismatched, 0) << "the redraw shows the line as inserted, over the grid";
    EXPECT_NE(redrawn, drawn) << "the grid is drawn as well";
}

TEST_F(FrameTest, PaintingAnotherDocumentsWindowDrawsOnThatWindowOnly) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* first = newDocument();
    ASSERT_NE(first, nullptr);
    LineItem line = lineBetween(deviceToWorld(40, 40), deviceToWorld(200, 150));
    ASSERT_GE(insertItem(&line.header), 0);
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(currentDrawWindow(), second->window);
    fillViewBackground();
    const std::vector<dt::Color> secondPaper = clientPixels(second->window);
    dt::SendMessage(first->window, dt::WM_PAINT, 0, 0);
    EXPECT_EQ(clientPixels(second->window), secondPaper)
        << "the first document is not drawn on the second's view";
    EXPECT_EQ(currentDrawWindow(), second->window);
    EXPECT_EQ(currentDocument, second->record.get());
    // The first window shows its line.
    dt::SendMessage(second->window, dt::WM_PAINT, 0, 0);
    EXPECT_NE(clientPixels(first->window), clientPixels(second->window));
}

// A new document over another draws nothing into the window below: once it
// is closed again, the window below shows what it showed before, which is
// what its own Redraw shows (its origin marker's insertion once left a stray
// "x" there).
TEST_F(FrameTest, ANewDocumentLeavesNoMarkInTheWindowBelow) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* first = newDocument();
    ASSERT_NE(first, nullptr);
    dt::UpdateWindow(first->window);
    const std::vector<dt::Color> before = clientPixels(first->window);
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    second->changeState = kChangeClean;
    DispatchMenuCommand(200, 4);  // File > Close
    runSteps();
    ASSERT_EQ(activeDocument(), first);
    dt::UpdateWindow(first->window);
    const std::vector<dt::Color> after = clientPixels(first->window);
    runCommand(501);
    dt::UpdateWindow(first->window);
    const std::vector<dt::Color> redrawn = clientPixels(first->window);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0, unlikeRedraw = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        changed += after[i] != before[i];
        unlikeRedraw += after[i] != redrawn[i];
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(unlikeRedraw, 0);
}
