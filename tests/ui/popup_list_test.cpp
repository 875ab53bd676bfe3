// The pop-up list of the property bar in a plain headless window: the rows
// it opens with above its face, the row taken under the cursor at the
// release, the list that does not open, and the mixed state.
#include <string>

#include "ui/controls/popup_list.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace ui_test;

namespace {

class PopupListTest : public WindowTest {
protected:
    static void fill(PopupListWControl& list, int rows) {
        for (int i = 1; i <= rows; ++i) list.appendRow(100 + i, "Row " + std::to_string(i));
    }
    // The screen point in the middle of the open list's row (its top row
    // is row 1 while the chosen row fits in the first page).
    Point rowOnScreen(const PopupListWControl& list, int row) {
        Point corner{list.face.rect.left, list.face.rect.bottom};
        ClientToScreen(window, &corner);
        const int total = list.rowCount() * PopupListWControl::kRowHeight + 1;
        const bool arrows = total >= PopupListWControl::kMaxOpenHeight;
        const int height = arrows ? PopupListWControl::kScrollingHeight : total + 3;
        const int top = corner.y - height + 1 + 2 + (arrows ? PopupListWControl::kArrowArea - 1 : 0);
        return {corner.x + 20, top + (row - 1) * PopupListWControl::kRowHeight + 6};
    }
    bool chooseWithCursorAt(PopupListWControl& list, Point p) {
        SetCursorPos(p.x, p.y);
        PostMessage(window, WM_LBUTTONUP, 0, 0);
        return list.choose(false, list.rect.left + 10, list.rect.top + 8);
    }
};

TEST_F(PopupListTest, TheRowUnderTheCursorAtTheReleaseIsChosen) {
    PopupListWControl list(window, {40, 300, 120, 316});
    fill(list, 6);
    ASSERT_EQ(list.selectedRow, 1);
    EXPECT_TRUE(chooseWithCursorAt(list, rowOnScreen(list, 4)));
    EXPECT_EQ(list.selectedRow, 4);
    EXPECT_EQ(list.chosenValue(), 104);
    // It opened upward: its bottom on the face's bottom.
    Point faceBottom{list.face.rect.left, list.face.rect.bottom};
    ClientToScreen(window, &faceBottom);
    EXPECT_EQ(list.popup.bottom, faceBottom.y);
    EXPECT_EQ(list.popup.top, faceBottom.y - (6 * 12 + 1 + 3) + 1);
    // The face shows the chosen row.
    std::vector<char> text(64);
    list.draw(true);
    list.face.getText(text.data(), 64);
    EXPECT_STREQ(text.data(), "Row 4");
}

TEST_F(PopupListTest, ALongListOpensTwoHundredPixelsHighWithScrollArrows) {
    PopupListWControl list(window, {40, 300, 120, 316});
    fill(list, 20);  // 241 pixels of rows
    EXPECT_TRUE(chooseWithCursorAt(list, rowOnScreen(list, 3)));
    EXPECT_EQ(list.popup.bottom - list.popup.top + 1, PopupListWControl::kScrollingHeight);
    EXPECT_GT(list.upArea.right - list.upArea.left, 1);
    EXPECT_EQ(list.selectedRow, 3);
}

TEST_F(PopupListTest, AListOfOneRowDoesNotOpen) {
    PopupListWControl list(window, {40, 300, 120, 316});
    fill(list, 1);
    EXPECT_FALSE(list.choose(false, 50, 308));
    list.disable(false);
    fill(list, 3);
    EXPECT_FALSE(list.choose(false, 50, 308));
}

TEST_F(PopupListTest, KeysPickTheirRowAndTheMixedStateShowsNone) {
    PopupListWControl list(window, {40, 300, 120, 316});
    fill(list, 5);
    list.highlight(false);
    EXPECT_EQ(list.chosenValue(), -1);
    list.selectKey(103);
    EXPECT_EQ(list.selectedRow, 3);
    EXPECT_EQ(list.chosenValue(), 103);
    // An unknown key only leaves the mixed state.
    list.highlight(false);
    list.selectKey(999);
    EXPECT_EQ(list.selectedRow, 3);
    EXPECT_FALSE(list.highlighted);
    EXPECT_EQ(list.rowValue(0), -1);
    EXPECT_EQ(list.rowValue(6), -1);
    EXPECT_EQ(list.rowOfValue(105), 5);
}

TEST_F(PopupListTest, ReleasingAwayFromTheOpenListKeepsTheStartingRow) {
    PopupListWControl list(window, {40, 300, 120, 316});
    fill(list, 6);
    list.selectKey(2);
    list.selectKey(102);
    EXPECT_TRUE(chooseWithCursorAt(list, {600, 50}));
    EXPECT_EQ(list.selectedRow, 2);
}

}  // namespace
