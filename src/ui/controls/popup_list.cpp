/*
 * Shows one row of a list on a face and lets the user pick another by pressing, dragging and
 * releasing. choose() runs the exchange: open() saves the screen under the pop-up and draws the
 * list there, trackChoice() loops until the button is up, then the saved pixels go back and draw()
 * repaints the face. Rows and selection live in the inner list, which selectedRow and topRow refer
 * to directly. The mixed state passes to the list's highlighted flag on opening and comes back on
 * closing.
 */
#include "ui/controls/popup_list.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "ui/controls/control_drawing.h"

using namespace desktop;

namespace {

// The face's text sits inside the bevel, clear of the drop arrow.
constexpr RectI kFaceInset{5, 1, 14, 2};
constexpr int kFacePointSize = 8;
// Resting on a scroll arrow waits this long per pixel of distance from the
// arrow's outer edge before the next row scrolls in.
constexpr double kScrollWaitPerPixel = 0.01666;
constexpr int kMenuTextLimit = 254;
// Width of the list's text column: the whole open list.
constexpr int kTextColumnWidth = PopupListWControl::kOpenWidth;

bool buttonIsDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

// Blocks the thread in slices of about a millisecond without handling messages, so a button
// released meanwhile is noticed only after the wait.
void waitSeconds(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// All four edges are excluded, so the placeholder {0, 0, 1, 1} used for absent arrows contains no
// whole-pixel point.
bool strictlyInside(Point p, const RectI& r) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

}  // namespace

// The list must stay declared before the two references, because members are initialised in
// declaration order and the references bind to its fields. Replacing the list object later would
// leave them dangling.
PopupListWControl::PopupListWControl(HWND w, const RectI& r)
    : list(std::make_unique<ListWControl>(nullptr, RectI{})),
      selectedRow(list->selectedRow),
      topRow(list->topRow) {
    face.setup(w, {0, 0, 1, 1}, "", true);
    // Set after setup(), which resets the size to 10; the font is made at the first drawing, so
    // this size still counts.
    face.pointSize = kFacePointSize;
    setRect(r);
    list->onDisplay = true;
    list->showSelection = 1;
    init(w);
}

void PopupListWControl::setRect(const RectI& r) {
    rect = r;
    face.setRect({r.left + kFaceInset.left, r.top + kFaceInset.top, r.right - kFaceInset.right,
                  r.bottom - kFaceInset.bottom});
}

void PopupListWControl::enable(bool redrawNow) {
    face.enable(false);
    WControl::enable(redrawNow);
}

void PopupListWControl::disable(bool redrawNow) {
    face.disable(false);
    WControl::disable(redrawNow);
}

void PopupListWControl::hide(bool erase) { SurfaceWControl::hide(erase); }

void PopupListWControl::highlight(bool redrawNow) {
    highlighted = 1;
    face.visible = 0;
    if (redrawNow) redraw(true);
}

void PopupListWControl::unhighlight() {
    highlighted = 0;
    face.visible = 1;
}

void PopupListWControl::ensureTextColumn() {
    if (list->findColumn(ListWControl::kTextKey, 1)) return;
    auto* prototype = new TextWControl(nullptr, {0, 0, 1, 1}, "", true);
    prototype->pointSize = kFacePointSize;
    list->addColumn(ListWControl::kTextKey, kTextColumnWidth, prototype);
}

// The cast relies on the cells under kTextKey being TextWControl objects, like the prototype given
// in ensureTextColumn().
TextWControl* PopupListWControl::textCell(int row) const {
    const int column = textColumn ? textColumn : list->findColumn(ListWControl::kTextKey, 1);
    if (column == 0) return nullptr;
    return static_cast<TextWControl*>(list->cellAt(ListWControl::kTextKey, column, row));
}

std::string PopupListWControl::rowText(int row) const {
    char text[kMenuTextLimit + 1] = {};
    if (const TextWControl* cell = textCell(row)) cell->getText(text, sizeof text);
    return text;
}

// Appends after the rows already present: with 3 rows in the list, the first menu item lands in
// row 4.
bool PopupListWControl::fillFromMenu(int menuId) {
    HMENU menu = LoadMenu(menuId);
    if (!menu) return false;
    HMENU items = GetSubMenu(menu, 0);
    const int n = items ? GetMenuItemCount(items) : 0;
    ensureTextColumn();
    const int first = list->rowCount;
    if (n > 0 && list->insertRows(first, n, 0)) {
        for (int i = 0; i < n; ++i) {
            char text[kMenuTextLimit + 1] = {};
            GetMenuString(items, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (TextWControl* cell = textCell(first + i + 1)) cell->setText(text, false);
        }
    }
    // Destroying the loaded menu destroys its submenus too, so items needs no call of its own.
    DestroyMenu(menu);
    return n > 0;
}

void PopupListWControl::clearRows() { list->clearRows(); }

void PopupListWControl::appendRow(int value, const std::string& text) {
    ensureTextColumn();
    if (!list->insertRow(list->rowCount, value)) return;
    if (TextWControl* cell = textCell(list->rowCount)) cell->setText(text.c_str(), false);
}

// The mixed state ends even when no row has the key, and then the earlier row counts as chosen
// again. Nothing is repainted here.
void PopupListWControl::selectKey(int key) {
    unhighlight();
    if (const int row = rowOfValue(key)) selectedRow = row;
}

int PopupListWControl::chosenValue() const { return highlighted ? -1 : rowValue(selectedRow); }

void PopupListWControl::draw(bool erase) {
    if (!visible) return;
    beginDraw();
    ::Region saved(window);
    saveClip(saved);
    if (clipToRect(*this, rect)) {
        if (erase) eraseRect(rect);
        if (textColumn == 0) textColumn = list->findColumn(ListWControl::kTextKey, 1);
        if (textColumn != 0) {
            const bool showRow = !highlighted && !list->highlighted && selectedRow >= 1 &&
                                 selectedRow <= rowCount();
            char text[kMenuTextLimit + 1] = {};
            if (TextWControl* cell = showRow ? textCell(selectedRow) : nullptr)
                cell->getText(text, sizeof text);
            face.setText(text, false);
        }
        if (enabled) {
            drawBevel(rect.left, rect.top, rect.right, rect.bottom, 0, 0, true);
            // The arrow appears from two rows on, the limit below which choose() refuses to open.
            // Its lines shorten by two pixels each, from right - 12 to right - 3 down to right - 8
            // to right - 7.
            if (rowCount() >= 2) {
                selectPen(kPenBlack, 1, kPenSolid);
                const int y0 = rect.top + (rect.bottom - rect.top - 5) / 2;
                for (int i = 0; i < 5; ++i) {
                    moveTo(rect.right - 12 + i, y0 + i);
                    lineTo(rect.right - 3 - i, y0 + i);
                }
            }
        }
        if (textColumn != 0) {
            if (highlighted)
                face.hide(true);
            else
                face.redraw(false);
        }
    }
    restoreClip(&saved);
    endDraw();
}

// Brings the selected row into view: above the top it becomes the top row;
// below the last visible row the list shows it at the bottom of a full page.
void PopupListWControl::bringIntoView() {
    ListWControl& l = *list;
    const int s = l.selectedRow;
    if (s < 1) return;
    // With 20 rows and 8 visible, row 10 below the view becomes the top row, since 10 + 7 fits in
    // 20. Row 15 would need row 22, so the top becomes 20 - 8 + 1 = 13 and the page stays full.
    if (s < l.topRow)
        l.topRow = s;
    else if (s > l.lastVisibleRow())
        l.topRow = s + l.visibleCount - 1 > l.rowCount ? l.rowCount - l.visibleCount + 1 : s;
    l.topRow = std::max(1, l.topRow);
}

// The pop-up's place on the screen: its bottom-left corner on the face's,
// opening upward; a list of 181 pixels or more gets scroll arrows.
void PopupListWControl::open() {
    Point corner{face.rect.left, face.rect.bottom};
    clientToScreen(&corner);
    const int total = list->totalHeight();
    const bool arrows = total >= kMaxOpenHeight;
    const int height = arrows ? kScrollingHeight : total + 3;
    // Right and bottom are the last pixels of the pop-up: a width of 100 from x = 10 ends at 109.
    // The screen must be saved before anything is drawn over it.
    popup = {corner.x, corner.y - height + 1, corner.x + kOpenWidth - 1, corner.y};
    screenBuffer.save(popup.left, popup.top, popup.right + 1, popup.bottom + 1);
    useDisplayDC();
    setClipRect(popup.left, popup.top, popup.right, popup.bottom);
    eraseRect(popup);
    RectI inner = popup;
    drawRaisedBorder(inner);
    if (arrows) {
        upArea = {inner.left, inner.top, inner.right, inner.top + kArrowArea};
        downArea = {inner.left, inner.bottom - kArrowArea, inner.right, inner.bottom};
        // The rows start 14 pixels below the inner top, while drawArrows() erases only down to 13,
        // so repainting an arrow leaves them alone.
        list->setRect({inner.left, inner.top + kArrowArea - 1, inner.right, inner.bottom - kArrowArea + 1});
    } else {
        upArea = downArea = {0, 0, 1, 1};
        list->setRect(inner);
    }
    if (list->visibleCount == 0 || list->topRow < 1) list->topRow = 1;
    list->layoutRows();
    if (highlighted) {
        list->highlighted = 1;
        list->topRow = 1;
    } else {
        bringIntoView();
    }
    list->draw(highlighted != 0);
    arrowsShown[0] = arrowsShown[1] = false;
    drawArrows();
}

void PopupListWControl::drawArrows() {
    if (upArea.right - upArea.left < 2) return;
    const bool up = list->canScrollUp(), down = list->canScrollDown();
    const int cx = (upArea.left + upArea.right) / 2;
    selectPen(kPenBlack, 1, kPenSolid);
    // An arrow already shown is left alone, so tracking can call this on each pass without
    // repainting it; a strip without an arrow is erased again.
    if (up != arrowsShown[0] || !up) {
        eraseRect({upArea.left, upArea.top, upArea.right, upArea.top + kArrowArea - 2});
        if (up)
            for (int i = 0; i < 5; ++i) {
                moveTo(cx - i, upArea.top + 2 + i);
                lineTo(cx + i + 1, upArea.top + 2 + i);
            }
        arrowsShown[0] = up;
    }
    if (down != arrowsShown[1] || !down) {
        eraseRect({downArea.left, downArea.bottom - kArrowArea + 2, downArea.right, downArea.bottom});
        if (down)
            for (int n = 4; n >= 0; --n) {
                moveTo(cx - n, downArea.bottom - n - 2);
                lineTo(cx + n + 1, downArea.bottom - n - 2);
            }
        arrowsShown[1] = down;
    }
}

// Follows the cursor until the button is released (or found up when the
// release itself was lost): the row under it is selected; leaving the pop-up
// puts the selection of the start back. Nothing happens before the cursor
// leaves the point of the press.
void PopupListWControl::trackChoice(Point press) {
    ListWControl& l = *list;
    const int startRow = l.selectedRow;
    const bool startMixed = l.highlighted != 0;
    capture();
    bool moved = false, restored = false;
    int lastRow = 0;
    for (;;) {
        Point p{};
        cursorPos(&p);
        trackHook(p);
        if (!moved && (p.x != press.x || p.y != press.y)) moved = true;
        int row = 0;
        bool selectable = false;
        // This empty branch holds back the others, so a click without movement closes the list
        // with its selection and mixed state unchanged.
        if (!moved) {
        } else if (strictlyInside(p, upArea) && l.canScrollUp()) {
            // The nearer the outer edge, the faster the scrolling: 3 pixels in waits about 0.05 s
            // per row, 12 pixels in about 0.2 s.
            waitSeconds((p.y - upArea.top) * kScrollWaitPerPixel);
            l.scroll(1, 1);
        } else if (strictlyInside(p, downArea) && l.canScrollDown()) {
            waitSeconds((downArea.bottom - p.y) * kScrollWaitPerPixel);
            l.scroll(1, -1);
        } else if (l.hitCell(p.x, p.y, &row, nullptr, &selectable) && selectable) {
            restored = false;
            // In the mixed state even the row already selected counts as a change, since the flag
            // has to be cleared and the row drawn.
            if (row != lastRow && (row != l.selectedRow || l.highlighted)) {
                l.highlighted = 0;
                const int old = l.selectedRow;
                l.selectedRow = row;
                l.drawRow(old, true);
                l.drawRow(row, true);
            }
            lastRow = row;
        } else if (!hitTest(p, popup) && !restored) {
            restored = true;
            if (l.selectedRow != startRow || (l.highlighted != 0) != startMixed) {
                l.selectedRow = startRow;
                l.highlighted = startMixed ? 1 : 0;
                if (startMixed)
                    l.topRow = 1;
                else
                    bringIntoView();
                l.draw(true);
            }
            // Forgotten so that coming back to the same row selects it again.
            lastRow = 0;
        }
        if (moved) drawArrows();
        if (pollMessage() || !buttonIsDown()) break;
    }
    ReleaseCapture();
}

bool PopupListWControl::choose(bool, int x, int y) {
    // Fewer than two rows leave nothing to choose. The result true says that the list was opened,
    // not that the selection changed.
    if (!enabled || rowCount() < 2) return false;
    Point press{x, y};
    clientToScreen(&press);
    beginDraw();
    open();
    trackChoice(press);
    screenBuffer.restore(true);
    // Drops the clip region open() set on the display context before drawing returns to the
    // window.
    SelectClipRgn(drawingDC(), nullptr);
    useWindowDC();
    // The list's flag is still set when no row was picked from the mixed state, so the control
    // stays mixed. Otherwise the face must become visible again before draw().
    if (list->highlighted) {
        list->highlighted = 0;
        highlight(false);
    } else {
        unhighlight();
    }
    draw(true);
    endDraw();
    return true;
}
