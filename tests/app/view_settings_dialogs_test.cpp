// The plan view and 3D view settings dialogs driven by keys: the contour
// step and label interval with their corrections, the question before very
// many contour lines, the rebuild of the contours as one operation that Esc
// rolls back, a label interval that cannot take effect while the labels are
// hidden; the angle steps and mesh lines of the 3D views with their
// corrections, and what makes the 3D view render again; the surface's mesh
// lines and affect range in the document's unit, and the rebuild of its grid
// as one operation that Esc rolls back.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "survey_points.h"

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "desktop/beep.h"
#include "database/block_model_records.h"
#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "planview/drawing_primitives.h"
#include "records/feature_records.h"
#include "ui/document_settings_dialogs.h"
#include "planview/active_view.h"
#include "view3d/view_buffers.h"

namespace {

using Steps = std::vector<std::function<void()>>;

// These are the codes the tests write into unitWords[0]; kFeet and kMillimetres further down
// belong to the same set, while the expected ranges in the surface tests are stored in metres
// whatever the code.
constexpr int kMetres = 3;
// The dialog commands go through runDialogCommand, which splits them into a hundred and a
// remainder. The build and Undo commands are dispatched whole, with 0 as the second argument.
constexpr int kPlanViewCommand = 401;
constexpr int kBuildSurfaceCommand = 314;
constexpr int kUndoCommand = 301;
constexpr int kStep = 107;
constexpr int kLabelInterval = 110;
// The two beeps differ only in their second number, so comparing the whole log tells an entry that
// was corrected from a label interval that was taken back.
constexpr dt::BeepRecord kCorrectionBeep{700, 150};
constexpr dt::BeepRecord kRefusedIntervalBeep{700, 60};

// The modal dialog is the active window only while it is open, so this and fieldText belong inside
// a step and not after the command has returned.
dt::HWND box() { return dt::GetActiveWindow(); }

std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}

void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// Types the text into the field and presses Enter; the steps after it see
// the dialog still open.
Steps typedThenOk(int id, const std::string& text) {
    Steps steps;
    dialog_test::typeIntoEdit(steps, id, text);
    steps.push_back(pressEnter);
    return steps;
}

// The levels of the live contour lines.
std::set<double> contourLevels() {
    std::set<double> levels;
    const auto& table = currentDocument->contours;
    for (int i = 0; i < table.count; ++i)
        if (const ContourLine* c = table.storage.elementAt(i); c->header.state > 0) levels.insert(c->level);
    return levels;
}

// Opens a dialog through its menu command and runs the steps, one per timer
// tick.
class DialogCommandTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
    }
    // The dialog is modal, so DispatchMenuCommand returns only after it has closed. The steps may
    // therefore capture the test's locals by reference.
    static void runDialogCommand(int command, Steps steps) {
        // The script has to exist before the command is dispatched, because nothing after the
        // dispatch runs while the dialog is open.
        dialog_test::ModalScript script(std::move(steps));
        // Command 401 goes out as (400, 1) and 404 as (400, 4).
        DispatchMenuCommand(command / 100 * 100, command % 100);
        runSteps();
        // Steps left over mean that the dialog closed too early, for example on an entry it should
        // have corrected while staying open.
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
    }
};

class PlanViewDialogTest : public DialogCommandTest {
protected:
    void SetUp() override {
        DialogCommandTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a fixture that is not set up.
        if (HasFatalFailure()) return;
        // The tests depend on these starting values: 10 and 5 are what the fields fall back to
        // when an entry is unusable, and what must still be stored after a refusal or a rollback.
        DocumentSettings& s = currentDocument->settings;
        s.unitWords[0] = kMetres;
        s.contourStep = 10.0;
        s.contourLabelStep = 5;
        s.showContourLabels = 1;
        s.contourQuality = 1;
        // A plane rising 62.5 m across the site.
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 100.0 + i * 15.625);
        // The points run from 0 to 40 in both directions and rise by 4 * 15.625 = 62.5 along x.
        // That is the slope of 1.5625 per metre which manyLinesQuestion checks.
        DispatchMenuCommand(kBuildSurfaceCommand, 0);
        ASSERT_GE(currentDocument->boundaryIndex, 0);
        levelsBefore_ = contourLevels();
        // With no contours to start from, every later check that the levels are unchanged would
        // pass without proving anything.
        ASSERT_FALSE(levelsBefore_.empty());
        // Beeps and message boxes from building the surface must not count, since the tests
        // compare the complete logs.
        dt::clearBeepLog();
        dt::clearMessageBoxLog();
    }

    static void run(Steps steps) { runDialogCommand(kPlanViewCommand, std::move(steps)); }

    // The question before more than 200 contour lines at this step: their
    // count is the number of whole steps in the elevation range of the site
    // with the margin of its grid. The surface over the plane's points is
    // that plane across the whole grid, so the range is the plane's rise
    // across the grid's width.
    static std::string manyLinesQuestion(double step) {
        double minX = 0, minY = 0, lowest = 0, maxX = 0, maxY = 0, highest = 0;
        EXPECT_TRUE(siteExtentWithGrid(minX, minY, lowest, maxX, maxY, highest));
        // This confirms that the surface really continues the plane into the margin. If it did
        // not, the line count below would rest on a wrong elevation range.
        EXPECT_NEAR(highest - lowest, 1.5625 * (maxX - minX), 1e-9 * highest) << minX << " " << maxX;
        // The cast drops the fraction. A range of just 62.5 at step 0.2755 would give 226.9 and so
        // 226 lines; the margin of the grid makes the real range larger.
        const int lines = static_cast<int>((highest - lowest) / step);
        // At 200 lines or fewer the dialog would not ask at all, and the tests would wait for a
        // question that never comes.
        EXPECT_GT(lines, 200) << highest - lowest;
        return "Are you sure you want to display " + std::to_string(lines) + " contour lines?";
    }

    std::set<double> levelsBefore_;
};

TEST_F(PlanViewDialogTest, Dialog464_OutOfRangeEntriesAreCorrectedTheDialogStaysAndNothingIsStored) {
    // A number out of range goes to the nearest limit, 0.25 or 50 for the step and 1 or 50 for the
    // label interval. Text that is no number brings back the stored value, and so does 1e300,
    // although 1e6 is cut to 50.
    struct Case {
        int field;
        const char* typed;
        double shown;
    };
    for (const Case& c : {Case{kStep, "100", 50.0}, Case{kStep, "0", 0.25}, Case{kStep, "-3", 0.25},
                          Case{kStep, "1e6", 50.0}, Case{kStep, "1e300", 10.0}, Case{kLabelInterval, "0", 1.0},
                          Case{kLabelInterval, "99999999999", 50.0}, Case{kLabelInterval, "x", 5.0}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string after;
        Steps steps = typedThenOk(c.field, c.typed);
        // The field is read before Esc, while the dialog still exists. That this step runs at all
        // shows that Enter did not close the dialog.
        steps.push_back([&] {
            after = fieldText(c.field);
            pressEsc();
        });
        run(std::move(steps));
        EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), c.shown) << after;
        // The log must hold exactly this one beep, so neither a second correction nor the Esc may
        // add another.
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        EXPECT_DOUBLE_EQ(currentDocument->settings.contourStep, 10.0);
        EXPECT_EQ(currentDocument->settings.contourLabelStep, 5);
        EXPECT_EQ(contourLevels(), levelsBefore_);
    }
}

TEST_F(PlanViewDialogTest, Dialog464_ManyContourLinesAskFirstAndNoKeepsTheOldStepAndTheDialog) {
    const std::string question = manyLinesQuestion(0.2755);
    // The answer is queued before the dialog opens, because the question comes up in the middle of
    // the script, when Enter is handled.
    dt::pushMessageBoxAnswer(dt::IDNO);
    std::string after;
    Steps steps = typedThenOk(kStep, "0.2755");
    steps.push_back([&] {
        after = fieldText(kStep);
        pressEsc();
    });
    run(std::move(steps));
    // A single box shows that No ended the matter: had the rebuild started, the contour finder
    // could have asked its own question too.
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(dt::messageBoxLog()[0].text, question);
    EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), 10.0) << after;
    EXPECT_DOUBLE_EQ(currentDocument->settings.contourStep, 10.0);
    EXPECT_EQ(contourLevels(), levelsBefore_);
}

TEST_F(PlanViewDialogTest, Dialog464_YesToManyContourLinesTakesTheStep) {
    const std::string question = manyLinesQuestion(0.2755);
    // The contour finder asks on its own as well before so many lines.
    dt::pushMessageBoxAnswer(dt::IDYES);
    dt::pushMessageBoxAnswer(dt::IDYES);
    run(typedThenOk(kStep, "0.2755"));
    // Only the first question is pinned down. The number of boxes is left open because the contour
    // finder may add its own.
    ASSERT_GE(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(dt::messageBoxLog()[0].text, question);
    EXPECT_DOUBLE_EQ(currentDocument->settings.contourStep, 0.2755);
    EXPECT_GT(contourLevels().size(), 200u);
}

TEST_F(PlanViewDialogTest, Dialog464_ANewStepRebuildsTheContoursAsOneOperationThatUndoTakesBack) {
    // The serial is taken before the dialog runs, so the check below can demand that the whole
    // rebuild used up exactly one.
    const std::int32_t serial = currentDocument->currentSerial;
    run(typedThenOk(kStep, "20"));
    EXPECT_TRUE(dt::messageBoxLog().empty());
    EXPECT_DOUBLE_EQ(currentDocument->settings.contourStep, 20.0);
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    const std::set<double> levels = contourLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_LT(levels.size(), levelsBefore_.size());
    for (double z : levels) EXPECT_NEAR(std::fmod(z, 20.0), 0.0, 1e-9) << z;
    // One Undo can bring back the old levels only if removing the old lines and inserting the new
    // ones belong to the same operation.
    DispatchMenuCommand(kUndoCommand, 0);
    EXPECT_EQ(contourLevels(), levelsBefore_);
}

// A new step erases the old contour lines and draws the new ones over what
// lay under them: a circle, the survey points' markers and the site
// boundary. The settings change redraws the view whole, so it ends as a full
// redraw draws it.
TEST_F(PlanViewDialogTest, Dialog464_ANewStepLeavesTheViewAsAFullRedrawDrawsIt) {
    CircleItem circle;
    circle.header.kind = Kind::Circle;
    circle.header.state = StateNormal;
    circle.props.layerId = currentDocument->defaultLine.props.layerId;
    circle.props.colour = 1;
    circle.props.penWidth = 2;
    circle.centre = {20, 20, 0};
    circle.endAngle = 360.0;
    circle.radius = 15;
    // The circle gets an operation serial of its own, apart from the surface build before it and
    // the contour rebuild after it.
    newOperationSerial();
    ASSERT_GE(insertItem(&circle.header), 0);
    fitActiveDocumentView();
    const std::vector<dt::Color> before = clientPixels(doc_->window);
    run(typedThenOk(kStep, "5"));
    ASSERT_DOUBLE_EQ(currentDocument->settings.contourStep, 5.0);
    const std::vector<dt::Color> after = clientPixels(doc_->window);
    // If the new contours did not show, matching the full redraw below would say nothing about how
    // they were drawn over the other items.
    ASSERT_NE(after, before) << "the new contours show";
    redrawActiveView(1);
    const std::vector<dt::Color> redrawn = clientPixels(doc_->window);
    // The sizes must agree before the loop, which indexes both vectors by the length of the first.
    ASSERT_EQ(after.size(), redrawn.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != redrawn[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(PlanViewDialogTest, Dialog464_EscDuringTheRebuildRollsBackTheStepAndTheContours) {
    // Esc waits in the queue when the dialog closes (posted to the frame, as
    // the dialog's own keys go with its window): the contour finder's first
    // poll takes it.
    Steps steps;
    dialog_test::typeIntoEdit(steps, kStep, "20");
    // Enter and the posted Esc share one step. Enter ends the dialog, so a separate step for the
    // Esc would come too late to run.
    steps.push_back([] {
        pressEnter();
        dt::PostMessage(frameWindow, dt::WM_KEYDOWN, dt::VK_ESCAPE, 0);
    });
    run(std::move(steps));
    // Enter had already accepted the 20, so finding 10 here means the rollback covers the setting
    // as well as the contour lines.
    EXPECT_DOUBLE_EQ(currentDocument->settings.contourStep, 10.0);
    EXPECT_EQ(contourLevels(), levelsBefore_);
}

TEST_F(PlanViewDialogTest, Dialog464_ANewLabelIntervalWithTheLabelsHiddenIsTakenBackWithABeep) {
    currentDocument->settings.showContourLabels = 0;
    // The script ends with Enter and has no Esc, so the dialog closes here although the interval
    // is refused. A corrected entry, by contrast, keeps it open.
    run(typedThenOk(kLabelInterval, "7"));
    EXPECT_EQ(currentDocument->settings.contourLabelStep, 5);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kRefusedIntervalBeep});
    EXPECT_EQ(contourLevels(), levelsBefore_);
}

TEST_F(PlanViewDialogTest, Dialog464_ANewLabelIntervalWithTheLabelsShownIsStored) {
    run(typedThenOk(kLabelInterval, "7"));
    EXPECT_EQ(currentDocument->settings.contourLabelStep, 7);
    EXPECT_TRUE(dt::beepLog().empty());
    // The interval decides which lines are labelled, not where they run, so the levels have to
    // stay the same.
    EXPECT_EQ(contourLevels(), levelsBefore_);
}

// ---- 3D views ---------------------------------------------------------------------------

constexpr int k3DViewCommand = 402;
// The colour typed here is read back through getSiteModelMode: a typed 7 makes it return 7.
constexpr int kColour = 137;
constexpr int kMeshLines = 118;
constexpr int kStepHorizontal = 121;
constexpr int kStepVertical = 122;
constexpr int kHousePlots = 126;
constexpr int kBlockModels = 139;

class View3DDialogTest : public DialogCommandTest {
protected:
    void SetUp() override {
        DialogCommandTest::SetUp();
        if (HasFatalFailure()) return;
        DocumentRecord& d = *currentDocument;
        d.settings.azimuthStep = 10.0;
        d.settings.tiltStep = 15.0;
        // The single mesh line field stands for both counts, so they start equal and must be equal
        // again after OK.
        d.defaultBoundary.gridBColumns = d.defaultBoundary.gridBRows = 50;
        // House plots start switched off and block models switched on, so that one Space on either
        // box is a real change from a known state.
        d.settings.view3DHousePlots = 0;
        d.show3DBlockModels = 1;
        setSiteModelMode(5);
        dt::clearBeepLog();
    }

    static void run(Steps steps) { runDialogCommand(k3DViewCommand, std::move(steps)); }

    // Tab until the box has the focus, then Space.
    static Steps toggling(int id) {
        // Each of the twelve steps presses Tab only while the box lacks the focus, so the spare
        // ones do nothing once it is reached. The box must lie within twelve Tabs of the control
        // that has the focus first. The id is captured by value because the steps run after this
        // function has returned.
        Steps steps;
        for (int k = 0; k < 12; ++k)
            steps.push_back([id] {
                if (dt::GetFocus() != dt::GetDlgItem(box(), id)) dt::injectKeyPress(dt::VK_TAB);
            });
        steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
        return steps;
    }

    static void addBlockModel() {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        // The fifth node repeats the first and closes the 4 by 4 outline.
        const Point3D nodes[5] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
        m.wallHeight = 3.0;
        ASSERT_GE(insertItem(Kind::BlockModel, &m.header), 0);
        // The local record is released only after insertItem has finished reading it.
        freeBlockModelRecord(&m);
    }
};

TEST_F(View3DDialogTest, Dialog461_OutOfRangeEntriesAreCorrectedTheDialogStaysAndNothingIsStored) {
    // The limits are 1 to 180 for the horizontal step, 1 to 90 for the vertical one and 35 to 150
    // for the mesh lines. Here 1e30 is cut to the upper limit, while text that is no number brings
    // back the stored 10.
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{kStepHorizontal, "0", "1"}, Case{kStepHorizontal, "200", "180"},
                          Case{kStepHorizontal, "-7", "1"}, Case{kStepHorizontal, "abc", "10"},
                          Case{kStepVertical, "100", "90"}, Case{kStepVertical, "0.5", "1"},
                          Case{kMeshLines, "10", "35"}, Case{kMeshLines, "1e30", "150"}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string after;
        Steps steps = typedThenOk(c.field, c.typed);
        steps.push_back([&] {
            after = fieldText(c.field);
            pressEsc();
        });
        run(std::move(steps));
        // The comparison is by text, so a corrected value must also be written without decimals.
        EXPECT_EQ(after, c.shown);
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        EXPECT_DOUBLE_EQ(currentDocument->settings.azimuthStep, 10.0);
        EXPECT_DOUBLE_EQ(currentDocument->settings.tiltStep, 15.0);
        EXPECT_EQ(currentDocument->defaultBoundary.gridBColumns, 50);
    }
}

TEST_F(View3DDialogTest, Dialog461_OkStoresTheStepsTheSwitchesAndWithoutABoundaryTheDefaultCount) {
    Steps steps;
    dialog_test::typeIntoEdit(steps, kMeshLines, "80");
    dialog_test::typeIntoEdit(steps, kStepHorizontal, "45.9");
    dialog_test::typeIntoEdit(steps, kStepVertical, "90");
    for (auto& s : toggling(kHousePlots)) steps.push_back(s);
    steps.push_back(pressEnter);
    run(std::move(steps));
    const DocumentRecord& d = *currentDocument;
    // The fraction is cut off and not rounded: 45.9 is stored as 45.
    EXPECT_DOUBLE_EQ(d.settings.azimuthStep, 45.0);
    // 90 is the upper limit itself and is accepted, which the empty beep log below confirms.
    EXPECT_DOUBLE_EQ(d.settings.tiltStep, 90.0);
    EXPECT_EQ(d.settings.view3DHousePlots, 1);
    EXPECT_EQ(d.defaultBoundary.gridBColumns, 80);
    EXPECT_EQ(d.defaultBoundary.gridBRows, 80);
    EXPECT_EQ(getSiteModelMode(), 5);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(View3DDialogTest, Dialog461_ANewColourOrASwitchOfAKindTheDocumentHoldsMakesThe3DViewRenderAgain) {
    // The order of the cases matters. A block model that one case adds stays in the document for
    // the next, so the case without models has to come before those that add one.
    struct Case {
        const char* name;
        bool withBlockModel;
        int field;  // typed into, or 0
        int toggled;
        bool invalid;
    };
    for (const Case& c :
         {Case{"colour", false, kColour, 0, true}, Case{"no models", false, 0, kBlockModels, false},
          Case{"no house plots", true, 0, kHousePlots, false},
          Case{"models held", true, 0, kBlockModels, true}}) {
        SCOPED_TRACE(c.name);
        if (c.withBlockModel) addBlockModel();
        // The flag is set after the model is inserted, so that only what the dialog does can clear
        // it.
        set3DViewValid(kView3DValid);
        Steps steps;
        if (c.field) dialog_test::typeIntoEdit(steps, c.field, "7");
        if (c.toggled) {
            for (auto& s : toggling(c.toggled)) steps.push_back(s);
        }
        steps.push_back(pressEnter);
        run(std::move(steps));
        EXPECT_EQ(is3DViewValid() == kView3DInvalid, c.invalid);
        if (c.field) {
            EXPECT_EQ(getSiteModelMode(), 7);
        }
    }
}

// What the rendered 3D views ask of the renderer while a test stands in
// for it: how often they rendered.
int g_renders = 0;
// It leaves the valid flag alone, so a view that was rendered through it still reads as invalid
// afterwards.
int countRender() {
    ++g_renders;
    return 1;
}
// The old renderer is saved before the constructor body replaces it, and the destructor puts it
// back even when a failed assertion leaves the test early.
struct CountedRenders {
    int (*const saved)() = renderActiveView3D;
    CountedRenders() { renderActiveView3D = countRender; }
    ~CountedRenders() { renderActiveView3D = saved; }
};

TEST_F(View3DDialogTest, Dialog461_TheShown3DViewRendersAgainAfterANewColourOrASwitchOfAHeldKind) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) addSurveyPoint(i * 10.0, j * 10.0, 100.0 + i - j);
    DispatchMenuCommand(kBuildSurfaceCommand, 0);
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    addBlockModel();
    const CountedRenders counted;
    // The cases build on each other. "Same colour" types the 10 that "shading, colour" has just
    // stored, so nothing changes and nothing is rendered. In the plan view a new colour makes the
    // 3D view invalid, but no render follows because no 3D view is shown.
    struct Case {
        const char* name;
        int viewCommand;  // 510 plan, 511 mesh, 512 contours, 513 shading
        int view;
        const char* colour;  // typed, or nullptr
        int toggled;         // or 0
        bool invalid, rendered;
    };
    // The document holds a block model and no house plot.
    for (const Case& c : {Case{"mesh, colour", 511, kMeshView, "8", 0, true, true},
                          Case{"contours, colour", 512, kContourView, "9", 0, true, true},
                          Case{"shading, colour", 513, kShadingView, "10", 0, true, true},
                          Case{"shading, block models", 513, kShadingView, nullptr, kBlockModels, true, true},
                          Case{"shading, house plots", 513, kShadingView, nullptr, kHousePlots, false, false},
                          Case{"shading, same colour", 513, kShadingView, "10", 0, false, false},
                          Case{"plan, colour", 510, kPlanView, "11", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        DispatchMenuCommand(c.viewCommand, 0);
        runSteps();
        ASSERT_EQ(currentDocument->viewKind, c.view);
        // Switching the view may render by itself, so the flag and the counter are reset only
        // after the switch is complete.
        set3DViewValid(kView3DValid);
        g_renders = 0;
        Steps steps;
        if (c.colour) dialog_test::typeIntoEdit(steps, kColour, c.colour);
        if (c.toggled) {
            for (auto& s : toggling(c.toggled)) steps.push_back(s);
        }
        steps.push_back(pressEnter);
        run(std::move(steps));
        EXPECT_EQ(is3DViewValid() == kView3DInvalid, c.invalid);
        // Exactly one render is allowed: a dialog that drew the view twice would fail here just
        // like one that did not draw it.
        EXPECT_EQ(g_renders, c.rendered ? 1 : 0);
    }
}

// ---- The surface -----------------------------------------------------------------------

constexpr int kSurfaceCommand = 404;
constexpr int kSurfaceMeshLines = 112;
constexpr int kAffectRange = 124;
constexpr int kFeet = 10;
constexpr int kMillimetres = 0;

class SurfaceDialogTest : public DialogCommandTest {
protected:
    void SetUp() override {
        DialogCommandTest::SetUp();
        if (HasFatalFailure()) return;
        DocumentRecord& d = *currentDocument;
        d.settings.unitWords[0] = kMetres;
        d.settings.modificationRange = 10.0;
        d.settings.modificationByPolygon = 0;
        // Auto build starts switched on so that the tests can see OK clear it.
        d.settings.autoBuildSurface = 1;
        d.defaultBoundary.gridAColumns = d.defaultBoundary.gridARows = 100;
        dt::clearBeepLog();
    }
    static void run(Steps steps) { runDialogCommand(kSurfaceCommand, std::move(steps)); }

    static void buildSurface() {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 100.0 + i - 0.5 * j);
        DispatchMenuCommand(kBuildSurfaceCommand, 0);
        ASSERT_GE(currentDocument->boundaryIndex, 0);
    }
    static int boundaryMeshLines() {
        // The grid's columns and rows may differ, and the larger count is the one compared with
        // the dialog's number. Without a boundary record the result is -1, which no real count
        // equals.
        const BoundaryItem* b = tableRecord<BoundaryItem>(currentDocument->boundaries,
                                                          currentDocument->boundaryIndex);
        return b ? std::max(b->gridAColumns, b->gridARows) : -1;
    }
};

TEST_F(SurfaceDialogTest, Dialog460_TypedEntriesInTheDocumentsUnitAreTakenOrCorrected) {
    // The affect range runs from 1 to 1000 metres, with limits in whole feet that lie inside it:
    // 3281 ft is 1000.05 m and becomes 3280, and 3 ft is 0.91 m and becomes 4. The upper limit
    // counts as valid, as 1000000 mm shows. Mesh lines run from 50 to 250.
    struct Case {
        int unit;
        int field;
        const char* typed;
        const char* corrected;  // the text written back, or nullptr when accepted
        double affectRange;     // stored when accepted, metres
        int meshLines;          // the default count when accepted
    };
    for (const Case& c :
         {Case{kFeet, kAffectRange, "3280", nullptr, 3280 * 0.3048, 100},
          Case{kFeet, kAffectRange, "3281", "3280", 0, 0}, Case{kFeet, kAffectRange, "3", "4", 0, 0},
          Case{kMillimetres, kAffectRange, "5000", nullptr, 5.0, 100},
          Case{kMillimetres, kAffectRange, "1000000", nullptr, 1000.0, 100},
          Case{kMetres, kAffectRange, "abc", "10", 0, 0}, Case{kMetres, kSurfaceMeshLines, "300", "250", 0, 0},
          Case{kMetres, kSurfaceMeshLines, "7", "50", 0, 0},
          Case{kMetres, kSurfaceMeshLines, "120", nullptr, 10.0, 120}}) {
        SCOPED_TRACE(std::string(c.typed) + " in unit " + std::to_string(c.unit));
        // An accepted case changes these values, so each case sets them again and does not depend
        // on the one before.
        DocumentRecord& d = *currentDocument;
        d.settings.unitWords[0] = c.unit;
        d.settings.modificationRange = 10.0;
        d.settings.autoBuildSurface = 1;
        d.defaultBoundary.gridAColumns = d.defaultBoundary.gridARows = 100;
        dt::clearBeepLog();
        std::string after;
        Steps steps = typedThenOk(c.field, c.typed);
        // Only a corrected entry leaves the dialog open for another step. After an accepted one
        // the step would never run, and runDialogCommand would report the script as unfinished.
        if (c.corrected)
            steps.push_back([&] {
                after = fieldText(c.field);
                pressEsc();
            });
        run(std::move(steps));
        if (c.corrected) {
            // The texts are compared as numbers, so the way the dialog writes decimals does not
            // matter.
            EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), std::strtod(c.corrected, nullptr)) << after;
            EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
            EXPECT_DOUBLE_EQ(d.settings.modificationRange, 10.0);
            EXPECT_EQ(d.settings.autoBuildSurface, 1);
            EXPECT_EQ(d.defaultBoundary.gridAColumns, 100);
        } else {
            EXPECT_TRUE(dt::beepLog().empty());
            EXPECT_NEAR(d.settings.modificationRange, c.affectRange, 1e-9);
            // OK clears auto build whichever field was typed into, while a correction followed by
            // Esc leaves it at 1.
            EXPECT_EQ(d.settings.autoBuildSurface, 0);
            EXPECT_EQ(d.defaultBoundary.gridAColumns, c.meshLines);
            EXPECT_EQ(d.defaultBoundary.gridARows, c.meshLines);
        }
    }
}

TEST_F(SurfaceDialogTest, Dialog460_ANewCountWithABoundaryIsOneOperationThatUndoTakesBack) {
    buildSurface();
    const int before = boundaryMeshLines();
    // If the grid already had 60 lines, typing 60 would change nothing and the checks below would
    // prove little.
    ASSERT_NE(before, 60);
    const std::int32_t serial = currentDocument->currentSerial;
    run(typedThenOk(kSurfaceMeshLines, "60"));
    EXPECT_EQ(boundaryMeshLines(), 60);
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    EXPECT_EQ(currentDocument->buildAttemptStamp.current, serial + 1);
    // The completed stamp must carry the same serial as the attempt, which shows that the build
    // ran to its end and was not just started.
    EXPECT_EQ(currentDocument->completedBuildStamp.current, serial + 1);
    DispatchMenuCommand(kUndoCommand, 0);
    EXPECT_EQ(boundaryMeshLines(), before);
}

TEST_F(SurfaceDialogTest, Dialog460_EscDuringTheRebuildRollsBackTheCountAndTheStamp) {
    buildSurface();
    const int before = boundaryMeshLines();
    // The stamp is copied by value, so the rebuild cannot change the one to compare with.
    const ChangeStamp stampBefore = currentDocument->buildAttemptStamp;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kSurfaceMeshLines, "60");
    // Esc waits in the queue for the grid's first poll.
    steps.push_back([] {
        pressEnter();
        dt::PostMessage(frameWindow, dt::WM_KEYDOWN, dt::VK_ESCAPE, 0);
    });
    run(std::move(steps));
    EXPECT_EQ(boundaryMeshLines(), before);
    EXPECT_EQ(currentDocument->buildAttemptStamp.current, stampBefore.current);
}

TEST_F(SurfaceDialogTest, Dialog460_OkStoresThePolygonChoiceAndClearsAutoBuild) {
    // Tab reaches the radio group, the arrows move inside it; Space chooses.
    auto radioFocused = [] {
        // 122 and 123 are the two radio buttons of the group. Tab stops at the group on one of
        // them, and which one depends on the current choice.
        const int id = dt::GetDlgCtrlID(dt::GetFocus());
        return id == 122 || id == 123;
    };
    Steps steps;
    for (int k = 0; k < 12; ++k)
        steps.push_back([=] {
            if (!radioFocused()) dt::injectKeyPress(dt::VK_TAB);
        });
    steps.push_back([] {
        // From 123 the Up arrow moves to 122, the button whose choice is stored as 1. If the focus
        // is already on 122, nothing is pressed.
        if (dt::GetDlgCtrlID(dt::GetFocus()) == 123) dt::injectKeyPress(dt::VK_UP);
    });
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    steps.push_back(pressEnter);
    run(std::move(steps));
    EXPECT_EQ(currentDocument->settings.modificationByPolygon, 1);
    EXPECT_EQ(currentDocument->settings.autoBuildSurface, 0);
    // The range was not typed into, so OK has to store it unchanged although it goes through the
    // unit of the document.
    EXPECT_DOUBLE_EQ(currentDocument->settings.modificationRange, 10.0);
}

}  // namespace
