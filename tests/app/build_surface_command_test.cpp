// Build Surface from the menu: the document's new 3D points become the
// surface in one operation, and Edit > Undo flattens it again; the same on a
// document opened from its file, with the progress shown and Esc honoured.
#include <filesystem>
#include <string>
#include <vector>

#include "survey_points.h"

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "desktop/input.h"
#include "desktop/png.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "terrain/build_progress.h"
#include "terrain/surface_items.h"
#include "terrain/terrain_model.h"
#include "app/survey_points.h"

namespace fs = std::filesystem;

namespace {

void runCommand(int id) { DispatchMenuCommand(id, 0); }

double plane(double x, double y) { return 3.0 + 0.1 * x - 0.05 * y; }

void addGrid() {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, plane(i * 10.0, j * 10.0));
}

// The positions the build reported to the input bar's poll, which still
// decides whether to go on.
std::vector<int> reported;
int recordingPoll(int range, int position) {
    reported.push_back(position);
    return checkCancel(range, position);
}

// The pixels that a fresh drawing of the active view inks where the screen
// shows bare paper: what a command left off the view.
int pixelsMissingBeforeRedraw() {
    dt::Pixmap shown, redrawn;
    dt::captureScreen(&shown);
    redrawActiveView(0);
    dt::captureScreen(&redrawn);
    dt::Point corner{3, 3};
    dt::ClientToScreen(activeDocument()->window, &corner);
    const std::uint32_t paper = redrawn.at(corner.x, corner.y);
    int missing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) missing += shown.at(x, y) == paper && redrawn.at(x, y) != paper;
    return missing;
}

int liveContours() {
    int n = 0;
    forEachLiveContour(*currentDocument, [&](ContourLine&, int) { ++n; });
    return n;
}

}  // namespace

// The contours a build replaces are erased and the new ones drawn: the view
// after Build Surface lacks nothing that a fresh drawing of it shows, with a second
// document's window open beside it, on the first build and on a rebuild
// after a point was added.
TEST_F(FrameTest, AfterBuildSurfaceTheViewShowsTheNewContoursAsARedrawDoes) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    tileDocumentWindows();
    runSteps();
    ASSERT_EQ(activeDocument(), doc);
    addGrid();
    fitActiveDocumentView();
    runSteps();
    ASSERT_EQ(pixelsMissingBeforeRedraw(), 0);
    runCommand(314);
    runSteps();
    ASSERT_GT(liveContours(), 0);
    EXPECT_EQ(pixelsMissingBeforeRedraw(), 0);
    const int before = liveContours();
    addSurveyPoint(20.0, 20.0, plane(20.0, 20.0) + 6.0);
    runCommand(314);
    runSteps();
    EXPECT_NE(liveContours(), before);
    EXPECT_EQ(pixelsMissingBeforeRedraw(), 0);
}

TEST_F(FrameTest, BuildSurfaceFromTheMenuAndUndoIt) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + i - 0.5 * j);
    runCommand(314);
    TerrainModel* model = currentDocument->terrain;
    ASSERT_NE(model, nullptr);
    EXPECT_NEAR(model->heightAt(20.0, 30.0), 3.0 + 2 - 1.5, 1e-9);
    EXPECT_GE(currentDocument->boundaryIndex, 0);
    runCommand(301);
    EXPECT_EQ(model->heightAt(20.0, 30.0), 0.0);
    EXPECT_EQ(currentDocument->boundaryIndex, -1);
}

// As a user would: a document holding 3D points is saved, opened again and
// its surface built from the menu; the bar moves, the surface passes
// through the points, Undo flattens it. Esc while the first phase runs
// leaves the opened document as it was.
TEST_F(FrameTest, ADocumentOpenedWithItsPointsBuildsItsSurfaceAndEscLeavesItAsItWas) {
    ASSERT_TRUE(loadPaletteTable());
    const fs::path dir = fs::path(::testing::TempDir()) / ("build_surface_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "survey.RXQ").string();
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    addGrid();
    // The grid's points beside the origin marker every new document holds.
    const std::int32_t pointCount = currentDocument->points.count;
    doc->changeState = kChangeModified;
    dialogPath.set(path, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));

    ASSERT_TRUE(OpenDocumentFile(path));
    ASSERT_NE(activeDocument(), doc);
    ASSERT_EQ(currentDocument->points.count, pointCount);
    reported.clear();
    const ProgressPoll before = setProgressPoll(recordingPoll);
    runCommand(314);
    setProgressPoll(before);
    ASSERT_GE(reported.size(), 3u);
    EXPECT_LT(reported.front(), reported.back());
    EXPECT_GE(reported.back(), 900);
    TerrainModel* model = currentDocument->terrain;
    ASSERT_NE(model, nullptr);
    for (double x : {0.0, 20.0, 40.0})
        for (double y : {0.0, 30.0}) EXPECT_NEAR(model->heightAt(x, y), plane(x, y), 1e-9) << x << " " << y;
    EXPECT_GE(currentDocument->boundaryIndex, 0);
    runCommand(301);
    EXPECT_EQ(model->heightAt(20.0, 30.0), 0.0);
    EXPECT_EQ(currentDocument->boundaryIndex, -1);

    // Opened once more, Esc waits in the queue when the build starts: the
    // first report of the first phase takes it.
    ASSERT_TRUE(OpenDocumentFile(path));
    std::vector<std::uint32_t> flagsBefore;
    for (int i = 0; i < currentDocument->points.count; ++i)
        flagsBefore.push_back(currentDocument->points.storage.elementAt(i)->props.flags);
    dt::injectKeyPress(dt::VK_ESCAPE);
    runCommand(314);
    TerrainModel* untouched = currentDocument->terrain;
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(untouched->heightAt(20.0, 30.0), 0.0);
    EXPECT_EQ(currentDocument->boundaryIndex, -1);
    ASSERT_EQ(currentDocument->points.count, pointCount);
    for (int i = 0; i < currentDocument->points.count; ++i)
        EXPECT_EQ(currentDocument->points.storage.elementAt(i)->props.flags,
                  flagsBefore[static_cast<std::size_t>(i)]);
    fs::remove_all(dir);
}
