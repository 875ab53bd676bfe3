/*
 * Moves values between item settings dialogs and their controls, and strips from an apply record
 * what the selection already shares. The layer functions find their list through one checked
 * lookup and store each layer's id as its row value, so a selected row leads straight back to its
 * layer.
 */
#include "ui/selection_attribute_record.h"

#include <algorithm>
#include <cstring>

#include "app/frame.h"
#include "database/document_record.h"
#include "records/item_records.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "desktop/window.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/simple_controls.h"
#include "ui/dialog_manager.h"

namespace {

constexpr int kHighestListedLineType = 5;
constexpr int kLayerRowHeight = 14;
constexpr int kLayerColumnMargin = 25;
constexpr int kLayerTextPointSize = 8;
constexpr int kRoofRadios[] = {122, 123, 124};

// The window class is compared before the cast because static_cast verifies nothing. A missing
// control or one of another class gives null, which callers treat as having no list.
ScrollListWControl* layerListOf(int dialog, int n) {
    desktop::HWND w = getItemWindow(dialog, n + 100);
    char name[16] = {};
    if (!w || desktop::GetClassName(w, name, sizeof name) <= 0 || std::strcmp(name, "STATICLIST") != 0)
        return nullptr;
    return static_cast<ScrollListWControl*>(getItemObject(dialog, n + 100));
}

}  // namespace

// Both flags must be set for a match. A clear flag in old means the selected items differ, so the
// new value still has to be applied even if the stale value beside that flag happens to be equal.
void dropUnchangedCommon(CommonSettings& now, const CommonSettings& old) {
    if (now.penWidthEqual && old.penWidthEqual && std::fabs(now.penWidth - old.penWidth) <= 1e-8)
        now.penWidthEqual = false;
    if (now.layerEqual && old.layerEqual && now.layer == old.layer) now.layerEqual = false;
    if (now.colourEqual && old.colourEqual && now.colour == old.colour) now.colourEqual = false;
    if (now.lineStyleEqual && old.lineStyleEqual && now.lineStyle == old.lineStyle) now.lineStyleEqual = false;
    if (now.flagsEqual && old.flagsEqual && now.flags == old.flags) now.flagsEqual = false;
}

void fillDialogLayerList(int dialog, int n, std::int32_t layerId) {
    ScrollListWControl* control = layerListOf(dialog, n);
    if (!control) return;
    ListWControl& list = control->list;
    list.clearRows();
    // The column is added only when the list has none, so filling the same list again does not add
    // a second one.
    if (list.columnCount == 0) {
        auto* prototype = new TextWControl(getItemWindow(dialog, n + 100), {0, 0, 1, 1}, "", true);
        if (uiFontFace[0] != '\0') prototype->faceName = uiFontFace;
        prototype->pointSize = kLayerTextPointSize;
        const int width = control->rect.right - control->rect.left - kLayerColumnMargin;
        list.addColumn(ListWControl::kTextKey, std::max(1, width), prototype);
    }
    list.setRowHeight(kLayerRowHeight);
    const LayerTable* layers = currentLayerTable();
    for (int i = 0; layers && i < layers->count; ++i) {
        LayerRecord layer;
        if (!getLayerAt(&layer, i)) continue;
        // The row goes in after the last one, and rowCount then names the new row for the cell
        // lookup below.
        if (!list.insertRow(list.rowCount, layer.id)) break;
        auto* cell = static_cast<TextWControl*>(list.cellAt(ListWControl::kTextKey, 1, list.rowCount));
        if (cell) cell->setText(layer.name, false);
    }
    list.selectedRow = 0;
    list.topRow = 1;
    const int row = layerId != 0 ? list.rowOfValue(layerId) : 0;
    if (row > 0) {
        list.selectedRow = row;
        const int height = list.rect.bottom - list.rect.top;
        const int visible = std::max(1, height / kLayerRowHeight);
        // Scrolls just far enough to make the selection the last visible row: a height of 140
        // shows 10 rows, so row 13 gives top row 4.
        if (row > visible) list.topRow = std::max(1, row - visible + 1);
    }
    control->redraw(true);
}

std::int32_t dialogLayerSelection(int dialog, int n) {
    const ScrollListWControl* control = layerListOf(dialog, n);
    if (!control || control->list.selectedRow < 1) return -1;
    return control->list.rowValue(control->list.selectedRow);
}

int lineTypeToIndex(int lineType) { return lineType >= 1 && lineType <= kHighestListedLineType ? lineType : 0; }

int indexToLineType(int index) { return index >= 1 && index <= kHighestListedLineType ? index : 0; }

void setRoofChoice(int dialog, int value) {
    for (int i = 0; i < 3; ++i) setRadioButton(dialog, kRoofRadios[i], value == i + 1);
}

int getRoofChoice(int dialog) {
    for (int i = 2; i >= 0; --i)
        if (getRadioButton(dialog, kRoofRadios[i]) == 1) return i + 1;
    return 0;
}
