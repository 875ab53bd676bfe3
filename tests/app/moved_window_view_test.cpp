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

class MovedWindowTest : public FrameTest {
protected:
    // A new document holding a 5 x 5 survey 10 m apart; null when none opened.
    static OpenDocument* newSurveyDocument() {
        OpenDocument* doc = newDocument();
        if (!doc) return nullptr;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) addSurveyPoint(500.0 + 10.0 * i, 800.0 + 10.0 * j, 100.0);
        return doc;
    }

    // The far corner of the window's client area lies on a plan tile, and a
    // point made there gets a tile mask, so that it is drawn.
    static void expectTiledToTheCorner(dt::HWND window) {
        dt::Rect client{};
        ASSERT_TRUE(dt::GetClientRect(window, &client));
        const Point2D largeCorner = deviceToWorld(client.right - 40, client.bottom - 40);
        EXPECT_GE(tileOfPoint(largeCorner.x, largeCorner.y, documentTiles()), 0);
        const int index = addSurveyPoint(largeCorner.x, largeCorner.y, 100.0);
        ASSERT_GE(index, 0);
        const ItemHeader& made = currentDocument->points.storage.elementAt(index)->header;
        EXPECT_TRUE(made.tileMaskLow != 0 || made.tileMaskHigh != 0)
            << "the point made in the larger view has no tiles";
    }
};

TEST_F(MovedWindowTest, AWindowResizedByTheMouseIsDrawnAgainAndTiledOverWhatItShows) {
    OpenDocument* doc = newSurveyDocument();
    ASSERT_NE(doc, nullptr);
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
    ASSERT_GT(deviceToWorld(large.right - 40, large.bottom - 40).x, smallCorner.x);
    expectTiledToTheCorner(window);
}

// Resized by the program, as Tile and Cascade do, without the messages of a
// move by the mouse: the tiles follow the larger view all the same.
TEST_F(MovedWindowTest, AWindowResizedByTheProgramIsTiledOverWhatItShows) {
    OpenDocument* doc = newSurveyDocument();
    ASSERT_NE(doc, nullptr);
    const dt::HWND window = doc->window;
    dt::MoveWindow(window, 10, 10, 320, 240, true);
    runSteps();
    fitActiveDocumentView();
    runSteps();

    dt::MoveWindow(window, 10, 10, 800, 600, true);
    runSteps();
    ASSERT_EQ(currentDocument, doc->record.get());
    expectTiledToTheCorner(window);
}

}  // namespace
