// A site far from the origin, saved with its view and opened again: the
// plan tiles lie over the view the file brings back, so items read without
// tiles get them, and the contours Build Surface makes on the opened site
// carry tiles and are drawn.
#include <cmath>
#include <filesystem>
#include <string>

#include "survey_points.h"

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/tile_index.h"
#include "desktop/png.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "records/contour_line.h"
#include "terrain/surface_items.h"
#include "app/survey_points.h"

namespace fs = std::filesystem;

namespace {

// The site: 7 x 7 points 10 m apart from (2000, 3000), a ridge along x.
constexpr double kX0 = 2000.0;
constexpr double kY0 = 3000.0;
double ridge(double dx, double dy) {
    return 100.0 + 6.0 * std::exp(-std::pow((dy - 30.0) / 15.0, 2)) + 0.02 * dx;
}

// The plan-view colour of the computed contours (colour 42 of the palette).
constexpr std::uint32_t kContourColour = 0x00764E0Au;

int contourPixelsOnScreen() {
    dt::Pixmap screen;
    dt::captureScreen(&screen);
    int n = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) n += screen.at(x, y) == kContourColour;
    return n;
}

TEST_F(FrameTest, ContoursBuiltOnAnOpenedSiteCarryTilesAndAreDrawn) {
    ASSERT_TRUE(loadPaletteTable());
    const fs::path dir = fs::path(::testing::TempDir()) / ("opened_site_tiles_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "ridge.RXQ").string();
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) addSurveyPoint(kX0 + i * 10.0, kY0 + j * 10.0, ridge(i * 10.0, j * 10.0));
    fitActiveDocumentView();
    // The points are saved without tiles, as a file written while the tiles
    // lay elsewhere holds them.
    for (int i = 0; i < currentDocument->points.count; ++i) {
        ItemHeader& h = currentDocument->points.storage.elementAt(i)->header;
        h.tileMaskLow = h.tileMaskHigh = 0;
    }
    doc->changeState = kChangeModified;
    dialogPath.set(path, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));

    ASSERT_TRUE(OpenDocumentFile(path));
    ASSERT_NE(activeDocument(), doc);
    // The middle of the site lies on a tile of the opened document.
    EXPECT_GE(tileOfPoint(kX0 + 30.0, kY0 + 30.0, documentTiles()), 0);
    // ... and the points read without tiles get theirs (those inside the
    // outer ring of the grid: the edges of the view may hide that ring).
    int surveyPoints = 0, pointsWithoutTiles = 0;
    for (int i = 0; i < currentDocument->points.count; ++i) {
        const PointItem* p = currentDocument->points.storage.elementAt(i);
        const Point3D& at = p->position;
        if (p->header.state <= 0 || at.x < kX0 + 5.0 || at.x > kX0 + 55.0 || at.y < kY0 + 5.0 ||
            at.y > kY0 + 55.0)
            continue;
        ++surveyPoints;
        pointsWithoutTiles += p->header.tileMaskLow == 0 && p->header.tileMaskHigh == 0;
    }
    EXPECT_EQ(surveyPoints, 25);
    EXPECT_EQ(pointsWithoutTiles, 0);

    DispatchMenuCommand(314, 0);
    // The contours that reach into the points' square, which the view shows.
    int contours = 0, withoutTiles = 0;
    forEachLiveContour(*currentDocument, [&](ContourLine& line, int) {
        if (line.box[2] < kX0 || line.box[0] > kX0 + 60.0 || line.box[3] < kY0 || line.box[1] > kY0 + 60.0)
            return;
        ++contours;
        withoutTiles += line.header.tileMaskLow == 0 && line.header.tileMaskHigh == 0;
    });
    EXPECT_GE(contours, 3);
    EXPECT_EQ(withoutTiles, 0) << "of " << contours << " contours";
    redrawActiveView(1);
    EXPECT_GT(contourPixelsOnScreen(), 100);
    fs::remove_all(dir);
}

}  // namespace
