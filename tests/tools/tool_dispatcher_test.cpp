// The tool dispatcher: its table of tool codes, the pre-check that turns
// clicks into selection or settings picks, and the cursor dot.
#include <string>

#include "database/item_index.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_fixture.h"
#include "planview/drawing_grid.h"

namespace {

using F = ToolFunction;
using P = PreCheckClass;

// Checks the dispatcher from its table outwards: which function, argument and pre-check class a
// tool code stands for, how toolPreCheck replaces the code of a single event, and when the cursor
// dot is drawn, moved or erased. The pre-check takes code and event by reference and decides from
// the table's class, the tool step, the selection and the modifier keys. A replaced code holds for
// one event only; the current tool in the input state stays. The table tests use no document,
// while the others get a new one for each test.
struct TableCase {
    int code;
    ToolFunction function;
    int argument;
    PreCheckClass preCheck;
    bool returnsResult;
};

TEST(ToolTable, CodesMapToTheirFunctionsAndArguments) {
    const TableCase cases[] = {
        {90, F::Line, 1, P::Creating, false},
        {91, F::Line, 2, P::Creating, false},
        {101, F::NodePolylineInsert, 0, P::Creating, false},
        {104, F::TangentLine, 0, P::Creating, false},
        {208, F::ArcTouchingTwo, 0, P::Creating, false},
        {600, F::FillPolygon, 0, P::Creating, true},
        {601, F::FillRectangle, 0, P::Creating, true},
        {602, F::FillRightAngle, 0, P::Creating, true},
        {603, F::FillByClick, 0, P::Creating, false},
        {700, F::Zoom, 0, P::None, false},
        {702, F::Rectangle, 0, P::Creating, true},
        {703, F::Polyline, 0, P::Creating, false},
        {705, F::TemplateScale, 0, P::None, false},
        {811, F::Centerline, 22, P::Creating, true},
        {822, F::Centerline, 23, P::Creating, true},
        {900, F::Relocate, 0, P::Selection, false},
        {902, F::Rotate, 1, P::None, false},
        {903, F::Mirror, 0, P::None, false},
        {906, F::Drag, 1, P::None, false},
        {907, F::TakeSettings, 0, P::None, false},
        {908, F::ObjectSettings, 0, P::None, false},
        {1004, F::ElevationLabel, 0, P::Creating, false},
        {1005, F::AngleDimension, 0, P::Creating, false},
        {1120, F::ZeroLevel, 0, P::None, false},
        {1200, F::Align, 0, P::None, true},
        {1201, F::Align, 0, P::None, true},
        {1202, F::Autocontour, 0, P::Creating, false},
        {1302, F::ScanLabel, 2, P::Creating, false},
        {5001, F::Grid, 0, P::None, false},
        {8021, F::FreeOutline, 3, P::Creating, true},
        {8031, F::RectangleOutline, 26, P::Creating, true},
        {8035, F::RightAngleOutline, 24, P::Creating, true},
        {8036, F::FreeOutline, 24, P::Creating, true},
        {8037, F::PlaceBlock, 1, P::BlockPlacing, false},
        {8038, F::PlaceBlock, 2, P::BlockPlacing, false},
        {8040, F::Contour, kArgumentIsCode, P::Creating, false},
        {8044, F::Contour, kArgumentIsCode, P::Creating, false},
        {8122, F::RightAngleOutline, 25, P::Creating, true},
        {8123, F::FreeOutline, 25, P::Creating, true},
        {8124, F::PlateauSlants, 0, P::None, false},
    };
    // The trace puts the tool code into each failure message, since the checks below are shared by
    // all rows.
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.code);
        const ToolDispatchEntry* e = findToolEntry(c.code);
        // Must be an ASSERT: the lines below dereference the entry, so a missing code has to end
        // the test here.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->function, c.function);
        EXPECT_EQ(e->argument, c.argument);
        EXPECT_EQ(e->preCheck, c.preCheck);
        EXPECT_EQ(e->returnsResult, c.returnsResult);
    }
}

TEST(ToolTable, CodesWithoutAToolAreIgnored) {
    // Many of these sit right beside valid codes, such as 89 and 92 around 90 and 91, so an entry
    // matched by a range too wide would show up.
    for (int code : {0, 1, 89, 92, 100, 209, 701, 703 + 100, 813, 909, 1006, 1203, 8020, 8024, 8030, 8039, 8045,
                     8120, 8125})
        EXPECT_EQ(findToolEntry(code), nullptr) << code;
    // An unknown code gets the same answer, 1, as a tool without a result of its own.
    EXPECT_EQ(dispatchTool(4711, ToolEvent::Point), 1);
}

// ---------------------------------------------------------------------------
// Pre-check.

struct PreCheckCase {
    const char* name;
    int tool;
    // -1 and 0 both count as fresh, with no construction begun; 1 and above mean the tool is busy.
    int step;
    bool selection;  // a line elsewhere is selected
    bool shift;
    bool ctrl;
    bool alt;
    ToolEvent event;
    // The code after the pre-check: the tool's own, or 900, 907 or 908 when the event is rerouted.
    int expected;
};

class PreCheckTest : public ToolDocumentTest {};

TEST_F(PreCheckTest, ClicksAreRoutedByToolStepSelectionAndModifiers) {
    constexpr auto point = ToolEvent::Point;
    constexpr auto move = ToolEvent::Move;
    // Read together, the rows give the precedence. For a creating tool a selection reroutes moves
    // and clicks to 900, fresh or busy. Alt turns a click into 907, or 908 with Ctrl, if the tool
    // is fresh or something is selected, and it beats the selection. Shift reroutes only a fresh
    // tool and cancels the effect of Alt. Zoom and rotate keep their events throughout.
    const PreCheckCase cases[] = {
        {"line fresh, plain click", 90, -1, false, false, false, false, point, 90},
        {"line fresh, something selected", 90, -1, true, false, false, false, point, 900},
        {"line fresh, selection, a move", 90, 0, true, false, false, false, move, 900},
        {"line fresh, Shift-click", 90, 0, false, true, false, false, point, 900},
        {"line busy, Shift-click", 90, 1, false, true, false, false, point, 90},
        {"line busy, selection", 90, 1, true, false, false, false, point, 900},
        {"line fresh, Alt-click", 90, -1, false, false, false, true, point, 907},
        {"line fresh, Ctrl+Alt-click", 90, -1, false, false, true, true, point, 908},
        {"line fresh, Alt and a move", 90, -1, false, false, false, true, move, 90},
        {"line fresh, Shift+Alt-click", 90, -1, false, true, false, true, point, 90},
        {"line busy, Alt-click", 90, 1, false, false, false, true, point, 90},
        {"line fresh, selection and Alt-click", 90, -1, true, false, false, true, point, 907},
        {"line busy, selection and Alt-click", 90, 2, true, false, false, true, point, 907},
        {"zoom, selection", 700, -1, true, false, false, false, point, 700},
        {"zoom, Alt-click", 700, -1, false, false, false, true, point, 700},
        {"zoom, Shift-click", 700, -1, false, true, false, false, point, 700},
        {"selection tool fresh, Alt-click", 900, -1, false, false, false, true, point, 907},
        {"selection tool busy, Alt-click", 900, 1, false, false, false, true, point, 900},
        {"rotate, selection", 901, -1, true, false, false, true, point, 901},
        {"block placing without a block model selected", 8037, -1, true, false, false, false, point, 900},
        {"contour tool fresh, Ctrl+Alt-click", 8042, 0, false, false, true, true, point, 908},
    };
    for (const PreCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The selected line stays from one row to the next, so it is added only when the table is
        // empty and removed when a row wants no selection.
        if (c.selection && doc_->lines.count == 0) addLine(StateSelected);
        if (!c.selection && doc_->lines.count > 0) {
            disposeHandle(doc_->lines.storage);
            // The table must forget the freed handle: addLine would otherwise resize it, and
            // TearDown would dispose of it a second time.
            doc_->lines = RecordTable{};
        }
        // The pre-check stores its last pick in these two fields, so they are cleared to keep one
        // row's pick from deciding the next.
        doc_->singleSelectionKind = 0;
        doc_->singleSelectionIndex = -1;
        ToolInputState& s = state();
        s.currentTool = c.tool;
        s.step = c.step;
        s.shiftDown = c.shift;
        s.ctrlDown = c.ctrl;
        // Shift and Ctrl are read from the input state, Alt from the keyboard. It is set for every
        // row, which also releases it after a row that held it.
        holdAlt(c.alt);
        int code = c.tool;
        ToolEvent event = c.event;
        toolPreCheck(code, event);
        EXPECT_EQ(code, c.expected);
        EXPECT_EQ(event, c.event);
        // The replacement holds for this one event: the current tool stays.
        EXPECT_EQ(s.currentTool, c.tool);
    }
}

TEST_F(PreCheckTest, CountingTheSelectionNamesTheLastSelectedItemAsTheLastPick) {
    addLine(StateNormal);
    const int selected = addLine(StateSelected);
    addLine(StateNormal);
    // A busy tool without Shift or Alt keeps its clicks, so only the selected line can cause the
    // rerouting below.
    state().step = 1;
    int code = 90;
    ToolEvent event = ToolEvent::Point;
    toolPreCheck(code, event);
    EXPECT_EQ(code, 900);
    EXPECT_EQ(doc_->singleSelectionKind, Kind::Line);
    EXPECT_EQ(doc_->singleSelectionIndex, selected);

    // A last pick that is no longer selected is no hit, and nothing else is.
    tableRecord<LineItem>(doc_->lines, selected)->header.state = StateNormal;
    // Written behind the database's back: it is told, as its own writers do.
    noteItemTablesChanged();
    // The first call left 900 in code, so the second needs the tool's code again.
    code = 90;
    toolPreCheck(code, event);
    EXPECT_EQ(code, 90);
}

TEST_F(PreCheckTest, DispatchingKeepsTheCurrentToolAndStep) {
    addLine(StateSelected);
    ToolInputState& s = state();
    s.currentTool = 90;
    s.step = -1;
    // With a line selected and the step at -1, this is the situation in which the pre-check
    // replaces 90 with 900; the current tool must still be 90 afterwards.
    dispatchTool(90, ToolEvent::Point);
    EXPECT_EQ(s.currentTool, 90);
    // Tools without a result of their own answer 1 through the dispatcher.
    EXPECT_EQ(dispatchTool(90, ToolEvent::Move), 1);
    EXPECT_EQ(dispatchTool(907, ToolEvent::Move), 1);
}

TEST_F(PreCheckTest, WithOneBlockModelSelectedBlockPlacingKeepsItsClicksAndRestartsOnThem) {
    appendRecord<BlockModelItem>(doc_->blockModels, Kind::BlockModel, StateSelected);
    // The selected line alone would send block placing to 900, as in the table of cases above; the
    // selected block model has to prevent that.
    addLine(StateSelected);
    ToolInputState& s = state();
    s.step = 3;
    int code = 8038;
    ToolEvent event = ToolEvent::Move;
    toolPreCheck(code, event);
    EXPECT_EQ(code, 8038);
    EXPECT_EQ(s.step, 3) << "a move leaves the step";

    // For a drawing tool, Alt with a selection would turn this click into 907. Here the click
    // stays with 8038 and sets the step from 3 back to 0.
    holdAlt(true);
    event = ToolEvent::Point;
    toolPreCheck(code, event);
    EXPECT_EQ(code, 8038) << "neither the selection nor Alt reroutes the click";
    EXPECT_EQ(event, ToolEvent::Point);
    EXPECT_EQ(s.step, 0);
}

// ---------------------------------------------------------------------------
// Cursor dot.

TEST_F(PreCheckTest, CursorDotFollowsMovesWhileAFieldIsLocked) {
    ToolInputState& s = state();
    // Erases any dot first, so that the check below does not depend on what was drawn before.
    refreshCursorOverlay(kEraseCursorDot);
    s.cursorPoint = {1, 2};
    // The argument is the event as a number; 0 acts as a move here, the one event that takes the
    // dot to a new cursor point.
    refreshCursorOverlay(0);
    EXPECT_FALSE(cursorDotDrawn()) << "no lock and no grid snapping: no dot";

    s.lockX = 1;
    refreshCursorOverlay(0);
    ASSERT_TRUE(cursorDotDrawn());
    EXPECT_EQ(cursorDotPosition().x, 1);
    s.cursorPoint = {5, 6};
    // The cursor point is already (5, 6), but a press must leave the dot at the old place.
    refreshCursorOverlay(static_cast<int>(ToolEvent::Point));
    EXPECT_TRUE(cursorDotDrawn());
    EXPECT_EQ(cursorDotPosition().x, 1) << "only a move moves the dot";
    refreshCursorOverlay(0);
    EXPECT_EQ(cursorDotPosition().x, 5);
    EXPECT_EQ(cursorDotPosition().y, 6);

    s.lockX = 0;
    refreshCursorOverlay(static_cast<int>(ToolEvent::Redraw));
    EXPECT_FALSE(cursorDotDrawn()) << "the lock went: the next event erases the dot";

    // A lock on this field alone is enough to bring the dot back, just as lockX was.
    s.lockR = 1;
    refreshCursorOverlay(0);
    ASSERT_TRUE(cursorDotDrawn());
    // The explicit erase works even while the lock is still set.
    refreshCursorOverlay(kEraseCursorDot);
    EXPECT_FALSE(cursorDotDrawn());
}

TEST_F(PreCheckTest, CursorDotStaysOnTheSnappedPointUntilSnappingIsSwitchedOff) {
    ToolInputState& s = state();
    refreshCursorOverlay(kEraseCursorDot);
    // The second flag switches snapping on and the third selects gravity mode. No field is locked
    // in this test, so the dot depends on these flags alone.
    setGridFlags(true, true, false);
    s.cursorPoint = {3, 4};
    dispatchTool(90, ToolEvent::Move);
    ASSERT_TRUE(cursorDotDrawn());
    EXPECT_EQ(cursorDotPosition().x, 3);
    EXPECT_EQ(cursorDotPosition().y, 4);

    // The grid's gravity mode is no grid snapping: the dot goes.
    setGridFlags(true, true, true);
    dispatchTool(90, ToolEvent::Redraw);
    EXPECT_FALSE(cursorDotDrawn());

    // The dot has to be back on screen first, or the last check would pass without anything being
    // erased.
    setGridFlags(true, true, false);
    dispatchTool(90, ToolEvent::Move);
    ASSERT_TRUE(cursorDotDrawn());
    // No event is dispatched after this call, so setGridFlags itself has to erase the dot.
    setGridFlags(true, false, false);
    EXPECT_FALSE(cursorDotDrawn()) << "switching snapping off erases the dot";
}

}  // namespace
