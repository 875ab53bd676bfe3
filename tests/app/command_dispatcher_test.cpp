// The command dispatcher: every command of the menus is in the menu bar with
// its text and shortcut, the guards refuse a command quietly, the commands
// that start a tool leave it ready for its first point, and the commands
// whose work is built here reach it.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/recent_files.h"
#include "app/tool_palette.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/selection_queries.h"
#include "desktop/beep.h"
#include "frame_fixture.h"
#include "planview/drawing_primitives.h"
#include "app/windows_helpers.h"
#include "terrain/terrain_model.h"
#include "tools/tool_commands.h"
#include "planview/drawing_grid.h"

namespace fs = std::filesystem;

namespace {

// The menu commands with the text the menu shows them by.
struct MenuEntry {
    // The same number is the menu item's id, the accelerator's command and the key into
    // menuCommands, so one row is checked against all three.
    int id;
    // Compared character for character: the ampersand, the tab before the shortcut and trailing
    // spaces all count.
    const char* text;
};
// Three tests walk this table. A new row also needs an entry in the dispatcher table, and a row
// whose text has a tab needs a matching accelerator and raises the count of 35 checked below.
const MenuEntry kMenuEntries[] = {
    {51, "Configuration..."},
    {52, "Communication..."},
    {53, "Pens..."},
    {54, "Options..."},
    {101, "Drawing &Units..."},
    {102, "Mouse &Constraints..."},
    {103, "&Dimensions..."},
    {104, "&Autosave..."},
    {105, "&Miscellaneous..."},
    {111, "File1"},
    {112, "File2"},
    {113, "File3"},
    {114, "File4"},
    {201, "&New\tCtrl + N"},
    {202, "&Open...\tCtrl + O"},
    {203, "Open &Template...      "},
    {204, "&Close\tCtrl + W"},
    {206, "&Save\tCtrl + S"},
    {207, "Save &As..."},
    {209, "Page Setup..."},
    {210, "&Print...\tCtrl + P"},
    {213, "Plot...\tCtrl + Shift + P"},
    {217, "&Quit\tCtrl + Q"},
    {301, "&Undo\tCtrl + Z"},
    {303, "Cu&t\tCtrl + X"},
    {304, "&Copy\tCtrl + C"},
    {305, "&Paste\tCtrl + V"},
    {306, "C&lear"},
    {308, "Select &All\tCtrl + A"},
    {310, "Set &Origin"},
    {311, "Set Local &Zero Level"},
    {313, "Convert &Site Features to Surface..."},
    {314, "&Build Surface \tCtrl + Shift + S"},
    {316, "Drag\tCtrl + D"},
    {317, "Rotate\tCtrl + E"},
    {318, "Mirror\tCtrl + M"},
    {319, "Drag a Copy\tCtrl + Shift+ D"},
    {320, "Rotate a Copy\tCtrl + Shift + E"},
    {321, "Mirror a Copy\tCtrl + Shift + M"},
    {401, "Plan &View..."},
    {402, "3&D View..."},
    {404, "&Surface..."},
    {406, "Display Grid"},
    {407, "Snap to Grid"},
    {408, "Set Grid"},
    {409, "Grid...\tCtrl + G"},
    {411, "S&how All Layers\tCtrl + Shift + L"},
    {412, "La&yers...\tCtrl + L"},
    {416, "Se&ttings...\tCtr + T"},
    {418, "S&et As Default"},
    {419, "&Restore Factory Settings"},
    {501, "&Redraw\tCtrl + R"},
    {503, "Zoom &In\tCtrl + /"},
    {504, "Zoom &Out\tCtrl + Shift + /"},
    {505, "&Pan\tCtrl + ,"},
    {506, "Previous &View\tCtrl + ["},
    {507, "&Fit In Window\tCtrl + '"},
    {508, "Pan&Scale\tCtrl + ;"},
    {510, "Pla&n\tCtrl + 2"},
    {511, "3&D Mesh\tCtrl + 3"},
    {512, "3D &Contour\tCtrl + 4"},
    {513, "3D S&hading\tCtrl + 5"},
    {515, "Rotate Template L&eft"},
    {516, "Rotate Template R&ight     "},
    {517, "Rotate Template &Free"},
    {518, "Loc&k Template"},
    {519, "&Show Template"},
    {521, "Show Pon&ds\tCtrl + Shift + R"},
    {601, "&Tile Windows"},
    {602, "&Stack Windows"},
    {604, "&Project Notes"},
    {701, "Veldaroon Short&cuts..."},
    {703, "&Online Support"},
    {704, "Contact &Quenlot"},
    {706, "&About Veldaroon..."},
};

// Every command id with its menu text (603 has no menu item).
std::map<int, std::string> menuTexts(dt::HMENU menu) {
    std::map<int, std::string> out;
    for (int i = 0; i < dt::GetMenuItemCount(menu); ++i) {
        // An item that opens a submenu has no command of its own, so the walk goes down into it
        // and does not record the item.
        if (dt::HMENU sub = dt::GetSubMenu(menu, i)) {
            // merge does not overwrite: if an id occurs twice, the text already in the map stays.
            out.merge(menuTexts(sub));
            continue;
        }
        const int id = static_cast<int>(dt::GetMenuItemID(menu, i));
        // Id 0 marks items that run no command, such as separators. The text is fetched by
        // position because i is a place in this menu and not a command id.
        if (id != 0) out[id] = dt::menuItemText(menu, static_cast<dt::UINT>(i), dt::MF_BYPOSITION);
    }
    return out;
}

// The key a menu text shows after the tab, as (Ctrl/Shift flags, virtual
// key): "Ctrl + Shift+ D" gives Ctrl, Shift and D. The menu spells Ctrl
// "Ctr" once.
struct Shortcut {
    std::uint8_t modifiers = 0;
    dt::UINT key = 0;
    // Needed for use as a map key. Modifiers are compared first and the key only breaks ties, so
    // Ctrl + S and Ctrl + Shift + S stay two separate entries.
    bool operator<(const Shortcut& o) const {
        return modifiers != o.modifiers ? modifiers < o.modifiers : key < o.key;
    }
};
// Splits the shortcut at its plus signs and takes the last part as the key and the parts before it
// as modifiers. "&Build Surface \tCtrl + Shift + S" gives the parts Ctrl, Shift and S, hence
// FCONTROL | FSHIFT with key 'S'.
Shortcut shortcutOfMenuText(const std::string& text) {
    Shortcut s;
    // Without a tab, find gives npos and npos + 1 wraps to 0, so the whole text would be parsed.
    // The caller skips such texts beforehand.
    std::string rest = text.substr(text.find('\t') + 1);
    std::vector<std::string> parts;
    std::string part;
    // The added plus sign ends the last part; without it the key itself would never be pushed.
    for (char c : rest + "+") {
        // Spaces are dropped wherever they stand, so "Shift+ D" and "Shift + D" read the same.
        if (c == ' ') continue;
        // A plus sign separates only when a part has been collected. With nothing collected it is
        // taken as a character, so a shortcut on the plus key itself could still be read.
        if (c == '+' && !part.empty()) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Stops before the last part, which is the key and must not be taken for a modifier.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "Ctrl" || parts[i] == "Ctr") s.modifiers |= dt::FCONTROL;
        if (parts[i] == "Shift") s.modifiers |= dt::FSHIFT;
    }
    // Punctuation keys have virtual key codes that differ from their character codes, so they must
    // be translated by table.
    static const std::map<std::string, dt::UINT> kPunctuation = {{"/", dt::VK_OEM_2},
                                                                 {",", dt::VK_OEM_COMMA},
                                                                 {"[", dt::VK_OEM_4},
                                                                 {"'", dt::VK_OEM_7},
                                                                 {";", dt::VK_OEM_1}};
    // Relies on at least one part, so the text after the tab must name a key.
    const std::string& key = parts.back();
    // Capital letters and digits have virtual key codes equal to their character codes, so 'S' can
    // be used directly. A longer name that is not in the table leaves the key at 0.
    if (auto it = kPunctuation.find(key); it != kPunctuation.end())
        s.key = it->second;
    else if (key.size() == 1)
        s.key = static_cast<dt::UINT>(key[0]);
    return s;
}

// Turns the program's accelerator table into a map from shortcut to command, keyed the same way as
// shortcutOfMenuText so that the two can be compared.
std::map<Shortcut, int> acceleratorCommands() {
    std::map<Shortcut, int> out;
    dt::HACCEL table = dt::LoadAccelerators(1);
    // With a null buffer CopyAcceleratorTable only returns the number of entries, which sizes the
    // vector for the second call.
    std::vector<dt::ACCEL> entries(static_cast<std::size_t>(dt::CopyAcceleratorTable(table, nullptr, 0)));
    dt::CopyAcceleratorTable(table, entries.data(), static_cast<int>(entries.size()));
    // The entries have been copied, so the table can go before they are read.
    dt::DestroyAcceleratorTable(table);
    // The mask drops the other bits of fVirt, such as FVIRTKEY, which a shortcut read from a menu
    // text never has; with them left in, no lookup would match. If two entries share a shortcut,
    // the later one wins.
    for (const dt::ACCEL& a : entries)
        out[{static_cast<std::uint8_t>(a.fVirt & (dt::FCONTROL | dt::FSHIFT)), a.key}] = a.cmd;
    return out;
}

TEST(CommandMenu, EveryCommandIsInTheMenuBarWithItsText) {
    ensureProgramResources();
    dt::HMENU bar = dt::LoadMenu(1);
    ASSERT_NE(bar, nullptr);
    const std::map<int, std::string> texts = menuTexts(bar);
    // The map holds its own strings, so the menu is not needed for the comparisons.
    dt::DestroyMenu(bar);
    for (const MenuEntry& e : kMenuEntries) {
        auto it = texts.find(e.id);
        // An assertion and not an expectation, because the next line reads through the iterator.
        ASSERT_NE(it, texts.end()) << e.id;
        EXPECT_EQ(it->second, e.text) << e.id;
    }
    // 603 can still be dispatched, as the dispatcher test below checks; it just has no item in the
    // menu.
    EXPECT_EQ(texts.count(603), 0u);
}

TEST(CommandMenu, EveryShortcutShownInTheMenuRunsItsCommand) {
    ensureProgramResources();
    const std::map<Shortcut, int> accelerators = acceleratorCommands();
    // Counts the rows really checked, so that the loop cannot pass by skipping them all.
    int shown = 0;
    for (const MenuEntry& e : kMenuEntries) {
        const std::string text = e.text;
        if (text.find('\t') == std::string::npos) continue;
        ++shown;
        const Shortcut s = shortcutOfMenuText(text);
        auto it = accelerators.find(s);
        ASSERT_NE(it, accelerators.end()) << text;
        EXPECT_EQ(it->second, e.id) << text;
    }
    EXPECT_EQ(shown, 35);
    // The keypad slash zooms as the main one does.
    EXPECT_EQ(accelerators.at({dt::FCONTROL, dt::VK_DIVIDE}), 503);
    // at() throws for a shortcut that is not in the table, which also fails the test.
    EXPECT_EQ(accelerators.at({dt::FCONTROL | dt::FSHIFT, dt::VK_DIVIDE}), 504);
}

TEST_F(FrameTest, ThePunctuationShortcutsReachTheDispatcher) {
    struct Case {
        bool shift;
        dt::UINT key;
        int command;
    };
    const Case cases[] = {
        {false, dt::VK_OEM_1, 508},     {false, dt::VK_OEM_7, 507}, {false, dt::VK_OEM_4, 506},
        {false, dt::VK_OEM_COMMA, 505}, {false, dt::VK_OEM_2, 503}, {true, dt::VK_OEM_2, 504},
        {false, dt::VK_DIVIDE, 503},    {true, dt::VK_DIVIDE, 504},
    };
    ASSERT_NE(newDocument(), nullptr);
    // The real dispatcher is replaced by a recorder, so the test sees which command a key press
    // leads to without running it.
    loopServices().dispatchMenuCommand = [](int base, int item) { calls.push_back({'c', base, item}); };
    for (const Case& c : cases) {
        calls.clear();
        // Modifiers go down before the key and come up after it in reverse order, as on a real
        // keyboard. runSteps then lets the program handle the queued input.
        dt::injectKey(dt::VK_CONTROL, true);
        if (c.shift) dt::injectKey(dt::VK_SHIFT, true);
        dt::injectKeyPress(c.key);
        if (c.shift) dt::injectKey(dt::VK_SHIFT, false);
        dt::injectKey(dt::VK_CONTROL, false);
        runSteps();
        // The whole list is compared, so a key press that sends its command twice, or sends
        // another one as well, fails too.
        EXPECT_EQ(only('c'), (std::vector<Call>{{'c', 0, c.command}})) << c.key << " " << c.shift;
    }
}

TEST(CommandMenu, TheDispatcherHasAnEntryForEveryMenuCommand) {
    int count = 0;
    const MenuCommand* table = menuCommands(&count);
    // A set keeps each id once, so the counts below show that an entry exists but not that it is
    // the only one.
    std::set<int> ids;
    for (int i = 0; i < count; ++i) ids.insert(table[i].id);
    // 111 to 114 stand for the recent files. They are left out here and are run by the recent file
    // tests further down.
    for (const MenuEntry& e : kMenuEntries)
        if (e.id < 111 || e.id > 114) {
            EXPECT_EQ(ids.count(e.id), 1u) << e.id;
        }
    EXPECT_EQ(ids.count(603), 1u);
}

// What a refused command must leave as it was.
struct Snapshot {
    int openDocuments = 0;
    // A refusal has to be silent, so beeps and message boxes count as changes just as a different
    // tool does.
    std::size_t beeps = 0;
    std::size_t boxes = 0;
    int tool = 0, group = 0, step = 0, idle = 0;
    int selected = 0, points = 0;
    int lockState = 0, shown = 0;
    bool gridShow = false, gridSnap = false;
    // The defaulted comparison covers every member, so a field added here is compared without
    // further work, but only once snapshot() fills it.
    bool operator==(const Snapshot&) const = default;
};

// Without a current document the document fields keep their defaults, and two snapshots then
// differ only in open documents, beeps and boxes.
Snapshot snapshot() {
    Snapshot s;
    s.openDocuments = openDocumentCount;
    s.beeps = dt::beepLog().size();
    s.boxes = dt::messageBoxLog().size();
    if (currentDocument) {
        const ToolInputState& t = currentDocument->toolState;
        s.tool = t.currentTool, s.group = t.toolGroup, s.step = t.step, s.idle = t.idle;
        s.selected = selectedItemCount();
        s.points = currentDocument->points.count;
        s.lockState = currentDocument->rasterTemplate.lockState;
        s.shown = currentDocument->rasterTemplate.shown;
        // getGridFlags fills three flags; this one is received but not made part of the snapshot.
        bool always = false;
        getGridFlags(s.gridShow, s.gridSnap, always);
    }
    return s;
}

// Inserts a point into the current document and returns its index, which pointState takes to find
// the record again.
int addPoint(double x, double y, bool selected, std::int32_t layer = 113) {
    PointItem p;
    p.header.kind = Kind::Point;
    // State 1 is a live point that is not selected. Deleted points show a negative state in the
    // tests below.
    p.header.state = selected ? StateSelected : 1;
    p.props.layerId = layer;
    p.props.flags = 0x40000;
    // The height is 1 for every point, so a surface built over them is flat; the Build Surface
    // test relies on this when it expects 1.0 at (10, 10).
    p.position = Point3D{x, y, 1.0};
    return static_cast<int>(insertItem(&p.header));
}

// The state of point record i of the current document.
ItemState& pointState(int i) {
    // Gives the function something to refer to when the record is missing, so a bad index is
    // reported as a failed expectation and not read through a null pointer.
    static ItemState none = 0;
    PointItem* p = currentDocument->points.storage.elementAt(i);
    EXPECT_NE(p, nullptr) << i;
    return p ? p->header.state : none;
}

TEST_F(FrameTest, CommandsThatNeedADocumentDoNothingWithoutOne) {
    int count = 0;
    const MenuCommand* table = menuCommands(&count);
    dt::clearBeepLog();
    for (int i = 0; i < count; ++i) {
        // Commands without a guard may act with no document open, as New does, so they have no
        // place in this loop.
        if (table[i].guards == kGuardNone) continue;
        const Snapshot before = snapshot();
        DispatchMenuCommand(0, table[i].id);
        // Work that a command posts for later would escape the comparison if the queue were not
        // run first.
        runSteps();
        EXPECT_TRUE(snapshot() == before) << table[i].id;
    }
    EXPECT_EQ(openDocumentCount, 0);
}

// Commands without a guard that read the current document are delivered
// only while one is open; without one they must still do nothing.
TEST_F(FrameTest, DocumentCommandsWithoutAGuardAreHarmlessWithoutADocument) {
    for (int id : {301, 304, 313, 314, 406, 407, 411, 412, 416, 604}) {
        const Snapshot before = snapshot();
        DispatchMenuCommand(0, id);
        runSteps();
        EXPECT_TRUE(snapshot() == before) << id;
    }
}

TEST_F(DrawingFrameTest, PlanViewCommandsDoNothingInA3DView) {
    addPoint(10, 10, true);
    // Together with the selected point, the loaded and shown template gives the commands something
    // to work on, so a refusal is due to the view and not to a lack of items.
    currentDocument->rasterTemplate = {1, 1, 1};
    int count = 0;
    const MenuCommand* table = menuCommands(&count);
    for (int i = 0; i < count; ++i) {
        // guards is a set of bits, so a command with further guards is tested here as well.
        if (!(table[i].guards & kGuardPlanView)) continue;
        currentDocument->viewKind = 3;
        // The tool is put in the middle of its work, so a command that started or reset a tool
        // would show up in the step and idle fields. The state is set again in each pass so that
        // no command depends on the one before.
        tools().currentTool = 900;
        tools().step = 2;
        tools().idle = 0;
        const Snapshot before = snapshot();
        DispatchMenuCommand(0, table[i].id);
        runSteps();
        EXPECT_TRUE(snapshot() == before) << table[i].id;
    }
}

// Start tool T: the tool is current, not started and idle; the previous
// tool code is the command's, or stays.
struct StartToolCase {
    int id;
    int tool;
    int previous;  // -1: unchanged
};

TEST_F(DrawingFrameTest, ToolCommandsStartTheirToolIdleAndNotStarted) {
    const StartToolCase cases[] = {
        {310, 1130, 50}, {311, 1120, 50}, {408, 5001, -1}, {517, 950, -1}, {316, 905, -1},  {317, 901, -1},
        {318, 903, -1},  {319, 906, -1},  {320, 902, -1},  {321, 904, -1}, {505, 805, 100}, {508, 704, 700},
    };
    addPoint(10, 10, true);
    for (const StartToolCase& c : cases) {
        tools().currentTool = 900;
        // 777 is not a code in the table above, so finding it afterwards proves that the command
        // left the field alone.
        tools().toolGroup = 777;
        tools().step = 3;
        tools().idle = 0;
        DispatchMenuCommand(0, c.id);
        // Checked straight after the dispatch with no runSteps between, so this is the state the
        // command itself leaves.
        EXPECT_EQ(tools().currentTool, c.tool) << c.id;
        EXPECT_EQ(tools().toolGroup, c.previous < 0 ? 777 : c.previous) << c.id;
        if (c.id == 505 || c.id == 508) continue;  // the view tools keep the interrupted tool's step
        EXPECT_EQ(tools().step, -1) << c.id;
        EXPECT_EQ(tools().idle, 1) << c.id;
    }
}

TEST_F(DrawingFrameTest, TransformCommandsNeedTheSelectionToolAndAMovableSelection) {
    struct Case {
        const char* name;
        int tool;
        bool selectVisible;
        bool selectHidden;
        bool starts;
    };
    const Case cases[] = {
        {"selection tool, selected point", 900, true, false, true},
        {"another tool", 100, true, false, false},
        {"nothing selected", 900, false, false, false},
        {"selected point on a hidden layer", 900, false, true, false},
    };
    // Must differ from addPoint's default layer 113, or hiding it would hide the visible point
    // too.
    constexpr std::int32_t kHiddenLayer = 114;
    const int visible = addPoint(10, 10, false);
    const int hidden = addPoint(20, 20, false, kHiddenLayer);
    ASSERT_TRUE(setLayerVisible(false, kHiddenLayer));
    for (const Case& c : cases) {
        for (int id : {316, 317, 318, 319, 320, 321}) {
            // Both states are set anew for each command, because a transform that started may have
            // changed them.
            pointState(visible) = c.selectVisible ? StateSelected : 1;
            pointState(hidden) = c.selectHidden ? StateSelected : 1;
            tools().currentTool = c.tool;
            DispatchMenuCommand(0, id);
            // A start shows as a change of the current tool, so c.tool must not be one of the
            // transform tools themselves.
            EXPECT_EQ(tools().currentTool != c.tool, c.starts) << c.name << " " << id;
        }
    }
}

TEST_F(DrawingFrameTest, DisplayAndSnapToGridEachToggleTheirOwnFlagAndCheckMark) {
    setGridFlags(true, false, false);
    // Check marks are set by menu base and offset: 400 and 6 mean command 406. They are set to
    // agree with the flags, so that each toggle starts from a known state.
    checkMenuItem(400, 6, true);
    checkMenuItem(400, 7, false);
    auto checked = [](int id) {
        return (dt::GetMenuState(mainMenu, id, dt::MF_BYCOMMAND) & dt::MF_CHECKED) != 0;
    };
    DispatchMenuCommand(0, 407);
    // Each variable starts at the opposite of the value expected, so the checks also prove that
    // getGridFlags wrote all three.
    bool show = false, snap = false, always = true;
    getGridFlags(show, snap, always);
    EXPECT_TRUE(show);
    EXPECT_TRUE(snap);
    EXPECT_FALSE(always);
    EXPECT_TRUE(checked(406));
    EXPECT_TRUE(checked(407));
    DispatchMenuCommand(0, 406);
    getGridFlags(show, snap, always);
    EXPECT_FALSE(show);
    EXPECT_TRUE(snap);
    EXPECT_FALSE(checked(406));
    EXPECT_TRUE(checked(407));
}

TEST_F(DrawingFrameTest, LockTemplateSwitchesOnlyAShownLoadedTemplate) {
    struct Case {
        RasterTemplateState before;
        int lockAfter;
    };
    // The three numbers are the shown flag, the lock state and the loaded flag. A shown, loaded
    // template goes from 1 to 2 and from 2 back to 1; the other rows keep their lock state.
    const Case cases[] = {
        {{0, 0, 0}, 0},  // no template
        {{1, 0, 1}, 0},  // shown flag without a template
        {{0, 1, 1}, 1},  // hidden
        {{1, 1, 1}, 2}, {{1, 2, 1}, 1},
    };
    for (const Case& c : cases) {
        currentDocument->rasterTemplate = c.before;
        // The view places the bitmap by its display state, which follows
        // the lock: on the screen when locked, in the world otherwise.
        currentDocument->viewBitmaps.raster.displayState = c.before.lockState;
        DispatchMenuCommand(0, 518);
        EXPECT_EQ(currentDocument->rasterTemplate.lockState, c.lockAfter)
            << int(c.before.shown) << " " << c.before.lockState;
        EXPECT_EQ(currentDocument->viewBitmaps.raster.displayState, c.lockAfter)
            << int(c.before.shown) << " " << c.before.lockState;
    }
}

TEST_F(DrawingFrameTest, ShowTemplateHidesAndShowsALoadedTemplate) {
    currentDocument->rasterTemplate = {1, 1, 1};
    DispatchMenuCommand(0, 519);
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 0);
    // The item names what choosing it next will do, so it reads "Show" while the template is
    // hidden.
    EXPECT_EQ(dt::menuItemText(mainMenu, 519, dt::MF_BYCOMMAND), "Show Template");
    DispatchMenuCommand(0, 519);
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 1);
    EXPECT_EQ(dt::menuItemText(mainMenu, 519, dt::MF_BYCOMMAND), "Hide Template");
    // Never loaded: nothing changes.
    currentDocument->rasterTemplate = {1, 1, 0};
    DispatchMenuCommand(0, 519);
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 1);
}

TEST_F(DrawingFrameTest, ClearDeletesTheSelectionAndUndoTwiceRedoesIt) {
    const int kept = addPoint(10, 10, false);
    const int cleared = addPoint(20, 20, true);
    // An unfinished tool step is set up so that the checks after the clear show that the command
    // ended it.
    tools().currentTool = 900;
    tools().step = 2;
    tools().idle = 0;
    DispatchMenuCommand(0, 306);
    EXPECT_LT(pointState(cleared), 0);  // deleted
    EXPECT_EQ(pointState(kept), 1);
    // Nothing open: the redraw after the clear may have shown the selection
    // tool's prompt again (step 0).
    EXPECT_LE(tools().step, 0);
    EXPECT_EQ(tools().idle, 1);
    DispatchMenuCommand(0, 301);
    EXPECT_GT(pointState(cleared), 0);
    // Undo is its own inverse here: the second call undoes the first, and the point is deleted
    // again.
    DispatchMenuCommand(0, 301);
    EXPECT_LT(pointState(cleared), 0);
    EXPECT_EQ(pointState(kept), 1);
}

TEST_F(DrawingFrameTest, SelectAllSelectsTheVisibleItems) {
    addPoint(10, 10, false);
    addPoint(20, 20, false);
    // The selection tool must already be current in the palette, so the command runs from the
    // state this test assumes.
    ASSERT_EQ(toolPalette->currentId, 1);
    DispatchMenuCommand(0, 308);
    EXPECT_EQ(selectedItemCount(), 2);
}

TEST_F(FrameTest, NewGivesACleanUntitledDocumentWithTheSelectionTool) {
    DispatchMenuCommand(0, 204);  // Close with nothing open
    EXPECT_EQ(openDocumentCount, 0);
    DispatchMenuCommand(0, 201);
    OpenDocument* doc = activeDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->title, "untitled1");
    EXPECT_EQ(doc->changeState, kChangeClean);
    EXPECT_EQ(toolPalette->currentId, 1);
    EXPECT_EQ(doc->record->toolState.currentTool, 900);
}

TEST_F(DrawingFrameTest, TheSurfaceIsOfferedBeforeA3DViewWhenItIsOutOfDate) {
    ASSERT_TRUE(loadPaletteTable());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) addPoint(i * 10.0, j * 10.0, false);
    dt::clearMessageBoxLog();
    // The answer is queued before the call, because the box is raised and answered inside it.
    dt::pushMessageBoxAnswer(dt::IDNO);
    EXPECT_FALSE(ensureSurfaceForView3D());
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog().back().text.find("You need to build surface"), std::string::npos);
    EXPECT_GE(currentDocument->boundaryIndex, -1);
    const int boundaryBefore = currentDocument->boundaryIndex;
    dt::pushMessageBoxAnswer(dt::IDYES);
    EXPECT_TRUE(ensureSurfaceForView3D());
    EXPECT_GE(currentDocument->boundaryIndex, 0);
    // The new index differs from the one noted after the refusal, which shows that this call built
    // the surface.
    EXPECT_NE(currentDocument->boundaryIndex, boundaryBefore);
    // Up to date now: no question.
    EXPECT_FALSE(ensureSurfaceForView3D());
    EXPECT_EQ(dt::messageBoxLog().size(), 2u);
    // Never asked outside the plan view.
    addPoint(50, 50, false);
    // The point just added is not in the surface, so in the plan view the question would be due;
    // its absence comes from the view kind alone.
    currentDocument->viewKind = 3;
    EXPECT_FALSE(ensureSurfaceForView3D());
    EXPECT_EQ(dt::messageBoxLog().size(), 2u);
}

// The scan-label family asks for a local build only when there are local
// edits (or a request); otherwise Build Surface builds the whole surface.
TEST_F(DrawingFrameTest, BuildSurfaceWithTheScanLabelFamilyIsLocalOnlyWithEditsToBuild) {
    ASSERT_TRUE(loadPaletteTable());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) addPoint(i * 10.0, j * 10.0, false);
    ASSERT_TRUE(toolPalette->selectChild(6, 1, false));
    // A request forces the local build although there are no local edits. With the request
    // cleared, the same command builds the whole surface.
    currentDocument->surfaceBuildRequest = 1;
    DispatchMenuCommand(0, 314);
    EXPECT_LT(currentDocument->boundaryIndex, 0);  // the local build had nothing to do
    currentDocument->surfaceBuildRequest = 0;
    DispatchMenuCommand(0, 314);
    EXPECT_GE(currentDocument->boundaryIndex, 0);
    ASSERT_NE(currentDocument->terrain, nullptr);
    // (10, 10) is the middle of the nine points, all of them at height 1.
    EXPECT_NEAR(currentDocument->terrain->heightAt(10.0, 10.0), 1.0, 1e-9);
}

TEST_F(DrawingFrameTest, PaperColoursAreTheDocuments) {
    setPlanPaperColour(5);
    set3DPaperColour(7);
    EXPECT_EQ(documentPaper(currentDocument)->plan, 5);
    EXPECT_EQ(documentPaper(currentDocument)->view3D, 7);
    EXPECT_EQ(planPaperColourIndex(), 5);
}

// Gives each test an empty recent file list tied to the main menu and a directory of its own for
// the files it saves.
class RecentCommandTest : public FrameTest {
protected:
    void SetUp() override {
        // The base class goes first, because the list is created on the main menu of the frame it
        // sets up.
        FrameTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's files.
        dir_ = fs::path(::testing::TempDir()) / ("recent_cmd_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        recentFiles.create(mainMenu);
        dt::clearBeepLog();
    }
    void TearDown() override {
        FrameTest::TearDown();
        // The list is a global, so it is replaced by an empty one to keep these entries from
        // reaching the next test.
        recentFiles = RecentFileList();
        fs::remove_all(dir_);
    }
    // Saves a new document under each name; the last saved is entry 1.
    void saveDocuments(int n) {
        // A failed assertion leaves only this function, not the test, so the callers check the
        // list themselves. After three documents, entry 1 is d3, entry 2 is d2 and entry 3 is d1.
        for (int i = 1; i <= n; ++i) {
            OpenDocument* doc = newDocument();
            ASSERT_NE(doc, nullptr);
            doc->changeState = kChangeModified;
            dialogPath.set((dir_ / ("d" + std::to_string(i) + ".rxq")).string(), kPathWhole);
            ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));
            // Closes the document, so that none is open when the commands under test run.
            QuitWithoutQuestions();
        }
    }
    fs::path dir_;
};

TEST_F(RecentCommandTest, Ids111To126OpenTheRecentEntryIdMinus110) {
    saveDocuments(16);
    ASSERT_EQ(recentFiles.count(), 16);
    for (int id = 111; id <= 126; ++id) {
        std::string path;
        // The path is read just before each command, so the test does not depend on how opening a
        // file reorders the list.
        ASSERT_TRUE(recentFiles.path(id - 110, path));
        // Another palette entry is chosen first, so that finding entry 1 afterwards is the work of
        // the open command.
        ASSERT_TRUE(toolPalette->selectChild(2, 1, false));
        DispatchMenuCommand(0, id);
        OpenDocument* doc = activeDocument();
        ASSERT_NE(doc, nullptr) << id;
        // The title is the file name without directory and extension: d5.rxq opens as "d5".
        EXPECT_EQ(doc->title, fs::path(path).stem().string()) << id;
        EXPECT_EQ(toolPalette->currentId, 1);
        EXPECT_EQ(doc->record->savedToolStates[1].currentTool, doc->record->toolState.currentTool);
        QuitWithoutQuestions();
    }
    EXPECT_TRUE(dt::beepLog().empty());
    // Past the list: nothing.
    DispatchMenuCommand(0, 146);
    // By the same rule 145 and 146 would be entries 35 and 36, well past the 16 in the list.
    DispatchMenuCommand(0, 145);
    EXPECT_EQ(openDocumentCount, 0);
}

TEST_F(RecentCommandTest, AMissingFileBeepsFor600MsAndDropsTheEntry) {
    saveDocuments(3);
    std::string second;
    // Entry 2 is d2.rxq, the file command 112 will try to open once it has been removed from the
    // disk.
    ASSERT_TRUE(recentFiles.path(2, second));
    fs::remove(second);
    DispatchMenuCommand(0, 112);
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_EQ(recentFiles.count(), 2);
    for (int n = 1; n <= 2; ++n) {
        std::string p;
        ASSERT_TRUE(recentFiles.path(n, p));
        EXPECT_NE(p, second);
    }
    // SetUp cleared the log, so this is the only beep since then: frequency 700 for 600
    // milliseconds.
    EXPECT_EQ(dt::beepLog(), (std::vector<dt::BeepRecord>{{700, 600}}));
}

}  // namespace
