// The real program in its own X server, used as a new user uses it, with the
// factory length unit and with metres chosen in the preferences: a survey
// opened with File > Open, Build Surface, two roads crossing at right angles
// drawn from the palette, the document saved, closed and opened again, and
// Build Surface once more.  The contours stay drawn in the plan view (also
// after the earth-balance button), and the document saved after the build
// holds contours that lie on the terrain at their levels away from the roads
// and an earth balance of the order of the roads' own cut and fill.  A site
// opened from a height grid keeps its contours drawn while its document
// window is resized by the mouse and the earth balance is taken.
#include "program_fixture.h"
#include "survey_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/feature_records.h"
#include "docfile/stream_reader.h"
#include "records/contour_line.h"
#include "terrain/surface_height.h"
#include "terrain/surface_items.h"

namespace {

namespace fs = std::filesystem;

constexpr dt::Point kRoadFamily{16, 151};

// The survey: a 21 x 21 grid 10 m apart, a ridge along x that falls gently
// to the east, as a total station's export lists it ("id;x;y;z").
constexpr int kNodes = 21;
constexpr double kSpacing = 10.0;
constexpr double kSiteX = 500.0;
constexpr double kSiteY = 800.0;
double surveyHeight(double dx, double dy) {
    const double across = (dy - 100.0) / 45.0;
    return 100.0 + 8.0 * std::exp(-across * across) - 0.02 * dx;
}

// The plan-view colour of the computed contours (colour 42 of the palette).
constexpr std::uint32_t kContourColour = 0x00764E0Au;
// Where the document windows show their drawing: right of the palette,
// below the bars, above the input window.
constexpr dt::Rect kDrawingArea{60, 80, 870, 550};
// The earth-balance button of the property bar, while it can be pressed,
// is the only place of the bottom bar with the yellow of its icon.
constexpr std::uint32_t kEarthBalanceYellow = 0x00C0A000u;
constexpr dt::Rect kBottomBar{300, 645, 900, 675};

std::uint32_t pixel(const dt::Pixmap& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width() && y < p.height() ? p.at(x, y) : kDocumentPaper;
}

int contourPixels(const dt::Pixmap& p) { return colourPixels(p, kDrawingArea, kContourColour); }

// The face colour of the dialogs, which no part of a document shows.
constexpr std::uint32_t kDialogFace = 0x00D4D0C8u;
int dialogFacePixels(const dt::Pixmap& p) {
    int face = 0;
    for (int y = 200; y < 500; y += 4)
        for (int x = 250; x < 650; x += 4) face += pixel(p, x, y) == kDialogFace;
    return face;
}

// The middle of the yellow of the enabled earth-balance button; (-1, -1)
// when the button shows none (it is greyed once the balance is known).
dt::Point earthBalanceButton(const dt::Pixmap& p) {
    long sx = 0, sy = 0, n = 0;
    for (int y = kBottomBar.top; y < kBottomBar.bottom; ++y)
        for (int x = kBottomBar.left; x < kBottomBar.right; ++x)
            if (pixel(p, x, y) == kEarthBalanceYellow) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n < 5) return {-1, -1};
    return {static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

// What the document saved after the build says of itself, read without a
// window.
struct SavedSite {
    bool opened = false;
    int contours = 0;
    int checked = 0;     // contour vertices away from the roads
    int offTerrain = 0;  // of those, vertices more than 5 cm off their level
    double worstOff = 0.0;
    double balance = 0.0;  // the earth balance against its reference, m3
};

// The distance in plan from p to the nearest centre line of the document's
// live roads; 1e101 without roads.
double distanceToRoads(const DocumentRecord& doc, const Point2D& p) {
    double nearest = 1e101;
    for (int i = 0; i < doc.roads.count; ++i) {
        const RoadItem* r = tableRecord<RoadItem>(doc.roads, i);
        if (!r || r->header.state <= 0 || r->centreCount < 2 || !r->centreLine) continue;
        const Point3D* c = handleData<Point3D>(r->centreLine);
        for (int k = 0; k + 1 < r->centreCount; ++k) {
            const double ux = c[k + 1].x - c[k].x, uy = c[k + 1].y - c[k].y;
            const double length2 = ux * ux + uy * uy;
            double t = length2 > 0.0 ? ((p.x - c[k].x) * ux + (p.y - c[k].y) * uy) / length2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(p.x - c[k].x - t * ux, p.y - c[k].y - t * uy));
        }
    }
    return nearest;
}

// A vertex is away from the roads when it lies `away` or more from every
// road's centre line: beyond the road and its side slopes.
SavedSite readSavedSite(const std::string& path, double away) {
    SavedSite site;
    DocumentRecord doc;
    DocumentRecord* before = currentDocument;
    currentDocument = &doc;
    initDocumentDatabase();
    site.opened = openDocumentFile(path.c_str());
    if (site.opened) {
        forEachLiveContour(doc, [&](ContourLine& line, int) {
            ++site.contours;
            const int n = std::min(line.pieceCount, line.pieces._limit);
            ContourPiece* pieces = line.pieces.lock();
            for (int i = 0; pieces && i < n; ++i) {
                for (const Point2D& p : {pieces[i].start, pieces[i].end}) {
                    if (distanceToRoads(doc, p) < away) continue;
                    double z = 0.0;
                    if (!terrainHeightAt(p.x, p.y, z)) continue;
                    ++site.checked;
                    const double off = std::fabs(z - line.level);
                    site.worstOff = std::max(site.worstOff, off);
                    site.offTerrain += off > 0.05;
                }
            }
            line.pieces.unlock();
        });
        site.balance = doc.settings.earthVolumes[0] - doc.settings.earthVolumes[1];
    }
    releaseDocumentDatabase();
    currentDocument = before;
    return site;
}

class CrossingRoadsUnderX : public ProgramUnderX, public ::testing::WithParamInterface<bool> {
protected:
    std::string writeSurvey() {
        const std::string path = folder_ + "/ridge.xyz";
        EXPECT_TRUE(writeSurveyGrid(path, kNodes, kSpacing, kSiteX, kSiteY, surveyHeight));
        return path;
    }

    // Options > Preferences > Drawing Units: the length unit list (one Tab
    // from the page list) takes "meter" by its first letter, then OK.
    void chooseMetres() {
        settled();
        pressKeys({XK_Alt_L}, XK_o);
        pressKeys({}, XK_p);
        pressKeys({}, XK_Return);
        dt::Pixmap page;
        ASSERT_TRUE(waitForScreen([](const dt::Pixmap& p) { return dialogFacePixels(p) > 2000; }, 15s, &page))
            << "no preferences page\n"
            << programOutput();
        pressKeys({}, XK_Tab);
        pressKeys({}, XK_m);
        pressKeys({}, XK_Return);
        ASSERT_TRUE(waitForScreen([](const dt::Pixmap& p) { return dialogFacePixels(p) < 200; }, 15s, &page))
            << "the preferences page stayed\n"
            << programOutput();
    }

    void buildSurface() { pressKeys({XK_Control_L, XK_Shift_L}, XK_s); }

    // Presses the earth-balance button of the shot and waits until the
    // balance is known: the button greys and the keep button, right of the
    // read-out, takes the yellow.  The settled screen then; a fatal failure
    // when the shot shows no button to press.
    dt::Pixmap takeEarthBalance(const dt::Pixmap& shot) {
        const dt::Point button = earthBalanceButton(shot);
        if (button.x < 0) {
            [] { FAIL() << "no earth-balance button to press"; }();
            return shot;
        }
        clickAt(button.x, button.y);
        movePointer(860, 30);
        dt::Pixmap balanced;
        auto computed = [&](const dt::Pixmap& p) { return std::abs(earthBalanceButton(p).x - button.x) > 20; };
        EXPECT_TRUE(waitForScreen(computed, 60s, &balanced)) << "the earth balance was not computed\n"
                                                             << programOutput();
        return settled();
    }
};

TEST_P(CrossingRoadsUnderX, ContoursStayDrawnAndOnTheTerrainWhenARebuiltSiteHasCrossingRoads) {
    const bool metres = GetParam();
    const std::string survey = writeSurvey();
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    if (metres) chooseMetres();
    if (HasFatalFailure()) return;

    // File > Open of the survey; Enter takes the file structure offered.
    const dt::Pixmap empty = settled();
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, survey)) << programOutput();
    dt::Pixmap opened;
    ASSERT_TRUE(waitForScreen([](const dt::Pixmap& p) { return dialogFacePixels(p) > 2000; }, 15s, &opened))
        << "no file structure box\n"
        << programOutput();
    for (int tries = 0; tries < 4 && dialogFacePixels(opened) > 2000; ++tries) {
        pressKeys({}, XK_Return);
        waitForScreen([](const dt::Pixmap& p) { return dialogFacePixels(p) < 200; }, 5s, &opened);
    }
    opened = settled();
    const dt::Rect site = newInkBox(opened, empty, kDrawingArea);
    ASSERT_GE(site.right - site.left, 200) << "the site is not in view\n" << programOutput();
    ASSERT_GE(site.bottom - site.top, 200) << "the site is not in view\n" << programOutput();

    buildSurface();
    const dt::Pixmap built = settled();
    ASSERT_GT(contourPixels(built), 500) << "no contours after the first build\n" << programOutput();

    // Two roads crossing at right angles in the middle of the site, each
    // ended by a second click on its end.
    const int cx = (site.left + site.right) / 2, cy = (site.top + site.bottom) / 2;
    const int w = site.right - site.left, h = site.bottom - site.top;
    const dt::Point across[2] = {{site.left + w / 4, cy}, {site.right - w / 4, cy}};
    const dt::Point along[2] = {{cx, site.top + h / 4}, {cx, site.bottom - h / 4}};
    for (const dt::Point* road : {across, along}) {
        chooseMember(palette, kRoadFamily, 1);
        clickAt(road[0].x, road[0].y);
        clickAt(road[1].x, road[1].y);
        clickAt(road[1].x, road[1].y);
    }
    movePointer(860, 30);  // the menu bar, away from the drawing
    keepScreenshot(settled(), metres ? "e2e_crossing_roads_m.png" : "e2e_crossing_roads_ft.png");

    // Save (the imported survey asks for a name), Close, Open again.
    const std::string document = folder_ + "/crossing.rxq";
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_s); }, document)) << programOutput();
    settled();
    ASSERT_TRUE(fs::exists(document)) << programOutput();
    pressKeys({XK_Control_L}, XK_w);
    settled();
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, document)) << programOutput();
    const dt::Pixmap reopened = settled();
    const int contoursBefore = contourPixels(reopened);
    ASSERT_GT(contoursBefore, 500) << "the reopened site shows no contours\n" << programOutput();

    // Build Surface on the reopened site: the contours are drawn again,
    // around the roads as before.
    movePointer(cx + w / 8, cy + h / 8);
    buildSurface();
    movePointer(860, 30);
    const dt::Pixmap rebuilt = settled();
    keepScreenshot(rebuilt, metres ? "e2e_crossing_rebuilt_m.png" : "e2e_crossing_rebuilt_ft.png");
    EXPECT_GT(contourPixels(rebuilt), contoursBefore / 2) << "the build wiped the contours\n"
                                                          << programOutput();

    // The earth-balance button: the balance is computed, the contours stay.
    const dt::Pixmap balanced = takeEarthBalance(rebuilt);
    if (HasFatalFailure()) return;
    keepScreenshot(balanced, metres ? "e2e_crossing_balance_m.png" : "e2e_crossing_balance_ft.png");
    EXPECT_GT(contourPixels(balanced), contoursBefore / 2) << "the contours went with the earth balance\n"
                                                           << programOutput();

    // Save; the document read without a window holds contours on the terrain.
    const auto savedAt = fs::last_write_time(document);
    pressKeys({XK_Control_L}, XK_s);
    settled();
    ASSERT_NE(fs::last_write_time(document), savedAt) << "not saved\n" << programOutput();
    // The survey's numbers are feet under the factory unit.  A road cuts at
    // most some 8 m into the ridge: its side slopes reach less than 15 m
    // from its centre line.
    const double unit = metres ? 1.0 : 0.3048;
    const SavedSite saved = readSavedSite(document, 15.0 * unit);
    ASSERT_TRUE(saved.opened);
    EXPECT_GT(saved.contours, 5);
    EXPECT_GT(saved.checked, 15);
    EXPECT_EQ(saved.offTerrain, 0) << "worst " << saved.worstOff << " m off its level";
    // Two roads of at most 100 m, with their slopes some 20 m wide, cut into
    // or laid on a ridge of 8 m at most.
    EXPECT_LT(std::fabs(saved.balance), 2 * 100.0 * 20.0 * 8.0 * unit * unit * unit) << saved.balance << " m3";
}

// A height grid as surveying programs write it (the ASCII "DSAA" form): a
// hill on a gentle slope, 25 x 25 nodes 10 units apart, row by row.
bool writeHillGrid(const std::string& path) {
    constexpr int kGridNodes = 25;
    std::vector<double> z;
    for (int j = 0; j < kGridNodes; ++j)
        for (int i = 0; i < kGridNodes; ++i) {
            const double dx = (i - 12) / 6.0, dy = (j - 12) / 7.0;
            z.push_back(100.0 + 12.0 * std::exp(-(dx * dx + dy * dy)) + 0.2 * i);
        }
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "DSAA\n%d %d\n1000 1240\n2000 2240\n%.3f %.3f\n", kGridNodes, kGridNodes,
                 *std::min_element(z.begin(), z.end()), *std::max_element(z.begin(), z.end()));
    for (int j = 0; j < kGridNodes; ++j) {
        for (int i = 0; i < kGridNodes; ++i) std::fprintf(f, " %.3f", z[j * kGridNodes + i]);
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

constexpr dt::Point kPlateauFamily{16, 109};
constexpr dt::Point kSelectionButton{16, 21};
// The sizing corner of a document window opened over the first one, and
// where the window is made smaller by it.
constexpr dt::Point kWindowCorner{893, 662};
constexpr dt::Point kSmallerCorner{593, 452};

class GridSiteUnderX : public CrossingRoadsUnderX {
protected:
    // A press on the window's sizing corner, the mouse through a few steps,
    // the release at `to`.
    void dragCorner(dt::Point from, dt::Point to) {
        movePointer(from.x, from.y);
        pressButton(true);
        for (int k = 1; k <= 4; ++k)
            movePointer(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
        pressButton(false);
        pastDoubleClickTime();
        movePointer(860, 30);
    }
    void drawRoad(dt::Point palette, dt::Point from, dt::Point to) {
        chooseMember(palette, kRoadFamily, 1);
        clickAt(from.x, from.y);
        clickAt(to.x, to.y);
        clickAt(to.x, to.y);
    }
};

// A site opened from a height grid, built, given a pad and a road, built
// again, the pad moved, a second road drawn, built once more; the document
// window made smaller and larger by its corner on the way, then the
// earth-balance button: the contours stay drawn throughout.
TEST_F(GridSiteUnderX, ContoursStayDrawnWhenTheWindowIsResizedAndTheEarthBalanceIsTaken) {
    const std::string grid = folder_ + "/hill.grd";
    ASSERT_TRUE(writeHillGrid(grid));
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, grid)) << programOutput();
    ASSERT_GT(contourPixels(settled()), 500) << "the grid opened without contours\n" << programOutput();
    buildSurface();
    settled();

    // A pad at a typed level (three corners, Enter), a road below it, built.
    chooseMember(palette, kPlateauFamily, 1);
    movePointer(280, 220);
    typeText("108");
    for (const dt::Point& c : {dt::Point{300, 200}, dt::Point{420, 200}, dt::Point{420, 280}})
        clickAt(c.x, c.y);
    pressKeys({}, XK_Return);
    drawRoad(palette, {250, 480}, {650, 460});
    movePointer(500, 200);
    buildSurface();
    movePointer(860, 30);
    ASSERT_GT(contourPixels(settled()), 500) << "no contours after the build\n" << programOutput();

    // The pad selected by its edge, then Edit > Drag (Ctrl+D): dragged to
    // the right by a press inside it, between the grid's points, it lands
    // at the next click.  A second road across the site.
    clickAt(palette.x + kSelectionButton.x, palette.y + kSelectionButton.y);
    clickAt(360, 200);
    pressKeys({XK_Control_L}, XK_d);
    const dt::Point grip{338, 232}, landing{488, 262};
    movePointer(grip.x, grip.y);
    pressButton(true);
    for (int k = 1; k <= 5; ++k)
        movePointer(grip.x + (landing.x - grip.x) * k / 5, grip.y + (landing.y - grip.y) * k / 5);
    pressButton(false);
    pastDoubleClickTime();
    clickAt(landing.x, landing.y);
    drawRoad(palette, {600, 130}, {620, 420});
    movePointer(500, 200);
    buildSurface();
    movePointer(860, 30);
    const dt::Pixmap built = settled();
    const int contours = contourPixels(built);
    ASSERT_GT(contours, 500) << "no contours after the last build\n" << programOutput();

    // The window made smaller by its corner shows the contours of its part
    // of the site; made larger again, all of them.
    dragCorner(kWindowCorner, kSmallerCorner);
    const dt::Pixmap smaller = settled();
    keepScreenshot(smaller, "e2e_grid_site_smaller.png");
    EXPECT_GT(contourPixels(smaller), contours / 5) << "the smaller window shows no contours\n"
                                                    << programOutput();
    dragCorner(kSmallerCorner, kWindowCorner);
    const dt::Pixmap larger = settled();
    keepScreenshot(larger, "e2e_grid_site_larger.png");
    EXPECT_GT(contourPixels(larger), contours * 3 / 4) << "the larger window shows no contours\n"
                                                       << programOutput();

    // The earth-balance button: the balance is computed, the contours stay.
    const dt::Pixmap balanced = takeEarthBalance(larger);
    if (HasFatalFailure()) return;
    keepScreenshot(balanced, "e2e_grid_site_balance.png");
    EXPECT_GT(contourPixels(balanced), contours * 3 / 4) << "the contours went with the earth balance\n"
                                                         << programOutput();
}

INSTANTIATE_TEST_SUITE_P(Units, CrossingRoadsUnderX, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Metres") : std::string("FactoryUnits");
                         });

}  // namespace
