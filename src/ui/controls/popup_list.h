#pragma once
// The pop-up list of the property bar: a face that shows the text of the
// selected row with a drop arrow; pressing it opens the rows over the screen
// above the face, the row under the cursor is selected while the button is
// held, and the rows scroll when the cursor rests on the scroll arrows of a
// long list. The rows are those of a ListWControl that draws on the display
// while the list is open; each carries the caller's value (a layer id, for
// instance). The mixed state (highlighted) shows no row: the selection does
// not agree.
#include <memory>
#include <string>

#include "ui/controls/groups.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/simple_controls.h"

class PopupListWControl : public SurfaceWControl {
public:
    // Rows are this high; a list of kMaxOpenHeight pixels or more opens
    // with scroll arrows.
    static constexpr int kRowHeight = ListWControl::kDefaultRowHeight;
    static constexpr int kOpenWidth = 100;
    static constexpr int kMaxOpenHeight = 181;
    static constexpr int kScrollingHeight = 200;
    static constexpr int kArrowArea = 15;

    PopupListWControl(desktop::HWND window, const RectI& rect);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override { return choose(doubleClick, x, y); }
    void enable(bool redrawNow) override;
    void disable(bool redrawNow) override;
    void hide(bool erase) override;
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }
    void highlight(bool redrawNow) override;
    void unhighlight() override;

    // Rows from the items of the first submenu of the menu resource (values
    // 0); false when the menu is missing or empty.
    bool fillFromMenu(int menuId);
    void clearRows();
    // Appends a row with the value and the text in its text cell (a text
    // column is added first when the list has none).
    void appendRow(int value, const std::string& text);
    int rowCount() const { return list->rowCount; }
    // The value of the 1-based row; -1 outside 1..rowCount.
    int rowValue(int row) const { return list->rowValue(row); }
    // The first row with the value; 0 for none.
    int rowOfValue(int value) const { return list->rowOfValue(value); }
    // Leaves the mixed state and makes the first row whose value is key the
    // selected row (nothing else when there is none).
    void selectKey(int key);
    // The selected row's value, or -1 in the mixed state or without rows.
    int chosenValue() const;
    // The text of the 1-based row; empty outside 1..rowCount.
    std::string rowText(int row) const;

    void draw(bool erase);
    bool choose(bool doubleClick, int x, int y);

    TextWControl face;
    RectI popup{};  // screen coordinates while open
    RectI upArea{0, 0, 1, 1}, downArea{0, 0, 1, 1};
    int textColumn = 0;  // 1-based column of the first text column; 0 until found
    std::unique_ptr<ListWControl> list;
    // The list's selected row and first row shown, 1-based; 0 without rows.
    std::int32_t& selectedRow;
    std::int32_t& topRow;
    bool arrowsShown[2] = {false, false};

private:
    void ensureTextColumn();
    TextWControl* textCell(int row) const;
    void open();
    void bringIntoView();
    void drawArrows();
    void trackChoice(desktop::Point press);

    ScreenSaveBuffer screenBuffer;
};
