#pragma once
// The program's own table: rows of cells in fixed columns, each cell a
// toolkit control cloned from its column's prototype (a text label, key 41;
// a picture strip, key 45). One row is selected; the first click on a row
// selects it, a further click on the selected row goes to the cell under the
// mouse (a picture strip steps to its next picture).
//
// ScrollListWControl puts a list inside a sunken border beside a standard
// vertical scroll bar (the dialog class STATICLIST).
//
// Rows are 1-based; row numbers outside 1..rowCount give -1, 0, nullptr or
// false as each operation says, and change nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/controls/draw_surface.h"

struct ListCell {
    std::int32_t key = 0;
    std::unique_ptr<WControl> control;
};

struct ListRow {
    std::int32_t height = 0;
    std::int32_t value = 0;
    std::uint8_t selectable = 1;  // a row that is not cannot be selected or clicked
    std::uint8_t marked = 0;
    std::uint8_t thirdFlag = 0;
    std::vector<ListCell> cells;  // one per column, in column order
    std::uint8_t separator = 0;
    std::int32_t top = 0;  // window y of the row's top edge, written by the layout
};

struct ListColumn {
    std::int32_t key = 0;
    std::unique_ptr<WControl> prototype;
};

class ListWControl : public SurfaceWControl {
public:
    static constexpr int kTextKey = 41;
    static constexpr int kPictureKey = 45;
    static constexpr int kMaxRowHeight = 100;
    static constexpr int kDefaultRowHeight = 12;

    // No window: the list draws on the display (the pop-up list's case).
    ListWControl(desktop::HWND window, const RectI& rect);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override;
    WControl* clone() override { return nullptr; }

    bool addColumn(int key, int width, WControl* prototype);
    bool insertRows(int position, int count, int value);
    bool addRows(int position, int count) { return insertRows(position, count, 0); }
    bool insertRow(int position, int value) { return insertRows(position, 1, value); }
    void clearRows();
    // The column of the occurrence-th column (1-based) with the key; 0 for none.
    int findColumn(int key, int occurrence) const;
    int rowValue(int row) const;
    int rowOfValue(int value) const;
    WControl* cellAt(int key, int column, int row) const;
    WControl* cellByValue(int key, int column, int value) const;
    const ListRow* findRowByValue(int value) const;
    int totalHeight();
    bool setRowHeight(int height);
    int rowHeight(int row) const;
    bool markRow(int row);
    std::uint8_t isRowMarked(int row) const;
    void layoutRows();
    void drawRow(int row, bool erase);
    // Scrolls n rows: direction 1 up (earlier rows come into view), -1 down.
    void scroll(int n, int direction);
    bool hitCell(int x, int y, int* row, int* column, bool* selectable) const;
    void activateCell(int row, int column);
    // Makes the row the selected one and draws both rows.
    void selectRow(int row, bool redrawNew);
    void draw(bool erase);

    bool canScrollUp() const { return topRow > 1; }
    bool canScrollDown() const { return rowCount > 0 && lastVisibleRow() < rowCount; }
    int lastVisibleRow() const { return topRow + visibleCount - 1; }

    std::int32_t showSelection = 0;
    std::uint8_t moreAbove = 0;
    std::uint8_t moreBelow = 0;
    std::int32_t topRow = 0;
    std::int32_t selectedRow = 0;
    std::int32_t rowCount = 0;
    std::int32_t totalHeightValue = 0;
    std::int32_t visibleCount = 0;
    std::vector<ListRow> rows;
    std::int32_t defaultRowHeight = kDefaultRowHeight;
    std::vector<ListColumn> columns;
    std::vector<std::int32_t> widths;
    std::int32_t columnCount = 0;
    // Drawn on the display rather than into a window (coordinates are then
    // screen coordinates).
    bool onDisplay = false;
    // Called for every row drawn (tests count the rows a scroll draws).
    void (*rowDrawn)(int row) = nullptr;

private:
    void beginListDraw();
    void drawSelection(ListRow& r, const RectI& rowRect);
};

class ScrollListWControl : public SurfaceWControl {
public:
    static constexpr int kScrollBarWidth = 16;

    ScrollListWControl(desktop::HWND window, const RectI& rect);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override;
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }
    void highlight(bool redrawNow) override;
    void unhighlight() override;

    void updateScrollBar();
    void draw(bool erase);
    // Scrolls the list the least that shows the row.
    void scrollRowIntoView(int row);
    // The keyboard's way to a row: selects it (clamped to the rows there are;
    // a row that cannot be selected is passed over in the direction of the
    // move) as a first click on it does, and scrolls it into view.  False
    // when the selection did not change.
    bool selectRowByKey(int row);

    desktop::HWND scrollBar = nullptr;
    ListWControl list;
    RectI scrollBarRect{};
};
