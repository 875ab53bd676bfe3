// The tools that set up the working frame, driven end to end through the
// running frame by injected mouse and key input: the pan by a drag vector,
// the drawing grid's origin and angles, and the template scale from a typed
// distance. Each runs on top of the line tool and must hand it back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "app/commands.h"
#include "app/frame_fixture.h"
#include "desktop/beep.h"
#include "desktop/input.h"
#include "desktop/png.h"
#include "io/raster_template.h"
#include "planview/view_bitmaps.h"
#include "database/blocks.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "tools/input_wcontrol.h"
#include "ui/controls/draw_surface.h"
#include "tools/template_corners.h"
#include "tools/frame_tools.h"
#include "tools/tool_commands.h"

namespace {

constexpr int kLineTool = 90;
constexpr int kLineGroup = 100;
constexpr int kMenuSetGrid = 408;
constexpr int kMenuPan = 505;
constexpr int kMenuRotateTemplate = 517;

class FrameToolsTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
        tools().currentTool = kLineTool;
        tools().toolGroup = kLineGroup;
        tools().step = kToolNotStarted;
        tools().idle = 1;
    }
    static void command(int id) {
        DispatchMenuCommand(0, id);
        runSteps();
    }
    static int prompt() { return inputControl ? inputControl->line0Id() : 0; }
    static void typeAndEnter(const std::string& text) {
        for (char c : text) {
            const dt::UINT key = c == '-' ? dt::VK_OEM_MINUS : c == 'e' ? dt::UINT('E') : dt::UINT(c);
            dt::injectKeyPress(key);
        }
        dt::injectKeyPress(dt::VK_RETURN);
        runSteps();
    }
    // A read-out button of the input bar goes down.
    static void pressReadout(int button) {
        inputControl->setChildValue(button, 1);
        inputControl->notify(button, kNotifyClickTaken);
        runSteps();
    }
    static GridSettings gridNow() {
        GridSettings g;
        documentGrid(currentDocument)->getSettings(g);
        return g;
    }
    // A 16 by 8 template of stripes on (0, 0)-(16, 8), loaded and shown.
    static RasterTemplate& loadStripedTemplate() {
        RasterTemplate& t = documentTemplate(currentDocument);
        t.sourceWidth = 16;
        t.sourceHeight = 8;
        t.angle = 0.0;
        t.sourceBits.assign(16 * 8 / 8 + 1, 0xF0);
        TemplateBitmap& shown = currentDocument->viewBitmaps.raster;
        shown.width = 16;
        shown.height = 8;
        const double rect[4] = {0.0, 0.0, 16.0, 8.0};
        std::copy(rect, rect + 4, shown.worldCorners);
        currentDocument->rasterTemplate.shown = 1;
        currentDocument->rasterTemplate.loadCount = 1;
        EXPECT_EQ(rotateTemplate(kRotateRebuild), 1);
        return t;
    }
    // The pixels of the screen that a fresh drawing of the view changes:
    // what a tool left behind on it.
    static int pixelsChangedByRedraw() {
        dt::Pixmap shown, redrawn;
        dt::captureScreen(&shown);
        redrawActiveView(0);
        dt::captureScreen(&redrawn);
        int changed = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) changed += shown.at(x, y) != redrawn.at(x, y);
        return changed;
    }
};

TEST_F(FrameToolsTest, PanShiftsTheViewByTheDragAndTheLineGoesOn) {
    clickInView(0, 0);
    ASSERT_EQ(tools().step, 1);
    command(kMenuPan);
    ASSERT_EQ(tools().currentTool, 805);
    moveInView(20, 10);
    EXPECT_EQ(prompt(), 2004);
    clickInView(20, 10);
    EXPECT_EQ(prompt(), 2007);
    const dt::Point endOnScreen = worldToDevice(40, 30);
    clickInView(20, 10);  // the end on the start
    EXPECT_EQ(refusalBeeps(30), 1);
    EXPECT_EQ(tools().currentTool, 805);
    clickInView(40, 30);
    // What lay under the start lies under the end now.
    const dt::Point startNow = worldToDevice(20, 10);
    EXPECT_NEAR(startNow.x, endOnScreen.x, 1);
    EXPECT_NEAR(startNow.y, endOnScreen.y, 1);
    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_EQ(tools().step, 1);
}

TEST_F(FrameToolsTest, GridTakesOriginAndAnglesAndRefusesWhatItCannotShow) {
    struct Case {
        double x2, y2;       // the point on the second axis, origin (20, 20)
        double axisDegrees;  // the grid's axis angle afterwards; < 0 refused
    };
    // First axis along +x; a second axis at 270 degrees gives 90, at 135
    // gives 135, one only 10 degrees from the first is refused.
    for (const Case c : {Case{20, 0, 90}, Case{0, 40, 135}, Case{50, 30, -1}}) {
        SCOPED_TRACE(c.axisDegrees);
        dt::clearBeepLog();
        const GridSettings before = gridNow();
        command(kMenuSetGrid);
        ASSERT_EQ(tools().currentTool, 5001);
        moveInView(20, 20);
        EXPECT_EQ(prompt(), 2116);
        clickInView(20, 20);
        EXPECT_EQ(prompt(), 2119);
        clickInView(20, 20);  // the first axis on the origin
        EXPECT_EQ(refusalBeeps(30), 1);
        clickInView(50, 20);
        EXPECT_EQ(prompt(), 2121);
        clickInView(c.x2, c.y2);
        const GridSettings after = gridNow();
        if (c.axisDegrees < 0) {
            EXPECT_EQ(refusalBeeps(600), 1);
            EXPECT_EQ(tools().currentTool, 5001);
            EXPECT_DOUBLE_EQ(after.originX, before.originX);
            EXPECT_DOUBLE_EQ(after.axisAngle, before.axisAngle);
            pressEscape();
        } else {
            EXPECT_NEAR(after.originX, 20, 1e-9);
            EXPECT_NEAR(after.originY, 20, 1e-9);
            EXPECT_NEAR(after.angle, 0, 1e-9);
            EXPECT_NEAR(after.axisAngle * 180 / 3.14159265359, c.axisDegrees, 1e-6);
        }
        EXPECT_EQ(tools().currentTool, kLineTool);
        EXPECT_EQ(refusalBeeps(600), c.axisDegrees < 0 ? 1 : 0);
    }
}

TEST_F(FrameToolsTest, TemplateScaleMakesTheClickedSpanMeasureTheTypedDistance) {
    selectTemplateScaleTool();
    runSteps();
    ASSERT_EQ(tools().currentTool, 705);
    moveInView(10, 10);
    EXPECT_EQ(prompt(), 3002);
    clickInView(10, 10);
    clickInView(10, 10);  // the second point on the first
    EXPECT_EQ(refusalBeeps(30), 1);
    clickInView(40, 50);  // a span of 50
    EXPECT_EQ(prompt(), 3004);
    const dt::Point a = worldToDevice(10, 10), b = worldToDevice(40, 50);
    const double pixel = deviceToWorldLength(1);

    // Nothing or less, typed: 60 ms, and the tool waits for another.
    for (const char* refused : {"0", "-5"}) {
        SCOPED_TRACE(refused);
        dt::clearBeepLog();
        typeAndEnter(refused);
        EXPECT_EQ(refusalBeeps(60), 1);
        EXPECT_EQ(tools().currentTool, 705);
        EXPECT_EQ(tools().step, 2);
        EXPECT_DOUBLE_EQ(deviceToWorldLength(1), pixel);
    }
    // Distances the keys cannot type, given to the waiting tool as they
    // stand: a zoom beyond the view's range either way, or no number.
    for (double refused :
         {1e-300, 1e305, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(refused);
        dt::clearBeepLog();
        tools().valueR = refused;
        templateScaleTool(ToolEvent::Point);
        EXPECT_EQ(refusalBeeps(60), 1);
        EXPECT_EQ(tools().currentTool, 705);
        EXPECT_EQ(tools().step, 2);
        EXPECT_DOUBLE_EQ(deviceToWorldLength(1), pixel);
    }

    // 125 feet typed: the pixels now measure 50 / 38.1 times as much.
    const double distance = 125 * 0.3048;
    dt::clearBeepLog();
    typeAndEnter("125");
    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_EQ(refusalBeeps(60), 0);
    const Point2D a2 = deviceToWorld(a.x, a.y), b2 = deviceToWorld(b.x, b.y);
    EXPECT_NEAR(deviceToWorldLength(1), pixel * distance / 50, pixel * 1e-9);
    EXPECT_NEAR(std::hypot(b2.x - a2.x, b2.y - a2.y), distance, 2 * deviceToWorldLength(1));
}

TEST_F(FrameToolsTest, FreeRotationTurnsTheTemplateAboutTheCentreByTheClickedAngle) {
    RasterTemplate& t = loadStripedTemplate();
    if (HasFailure()) return;

    command(kMenuRotateTemplate);
    ASSERT_EQ(tools().currentTool, 950);
    moveInView(10, 0);
    EXPECT_EQ(prompt(), 3050);
    clickInView(10, 0);
    EXPECT_EQ(prompt(), 3053);
    clickInView(10, 0);  // the point on the centre
    EXPECT_EQ(refusalBeeps(30), 1);
    clickInView(30, 0);
    EXPECT_EQ(prompt(), 3059);
    moveInView(10, 20);
    // The radius line, the arc and the frame's four edges.
    EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 6);
    clickInView(10, 20);

    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_NEAR(t.angle, 3.14159265359 / 2, 1e-9);
    // The corners the tool turned are those of the turned template: the
    // first one, (0, 0), lies at (10, -10) now.
    const Point2D turned[4] = {t.corners[0], t.corners[1], t.corners[2], t.corners[3]};
    EXPECT_NEAR(turned[0].x, 10, 1e-6);
    EXPECT_NEAR(turned[0].y, -10, 1e-6);
    updateTemplateCorners();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t.corners[i].x, turned[i].x, 1e-6) << i;
        EXPECT_NEAR(t.corners[i].y, turned[i].y, 1e-6) << i;
    }
}

// Each tool ends with the view drawn again (a new grid, a zoom, a turned
// template) while its rubber bands and the reference point's marker are on
// the screen in XOR: afterwards the screen is what a fresh drawing of the view
// gives, with nothing of them left. The grid is shown, so that its lines
// cross what the tools drew. The zooms of the scale come last, the one
// that widens the view first, so that the clicks stay in it.
TEST_F(FrameToolsTest, TheViewDrawnAgainAtTheEndKeepsNothingOfTheTool) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"free template rotation",
         [this] {
             loadStripedTemplate();
             command(kMenuRotateTemplate);
             clickInView(10, 0);
             clickInView(30, 0);
             moveInView(10, 20);
             redrawActiveView(0);
             moveInView(12, 20);
             clickInView(10, 20);
         }},
        {"grid",
         [this] {
             command(kMenuSetGrid);
             clickInView(20, 20);
             clickInView(50, 25);
             moveInView(10, 45);
             clickInView(10, 45);
         }},
        {"template scale ended on its second point",
         [this] {
             selectTemplateScaleTool();
             runSteps();
             clickInView(10, 10);
             clickInView(40, 50);
             clickInView(40, 50);  // a click, not Enter: the distance the r field holds
         }},
        {"template scale",
         [this] {
             selectTemplateScaleTool();
             runSteps();
             clickInView(10, 10);
             moveInView(40, 50);
             redrawActiveView(0);  // a redraw while the tool waits
             clickInView(40, 50);
             typeAndEnter("125");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGridFlags(true, false, false);
        redrawActiveView(0);
        c.run();
        EXPECT_EQ(tools().currentTool, kLineTool);
        EXPECT_EQ(pixelsChangedByRedraw(), 0);
    }
}

// The document stores its template's turn, placement, lock and whether it
// is shown: each change of them makes the document changed, so that Close
// (Ctrl+W) and Quit (Ctrl+Q) ask the save question before it can be lost.
TEST_F(FrameToolsTest, EveryChangeOfTheStoredTemplateMakesCloseAndQuitAsk) {
    constexpr int kMenuRotateLeft = 515, kMenuRotateRight = 516, kMenuLockTemplate = 518,
                  kMenuShowTemplate = 519, kMenuClose = 204, kMenuQuit = 217;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"rotate left", [] { command(kMenuRotateLeft); }},
        {"rotate right", [] { command(kMenuRotateRight); }},
        {"free rotation",
         [this] {
             command(kMenuRotateTemplate);
             clickInView(10, 0);
             clickInView(30, 0);
             clickInView(10, 20);
         }},
        {"scale",
         [this] {
             selectTemplateScaleTool();
             runSteps();
             clickInView(10, 10);
             clickInView(40, 50);
             typeAndEnter("125");
         }},
        {"lock", [] { command(kMenuLockTemplate); }},
        {"unlock", [] { command(kMenuLockTemplate); }},
        {"hide", [] { command(kMenuShowTemplate); }},
        {"show", [] { command(kMenuShowTemplate); }},
    };
    loadStripedTemplate();
    currentDocument->rasterTemplate.lockState = 1;
    OpenDocument* doc = activeDocument();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->changeState = kChangeClean;
        c.run();
        EXPECT_EQ(doc->changeState, kChangeModified);
        // Both questions are answered Cancel: the document stays.
        for (const int close : {kMenuClose, kMenuQuit}) {
            app_test::calls.clear();
            command(close);
            EXPECT_EQ(app_test::only('q').size(), 1u) << close;
            ASSERT_EQ(activeDocument(), doc) << close;
        }
    }
    // Left as it was, the document closes without a question.
    doc->changeState = kChangeClean;
    app_test::calls.clear();
    command(kMenuClose);
    EXPECT_TRUE(app_test::only('q').empty());
    EXPECT_EQ(activeDocument(), nullptr);
}

TEST_F(FrameToolsTest, AlignmentGivesTheLineItsDirectionOrRefusesAClickBesideNothing) {
    clickInView(20, 40);
    clickInView(60, 40);  // a line along x
    struct Case {
        int button;
        int tool;
        int prompt;
        Point2D direction;
    };
    for (const Case c :
         {Case{kBarReadoutButton1200, 1200, 1094, {1, 0}}, Case{kBarReadoutButton1201, 1201, 1097, {0, 1}}}) {
        SCOPED_TRACE(c.tool);
        dt::clearBeepLog();
        clickInView(0, 0);  // a new line under way
        ASSERT_EQ(tools().currentTool, kLineTool);
        ASSERT_EQ(tools().step, 1);
        pressReadout(c.button);
        ASSERT_EQ(tools().currentTool, c.tool);
        moveInView(30, 10);
        EXPECT_EQ(prompt(), c.prompt);

        // Beside every item: 8005, and the line waits as it was.
        clickInView(30, 10);
        EXPECT_EQ(prompt(), 8005);
        EXPECT_EQ(refusalBeeps(30), 1);
        EXPECT_EQ(tools().currentTool, c.tool);
        EXPECT_EQ(tools().rememberedTool, kLineTool);
        EXPECT_EQ(tools().remembered3DStep, 1);

        clickInView(40, 40);
        EXPECT_EQ(tools().currentTool, kLineTool);
        EXPECT_EQ(tools().step, 1);
        EXPECT_NEAR(tools().toolDirection.x, c.direction.x, 1e-12);
        EXPECT_NEAR(tools().toolDirection.y, c.direction.y, 1e-12);
        EXPECT_DOUBLE_EQ(tools().referencePoint.x, 0.0);
        pressEscape();
    }
}

TEST_F(FrameToolsTest, AlignmentOnACircleTakesItsTangentAtTheClick) {
    CircleItem circle;
    initItemFromDefaults(Kind::Circle, &circle.header, false);
    circle.centre = {30, 20, 0};
    circle.radius = 20;
    ASSERT_GE(insertItem(&circle.header), 0);
    clickInView(0, 0);
    pressReadout(kBarReadoutButton1200);
    clickInView(50, 20);  // the circle's right: the tangent runs along y
    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_NEAR(std::fabs(tools().toolDirection.x), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(tools().toolDirection.y), 1.0, 1e-12);
    EXPECT_EQ(refusalBeeps(30), 0);
}

TEST_F(FrameToolsTest, CancelledAlignmentGivesTheLineBackAtItsStep) {
    clickInView(0, 0);
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        pressReadout(kBarReadoutButton1200);
        ASSERT_EQ(tools().currentTool, 1200);
        if (started) moveInView(30, 10);
        pressEscape();
        EXPECT_EQ(tools().currentTool, kLineTool);
        EXPECT_EQ(tools().step, 1);
    }
    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_EQ(tools().step, 1);
    EXPECT_DOUBLE_EQ(tools().referencePoint.x, 0.0);
}

}  // namespace
