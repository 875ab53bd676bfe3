// Switching a document window between the plan view and the 3D views, in
// the running frame: the menus and tool state that follow the view, the
// return to the plan view after a cancelled rendering, the reuse of a
// finished image and the framing the 3D views share.
#include "planview/view_switching.h"

#include "app/frame_fixture.h"
#include "app/tool_palette.h"
#include "planview/active_view.h"
#include "tools/input_wcontrol.h"
#include "database/site_queries.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "support/site_grid.h"
#include "ui/property_bar.h"
#include "view3d/view_buffers.h"

namespace {

constexpr int kBuildSurface = 314;
constexpr int kUndo = 301;
constexpr int kShowPonds = 521;
constexpr int kZoomIn = 503;  // offered in every view

// The renderer the redraw calls, counting its calls and giving the result
// the test asks for; a finished rendering leaves the images valid, as the
// renderer does.
int renderCalls = 0;
int renderResult = 1;
int countingRender() {
    ++renderCalls;
    if (renderResult == 1) set3DViewValid(kView3DValid);
    return renderResult;
}

bool menuEnabled(int command) {
    return (dt::GetMenuState(mainMenu, static_cast<dt::UINT>(command), dt::MF_BYCOMMAND) & dt::MF_GRAYED) == 0;
}

class ViewSwitchingTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        resetLoopServices();
        savedRender_ = renderActiveView3D;
        renderActiveView3D = countingRender;
        renderCalls = 0;
        renderResult = 1;
        doc_ = newDocument();
        ASSERT_NE(doc_, nullptr);
    }
    void TearDown() override {
        renderActiveView3D = savedRender_;
        FrameTest::TearDown();
    }
    DocumentRecord& record() { return *doc_->record; }
    // The mesh and contour views show the surface of a site: without one
    // they only say so and the plan view stays.
    void giveSite() { installSiteBoundary(&record(), 2, 2, 0, 0, 10, 10, 0, 1, std::vector<double>(16, 0.0)); }
    int (*savedRender_)() = nullptr;
    OpenDocument* doc_ = nullptr;
};

TEST_F(ViewSwitchingTest, PlanOnlyCommandsAreOfferedOnlyInThePlanView) {
    ASSERT_TRUE(menuEnabled(kBuildSurface));
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isChildEnabled(kBarDisplayGrid));
    ASSERT_FALSE(bar->isChildEnabled(kBarEarthBalance));
    DispatchMenuCommand(513, 0);
    ASSERT_EQ(record().viewKind, 6);
    EXPECT_EQ(renderCalls, 1);
    EXPECT_EQ(bar->childValue(kBarViewMode), 4);
    EXPECT_FALSE(bar->isChildEnabled(kBarDisplayGrid));
    EXPECT_FALSE(bar->isChildEnabled(kBarSnapToGrid));
    for (int command : {kBuildSurface, kUndo, kShowPonds, 203, 316, 412})
        EXPECT_FALSE(menuEnabled(command)) << command;
    EXPECT_TRUE(menuEnabled(kZoomIn));
    EXPECT_TRUE(isPlanOnlyCommand(kBuildSurface));
    EXPECT_FALSE(isPlanOnlyCommand(kZoomIn));

    DispatchMenuCommand(510, 0);
    ASSERT_EQ(record().viewKind, 2);
    for (int command : {kBuildSurface, kUndo, kShowPonds, 412}) EXPECT_TRUE(menuEnabled(command)) << command;
    EXPECT_FALSE(menuEnabled(316)) << "the transform commands follow the selection, empty here";
    EXPECT_EQ(bar->childValue(kBarViewMode), 1);
    EXPECT_TRUE(bar->isChildEnabled(kBarDisplayGrid));
    EXPECT_TRUE(bar->isChildEnabled(kBarSnapToGrid));
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalance)) << "what was unavailable stays so";
    EXPECT_EQ(switchViewMarker, kNoViewSwitch);
}

// The window of a closed document is gone; a new document's window, which
// may well get the same handle, is arranged for its plan view all the same.
TEST_F(ViewSwitchingTest, ANewDocumentAfterOneClosedInA3DViewGetsThePlanControls) {
    DispatchMenuCommand(513, 0);
    ASSERT_EQ(record().viewKind, kShadingView);
    ASSERT_FALSE(dt::IsWindowVisible(paletteWindow));
    ASSERT_FALSE(menuEnabled(316));
    doc_->changeState = kChangeClean;
    CloseDocumentWindow();
    runSteps();
    ASSERT_EQ(activeDocument(), nullptr);

    doc_ = newDocument();
    ASSERT_NE(doc_, nullptr);
    ASSERT_EQ(record().viewKind, kPlanView);
    EXPECT_TRUE(dt::IsWindowVisible(paletteWindow));
    // Set Grid stands for the plan-only commands; the transform commands
    // (316...) follow the selection, which is empty.
    for (int command : {kBuildSurface, 408, 412}) EXPECT_TRUE(menuEnabled(command)) << command;
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->childValue(kBarViewMode), 1);
    EXPECT_TRUE(bar->isChildEnabled(kBarDisplayGrid));
}

// "Use arrow keys to rotate terrain model" belongs to the 3D views: no plan
// view shows it, whether the same window went back to its plan, the 3D
// window was closed and a new document opened, or a new document came
// over the 3D window.
TEST_F(ViewSwitchingTest, TheRotateHintLeavesWithThe3DView) {
    constexpr int kRotateHint = 7002;
    auto hint = [] { return inputControl ? inputControl->line0Id() : 0; };
    struct Case {
        const char* name;
        void (*leave)(OpenDocument*& doc);
    };
    const Case cases[] = {
        {"back to the plan view", [](OpenDocument*&) { DispatchMenuCommand(510, 0); }},
        {"closed, then a new document",
         [](OpenDocument*& doc) {
             doc->changeState = kChangeClean;
             CloseDocumentWindow();
             runSteps();
             doc = newDocument();
         }},
        {"a new document over it", [](OpenDocument*& doc) { doc = newDocument(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchMenuCommand(513, 0);
        runSteps();
        ASSERT_EQ(record().viewKind, kShadingView);
        ASSERT_EQ(hint(), kRotateHint);
        c.leave(doc_);
        runSteps();
        ASSERT_NE(doc_, nullptr);
        ASSERT_EQ(activeDocument(), doc_);
        ASSERT_EQ(record().viewKind, kPlanView);
        EXPECT_NE(hint(), kRotateHint);
    }
}

TEST_F(ViewSwitchingTest, ThePlanToolStateComesBackFromThe3DViews) {
    giveSite();
    record().toolState.currentTool = 1234;
    record().toolState.step = 2;
    DispatchMenuCommand(511, 0);
    ASSERT_EQ(record().viewKind, 3);
    EXPECT_NE(record().toolState.currentTool, 1234) << "no tool runs in a 3D view";
    // Moving between 3D views keeps the plan copy.
    DispatchMenuCommand(512, 0);
    ASSERT_EQ(record().viewKind, 5);
    DispatchMenuCommand(510, 0);
    EXPECT_EQ(record().toolState.currentTool, 1234);
    EXPECT_EQ(record().toolState.step, 2);
}

TEST_F(ViewSwitchingTest, EscDuringTheRenderingOfASwitchReturnsToThePlanView) {
    renderResult = 0;
    DispatchMenuCommand(513, 0);
    EXPECT_EQ(renderCalls, 1);
    EXPECT_EQ(record().viewKind, 2);
    EXPECT_EQ(switchViewMarker, kNoViewSwitch);
    EXPECT_TRUE(menuEnabled(kBuildSurface));
}

TEST_F(ViewSwitchingTest, EscDuringARedrawBetween3DViewsStaysIn3D) {
    giveSite();
    DispatchMenuCommand(511, 0);
    ASSERT_EQ(record().viewKind, 3);
    renderResult = 0;
    DispatchMenuCommand(512, 0);
    EXPECT_EQ(record().viewKind, 5) << "only a switch from the plan view goes back";
    EXPECT_EQ(switchViewMarker, kNoViewSwitch);
}

TEST_F(ViewSwitchingTest, ThePendingFitOfThe3DViewsWaitsForAFinishedImage) {
    renderResult = 0;
    DispatchMenuCommand(513, 0);
    ASSERT_EQ(record().viewKind, 2);
    EXPECT_TRUE(documentViews(&record())->fit3DPending);
    EXPECT_FALSE(documentViews(&record())->planFitPending);
}

TEST_F(ViewSwitchingTest, Switching3DViewsKeepsTheFramingOfTheViewLeft) {
    giveSite();
    DispatchMenuCommand(511, 0);
    ASSERT_EQ(record().viewKind, 3);
    DocumentViews& views = *documentViews(&record());
    ViewWindow& mesh = views.forMode(3);
    mesh.zoomX = mesh.zoomY = 2.5;
    mesh.scrollX = 17;
    mesh.prevScrollY = -4;
    mesh.shiftX = 12.0;
    DispatchMenuCommand(512, 0);
    const ViewWindow& contour = views.forMode(5);
    EXPECT_EQ(contour.zoomX, 2.5);
    EXPECT_EQ(contour.scrollX, 17);
    EXPECT_EQ(contour.prevScrollY, -4);
    EXPECT_EQ(contour.shiftX, 12.0);
    EXPECT_EQ(views.last3DMode, 5);
}

TEST_F(ViewSwitchingTest, SyncTakesTheFramingOnlyFromAnother3DMode) {
    DocumentViews& views = *documentViews(&record());
    ViewWindow& shading = views.forMode(6);
    shading.clientRect[2] = 321;
    shading.worldExtent[3] = 9.0;
    shading.worldOffset = Point2D{1.5, 2.5};
    shading.scaleX = 4.0;
    shading.prevZoomX = 8.0;  // the previous zoom is not part of the framing
    views.last3DMode = 6;
    record().viewKind = 3;
    syncView3DFromLast();
    const ViewWindow& mesh = views.forMode(3);
    EXPECT_EQ(mesh.clientRect[2], 321);
    EXPECT_EQ(mesh.worldExtent[3], 9.0);
    EXPECT_EQ(mesh.worldOffset.y, 2.5);
    EXPECT_EQ(mesh.scaleX, 4.0);
    EXPECT_NE(mesh.prevZoomX, 8.0);
    EXPECT_EQ(views.last3DMode, 3);

    // The plan view neither takes nor gives a framing.
    record().viewKind = 2;
    views.forMode(2).scaleX = 77.0;
    syncView3DFromLast();
    EXPECT_EQ(views.last3DMode, 3);
    EXPECT_NE(views.forMode(2).scaleX, 4.0);
}

TEST_F(ViewSwitchingTest, AnArrowKeyShowsThePreviewAndKeepsTheRenderedView) {
    giveSite();
    DispatchMenuCommand(511, 0);
    ASSERT_EQ(record().viewKind, 3);
    const int renders = renderCalls;
    record().settings.azimuthStep = 3;
    record().azimuth = 0;
    inputBarHandleKey(29, 0);
    EXPECT_EQ(record().azimuth, 3.0);
    EXPECT_EQ(record().viewKind, 3) << "the preview is shown in passing";
    EXPECT_EQ(renderCalls, renders) << "a held key only shows the preview";
    inputBarHandleKey(-29, 0);
    EXPECT_EQ(record().viewKind, 3);
    EXPECT_EQ(renderCalls, renders + 1) << "the release renders the turned view";
}

TEST_F(ViewSwitchingTest, ARedrawWithoutChangesShowsTheFinishedImageAgain) {
    giveSite();
    DispatchMenuCommand(511, 0);
    ASSERT_EQ(record().viewKind, 3);
    ASSERT_EQ(renderCalls, 1);
    ASSERT_EQ(is3DViewValid(), kView3DValid);
    // The mesh image gets a colour of its own, which the redraw must show.
    DibBitmap& mesh = record().view3D.mesh;
    mesh.destroy();
    ASSERT_TRUE(mesh.create(40, 30, 8));
    const int index = 12;
    mesh.fill(index);
    dt::HDC dc = dt::GetDC(doc_->window);
    dt::SetPixel(dc, 20, 15, dt::rgb(1, 2, 3));
    dt::ReleaseDC(doc_->window, dc);

    switchView(-1);  // the view is shown again in its mode
    EXPECT_EQ(renderCalls, 1) << "nothing changed: no rendering";
    std::uint8_t r = 0, g = 0, b = 0;
    lookupPaletteRGB(index, r, g, b);
    dc = dt::GetDC(doc_->window);
    EXPECT_EQ(dt::GetPixel(dc, 20, 15), dt::rgb(r, g, b));
    dt::ReleaseDC(doc_->window, dc);

    // A new or changed site feature makes the next redraw render again, once.
    installSiteBoundary(&record(), 2, 2, 0, 0, 10, 10, 0, 1, std::vector<double>(16, 0.0));
    ASSERT_EQ(countPendingFeatures(Kind::SiteBoundary, 0), 1);
    switchView(-1);
    EXPECT_EQ(renderCalls, 2);
    EXPECT_EQ(countPendingFeatures(Kind::SiteBoundary, 0), 0);
    switchView(-1);
    EXPECT_EQ(renderCalls, 2);
    // An image marked invalid is rendered again.
    set3DViewValid(kView3DInvalid);
    switchView(-1);
    EXPECT_EQ(renderCalls, 3);
}

TEST_F(ViewSwitchingTest, ABackgroundChangeRepaintsWithoutRendering) {
    DispatchMenuCommand(513, 0);
    ASSERT_EQ(renderCalls, 1);
    set3DViewValid(kView3DBackgroundChanged);
    switchView(-1);
    EXPECT_EQ(renderCalls, 1);
    EXPECT_EQ(is3DViewValid(), kView3DValid) << "the repaint marks the images valid again";
}

}  // namespace
