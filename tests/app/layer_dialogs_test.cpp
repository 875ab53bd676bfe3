// The layers dialog and its two name dialogs in the running frame, opened with
// Ctrl+L and worked with keys and clicks on the list while they run modally:
// what reaches the layer table and the property bar on OK, what Cancel and the
// refusals leave alone, and the switches of the terrain layers that follow
// their parent.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "app/tool_palette.h"
#include "database/layers.h"
#include "desktop/beep.h"
#include "desktop/dialog.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/simple_controls.h"
#include "ui/dialog_control_classes.h"
#include "ui/layer_dialogs.h"
#include "ui/property_bar.h"

namespace {

using Steps = std::vector<std::function<void()>>;

// These ids are looked up in whichever dialog is active, so they mean these controls only while
// the layers dialog is in front. The rename dialog uses 106 for its text field.
constexpr int kList = 106, kAdd = 107, kDelete = 108, kRename = 109;
// A beep is recognised by its length alone, so a longer signal is not counted as one of these.
constexpr unsigned kOneBeepMs = 30;

// Returns null when no dialog is active or the active one has no list object under this id. The
// tests use that null as the sign that a name dialog is in front or that the layers dialog has
// closed.
ListWControl* shownList() {
    dt::HWND box = dt::GetActiveWindow();
    dt::HWND w = box ? dt::GetDlgItem(box, kList) : nullptr;
    auto* s = w ? static_cast<ScrollListWControl*>(dialogControlObject(w)) : nullptr;
    return s ? &s->list : nullptr;
}

// A click on a cell of the row showing the layer: the first click selects
// the row, a further one steps a switch.
void clickCell(int layerId, int column) {
    // Must run while the layers dialog is active. A failed ASSERT leaves only this helper; the
    // step that called it goes on.
    ListWControl* list = shownList();
    ASSERT_NE(list, nullptr);
    const int row = list->rowOfValue(layerId);
    // The click goes to a screen position and nothing here scrolls, so the row has to be in view
    // already.
    ASSERT_GE(row, list->topRow);
    ASSERT_LE(row, list->lastVisibleRow());
    // Rows and columns count from 1 but the vectors from 0: row 3, column 2 is rows[2].cells[1].
    const RectI& r =
        list->rows[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(column - 1)].control->rect;
    // Aims at the middle of the cell: edges 10 and 30 give 20, well away from the neighbouring
    // cells.
    dialog_test::clickAt(dt::GetDlgItem(dt::GetActiveWindow(), kList),
                         {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
// Columns 1 and 2 carry the visible and locked switches, so a click on column 3 selects the row
// without stepping either of them.
void selectLayer(int layerId) { clickCell(layerId, 3); }
// Selects the row (when it is not) and steps the switch.
void toggle(int layerId, int column) {
    // A switch steps only on a row that is already selected. An unselected row therefore gets two
    // clicks, one on column 3 and one on the switch; a selected row gets just the second, so the
    // switch steps once either way.
    ListWControl* list = shownList();
    ASSERT_NE(list, nullptr);
    if (list->rowValue(list->selectedRow) != layerId) selectLayer(layerId);
    clickCell(layerId, column);
}
// Reads the number of the picture shown in the cell: 1 for on and 2 for off in the visible column.
// 0 means that the row has no picture in that column. The layers dialog must be active, as the
// list is used unchecked.
int switchOf(int layerId, int column) {
    ListWControl* list = shownList();
    auto* cell = static_cast<BitmapStripWControl*>(
        list->cellAt(ListWControl::kPictureKey, column, list->rowOfValue(layerId)));
    return cell ? cell->current : 0;
}
// False means either a switch that is held or a cell that does not exist, so a test that expects
// false should also check the state with switchOf.
bool switchEnabled(int layerId, int column) {
    ListWControl* list = shownList();
    WControl* cell = list->cellAt(ListWControl::kPictureKey, column, list->rowOfValue(layerId));
    return cell && cell->enabled;
}

dt::HWND listWindow() { return dt::GetDlgItem(dt::GetActiveWindow(), kList); }

// Works a button of the active dialog from the keyboard: focus first, then Return. The key is only
// queued here, so what it causes is to be looked at in a later step.
void press(int id) {
    dt::SetFocus(dt::GetDlgItem(dt::GetActiveWindow(), id));
    dt::injectKeyPress(dt::VK_RETURN);
}
// Ctrl+A selects the name already in the field, so the typed text replaces it instead of being
// added to it.
void typeName(const std::string& text) {
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(text.c_str());
}
void enter() { dt::injectKeyPress(dt::VK_RETURN); }
void escape() { dt::injectKeyPress(dt::VK_ESCAPE); }

// The marker keeps a layer that does not exist apart from one whose name is empty.
std::string layerName(int id) {
    char name[LayerNameBytes] = {};
    return getLayerName(name, id) ? std::string(name) : std::string("<none>");
}

// Counts over the whole log, which SetUp empties, so the result covers everything since the test
// began.
int beepsOf(unsigned ms) {
    int n = 0;
    for (const dt::BeepRecord& b : dt::beepLog())
        if (b.duration == ms) ++n;
    return n;
}

// Steps run inside the modal loop of the dialog, while the test body waits in openLayers. Values
// that exist only while the dialog is up are therefore copied out by a step and checked
// afterwards.
class LayersDialogTest : public DrawingFrameTest {
protected:
    // The logs are emptied after the base SetUp, so that nothing signalled while the frame starts
    // is counted against the test.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
        dt::clearMessageBoxLog();
        dt::clearMessageBoxAnswers();
    }
    // Some tests queue an answer that no box asks for. Left in the queue, it would answer the
    // first box of a later test.
    void TearDown() override {
        dt::clearMessageBoxAnswers();
        DrawingFrameTest::TearDown();
    }

    // Ctrl+L with the steps run one per tick while the dialogs are up.
    void openLayers(Steps steps) {
        // The script has to exist before Ctrl+L is handled, because runSteps does not return until
        // the dialog closes. The last step must therefore close the dialog, and locals captured by
        // reference stay alive for all the steps.
        dialog_test::ModalScript script(std::move(steps));
        dialog_test::pressWith(dt::VK_CONTROL, 'L');
        runSteps();
        // Catches a dialog that closed too early and left steps that never ran; the next check
        // catches the opposite case.
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shownList(), nullptr) << "the layers dialog is still open";
    }

    // Appends straight to the layer table without the dialog and returns the id of the new layer.
    // The id is read from nextId before the append, since the new record takes that number.
    static int addLayer(const char* name) {
        LayerRecord r;
        initLayerRecord(&r);
        std::strncpy(r.name, name, sizeof r.name - 1);
        const int id = currentLayerTable()->nextId;
        appendLayer(&r);
        return id;
    }

    // One line drawn with the line tool, its layer the line defaults' one.
    void drawLineOn(int layerId) {
        // Expects a drawing without lines, so that the new line is record 0, where the tests look
        // for it. The default layer is set after the tool is chosen and before the first click;
        // the line takes its layer from there. Escape ends the tool before a dialog is opened.
        ASSERT_TRUE(toolPalette->selectChild(15, 1, true));
        doc_->record->defaultLine.props.layerId = layerId;
        clickWorld(doc_->window, 0, 0);
        clickWorld(doc_->window, 50, 0);
        ASSERT_EQ(doc_->record->lines.count, 1);
        pressEscape();
    }

    // Both layers deleted in the dialog, Yes to the question, and OK.
    void deleteWithYes(int a, int b) {
        // The answer is queued before the dialog opens, as the question comes up while OK is being
        // handled. One answer is enough, because both deletions are asked about together.
        dt::pushMessageBoxAnswer(dt::IDYES);
        openLayers({[a] { selectLayer(a); }, [] { press(kDelete); }, [b] { selectLayer(b); },
                    [] { press(kDelete); }, [] { press(kOkId); }});
    }

    std::vector<std::string> barRows() {
        // Reads the layer list of the property bar from row 1 to rowCount. When the bar has no
        // such list the result is empty, so a caller has to check for that before using back().
        std::vector<std::string> rows;
        auto* list = static_cast<PopupListWControl*>(doc_->record->propertyBar->findChild(kBarLayer));
        for (int row = 1; list && row <= list->rowCount(); ++row) rows.push_back(list->rowText(row));
        return rows;
    }
};

TEST_F(LayersDialogTest, Dialog1118_ALayerAddedWithKeysReachesTheTableAndThePropertyBar) {
    const int before = currentLayerTable()->count;
    // Taken before the dialog runs: it is the id the new layer will get on OK.
    const int id = currentLayerTable()->nextId;
    // The first Return closes the name dialog, so the OK pressed next belongs to the layers
    // dialog.
    openLayers({[] { press(kAdd); }, [] { dt::injectText("Drainage"); }, enter, [] { press(kOkId); }});
    EXPECT_EQ(currentLayerTable()->count, before + 1);
    EXPECT_EQ(layerName(id), "Drainage");
    EXPECT_TRUE(isLayerVisible(id));
    EXPECT_FALSE(isLayerLocked(id));
    const std::vector<std::string> rows = barRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Drainage");
}

TEST_F(LayersDialogTest, Dialog1118_ANewRowDeletedBeforeOkIsNeverCreated) {
    const int before = currentLayerTable()->count;
    const int id = currentLayerTable()->nextId;
    // The new row is the selected one once its name is entered, so Delete needs no click on the
    // list first.
    openLayers({[] { press(kAdd); }, [] { dt::injectText("Scratch"); }, enter, [] { press(kDelete); },
                [] { press(kOkId); }});
    EXPECT_EQ(currentLayerTable()->count, before);
    EXPECT_EQ(layerIndexById(id), -1);
    // The question is about layers that exist in the table; dropping a row that was never created
    // asks nothing.
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

TEST_F(LayersDialogTest, Dialog1118_DeletingTwoLayersAsksOnceAndNoKeepsBoth) {
    const int a = addLayer("First"), b = addLayer("Second");
    dt::pushMessageBoxAnswer(dt::IDNO);
    openLayers({[a] { selectLayer(a); }, [] { press(kDelete); }, [b] { selectLayer(b); },
                [] { press(kDelete); }, [] { press(kOkId); }});
    // Both rows are marked first and the question comes on OK, hence one box for two layers.
    // Answering No still closes the dialog, which openLayers checks.
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog()[0].text.find("You are going to delete a layer!"), std::string::npos);
    EXPECT_EQ(layerName(a), "First");
    EXPECT_EQ(layerName(b), "Second");
}

TEST_F(LayersDialogTest, Dialog1118_YesRemovesTheLayersAndTheItemsOnThem) {
    const int a = addLayer("First"), b = addLayer("Second");
    drawLineOn(a);
    deleteWithYes(a, b);
    EXPECT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(layerIndexById(a), -1);
    EXPECT_EQ(layerIndexById(b), -1);
    // A deleted item keeps its place in the table and only gets a negative state, so record 0 can
    // still be read.
    EXPECT_LT(tableRecord<LineItem>(doc_->record->lines, 0)->header.state, 0);
    const std::vector<std::string> rows = barRows();
    // The two layers added above made 20 rows; with both gone 18 are left.
    EXPECT_EQ(rows.size(), 18u);  // the default layers
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "First"), 0);
}

// Undo after OK takes back the deletion of both layers as one operation,
// with the items on them and the defaults' layer; Undo again removes them.
TEST_F(LayersDialogTest, Dialog1118_UndoBringsBackDeletedLayersWithTheirItemsAndRedoRemovesThem) {
    const int a = addLayer("First"), b = addLayer("Second");
    drawLineOn(a);
    // Fetches the record again at each call and returns a copy, so each check sees the line as it
    // is after the latest step.
    auto lineOnA = [this] { return *tableRecord<LineItem>(doc_->record->lines, 0); };
    // Returns the number of matching rows, so a layer listed twice after the undo would fail the
    // test as well as a missing one.
    auto listed = [this](const char* name) {
        const std::vector<std::string> rows = barRows();
        return std::count(rows.begin(), rows.end(), name);
    };
    auto undo = [] {
        dialog_test::pressWith(dt::VK_CONTROL, 'Z');
        runSteps();
    };
    deleteWithYes(a, b);
    ASSERT_EQ(layerIndexById(a), -1);
    ASSERT_LT(lineOnA().header.state, 0);
    // drawLineOn had made this layer the line default. The deletion has to move the default
    // elsewhere, or the next line would be drawn on a layer that no longer exists.
    ASSERT_NE(doc_->record->defaultLine.props.layerId, a);

    undo();
    EXPECT_EQ(layerName(a), "First");
    EXPECT_EQ(layerName(b), "Second");
    EXPECT_GT(lineOnA().header.state, 0);
    EXPECT_EQ(lineOnA().props.layerId, a);
    EXPECT_EQ(doc_->record->defaultLine.props.layerId, a);
    EXPECT_EQ(listed("First"), 1);
    EXPECT_EQ(listed("Second"), 1);

    // The second undo reverses the first, so the table, the line and the property bar must be back
    // in the state after the deletion.
    undo();
    EXPECT_EQ(layerIndexById(a), -1);
    EXPECT_EQ(layerIndexById(b), -1);
    EXPECT_LT(lineOnA().header.state, 0);
    EXPECT_EQ(listed("First"), 0);
}

// Tab goes on from the buttons to the list; there the arrows, Home and End
// move the selection, and the buttons follow it as after a click.
TEST_F(LayersDialogTest, Dialog1118_TabReachesTheListAndTheArrowsMoveItsSelection) {
    // Appended last, so End must land on it, and a layer added this way may be deleted, which
    // gives the Delete button a state to differ from the first row.
    const int extra = addLayer("Kerbs");
    constexpr int kTabs = 6;
    int tabsToList = 0;
    struct Seen {
        int row = 0;
        int layer = 0;
        bool deleteEnabled = false;
        bool shown = false;
    };
    // Filled in by steps while the list exists and compared after the dialog has closed.
    Seen atEnd, afterUp, afterDown, atHome;
    auto look = [](Seen& seen) {
        ListWControl* list = shownList();
        seen.row = list->selectedRow;
        seen.layer = list->rowValue(list->selectedRow);
        seen.deleteEnabled = dt::IsWindowEnabled(dt::GetDlgItem(dt::GetActiveWindow(), kDelete));
        // The selection must also be scrolled into view, not just changed.
        seen.shown = seen.row >= list->topRow && seen.row <= list->lastVisibleRow();
    };
    auto key = [](dt::UINT vk) { return [vk] { dt::injectKeyPress(vk); }; };
    Steps steps;
    for (int k = 1; k <= kTabs; ++k) {
        steps.push_back(key(dt::VK_TAB));
        // The focus is read one step after each Tab, when the key has been handled. Only the first
        // hit is stored, so tabsToList ends as the number of presses needed, or 0 when six were
        // not enough.
        steps.push_back([&tabsToList, k] {
            if (tabsToList == 0 && dt::GetFocus() == listWindow()) tabsToList = k;
        });
    }
    // From wherever Tab went round to, back to the list.
    steps.push_back([] { dt::SetFocus(listWindow()); });
    steps.insert(steps.end(),
                 {key(dt::VK_END), [&] { look(atEnd); }, key(dt::VK_UP), [&] { look(afterUp); },
                  key(dt::VK_DOWN), [&] { look(afterDown); }, key(dt::VK_HOME), [&] { look(atHome); }, escape});
    openLayers(std::move(steps));
    EXPECT_GT(tabsToList, 0) << "Tab never reached the layer list";
    const int rows = currentLayerTable()->count;
    // With n layers, End gives row n, Up n - 1, Down n again and Home 1.
    EXPECT_EQ(atEnd.row, rows);
    EXPECT_EQ(atEnd.layer, extra);
    EXPECT_TRUE(atEnd.deleteEnabled);
    EXPECT_TRUE(atEnd.shown);
    EXPECT_EQ(afterUp.row, rows - 1);
    EXPECT_EQ(afterDown.row, rows);
    EXPECT_EQ(atHome.row, 1);
    EXPECT_EQ(atHome.layer, kGeneralLayer);
    EXPECT_FALSE(atHome.deleteEnabled);
    EXPECT_TRUE(atHome.shown);
}

TEST_F(LayersDialogTest, Dialog1118_HidingTheTerrainModelHoldsItsLayersAndShowingItGivesThemBack) {
    setLayerVisible(false, 114);  // the contour layer starts hidden,
    setLayerVisible(true, 100);   // the points' own layer shown
    struct Seen {
        int states[4] = {};
        bool enabled[4] = {};
    };
    // The order matters: the checks below use the positions in this array. 112 holds all four, and
    // 114 in turn holds 101.
    const int held[] = {113, 114, 100, 101};
    Seen whileHidden, afterShown;
    auto look = [&held](Seen& s) {
        for (int k = 0; k < 4; ++k) {
            s.states[k] = switchOf(held[k], 1);
            s.enabled[k] = switchEnabled(held[k], 1);
        }
    };
    // Hiding goes through toggle, which selects the row first. The row is still selected when the
    // model is shown again, so a single click does it.
    openLayers({[] { toggle(112, 1); }, [&] { look(whileHidden); }, [] { clickCell(112, 1); },
                [&] { look(afterShown); }, [] { press(kOkId); }});
    for (int k = 0; k < 4; ++k) {
        // A held layer shows the hidden picture and cannot be switched, whatever its own setting
        // is.
        EXPECT_EQ(whileHidden.states[k], 2) << held[k];
        EXPECT_FALSE(whileHidden.enabled[k]) << held[k];
    }
    EXPECT_EQ(afterShown.states[0], 1);  // 113 was visible
    EXPECT_EQ(afterShown.states[1], 2);  // 114 was hidden
    EXPECT_EQ(afterShown.states[2], 1);  // 100 was visible
    EXPECT_EQ(afterShown.states[3], 2);  // 101 stays held by 114
    EXPECT_TRUE(afterShown.enabled[2]);
    EXPECT_FALSE(afterShown.enabled[3]);
    EXPECT_TRUE(afterShown.enabled[0]);
    EXPECT_TRUE(afterShown.enabled[1]);
    // On OK the table gets each layer's own setting back, not the hidden state it showed while it
    // was held.
    EXPECT_TRUE(isLayerVisible(112));
    EXPECT_TRUE(isLayerVisible(113));
    EXPECT_FALSE(isLayerVisible(114));
    EXPECT_TRUE(isLayerVisible(100));
}

// What each kind of layer lets the buttons do: a refused Delete or Rename
// beeps once; a refused switch does not change.
struct LayerRights {
    // 0 stands for a layer that the test adds itself.
    int layerId;
    // Whether the visible and locked switches react to a click.
    bool switches;
    bool rename;
    bool remove;
};
class LayerRightsTest : public LayersDialogTest, public ::testing::WithParamInterface<LayerRights> {};

TEST_P(LayerRightsTest, Dialog1118_EachLayerKeepsItsRights) {
    const LayerRights p = GetParam();
    const int id = p.layerId ? p.layerId : addLayer("Extra");
    const std::string name = layerName(id);
    const bool visible = isLayerVisible(id), locked = isLayerLocked(id);
    bool deleteEnabled = false, renameEnabled = false;
    // Queued for every case, though only a layer that can be removed leads to the question;
    // TearDown drops an unused answer.
    dt::pushMessageBoxAnswer(dt::IDYES);
    openLayers({[id] { toggle(id, 1); }, [id] { clickCell(id, 2); },
                [&] {
                    dt::HWND box = dt::GetActiveWindow();
                    deleteEnabled = dt::IsWindowEnabled(dt::GetDlgItem(box, kDelete));
                    renameEnabled = dt::IsWindowEnabled(dt::GetDlgItem(box, kRename));
                    // Sent straight to the dialog, because a disabled button would not pass on a
                    // key press and the refusal could not be seen. When the rename dialog does
                    // open, this call lasts until it closes, and the next step runs inside it. The
                    // empty step after that leaves a tick before Delete is sent.
                    dt::SendMessage(box, dt::WM_COMMAND, kRename, 0);
                },
                [] {
                    // The rename dialog when it opened, else nothing to do.
                    if (!shownList()) {
                        typeName("Renamed");
                        enter();
                    }
                },
                [] {}, [] { dt::SendMessage(dt::GetActiveWindow(), dt::WM_COMMAND, kDelete, 0); },
                [] { press(kOkId); }});
    EXPECT_EQ(renameEnabled, p.rename);
    EXPECT_EQ(deleteEnabled, p.remove);
    // A layer that can be removed is gone by now, so its switches are compared only in the other
    // cases.
    if (!p.switches) {
        EXPECT_EQ(isLayerVisible(id), visible);
        EXPECT_EQ(isLayerLocked(id), locked);
    } else if (!p.remove) {
        EXPECT_NE(isLayerVisible(id), visible);
        EXPECT_NE(isLayerLocked(id), locked);
    }
    if (p.remove)
        EXPECT_EQ(layerIndexById(id), -1);
    else
        EXPECT_EQ(layerName(id), p.rename ? "Renamed" : name);
    // Layer 111 refuses both commands and gives 2, layer 100 refuses only Delete and gives 1,
    // layer 115 gives 0. A refused switch adds no beep, or the count for 111 would be higher.
    const int refused = (p.rename ? 0 : 1) + (p.remove ? 0 : 1);
    EXPECT_EQ(beepsOf(kOneBeepMs), refused);
}

// One layer that refuses everything, three that can be switched and renamed but not deleted, then
// a default layer and an added one that allow it all.
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerRightsTest,
    ::testing::Values(LayerRights{111, false, false, false}, LayerRights{100, true, true, false},
                      LayerRights{103, true, true, false}, LayerRights{113, true, true, false},
                      LayerRights{115, true, true, true}, LayerRights{0, true, true, true}));

// Names that the layers dialog refuses with one beep, adding nothing.
struct RefusedName {
    // Becomes part of the test's name, so it may hold only letters and digits and must differ
    // between the cases.
    const char* label;
    const char* typed;
    bool deleteFirst;  // the name belongs to a row deleted before
    const char* told;  // what the message says of it
};
class RefusedNameTest : public LayersDialogTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RefusedNameTest, Dialog1119_ANameThatIsTakenBeepsOnceAndAddsNothing) {
    const RefusedName p = GetParam();
    const int extra = addLayer("Kerbs");
    const int before = currentLayerTable()->count;
    int rows = 0;
    Steps steps;
    if (p.deleteFirst) {
        // Delete only marks the row until OK, so its name is still taken when the same one is
        // typed for a new layer.
        steps.push_back([extra] { selectLayer(extra); });
        steps.push_back([] { press(kDelete); });
    }
    steps.push_back([] { press(kAdd); });
    steps.push_back([p] { dt::injectText(p.typed); });
    steps.push_back(enter);
    // Reads the layers list, so the name dialog must have closed after the refusal. A row marked
    // as deleted still counts, which is why both cases expect the same number.
    steps.push_back([&rows] { rows = shownList()->rowCount; });
    // Cancel drops the pending deletion too, so Kerbs is expected to survive in both cases.
    steps.push_back([] { press(kCancelId); });
    openLayers(std::move(steps));
    EXPECT_EQ(rows, before);
    EXPECT_EQ(beepsOf(kOneBeepMs), 1);
    EXPECT_EQ(currentLayerTable()->count, before);
    EXPECT_EQ(layerName(extra), "Kerbs");
    ASSERT_EQ(dt::messageBoxLog().size(), 1u) << "the refusal says nothing";
    EXPECT_NE(dt::messageBoxLog()[0].text.find(p.told), std::string::npos) << dt::messageBoxLog()[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    ::testing::Values(RefusedName{"Duplicate", "Kerbs", false, "There is already a layer named \"Kerbs\""},
                      RefusedName{"OfADeletedRow", "Kerbs", true,
                                  "The layer \"Kerbs\" is deleted only when you click OK"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LayersDialogTest, Dialog1120_ANewNameThatIsTakenIsRefusedWithTheName) {
    addLayer("Kerbs");
    const int drains = addLayer("Drains");
    // The refused name closes the rename dialog, so the last step reaches the OK button of the
    // layers dialog.
    openLayers({[drains] { selectLayer(drains); }, [] { press(kRename); }, [] { typeName("Kerbs"); }, enter,
                [] { press(kOkId); }});
    EXPECT_EQ(layerName(drains), "Drains");
    EXPECT_EQ(beepsOf(kOneBeepMs), 1);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog()[0].text.find("There is already a layer named \"Kerbs\""), std::string::npos);
}

TEST_F(LayersDialogTest, Dialog1119_AnEmptyNameBeepsAndTheNameDialogStaysOpen) {
    bool stillNaming = false;
    const int before = currentLayerTable()->count;
    // Return is pressed on the empty field. Unlike a name that is taken, this leaves the name
    // dialog in front, so Escape has to close it before OK can reach the layers dialog.
    openLayers({[] { press(kAdd); }, enter, [&] { stillNaming = shownList() == nullptr; }, escape,
                [] { press(kOkId); }});
    EXPECT_TRUE(stillNaming);
    EXPECT_EQ(beepsOf(kOneBeepMs), 1);
    EXPECT_EQ(currentLayerTable()->count, before);
}

TEST_F(LayersDialogTest, Dialog1120_ALongNameIsKeptWholeThroughRenaming) {
    // 60 characters, and 66 with the ending; both have to fit in LayerNameBytes with the closing
    // zero.
    const std::string longName(60, 'q');
    const std::string longer = longName + "-north";
    const int id = addLayer(longName.c_str());
    std::string offered;
    openLayers({[id] { selectLayer(id); }, [] { press(kRename); },
                [&] {
                    char text[LayerNameBytes] = {};
                    // In the rename dialog this id is the name field, not the layer list.
                    dt::GetDlgItemText(dt::GetActiveWindow(), 106, text, sizeof text);
                    offered = text;
                    // End puts the caret behind the offered name, so the typed ending is added to
                    // it and does not replace it.
                    dt::injectKeyPress(dt::VK_END);
                    dt::injectText("-north");
                },
                enter, [] { press(kOkId); }});
    EXPECT_EQ(offered, longName);
    EXPECT_EQ(layerName(id), longer);
}

TEST_F(LayersDialogTest, Dialog1118_CancelLeavesTheLayersAndTheGroupMemoryAsTheyWere) {
    const int count = currentLayerTable()->count;
    int opened = 0;
    // The group memory is read in the first step, with the dialog already open, so the comparison
    // covers what the switch and Cancel do and not what opening does. Return has closed the name
    // dialog by the end, so one Escape cancels the layers dialog.
    openLayers({[&] { opened = currentDocument->layerGroups.columns[0].lastSeenModel; }, [] { toggle(112, 1); },
                [] { press(kAdd); }, [] { dt::injectText("Gone"); }, enter, escape});
    EXPECT_EQ(currentLayerTable()->count, count);
    EXPECT_TRUE(isLayerVisible(112));
    EXPECT_TRUE(isLayerVisible(113));
    EXPECT_EQ(currentDocument->layerGroups.columns[0].lastSeenModel, opened);
}

TEST_F(LayersDialogTest, Dialog1118_ALayerIsAddedWithTheKeyboardAlone) {
    const int id = currentLayerTable()->nextId;
    auto key = [](dt::UINT vk) { return [vk] { dt::injectKeyPress(vk); }; };
    auto shiftTab = [] { dialog_test::pressWith(dt::VK_SHIFT, dt::VK_TAB); };
    // The counts follow the tab order of the dialog: two Tabs from the first focus reach Add, and
    // two steps back after the name dialog closes reach OK. Moving a control in that order means
    // changing them.
    openLayers({key(dt::VK_TAB), key(dt::VK_TAB), enter, [] { dt::injectText("Kerbs"); }, enter, shiftTab,
                shiftTab, enter});
    EXPECT_EQ(layerName(id), "Kerbs");
}

}  // namespace
