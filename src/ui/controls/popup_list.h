#pragma once
// The pop-up list of the property bar: a face that shows the text of the
// chosen row with a drop arrow; pressing it opens the rows over the screen
// above the face, the row under the cursor is chosen while the button is
// held, and the rows scroll when the cursor rests on the scroll arrows of a
// long list. Each row carries the caller's value (a layer id, for instance).
// The mixed state (highlighted) shows no row: the selection does not agree.
#include <string>
#include <vector>

#include "ui/controls/groups.h"
#include "ui/controls/simple_controls.h"

class PopupListWControl : public SurfaceWControl {
public:
    // Rows are this high; a list taller than kMaxOpenHeight opens with
    // scroll arrows.
    static constexpr int kRowHeight = 12;
    static constexpr int kOpenWidth = 100;
    static constexpr int kMaxOpenHeight = 181;
    static constexpr int kScrollingHeight = 200;
    static constexpr int kArrowArea = 15;

    struct Row {
        int value = 0;
        std::string text;
    };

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
    void appendRow(int value, const std::string& text);
    int rowCount() const { return static_cast<int>(rows.size()); }
    // The value of the 1-based row; -1 outside 1..rowCount.
    int rowValue(int row) const;
    // The first row with the value; 0 for none.
    int rowOfValue(int value) const;
    // Leaves the mixed state and makes the first row whose value is key the
    // chosen row (nothing else when there is none).
    void selectKey(int key);
    // The chosen row's value, or -1 in the mixed state or without rows.
    int chosenValue() const;

    void draw(bool erase);
    bool choose(bool doubleClick, int x, int y);

    TextWControl face;
    std::vector<Row> rows;
    int selectedRow = 0;  // 1-based; 0 without rows
    int topRow = 0;       // first row shown when open
    int visibleCount = 0;
    RectI popup{};  // screen coordinates while open
    RectI listArea{};
    RectI upArea{0, 0, 1, 1}, downArea{0, 0, 1, 1};

private:
    void open();
    void layoutOpen();
    void bringIntoView(int row);
    void drawOpenRows();
    void drawArrows();
    int rowAt(desktop::Point p) const;
    bool canScrollUp() const { return topRow > 1; }
    bool canScrollDown() const { return topRow + visibleCount - 1 < rowCount(); }
    void scrollBy(int direction);
    void trackChoice(desktop::Point press);

    ScreenSaveBuffer underPopup;
    TextWControl rowLabel;
    bool listMixed = false;
};
