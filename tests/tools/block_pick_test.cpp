// The pre-check of block placing with real picking: a Shift-click on another
// block model makes it the one selected block model and restarts the tool.
#include "database/block_model_records.h"
#include "database/insertion_followups.h"
#include "desktop/backend.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_input.h"
#include "tools_fixture.h"

namespace {

class BlockPickTest : public ToolsDocumentTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {800, 600}));
        ToolsDocumentTest::SetUp();
        resetToolInput();
    }
    void TearDown() override {
        ToolsDocumentTest::TearDown();
        desktop::stopDesktop();
    }

    // A flat-roofed block model over the square of side 4 at (x, y).
    int insertSquareModel(double x, double y, ItemState state) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        const Point3D nodes[] = {{x, y, 0}, {x + 4, y, 0}, {x + 4, y + 4, 0}, {x, y + 4, 0}, {x, y, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
        m.wallHeight = 3.0;
        m.roofType = FlatRoofType;
        const int index = insertRecord(m, kGeneralLayer, state);
        freeBlockModelRecord(&m);  // the table holds its own copy
        return index;
    }
    ItemState modelState(int i) { return tableRecord<BlockModelItem>(doc_.blockModels, i)->header.state; }
};

TEST_F(BlockPickTest, ShiftClickOnAnotherBlockModelSelectsItInsteadAndRestartsPlacing) {
    const int placed = insertSquareModel(10, 10, StateSelected);
    const int other = insertSquareModel(40, 30, StateNormal);
    ASSERT_GE(placed, 0);
    ASSERT_GE(other, 0);
    ToolInputState& s = doc_.toolState;
    s.step = 2;
    s.shiftDown = 1;
    s.cursorPoint = {40, 32};  // on the other model's left wall

    int code = 8038;
    ToolEvent event = ToolEvent::Point;
    toolPreCheck(code, event);
    EXPECT_EQ(code, 8038);
    EXPECT_EQ(event, ToolEvent::Move) << "the click is spent on the pick";
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(modelState(other), StateSelected);
    EXPECT_EQ(modelState(placed), StateNormal);

    // A Shift-click where no block model lies keeps the selection and only
    // restarts the placing at its first point.
    s.step = 2;
    s.cursorPoint = {70, 5};
    event = ToolEvent::Point;
    toolPreCheck(code, event);
    EXPECT_EQ(event, ToolEvent::Point);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(modelState(other), StateSelected);
}

}  // namespace
