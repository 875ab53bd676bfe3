/*
 * Draws a colour button and runs the pop-up grid from which its colour is picked. pick does the
 * whole interaction in one call: it saves the screen, draws the grid on the display, follows the
 * cursor in a message loop, then puts the screen back. The colour field is shared by drawing,
 * marking and picking, and a cell's index is also its colour number. ColorWControl overrides draw,
 * so the redraws during a pick also update its partner field.
 */
#include "ui/controls/palette_controls.h"

#include <cstdio>
#include <cstring>

#include "desktop/dialog.h"
#include "desktop/messages.h"
#include "planview/drawing_primitives.h"
#include "ui/controls/popup_placement.h"

using namespace desktop;

PaletteWControl::PaletteWControl(HWND w, const RectI& r, const RectI& swatchRect, int cols, int rowCount,
                                 int cw, int ch, int count, int paletteId)
    : grid(count, cols, rowCount, cw - 1, ch - 1, 1, 1, 0, 0) {
    // Stored before setRect, which derives swatch from it.
    swatchSpec = swatchRect;
    setRect(r);
    columns = cols;
    rows = rowCount;
    // The given cell size includes the one-pixel gap, so 16 becomes a 15-pixel cell plus 1.
    cellWidth = cw - 1;
    cellHeight = ch - 1;
    colourCount = count;
    // The margin follows the swatch's inset: a top of 5 gives 4, while a top of 12 gives 11, which
    // is out of range and becomes 3.
    margin = swatchSpec.top - 1;
    if (margin < 3 || margin > 8) margin = 3;
    colour = 1;
    init(w);
    loadPaletteResource(paletteId);
    grid.place(cellWidth, cellHeight, 1, 1, margin + 1, margin + 1);
    popupOpen = false;
}

// Moves the swatch with the button, one pixel larger at left and top for its frame: a spec of 4,
// 4, 20, 20 in a button at 100, 50 gives 103, 53, 120, 70.
void PaletteWControl::setRect(const RectI& r) {
    rect = r;
    swatch = {swatchSpec.left - 1 + r.left, swatchSpec.top - 1 + r.top, swatchSpec.right + r.left,
              swatchSpec.bottom + r.top};
}

void PaletteWControl::draw(bool) {
    if (!visible) return;
    beginDraw();
    drawBevel(rect.left, rect.top, rect.right, rect.bottom, 0, popupOpen ? 1 : 0, enabled != 0);
    if (highlighted) {
        fillPattern(swatch);
        selectPen(1, 1, kPenSolid);
        frameRect(swatch.left, swatch.top, swatch.right, swatch.bottom);
    } else {
        selectPen(enabled ? 1 : kPenLightGrey, 1, kPenSolid);
        frameRect(swatch.left, swatch.top, swatch.right, swatch.bottom);
        if (enabled) {
            setFillColor(colour);
            fillSysColor({swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1});
        }
    }
    selectPen(1, 1, kPenSolid);
    endDraw();
}

void PaletteWControl::placePopup() {
    // Eight columns of 15-pixel cells with a margin of 3 give 8 * 16 + 6 + 1 = 135.
    const int w = (cellWidth + 1) * columns + 2 * margin + 1;
    const int h = (cellHeight + 1) * rows + 2 * margin + 1;
    RectI screen{};
    screenRect(&screen);
    Point tl{rect.left, rect.top}, br{rect.right, rect.bottom};
    clientToScreen(&tl);
    clientToScreen(&br);
    const RectI onScreen = shiftOntoScreen({tl.x, tl.y, br.x, br.y}, screen);
    popup = placeColourPopup(onScreen, w, h, margin, extraWidth, screen, &placement);
}

void PaletteWControl::drawCell(int index) {
    RectI cell{};
    bool inUse = false;
    if (!grid.cellRect(index, &cell, &inUse) || index < 1) return;
    if (!inUse) {
        eraseRect(cell);
        return;
    }
    selectPen(1, 1, kPenSolid);
    frameRect(cell.left - 1, cell.top - 1, cell.right, cell.bottom);
    setFillColor(index);
    fillSysColor({cell.left, cell.top, cell.right - 1, cell.bottom - 1});
}

void PaletteWControl::markCell(int index) {
    RectI cell{};
    bool inUse = false;
    if (index < 1 || !grid.cellRect(index, &cell, &inUse)) return;
    // Putting back the unmarked grid removes the previous mark. The new box reaches 4 pixels past
    // the cell and erases it, so the cell is drawn again on top.
    popupImage.restore(false);
    RectI mark{cell.left - 4, cell.top - 4, cell.right + 4, cell.bottom + 4};
    eraseRect({mark.left, mark.top, mark.right - 1, mark.bottom - 1});
    drawRaisedBorder(mark);
    drawCell(index);
}

bool PaletteWControl::pick(bool, int, int) {
    unhighlight();
    beginDraw();
    // Set before draw, which shows the button pressed while this is true.
    popupOpen = true;
    draw(false);
    placePopup();
    underPopup.save(popup.left, popup.top, popup.right, popup.bottom);
    useDisplayDC();
    setClipRect(popup.left, popup.top, popup.right, popup.bottom);
    eraseRect(popup);
    RectI frame = popup;
    drawRaisedBorder(frame);
    // The grid now lies in screen coordinates, so the cursor position can be tested without
    // conversion.
    grid.place(cellWidth, cellHeight, 1, 1, popup.left + margin + 1, popup.top + margin + 1);
    for (int i = 1; i <= columns * rows; ++i) drawCell(i);
    // Taken after the cells are drawn but before the first mark, because markCell relies on an
    // image without one.
    popupImage.save(popup.left, popup.top, popup.right, popup.bottom);
    markCell(colour);
    // Letting go outside the grid ends with this colour.
    const int before = colour;
    bool onGrid = true;
    capture();
    while (!pollMessage()) {
        Point p{};
        cursorPos(&p);
        int index = 0;
        if (grid.cellAt(p.x, p.y, &index)) {
            onGrid = true;
            if (index != colour) {
                colour = index;
                markCell(colour);
                // The button belongs to the window and the grid to the display, so the target is
                // switched for this draw and back again for the next markCell.
                useWindowDC();
                draw(false);
                useDisplayDC();
                colourChanged();
            }
        } else if (onGrid) {
            // Makes this branch run once per departure, not on each pass while the cursor stays
            // outside.
            onGrid = false;
            markCell(before);
            useWindowDC();
            draw(false);
            useDisplayDC();
            colourChanged();
            colour = before;
        }
    }
    ReleaseCapture();
    popupImage.release();
    underPopup.restore(true);
    // The clip is removed while the display is still the drawing target, before the switch back to
    // the window.
    SelectClipRgn(drawingDC(), nullptr);
    useWindowDC();
    popupOpen = false;
    redraw(true);
    endDraw();
    return true;
}

ColorWControl::ColorWControl(HWND w, const RectI& outerRect, const RectI& r, const RectI& swatchRect, int cols,
                             int rowCount, int cw, int ch, int count, int paletteId, int partner)
    : PaletteWControl(w, r, swatchRect, cols, rowCount, cw, ch, count, paletteId), partnerId(partner) {
    extraWidth = outerRect.right - outerRect.left;
}

void ColorWControl::draw(bool erase) {
    beginDraw();
    PaletteWControl::draw(erase);
    if (!highlighted) {
        selectPen(colour, 1, kPenSolid);
        // Two adjacent lines form a bar two pixels wide.
        for (int x : {rect.left + 6, rect.left + 7}) {
            moveTo(x, rect.top + 3);
            lineTo(x, rect.bottom - 3);
        }
        char text[16];
        // The width matches the digits, so 7 gives "7" and 12 gives "12" without padding.
        std::snprintf(text, sizeof text, "%-*d", colour > 9 ? 2 : 1, static_cast<int>(colour));
        HWND dialog = GetParent(window);
        SetDlgItemText(dialog, partnerId, text);
        if (HWND partner = GetDlgItem(dialog, partnerId)) {
            // Right-arrow presses put the partner's caret at the end.
            const int n = static_cast<int>(std::strlen(text)) + 1;
            for (int i = 0; i < n; ++i) SendMessage(partner, WM_KEYDOWN, VK_RIGHT, 0);
            // Paints the field at once, so the number keeps up while pick's loop is running.
            UpdateWindow(partner);
        }
    }
    endDraw();
}
