/*
 * Holds a table of rows whose cells are cloned from column prototypes, draws and scrolls it, and
 * turns clicks into a selection or a click on a cell. layoutRows is the hinge: from topRow down it
 * writes row tops, cell rectangles and visibleCount, which drawing, hit testing and scrolling then
 * read. draw runs that layout itself, while drawRow and hitCell rely on the last one, so lay out
 * again after changing rows, heights or topRow. ScrollListWControl wraps one such list and sets
 * its scroll bar from the list's state after drawing.
 */
#include "ui/controls/list_controls.h"

#include <algorithm>

#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "platform/alerts.h"
#include "ui/controls/control_drawing.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/simple_controls.h"

using namespace desktop;

namespace {

// The palette colour of a selected row's text over the highlight.
constexpr int kSelectedTextColour = 91;
constexpr int kCellIndent = 5;
// With the list's left edge at 0 and columns 60 and 40 wide, the cells span x 5 to 65 and 66 to
// 96: the indent shifts both, the trim narrows the last.
constexpr int kLastColumnTrim = 10;

}  // namespace

ListWControl::ListWControl(HWND w, const RectI& r) {
    rect = r;
    init(w);
}

// Takes ownership of the prototype. Add the columns before the first row: insertRows builds cells
// from the columns present at that moment, and existing rows are not extended.
bool ListWControl::addColumn(int key, int width, WControl* prototype) {
    columns.push_back({key, std::unique_ptr<WControl>(prototype)});
    widths.push_back(width);
    columnCount = static_cast<std::int32_t>(columns.size());
    return true;
}

// position is the number of rows that stay above the new ones: 0 inserts at the top, rowCount
// appends, and values beyond either are clamped. The first rows put into an empty list also make
// row 1 the top and selected row.
bool ListWControl::insertRows(int position, int count, int value) {
    if (count <= 0) return false;
    if (rows.empty()) {
        position = 0;
        selectedRow = topRow = 1;
    }
    position = std::clamp(position, 0, rowCount);
    std::vector<ListRow> fresh(static_cast<std::size_t>(count));
    for (ListRow& r : fresh) {
        r.height = defaultRowHeight;
        r.value = value;
        for (const ListColumn& c : columns) {
            // A column without a prototype still gets a cell, with a null control, so that cell
            // and column indexes stay in step.
            WControl* copy = c.prototype ? c.prototype->clone() : nullptr;
            if (copy && onDisplay) copy->setGroupState(true);
            r.cells.push_back({c.key, std::unique_ptr<WControl>(copy)});
        }
    }
    // Rows own their controls through unique_ptr, so they can be moved in but not copied.
    rows.insert(rows.begin() + position, std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
    rowCount = static_cast<std::int32_t>(rows.size());
    return true;
}

void ListWControl::clearRows() {
    rows.clear();
    topRow = selectedRow = rowCount = visibleCount = 0;
}

// The count rises only on a matching key: with keys 41, 45, 41, asking for the second 41 gives
// column 3.
int ListWControl::findColumn(int key, int occurrence) const {
    int seen = 0;
    for (int j = 0; j < columnCount; ++j)
        if (columns[j].key == key && ++seen == occurrence) return j + 1;
    return 0;
}

int ListWControl::rowValue(int row) const { return row >= 1 && row <= rowCount ? rows[row - 1].value : -1; }

// Values need not be unique and the topmost match wins; rows made by addRows all start with value
// 0.
int ListWControl::rowOfValue(int value) const {
    for (int i = 0; i < rowCount; ++i)
        if (rows[i].value == value) return i + 1;
    return 0;
}

// The key is a check, not a search: column picks the cell, and a different key there gives
// nullptr.
WControl* ListWControl::cellAt(int key, int column, int row) const {
    if (rowCount == 0 || column < 1 || column > columnCount || row < 1 || row > rowCount) return nullptr;
    const ListCell& c = rows[row - 1].cells[column - 1];
    return c.key == key ? c.control.get() : nullptr;
}

WControl* ListWControl::cellByValue(int key, int column, int value) const {
    const int row = rowOfValue(value);
    return row ? cellAt(key, column, row) : nullptr;
}

// The pointer leads into the rows vector, so inserting or clearing rows invalidates it.
const ListRow* ListWControl::findRowByValue(int value) const {
    const int row = rowOfValue(value);
    return row ? &rows[row - 1] : nullptr;
}

// The sum starts at 1, so three rows of 12 give 37.
int ListWControl::totalHeight() {
    int h = 1;
    for (const ListRow& r : rows) h += r.height;
    totalHeightValue = h;
    return h;
}

bool ListWControl::setRowHeight(int height) {
    if (height > kMaxRowHeight) return false;
    defaultRowHeight = height;
    for (ListRow& r : rows) r.height = height;
    return true;
}

int ListWControl::rowHeight(int row) const { return row >= 1 && row <= rowCount ? rows[row - 1].height : 0; }

bool ListWControl::markRow(int row) {
    if (row < 1 || row > rowCount) return false;
    rows[row - 1].marked = 1;
    // The selection leaves a row that gets marked: from row 5 it goes to 4, from row 1 to 2.
    if (row == selectedRow) selectedRow = selectedRow == 1 ? 2 : selectedRow - 1;
    if (row >= topRow - 1 && row <= topRow + visibleCount - 1) draw(true);
    return true;
}

std::uint8_t ListWControl::isRowMarked(int row) const {
    return row >= 1 && row <= rowCount ? rows[row - 1].marked : 0;
}

// Counts as visible only the rows that fit in full. In a height of 50 with rows of 12, four rows
// take 48 and the fifth would reach 60, so visibleCount is 4 and moreBelow is set.
void ListWControl::layoutRows() {
    moreBelow = 0;
    if (rowCount == 0) {
        visibleCount = 0;
        return;
    }
    topRow = std::clamp(topRow, 1, rowCount);
    const int available = rect.bottom - rect.top;
    int heights = 0;
    int visible = 0;
    for (int i = topRow; i <= rowCount; ++i) {
        ListRow& r = rows[i - 1];
        const int y = rect.top + heights;
        int x = rect.left + kCellIndent;
        for (int j = 0; j < columnCount && j < static_cast<int>(r.cells.size()); ++j) {
            const int w = widths[j] - (j == columnCount - 1 ? kLastColumnTrim : 0);
            if (r.cells[j].control) r.cells[j].control->setRect({x, y, x + w, y + r.height});
            x += widths[j] + 1;
        }
        r.top = y;
        heights += r.height;
        if (heights > available) {
            moreBelow = 1;
            break;
        }
        ++visible;
    }
    visibleCount = visible;
    moreAbove = topRow != 1 ? 1 : 0;
}

void ListWControl::beginListDraw() {
    beginDraw();
    if (onDisplay) useDisplayDC();
}

void ListWControl::draw(bool erase) {
    beginListDraw();
    if (erase) eraseRect(rect);
    // The layout has to come before the loop, because drawRow refuses rows outside the visible
    // range it computes.
    layoutRows();
    for (int i = 0; i < visibleCount; ++i) drawRow(topRow + i, false);
    endDraw();
}

void ListWControl::drawSelection(ListRow& r, const RectI& rowRect) {
    setFillColor(0);
    fillSysColor(rowRect);
    for (ListCell& c : r.cells) {
        if (!c.control) continue;
        // The key decides the cast, so a column with kTextKey must have a TextWControl prototype
        // and one with kPictureKey a BitmapStripWControl.
        if (c.key == kTextKey) {
            auto* text = static_cast<TextWControl*>(c.control.get());
            const Color oldColor = text->textColor;
            text->setColors(kSelectedTextColour, -1);
            text->redraw(false);
            text->setColors(1, -1);
            text->textColor = oldColor;
        } else if (c.key == kPictureKey) {
            auto* strip = static_cast<BitmapStripWControl*>(c.control.get());
            const std::uint32_t oldOp = strip->rasterOp;
            // MERGEPAINT ORs the inverted picture into the highlight: white picture pixels leave
            // the highlight as it is, black ones turn white.
            strip->rasterOp = MERGEPAINT;
            strip->redraw(false);
            strip->rasterOp = oldOp;
        } else {
            c.control->redraw(false);
        }
    }
}

void ListWControl::drawRow(int row, bool erase) {
    if (row < topRow || row > topRow + visibleCount - 1 || row < 1 || row > rowCount) return;
    beginListDraw();
    ::Region saved(window);
    // The caller's clip region is saved and put back, since the row is clipped to the list to keep
    // wide cells from painting past its edges.
    saveClip(saved);
    ListRow& r = rows[row - 1];
    if (clipToRect(*this, rect)) {
        const RectI rowRect{rect.left, r.top, rect.right, r.top + r.height};
        if (erase) eraseRect(rowRect);
        for (ListCell& c : r.cells)
            if (c.control) c.control->redraw(false);
        if (showSelection && row == selectedRow && !highlighted) drawSelection(r, rowRect);
        if (rowDrawn) rowDrawn(row);
    }
    restoreClip(&saved);
    endDraw();
}

void ListWControl::scroll(int n, int direction) {
    if (rowCount == 0 || n <= 0) return;
    const int oldTop = topRow;
    const int wanted = direction > 0 ? topRow - n : topRow + n;
    // The last useful top row fills the view to the end: with 20 rows and 8 visible it is 13, so
    // scrolling down 5 from row 10 stops at 13 and counts as cut.
    const int limit = direction > 0 ? 1 : std::max(1, rowCount - visibleCount + 1);
    const int newTop = direction > 0 ? std::max(wanted, limit) : std::min(wanted, limit);
    if (newTop == oldTop) return;
    const bool cut = newTop != wanted;
    // After a cut, n is no longer the distance moved, and with n at or above visibleCount no row
    // stays in view; both cases redraw everything.
    if (cut || n >= visibleCount) {
        topRow = newTop;
        draw(true);
        return;
    }
    // Move the rows that stay in view on the screen and draw only the new ones.
    const int distanceRow = direction > 0 ? oldTop - 1 : oldTop;
    // Positive distances move the picture down. One row's height stands for all n, which presumes
    // equal heights, as setRowHeight gives them.
    const int distance = n * rows[distanceRow - 1].height * (direction > 0 ? 1 : -1);
    const int lastHeight = rows[oldTop + visibleCount - 2].height;
    RectI moved = rect;
    // Limits the move to whole rows: a height of 50 with rows of 12 moves 48 pixels and leaves the
    // strip below alone.
    moved.bottom = rect.top + ((rect.bottom - rect.top) / std::max(1, lastHeight)) * lastHeight;
    beginListDraw();
    const Rect area{moved.left, moved.top, moved.right + 1, moved.bottom};
    ScrollDC(drawingDC(), 0, distance, &area, &area, nullptr, nullptr);
    topRow = newTop;
    layoutRows();
    // The layout above has already set the new tops that drawRow needs. Going down 2 from top row
    // 3 with 8 visible, the new top is 5 and rows 11 and 12 are drawn.
    const int first = direction > 0 ? topRow : topRow + visibleCount - n;
    for (int i = 0; i < n; ++i) drawRow(first + i, true);
    endDraw();
}

// Outputs are written only on a hit. A y on the edge shared by two rows counts for the upper one,
// while an x exactly on a column edge hits nothing.
bool ListWControl::hitCell(int x, int y, int* row, int* column, bool* selectable) const {
    for (int i = 0; i < visibleCount; ++i) {
        const int index = topRow + i;
        const ListRow& r = rows[index - 1];
        if (y < r.top || y > r.top + r.height) continue;
        int left = rect.left;
        for (int j = 0; j < columnCount; ++j) {
            if (x > left && x < left + widths[j]) {
                if (row) *row = index;
                if (column) *column = j + 1;
                if (selectable) *selectable = r.selectable && !r.separator;
                return true;
            }
            left += widths[j];
        }
        return false;
    }
    return false;
}

void ListWControl::selectRow(int row, bool redrawNew) {
    const int old = selectedRow;
    // Must change before the old row is drawn, or drawRow would highlight that row again.
    selectedRow = row;
    drawRow(old, true);
    if (redrawNew)
        drawRow(row, true);
    else
        drawRow(row, false);
}

bool ListWControl::click(bool doubleClick, int x, int y) {
    int row = 0, column = 0;
    bool selectable = false;
    if (!hitCell(x, y, &row, &column, &selectable) || !selectable) return false;
    // drawRow leaves out the selection while this flag is set.
    highlighted = 0;
    if (row == selectedRow) {
        WControl* cell = rows[row - 1].cells[column - 1].control.get();
        if (cell && cell->enabled) {
            cell->click(doubleClick, x, y);
            drawRow(row, true);
        } else if (cell) {
            beepTimes(10);
        }
    } else {
        selectRow(row, false);
    }
    return true;
}

void ListWControl::activateCell(int row, int column) {
    if (row < 1 || row > rowCount || column < 1 || column > columnCount) return;
    if (row == selectedRow) {
        WControl* cell = rows[row - 1].cells[column - 1].control.get();
        if (cell) cell->click(false, cell->rect.left + 1, cell->rect.top + 1);
        drawRow(row, true);
    } else {
        selectRow(row, false);
    }
}

// ---- ScrollListWControl -------------------------------------------------------------

ScrollListWControl::ScrollListWControl(HWND w, const RectI& r)
    : list(w, {r.left, r.top, r.right - 17, r.bottom - 2}) {
    rect = r;
    init(w);
    // Any nonzero value makes drawRow show the selected row; a plain list starts at 0 and shows
    // none.
    list.showSelection = 2;
    scrollBar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, r.right - kScrollBarWidth,
                             r.top, kScrollBarWidth, r.bottom - r.top + 1, w, nullptr, nullptr, nullptr);
    scrollBarRect = {r.right - kScrollBarWidth, r.top, r.right, r.bottom + 1};
}

void ScrollListWControl::setRect(const RectI& r) {
    rect = r;
    list.setRect({r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

void ScrollListWControl::highlight(bool redrawNow) {
    // Set before the base call, so that any redraw made there already omits the selection.
    list.highlighted = 1;
    WControl::highlight(redrawNow);
}

void ScrollListWControl::unhighlight() {
    list.unhighlight();
    WControl::unhighlight();
}

void ScrollListWControl::draw(bool erase) {
    beginDraw();
    RectI border = rect;
    drawSunkenBorder(border, true);
    list.draw(erase);
    // Comes after list.draw, whose layout refreshes the counts and flags read here.
    updateScrollBar();
    endDraw();
}

void ScrollListWControl::updateScrollBar() {
    if (!scrollBar || !IsWindow(scrollBar)) return;
    if (list.moreAbove || list.moreBelow) {
        EnableWindow(scrollBar, true);
        ShowWindow(scrollBar, SW_SHOW);
        // The bar's position is the top row itself, so its range ends at the same limit as scroll:
        // 1 to 13 for 20 rows with 8 visible.
        SendMessage(scrollBar, SBM_SETRANGE, 1, std::max(1, list.rowCount - list.visibleCount + 1));
        SendMessage(scrollBar, SBM_SETPOS, static_cast<WPARAM>(list.topRow), 1);
    } else {
        EnableWindow(scrollBar, false);
    }
}

void ScrollListWControl::scrollRowIntoView(int row) {
    list.layoutRows();
    if (row < list.topRow) list.scroll(list.topRow - row, 1);
    if (row > list.lastVisibleRow()) list.scroll(row - list.lastVisibleRow(), -1);
}

bool ScrollListWControl::selectRowByKey(int row) {
    if (list.rowCount < 1) return false;
    row = std::clamp(row, 1, list.rowCount);
    // Unselectable rows are skipped in the direction of travel: from row 4, asking for an
    // unselectable 5 tries 6. Running off either end leaves the selection alone.
    const int step = row < list.selectedRow ? -1 : 1;
    while (row >= 1 && row <= list.rowCount && !list.rows[static_cast<std::size_t>(row - 1)].selectable)
        row += step;
    if (row < 1 || row > list.rowCount || row == list.selectedRow) return false;
    list.highlighted = 0;
    list.selectRow(row, false);
    scrollRowIntoView(row);
    draw(true);
    return true;
}

bool ScrollListWControl::click(bool, int x, int y) {
    if (hitTest({x, y}, scrollBarRect)) return true;
    return list.click(false, x, y);
}
