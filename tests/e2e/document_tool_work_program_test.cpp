// The real program in its own X server with several documents, each with a
// construction left unfinished while the same tool works in another: a
// plateau rectangle stopped after its second corner in one document while
// the tool is chosen and cancelled in a second, and zoom rectangles begun in
// three stacked documents, one of them finished by a press whose drag goes
// on across the other two windows. Every construction ends in the document
// it was begun in, as it was begun.
#include "program_fixture.h"

#include <signal.h>

namespace {

// The palette's plateau family (its fifth button), as pixels from the
// palette's client origin; its first member is the rectangle.
constexpr dt::Point kPlateauButton{16, 109};
constexpr dt::Point kAwayFromDrawing{700, 150};

class DocumentToolWorkUnderX : public ProgramUnderX {
protected:
    // Every input sent is taken and the program still runs.
    bool stillRunning() { return waitUntilTaken() && program_ > 0 && kill(program_, 0) == 0; }

    // Changed pixels along the segment: at least half its length.
    static bool drawnAlong(const dt::Pixmap& now, const dt::Pixmap& before, dt::Point p, dt::Point q) {
        const int length = std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
        return changedAlong(now, before, p, q) >= length / 2;
    }
};

TEST_F(DocumentToolWorkUnderX, APlateauRectangleLeftInOneDocumentCompletesAfterACancelInAnother) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // A plateau the first document already holds: three corners, and Enter
    // takes the default slants.
    chooseMember(palette, kPlateauButton, 1);
    clickAt(300, 200);
    clickAt(400, 200);
    clickAt(400, 280);
    pressKeys({}, XK_Return);
    movePointer(kAwayFromDrawing.x, kAwayFromDrawing.y);
    dt::Pixmap first;
    auto firstShown = [&](const dt::Pixmap& p) { return drawnAlong(p, start, {300, 200}, {400, 200}); };
    ASSERT_TRUE(waitForScreen(firstShown, 10s, &first)) << programOutput();

    // The second plateau stops after its second corner.
    clickAt(250, 380);
    clickAt(450, 380);

    // A second document: the same tool chosen there and Esc.
    movePointer(600, 300);
    pressKeys({XK_Control_L}, XK_n);
    dt::Pixmap second;
    auto firstCovered = [&](const dt::Pixmap& p) { return p.at(350, 200) != first.at(350, 200); };
    ASSERT_TRUE(waitForScreen(firstCovered, 10s, &second)) << programOutput();
    chooseMember(palette, kPlateauButton, 1);
    movePointer(600, 300);
    pressKeys({}, XK_Escape);

    // Back in the first document the third corner completes the rectangle
    // and Enter inserts it.
    pressKeys({XK_Control_L}, XK_F6);
    dt::Pixmap back;
    auto firstAgain = [&](const dt::Pixmap& p) { return p.at(350, 200) == first.at(350, 200); };
    ASSERT_TRUE(waitForScreen(firstAgain, 10s, &back)) << programOutput();
    movePointer(450, 430);
    clickAt(450, 430);
    pressKeys({}, XK_Return);
    movePointer(kAwayFromDrawing.x, kAwayFromDrawing.y);
    ASSERT_TRUE(stillRunning()) << programOutput();

    const dt::Point corners[5] = {{250, 380}, {450, 380}, {450, 430}, {250, 430}, {250, 380}};
    dt::Pixmap done;
    auto rectangleShown = [&](const dt::Pixmap& p) {
        for (int i = 0; i < 4; ++i)
            if (!drawnAlong(p, first, corners[i], corners[i + 1])) return false;
        return true;
    };
    EXPECT_TRUE(waitForScreen(rectangleShown, 10s, &done)) << programOutput();
    keepScreenshot(done, "e2e_rectangle_after_other_document.png");
}

// Three stacked documents: the two below show a strip of their views left
// of the last one when it is on top. A zoom rectangle is begun in each; in
// the last the press on its second corner drags on over both strips and is
// let go there; then the other two take their second corners. Each zoom
// changes its own view, and the program goes on.
TEST_F(DocumentToolWorkUnderX, ZoomRectanglesInStackedDocumentsAndADragAcrossTheOthers) {
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    movePointer(600, 300);
    pressKeys({XK_Control_L}, XK_n);
    pressKeys({XK_Control_L}, XK_n);
    ASSERT_TRUE(stillRunning()) << programOutput();

    // A box of plain grid that no rectangle or cursor reaches: a zoom shows
    // its lines elsewhere.
    const dt::Point gridBox[2] = {{480, 140}, {700, 260}};
    const auto zoomedSince = [&](const dt::Pixmap& before) {
        return
            [&, before](const dt::Pixmap& p) { return changedAlong(p, before, gridBox[0], gridBox[1]) > 200; };
    };
    const dt::Point firstCorners[3] = {{180, 300}, {200, 320}, {220, 340}};
    // Ctrl+Shift+F6 brings the bottom document up: the first, the second,
    // then the last again, each where it was.
    for (int i = 0; i < 3; ++i) {
        pressKeys({XK_Control_L, XK_Shift_L}, XK_F6);
        movePointer(firstCorners[i].x, firstCorners[i].y);
        pressKeys({XK_Control_L}, XK_slash);
        clickAt(firstCorners[i].x, firstCorners[i].y);
    }
    ASSERT_TRUE(stillRunning()) << programOutput();

    // The second corner pressed in the document on top, the drag across the
    // strips of the two below, the release over the last.
    XSync(x_, False);
    dt::Pixmap before = grab();
    movePointer(400, 450);
    pressButton(true);
    for (dt::Point p : {dt::Point{200, 420}, dt::Point{76, 420}, dt::Point{56, 420}}) movePointer(p.x, p.y);
    pressButton(false);
    pastDoubleClickTime();
    ASSERT_TRUE(stillRunning()) << programOutput();
    movePointer(kAwayFromDrawing.x, 400);
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(zoomedSince(before), 10s, &shot)) << programOutput();

    for (int i = 0; i < 2; ++i) {
        pressKeys({XK_Control_L, XK_Shift_L}, XK_F6);
        movePointer(420, 460);
        XSync(x_, False);
        before = grab();
        clickAt(420, 460);
        movePointer(kAwayFromDrawing.x, 400);
        ASSERT_TRUE(stillRunning()) << programOutput();
        EXPECT_TRUE(waitForScreen(zoomedSince(before), 10s, &shot)) << i << "\n" << programOutput();
    }
    keepScreenshot(shot, "e2e_zooms_in_stacked_documents.png");
}

}  // namespace
