/*
 * Runs the layers dialog and its two name dialogs. Opening fills one list row per layer, and the
 * clicks, additions, renames and deletions that follow change only those rows, apart from the
 * on/off memory of the terrain layers, which is updated at once in the document and put back on
 * Cancel. OK walks the rows, writes each kept one to the layer table, and removes the deleted
 * layers together at the end. The name dialogs hand their result over in g_nameBuffer, which has
 * to be used before the next name dialog clears it. A row's value is its layer id, and that ties
 * the switches, the buttons and the storing together.
 */
#include "ui/layer_dialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "desktop/window.h"
#include "io/import_messages.h"
#include "database/document_record.h"
#include "database/layer_removal.h"
#include "database/layers.h"
#include "database/selection.h"
#include "planview/active_view.h"
#include "platform/alerts.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/simple_controls.h"
#include "ui/property_bar.h"

namespace {

constexpr int kLayersDialogId = 1118;
constexpr int kNewNameDialogId = 1119;
constexpr int kRenameDialogId = 1120;
constexpr int kDialogLevel = 2;

// Layers dialog.
constexpr int kLayerListId = 106;
constexpr int kAddButton = 107;
constexpr int kDeleteButton = 108;
constexpr int kRenameButton = 109;
// Name dialogs.
constexpr int kNameEdit = 104;
constexpr int kNewNameEdit = 106;

// The columns of the list and the two states of a switch.
constexpr int kVisibleColumn = 1;
constexpr int kLockColumn = 2;
constexpr int kNameColumn = 3;
constexpr int kSwitchColumns[] = {kVisibleColumn, kLockColumn};
constexpr int kStateOn = 1;   // visible, or unlocked
constexpr int kStateOff = 2;  // hidden, or locked
constexpr int kSwitchWidth = 25;
constexpr int kNameColumnTrim = 85;
constexpr int kRowHeight = 14;
constexpr int kListFontSize = 8;
constexpr int kVisiblePictures[] = {12006, 12005};
constexpr int kLockPictures[] = {12008, 12007};

// The terrain layers: 112 holds 113 and 114; 113 holds 100 and 114 holds 101.
constexpr int kFirstDefaultLayer = 100;
constexpr int kPointsChildLayer = 100;
constexpr int kContourChildLayer = 101;
constexpr int kLastRenameOnlyDefault = 103;
constexpr int kFirstDeletableLayer = 115;
// The order of the remembered states in LayerGroupMemory.
constexpr int kRememberedLayers[LayerGroupMemory::kTerrainChildren] = {kPointLayer, kContourLayer,
                                                                       kPointsChildLayer, kContourChildLayer};
constexpr int kDeleteLayerQuestion = 2133;
constexpr int kNameTakenMessage = 2137;
constexpr int kNameOfDeletedLayerMessage = 2138;
constexpr int kYesNo = 1;
constexpr int kOkOnly = 2;
constexpr int kRefusalBeep = 1;

// The name of a new layer or the new name of one, as a layer record holds it.
std::string g_nameBuffer;
// The dialog procedure receives only the dialog and the event, so the name to offer reaches
// renameLayerProc through this variable.
std::string g_currentName;
bool g_nameCancelled = false;

// The box of the running layers dialog, which owns the name dialogs.
desktop::HWND g_layersBox = nullptr;

// The layer id the next added row gets.
int g_nextLayerId = 0;

// The states (visible, lock) of layers 100 and 101 for the time their parent
// holds them switched off, kept for the program run.
bool g_childStatesRead = false;
// Indexed by childSlot, then columnSlot: [0][1] is the lock state of layer 100. Layers without a
// row keep the "on" given here.
int g_childStates[2][2] = {{kStateOn, kStateOn}, {kStateOn, kStateOn}};

// Anything other than 100 lands in slot 1, so callers must pass only 100 or 101.
int childSlot(int layerId) { return layerId == kPointsChildLayer ? 0 : 1; }
int columnSlot(int column) { return column == kVisibleColumn ? 0 : 1; }

ScrollListWControl* scrollListOf(int dialog) {
    return static_cast<ScrollListWControl*>(getItemObject(dialog, kLayerListId));
}

BitmapStripWControl* switchCell(ListWControl& list, int column, int row) {
    return static_cast<BitmapStripWControl*>(list.cellAt(ListWControl::kPictureKey, column, row));
}
TextWControl* nameCell(ListWControl& list, int row) {
    return static_cast<TextWControl*>(list.cellAt(ListWControl::kTextKey, kNameColumn, row));
}

// The state of a layer's switch; 0 when the layer has no row.
int switchState(ListWControl& list, int column, int layerId) {
    // The 0 for a missing row is also the "unset" value of the group memory, so it must stay
    // distinct from both switch states.
    BitmapStripWControl* cell = switchCell(list, column, list.rowOfValue(layerId));
    return cell ? cell->current : 0;
}
void setSwitchState(ListWControl& list, int column, int layerId, int state) {
    if (BitmapStripWControl* cell = switchCell(list, column, list.rowOfValue(layerId))) cell->current = state;
}
void enableSwitch(ListWControl& list, int column, int layerId, bool on) {
    BitmapStripWControl* cell = switchCell(list, column, list.rowOfValue(layerId));
    if (!cell) return;
    if (on)
        cell->enable(false);
    else
        cell->disable(false);
}

std::string rowName(ListWControl& list, int row) {
    TextWControl* cell = nameCell(list, row);
    if (!cell) return {};
    // One byte more than the text length makes room for the terminating zero; the resize below
    // cuts the string back to the text itself.
    std::string name(static_cast<std::size_t>(cell->length) + 1, '\0');
    cell->getText(name.data(), static_cast<int>(name.size()));
    name.resize(std::strlen(name.c_str()));
    return name;
}

// The row other than `except` that has exactly that name (deleted rows keep
// their names until OK); 0 when none has.
int rowNamed(ListWControl& list, const std::string& name, int except) {
    // Rows count from 1, which leaves 0 free to mean "none" in the result and "leave out no row"
    // in `except`. The comparison is exact, so "Roads" and "roads" are different names.
    for (int row = 1; row <= list.rowCount; ++row)
        if (row != except && rowName(list, row) == name) return row;
    return 0;
}

// A name the list already holds is refused with the refusal beep and a word
// on why: taken by a layer, or by one deleted but kept until OK.  True when
// the name was refused.
bool refuseTakenName(ListWControl& list, const std::string& name, int except) {
    const int row = rowNamed(list, name, except);
    if (row == 0) return false;
    beepTimes(kRefusalBeep);
    const int message = list.isRowMarked(row) ? kNameOfDeletedLayerMessage : kNameTakenMessage;
    showMessageBox(kOkOnly, importMessageText(message, name).c_str());
    return true;
}

void setupColumns(ListWControl& list, desktop::HWND window) {
    // The order in which columns are added gives them their numbers: visible first, lock second,
    // name third, matching the column constants.
    for (const int* pictures : {kVisiblePictures, kLockPictures}) {
        auto* strip = new BitmapStripWControl(window, {0, 0, 1, 1});
        strip->addBitmap(pictures[0]);
        strip->addBitmap(pictures[1]);
        list.addColumn(ListWControl::kPictureKey, kSwitchWidth, strip);
    }
    auto* label = new TextWControl(window, {0, 0, 1, 1}, "", true);
    label->pointSize = kListFontSize;
    if (uiFontFace[0] != '\0') label->faceName = uiFontFace;
    // The name column takes the list width less the trim: a list 300 wide gives it 215, next to
    // two switch columns of 25.
    list.addColumn(ListWControl::kTextKey, (list.rect.right - list.rect.left) - kNameColumnTrim, label);
    list.setRowHeight(kRowHeight);
}

// A row at the end of the list for a layer with its switch states and name.
int appendRow(ListWControl& list, int layerId, int visibleState, int lockState, const char* name) {
    list.insertRow(list.rowCount, layerId);
    // Read after the insertion, the count is the number of the new last row.
    const int row = list.rowCount;
    if (BitmapStripWControl* cell = switchCell(list, kVisibleColumn, row)) cell->current = visibleState;
    if (BitmapStripWControl* cell = switchCell(list, kLockColumn, row)) cell->current = lockState;
    if (TextWControl* cell = nameCell(list, row)) cell->setText(name, false);
    return row;
}

void fillRows(ListWControl& list) {
    for (int i = 0; currentDocument && i < currentDocument->layers.count; ++i) {
        LayerRecord layer;
        if (!getLayerAt(&layer, i)) continue;
        char name[LayerNameBytes] = {};
        // Copying one byte less than the record's field into a zeroed buffer keeps the name
        // terminated even when the field is full.
        std::memcpy(name, layer.name, sizeof layer.name - 1);
        // The lock switch runs opposite to the record's flag: a locked layer shows state 2, an
        // unlocked one state 1. storeRow turns it round again.
        appendRow(list, layer.id, layer.visible ? kStateOn : kStateOff, layer.locked ? kStateOff : kStateOn,
                  name);
    }
    // The general layer can be neither hidden nor locked.
    for (int column : kSwitchColumns) enableSwitch(list, column, kGeneralLayer, false);
}

void readChildStates(ListWControl& list) {
    for (int layer : {kPointsChildLayer, kContourChildLayer})
        for (int column : kSwitchColumns)
            if (const int state = switchState(list, column, layer))
                g_childStates[childSlot(layer)][columnSlot(column)] = state;
}

// Fills the memory's unset states from the rows and takes the snapshots.
void initGroupMemory(ListWControl& list, LayerGroupMemory& memory) {
    // The memory belongs to the document and outlives the dialog, so only entries still 0 are
    // taken from the rows; the others hold states remembered earlier. The snapshot has one slot
    // more than the four layers, and its last one keeps lastSeenModel for Cancel.
    for (int column : kSwitchColumns) {
        LayerGroupMemory::Column& m = memory.columns[columnSlot(column)];
        for (int k = 0; k < LayerGroupMemory::kTerrainChildren; ++k)
            if (m.remembered[k] == 0) m.remembered[k] = switchState(list, column, kRememberedLayers[k]);
        if (m.lastSeenModel == 0) m.lastSeenModel = m.remembered[0];
        for (int k = 0; k < LayerGroupMemory::kTerrainChildren; ++k) m.snapshot[k] = m.remembered[k];
        m.snapshot[LayerGroupMemory::kTerrainChildren] = m.lastSeenModel;
    }
}

void restoreGroupMemory(LayerGroupMemory& memory) {
    for (LayerGroupMemory::Column& m : memory.columns) {
        for (int k = 0; k < LayerGroupMemory::kTerrainChildren; ++k) m.remembered[k] = m.snapshot[k];
        m.lastSeenModel = m.snapshot[LayerGroupMemory::kTerrainChildren];
    }
}

// A parent switched off keeps its children's switches disabled.
void disableHeldSwitches(ListWControl& list) {
    // fillRows brings in only the states, so the disabling that goes with a switched-off parent
    // has to be applied again at each opening.
    for (int column : kSwitchColumns) {
        if (switchState(list, column, kTerrainModelLayer) == kStateOff) {
            enableSwitch(list, column, kPointLayer, false);
            enableSwitch(list, column, kContourLayer, false);
        }
        if (switchState(list, column, kPointLayer) == kStateOff) {
            enableSwitch(list, column, kPointsChildLayer, false);
            enableSwitch(list, column, kContourChildLayer, false);
        }
    }
}

void updateButtons(int dialog, ListWControl& list) {
    // Layers 100 to 103 and 112 to 114 may be renamed but not deleted, and the general layer
    // neither. Layer 102 therefore leaves only Rename enabled, while layer 115 leaves both.
    const int id = list.rowValue(list.selectedRow);
    const bool renameOnly = (id >= kFirstDefaultLayer && id <= kLastRenameOnlyDefault) ||
                            (id >= kTerrainModelLayer && id <= kContourLayer);
    const bool fixed = id == kGeneralLayer;
    enableItem(dialog, kDeleteButton, !renameOnly && !fixed);
    enableItem(dialog, kRenameButton, !fixed);
}

// Layer 113 (114) switched in a column gives its child 100 (101) back its own
// state, or holds it switched off.
void followPointOrContourLayer(ListWControl& list, int parent) {
    const int child = parent == kPointLayer ? kPointsChildLayer : kContourChildLayer;
    // Both columns are gone through whichever one was clicked. With 113 hidden but unlocked, layer
    // 100 gets state 2 and a disabled switch in the visible column, and its own lock state from
    // g_childStates in the other.
    for (int column : kSwitchColumns) {
        const bool on = switchState(list, column, parent) == kStateOn;
        setSwitchState(list, column, child,
                       on ? g_childStates[childSlot(child)][columnSlot(column)] : kStateOff);
        enableSwitch(list, column, child, on);
    }
}

// Layer 112 switched in a column: switching it off remembers and switches off
// the four layers below it; switching it on gives them back.
void followTerrainModelLayer(ListWControl& list, LayerGroupMemory& memory) {
    for (int column : kSwitchColumns) {
        LayerGroupMemory::Column& m = memory.columns[columnSlot(column)];
        const int state = switchState(list, column, kTerrainModelLayer);
        // A column whose state has not changed must be skipped. If 112 is hidden and then also
        // locked, the visible column is still off; running it again would remember the four
        // switched-off states and lose the real ones.
        if (state == m.lastSeenModel) continue;
        if (state == kStateOn) {
            for (int k = 0; k < 2; ++k) {
                setSwitchState(list, column, kRememberedLayers[k], m.remembered[k]);
                enableSwitch(list, column, kRememberedLayers[k], true);
            }
            // Slots 2 and 3 are the children of slots 0 and 1, so k - 2 finds the parent: 100
            // looks at 113, 101 at 114. The parents are restored in the loop above because their
            // switches are read here.
            for (int k = 2; k < LayerGroupMemory::kTerrainChildren; ++k) {
                const int parent = kRememberedLayers[k - 2];
                // A child comes back only when its parent is on in both columns; a parent that is
                // hidden or locked goes on holding it.
                if (switchState(list, kVisibleColumn, parent) != kStateOn ||
                    switchState(list, kLockColumn, parent) != kStateOn)
                    continue;
                setSwitchState(list, column, kRememberedLayers[k], m.remembered[k]);
                enableSwitch(list, column, kRememberedLayers[k], true);
            }
        } else {
            for (int k = 0; k < LayerGroupMemory::kTerrainChildren; ++k) {
                // The state has to be read before the next line overwrites it with "off".
                m.remembered[k] = switchState(list, column, kRememberedLayers[k]);
                setSwitchState(list, column, kRememberedLayers[k], kStateOff);
                enableSwitch(list, column, kRememberedLayers[k], false);
            }
        }
        m.lastSeenModel = state;
    }
}

void listClicked(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s || !currentDocument) return;
    ListWControl& list = s->list;
    const int id = list.rowValue(list.selectedRow);
    // A click on 100 or 101 is recorded as the layer's own state, which followPointOrContourLayer
    // later gives back when the parent is switched on.
    if (id == kPointsChildLayer || id == kContourChildLayer)
        for (int column : kSwitchColumns)
            g_childStates[childSlot(id)][columnSlot(column)] = switchState(list, column, id);
    if (id == kPointLayer || id == kContourLayer) followPointOrContourLayer(list, id);
    if (id >= kTerrainModelLayer && id <= kContourLayer) {
        followTerrainModelLayer(list, currentDocument->layerGroups);
        s->draw(true);
    }
    // Runs for every click, since a click may have moved the selection to a layer with other
    // permissions.
    updateButtons(dialog, list);
}

void addLayer(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s || !currentDocument || !runNewLayerDialog()) return;
    ListWControl& list = s->list;
    if (g_nameBuffer.empty()) {
        beepTimes(kRefusalBeep);
        return;
    }
    if (refuseTakenName(list, g_nameBuffer, 0)) return;
    // Ids count on from the document's next id, so two added rows get, say, 120 and 121. They tell
    // the rows apart in the list; storeRow appends a layer when it finds none with the row's id.
    const int row = appendRow(list, g_nextLayerId++, kStateOn, kStateOn, g_nameBuffer.c_str());
    list.selectedRow = row;
    s->scrollRowIntoView(row);
    s->draw(true);
    updateButtons(dialog, list);
}

void deleteLayer(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s) return;
    ListWControl& list = s->list;
    const int row = list.selectedRow;
    // A selectedRow of 0 or beyond the last row means there is nothing to delete. The limit of 115
    // keeps the terrain layers 112 to 114 and all lower ids from being deleted.
    if (row < 1 || row > list.rowCount || list.rowValue(row) < kFirstDeletableLayer) {
        beepTimes(kRefusalBeep);
        return;
    }
    // Row numbers start at 1 but the vector at 0, so row 3 is rows[2]. The row is only disabled
    // and marked here; it stays in the list, and its name stays taken, until OK.
    for (ListCell& cell : list.rows[static_cast<std::size_t>(row - 1)].cells)
        if (cell.control) cell.control->disable(false);
    list.markRow(row);
    // The lower bound of 1 keeps a selectedRow of 0 from being used as a row number.
    s->scrollRowIntoView(std::max(1, list.selectedRow));
    s->draw(true);
    updateButtons(dialog, list);
}

void renameLayer(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s) return;
    ListWControl& list = s->list;
    const int row = list.selectedRow;
    if (row < 1 || row > list.rowCount || list.rowValue(row) == kGeneralLayer) {
        beepTimes(kRefusalBeep);
        return;
    }
    if (!runRenameLayerDialog(rowName(list, row).c_str())) return;
    // The row itself is left out of the search, so confirming the unchanged name is not refused as
    // taken.
    if (refuseTakenName(list, g_nameBuffer, row)) return;
    nameCell(list, row)->setText(g_nameBuffer.c_str(), false);
    s->draw(true);
}

// Writes one row back to the layer table. A deleted row of an existing layer
// is added to the layers to remove when the user agreed (asked once per OK:
// *deleteAnswer 0 until then).
void storeRow(ListWControl& list, int row, int* deleteAnswer, std::vector<std::int32_t>& removed) {
    const int id = list.rowValue(row);
    const int index = layerIndexById(id);
    LayerRecord record;
    // An existing record is loaded first and then changed, so whatever else it holds is written
    // back as it was. A new layer starts from initLayerRecord instead.
    const bool exists = index >= 0 && getLayerAt(&record, index);
    if (!exists) initLayerRecord(&record);
    if (list.isRowMarked(row)) {
        // A layer added and deleted in the same session was never in the table, so there is
        // nothing to remove and no question to ask.
        if (!exists) return;
        // The first answer counts for all deleted rows. After any answer but yes the layers stay,
        // and since the function returns here, their switch and name changes are not stored
        // either.
        if (*deleteAnswer == 0) *deleteAnswer = alertQuestion(kYesNo, kDeleteLayerQuestion);
        if (*deleteAnswer == kAnswerYes) removed.push_back(id);
        return;
    }
    // A child held by its parent is stored with the "off" state it shows, so the table alone does
    // not tell what its own state was; the remembered states do.
    record.visible = switchState(list, kVisibleColumn, id) == kStateOn ? 1 : 0;
    record.locked = switchState(list, kLockColumn, id) != kStateOn ? 1 : 0;
    const std::string name = rowName(list, row);
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
    if (exists)
        setLayerRecord(&record, id);
    else
        appendLayer(&record);
}

// The layers deleted in the list go together, as one operation that Edit >
// Undo takes back with the items on them.
void storeLayers(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s) return;
    int deleteAnswer = 0;
    std::vector<std::int32_t> removed;
    // Ids are only collected during this walk, and removal starts after the last row, so no layer
    // is taken out while rows are still being matched with the table.
    for (int row = 1; row <= s->list.rowCount; ++row) storeRow(s->list, row, &deleteAnswer, removed);
    removeLayers(removed);
    // The property bar is refilled after the removal so that its list reflects the final table.
    // The selection is trimmed last, because the stored switches may have hidden or locked layers
    // with selected items.
    if (PropertyBar* bar = currentPropertyBar()) bar->fillLayerList();
    deselectHiddenItems();
    deselectLockedItems();
}

void initLayersDialog(int dialog) {
    ScrollListWControl* s = scrollListOf(dialog);
    if (!s || !currentDocument) return;
    ListWControl& list = s->list;
    // Remembered so that the name dialogs open over this box and not over the main frame.
    g_layersBox = desktop::GetParent(getItemWindow(dialog, kLayerListId));
    setupColumns(list, s->window);
    fillRows(list);
    // Read from the rows only once per run. At a later opening layers 100 and 101 may have been
    // stored as held off, and reading them again would replace their own states with "off".
    if (!g_childStatesRead) {
        readChildStates(list);
        g_childStatesRead = true;
    }
    // Needs the rows from fillRows, since unset memory entries are taken from their switches.
    initGroupMemory(list, currentDocument->layerGroups);
    disableHeldSwitches(list);
    g_nextLayerId = currentDocument->layers.nextId;
    updateButtons(dialog, list);
}

// Reads the typed name into the buffer; an empty name is refused.
int acceptName(int dialog, int edit) {
    char name[LayerNameBytes] = {};
    getItemText(dialog, edit, name, sizeof name);
    if (name[0] == '\0') {
        beepTimes(kRefusalBeep);
        // Keeps the dialog open for another try and leaves the buffer as it was.
        return 1;
    }
    g_nameBuffer = name;
    return 0;
}

int nameDialogItem(int dialog, int item, int edit) {
    if (item == kOkId) return acceptName(dialog, edit);
    if (item == kCancelId) {
        g_nameCancelled = true;
        return 0;
    }
    return 1;
}

bool runNameDialog(int dialogId, DialogProcedure procedure) {
    // Both results are reset first, so a name or a Cancel left from an earlier dialog cannot be
    // taken for this one's.
    g_nameBuffer.clear();
    g_nameCancelled = false;
    const int dialog = OpenDialog(dialogId, kDialogLevel);
    if (!dialog) return false;
    // The box handle is checked in case the layers dialog is not open; the frame window then
    // becomes the owner.
    desktop::HWND owner = g_layersBox && desktop::IsWindow(g_layersBox) ? g_layersBox : frameWindow;
    const std::intptr_t closedWith = RunDialog(dialog, procedure, owner);
    CloseDialog(dialog);
    // Cancel also closes the dialog through a 0 from the procedure, so the flag is tested along
    // with the closing item.
    return closedWith == kOkId && !g_nameCancelled;
}

}  // namespace

int layersDialogProc(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        initLayersDialog(dialog);
        return 1;
    }
    // The result steers the dialog: 0 closes it, 1 keeps it open.
    switch (event->itemId) {
    case kOkId:
        storeLayers(dialog);
        return 0;
    case kCancelId:
        // The rows vanish with the dialog, but the clicks changed the group memory in the document
        // itself, so that has to be put back.
        if (currentDocument) restoreGroupMemory(currentDocument->layerGroups);
        return 0;
    case kLayerListId:
        listClicked(dialog);
        return 1;
    case kAddButton:
        addLayer(dialog);
        return 1;
    case kDeleteButton:
        deleteLayer(dialog);
        return 1;
    case kRenameButton:
        renameLayer(dialog);
        return 1;
    default:
        return 1;
    }
}

int newLayerProc(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        focusItem(dialog, kNameEdit);
        return 1;
    }
    return nameDialogItem(dialog, event->itemId, kNameEdit);
}

int renameLayerProc(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        setItemText(dialog, kNameEdit, g_currentName.c_str());
        // The first field shows the old name for reference only; the new one is typed into the
        // second, where the selected text is replaced by the first key pressed.
        enableItem(dialog, kNameEdit, false);
        setItemText(dialog, kNewNameEdit, g_currentName.c_str());
        focusItem(dialog, kNewNameEdit);
        selectItemText(dialog, kNewNameEdit);
        return 1;
    }
    return nameDialogItem(dialog, event->itemId, kNewNameEdit);
}

bool runNewLayerDialog() { return runNameDialog(kNewNameDialogId, newLayerProc); }

bool runRenameLayerDialog(const char* currentName) {
    g_currentName = currentName ? currentName : "";
    return runNameDialog(kRenameDialogId, renameLayerProc);
}

const char* layerNameBuffer() { return g_nameBuffer.c_str(); }

void runLayersDialog() {
    if (!currentDocument) return;
    if (const int dialog = OpenDialog(kLayersDialogId, kDialogLevel)) {
        RunDialog(dialog, layersDialogProc, frameWindow);
        CloseDialog(dialog);
        // The window is gone after CloseDialog, so the handle must not be offered as an owner any
        // more.
        g_layersBox = nullptr;
    }
    // Reached after OK, after Cancel and also when the dialog could not be opened.
    redrawActiveView(1);
}
