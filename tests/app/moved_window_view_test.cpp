// A document window moved or resized by the mouse: the paints that come
// while it moves are dropped, so the view is drawn again once the move ends,
// and the plan tiles are laid over what the view shows then, so that an
// item made in the larger view gets a tile mask and is drawn.
#include "app/frame_fixture.h"
#include "app/survey_points.h"
#include "database/tile_index.h"
#include "database/view_mapping.h"
#include "planview/active_view.h"

namespace {

// The document window moved to the rectangle (in its parent's client
// pixels) as the mouse moves it: between the messages that begin and end a
// move, with the paints it asks for handled meanwhile.
void moveByMouse(dt::HWND window, const dt::Rect& to) {
    dt::SendMessage(window, dt::WM_ENTERSIZEMOVE, 0, 0);
    dt::MoveWindow(window, to.left, to.top, to.right - to.left, to.bottom - to.top, true);
    dt::UpdateWindow(window);
    dt::SendMessage(window, dt::WM_EXITSIZEMOVE, 0, 0);
}

TEST_F(FrameTest, AWindowResizedByTheMouseIsDrawnAgainAndTiledOverWhatItShows) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(500.0 + 10.0 * i, 800.0 + 10.0 * j, 100.0);
    const dt::HWND window = doc->window;

    // Smaller, then fitted there: the tiles lie over the small view.
    moveByMouse(window, {10, 10, 330, 250});
    runSteps();
    fitActiveDocumentView();
    dt::Rect small{};
    ASSERT_TRUE(dt::GetClientRect(window, &small));
    const Point2D smallCorner = deviceToWorld(small.right - 20, small.bottom - 20);

    // Larger: the view shows more of the world at the same scale.
    const unsigned redrawsBefore = activeViewRedraws();
    moveByMouse(window, {10, 10, 810, 610});
    runSteps();
    EXPECT_GT(activeViewRedraws(), redrawsBefore) << "the view was not drawn again after the resize";

    dt::Rect large{};
    ASSERT_TRUE(dt::GetClientRect(window, &large));
    ASSERT_GT(large.right, small.right + 300);
    ASSERT_EQ(currentDocument, doc->record.get());
    const Point2D largeCorner = deviceToWorld(large.right - 40, large.bottom - 40);
    ASSERT_GT(largeCorner.x, smallCorner.x);
    // The far corner of the larger view lies on a tile, and a point made
    // there gets a mask.
    EXPECT_GE(tileOfPoint(largeCorner.x, largeCorner.y, documentTiles()), 0);
    const int index = addSurveyPoint(largeCorner.x, largeCorner.y, 100.0);
    ASSERT_GE(index, 0);
    const ItemHeader& made = currentDocument->points.storage.elementAt(index)->header;
    EXPECT_TRUE(made.tileMaskLow != 0 || made.tileMaskHigh != 0)
        << "the point made in the larger view has no tiles";
}

// Resized by the program, as Tile and Cascade do, without the messages of a
// move by the mouse: the tiles follow the larger view all the same.
TEST_F(FrameTest, AWindowResizedByTheProgramIsTiledOverWhatItShows) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(500.0 + 10.0 * i, 800.0 + 10.0 * j, 100.0);
    const dt::HWND window = doc->window;
    dt::MoveWindow(window, 10, 10, 320, 240, true);
    runSteps();
    fitActiveDocumentView();
    runSteps();

    dt::MoveWindow(window, 10, 10, 800, 600, true);
    runSteps();
    dt::Rect large{};
    ASSERT_TRUE(dt::GetClientRect(window, &large));
    ASSERT_EQ(currentDocument, doc->record.get());
    const Point2D largeCorner = deviceToWorld(large.right - 40, large.bottom - 40);
    EXPECT_GE(tileOfPoint(largeCorner.x, largeCorner.y, documentTiles()), 0);
    const int index = addSurveyPoint(largeCorner.x, largeCorner.y, 100.0);
    ASSERT_GE(index, 0);
    const ItemHeader& made = currentDocument->points.storage.elementAt(index)->header;
    EXPECT_TRUE(made.tileMaskLow != 0 || made.tileMaskHigh != 0)
        << "the point made in the larger view has no tiles";
}

}  // namespace
