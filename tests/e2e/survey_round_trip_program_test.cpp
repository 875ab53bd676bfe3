// The real program in its own X server, used as a surveyor new to it would:
// File > Open of a point list of 5,041 survey points in national grid
// coordinates (x about 2,603,000 m, y about 1,202,000 m, "id;x;y;z"),
// Build Surface by its key, a pad (a plateau rectangle at a typed level)
// and a road drawn from the palette, Save, a plan drawing saved as DXF,
// Close, Open of the saved document and the plan drawing saved again: the
// site fills the view, the pad and the road show again where they were, and
// ezdxf reads the same entities in both drawings.
#include "io/dxf_export_fixture.h"
#include "program_fixture.h"
#include "survey_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// Rows of the tool palette, as pixels from its client origin.
constexpr dt::Point kPlateauFamily{16, 109};
constexpr dt::Point kRoadFamily{16, 151};

// The survey: a 71 x 71 grid 8.5 m apart (595 m a side) on a slope with a
// swell, as a total station's export lists it.
constexpr int kSurveyNodes = 71;
constexpr double kSurveySpacing = 8.5;
constexpr double kSurveyX = 2603000.0;
constexpr double kSurveyY = 1202000.0;

// The area of the screen where document windows show their drawing: right
// of the palette, below the bars, above the input window.
constexpr dt::Rect kDrawingArea{80, 110, 1000, 640};
constexpr int kCell = 40;

bool isInk(std::uint32_t colour) { return colour != kDocumentPaper; }

// The pixel of the shot, or the paper colour outside it.
std::uint32_t pixel(const dt::Pixmap& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width() && y < p.height() ? p.at(x, y) : kDocumentPaper;
}

// The cells of the drawing area that hold at least a few pixels that were
// paper in the earlier shot and are ink now.
int cellsWithNewInk(const dt::Pixmap& now, const dt::Pixmap& earlier) {
    int cells = 0;
    for (int cy = kDrawingArea.top; cy + kCell <= kDrawingArea.bottom; cy += kCell)
        for (int cx = kDrawingArea.left; cx + kCell <= kDrawingArea.right; cx += kCell) {
            int ink = 0;
            for (int y = cy; y < cy + kCell; ++y)
                for (int x = cx; x < cx + kCell; ++x)
                    if (pixel(earlier, x, y) == kDocumentPaper && isInk(pixel(now, x, y))) ++ink;
            if (ink >= 8) ++cells;
        }
    return cells;
}

// The colour of the survey's points in plan.
constexpr std::uint32_t kSurveyPointColour = 0x00800080u;

// Pixels of the drawing area in the survey points' colour.
int surveyPointPixels(const dt::Pixmap& p) { return colourPixels(p, kDrawingArea, kSurveyPointColour); }

// The plan grid's colour.
constexpr std::uint32_t kGridColour = 0x000F31B3u;

// Ink of the drawn features: neither paper nor the survey's points nor the
// grid.
bool isFeatureInk(std::uint32_t c) {
    return c != kDocumentPaper && c != kSurveyPointColour && c != kGridColour;
}

// Where the site stands in a shot: the columns of its points (left and
// width) and the road's axis, the mean of the rows that are black over most
// of the site's width (-1 without a road).
struct SitePlace {
    int left = 0;
    int width = 0;
    double road = -1.0;
};

SitePlace placeOf(const dt::Pixmap& p) {
    SitePlace place;
    int left = kDrawingArea.right, right = -1;
    for (int y = kDrawingArea.top; y < kDrawingArea.bottom; ++y)
        for (int x = kDrawingArea.left; x < kDrawingArea.right; ++x)
            if (pixel(p, x, y) == kSurveyPointColour) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    if (right < 0) return place;
    place.left = left;
    place.width = right - left;
    double rows = 0.0, sum = 0.0;
    for (int y = kDrawingArea.top; y < kDrawingArea.bottom; ++y) {
        int black = 0;
        for (int x = left; x < right; ++x) black += pixel(p, x, y) == 0u;
        if (black * 5 >= place.width * 2) {
            sum += y;
            ++rows;
        }
    }
    if (rows > 0) place.road = sum / rows;
    return place;
}

// The pixels the design added (feature ink in 'designed' that 'built' did
// not have), carried into the 'again' shot by the two shots' site places:
// and moved down by 'shift' pixels: the share of them that meet feature ink
// there (within 2 pixels), and how many there were.
double designFoundAgain(const dt::Pixmap& built, const dt::Pixmap& designed, const dt::Pixmap& again, int shift,
                        int* count) {
    const SitePlace from = placeOf(designed), to = placeOf(again);
    *count = 0;
    if (from.width <= 0 || to.width <= 0 || from.road < 0 || to.road < 0) return 0.0;
    const double k = static_cast<double>(to.width) / from.width;
    int found = 0;
    for (int y = kDrawingArea.top; y < kDrawingArea.bottom; ++y)
        for (int x = kDrawingArea.left; x < kDrawingArea.right; ++x) {
            const std::uint32_t c = pixel(designed, x, y);
            if (!isFeatureInk(c) || c == pixel(built, x, y)) continue;
            ++*count;
            const int mx = static_cast<int>(std::lround(to.left + (x - from.left) * k));
            const int my = static_cast<int>(std::lround(to.road + (y - from.road) * k)) + shift;
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                for (int dx = -2; dx <= 2 && !hit; ++dx) hit = isFeatureInk(pixel(again, mx + dx, my + dy));
            found += hit;
        }
    return *count > 0 ? static_cast<double>(found) / *count : 0.0;
}

// The face colour of the dialogs, which no part of a document shows.
constexpr std::uint32_t kDialogFace = 0x00D4D0C8u;

// The file structure box stands in the middle of the screen.
bool structureBoxShown(const dt::Pixmap& p) {
    int face = 0;
    for (int y = 200; y < 500; y += 4)
        for (int x = 250; x < 650; x += 4) face += pixel(p, x, y) == kDialogFace;
    return face > 2000;
}

class SurveyRoundTripUnderX : public ProgramUnderX {
protected:
    std::string writeSurvey() {
        const std::string path = folder_ + "/survey.xyz";
        EXPECT_TRUE(
            writeSurveyGrid(path, kSurveyNodes, kSurveySpacing, kSurveyX, kSurveyY, [](double dx, double dy) {
                return 420.0 + 0.03 * dx + 0.02 * dy + 3.0 * std::sin(dx / 90.0) * std::cos(dy / 110.0);
            }));
        return path;
    }

    // The file is there once the program has handled Enter in the file
    // dialog (and written it) and waits for input again.
    bool waitForFile(const std::string& path) {
        return waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 120s) &&
               fs::exists(path) && fs::file_size(path) > 0;
    }

    void saveAsDrawing(const std::string& path) {
        // File > Save As: the seventh item of the File menu.
        ASSERT_TRUE(throughFileDialog([&] { chooseByArrows(XK_f, XK_Down, 6); }, path)) << programOutput();
        ASSERT_TRUE(waitForFile(path)) << "no drawing " << path << "\n" << programOutput();
    }
};

TEST_F(SurveyRoundTripUnderX, ASurveyedSiteWithAPadAndARoadIsSavedAndFoundAgain) {
    const std::string survey = writeSurvey();
    dt::Pixmap start;
    startShowingTheFirstDocument(&start);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(start);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // File > Open of the point list; Enter takes the file structure as it
    // is offered (id, x, y, z separated by ";"), again while the box stays.
    const dt::Pixmap empty = settled();
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, survey)) << programOutput();
    dt::Pixmap opened;
    ASSERT_TRUE(waitForScreen(structureBoxShown, 15s, &opened)) << "no file structure box\n" << programOutput();
    for (int tries = 0; tries < 4 && structureBoxShown(opened); ++tries) {
        pressKeys({}, XK_Return);
        waitForScreen([](const dt::Pixmap& p) { return !structureBoxShown(p); }, 5s, &opened);
    }
    ASSERT_FALSE(structureBoxShown(opened)) << "the file structure box stayed";
    auto pointsShown = [&](const dt::Pixmap& p) { return cellsWithNewInk(p, empty) >= 1; };
    ASSERT_TRUE(waitForScreen(pointsShown, 60s, &opened)) << "no survey points shown\n" << programOutput();
    opened = settled();
    keepScreenshot(opened, "e2e_survey_opened.png");

    // The site fills the view: its points reach over most of the window.
    const dt::Rect site = newInkBox(opened, empty, kDrawingArea);
    ASSERT_GE(site.right - site.left, 300) << "the site is not in view";
    ASSERT_GE(cellsWithNewInk(opened, empty), 40) << "the site does not fill the view";

    // Build Surface: the contours fill the site; the progress bar goes.
    pressKeys({XK_Control_L, XK_Shift_L}, XK_s);
    // While the build runs the program takes no clicks: the pad waits for it
    // to end (the program waits for input again) and its bar to go.
    ASSERT_TRUE(waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 120s))
        << programOutput();
    const dt::Pixmap built = settled();
    keepScreenshot(built, "e2e_survey_built.png");

    // A pad at a typed level, three corners in the middle of the site, and
    // a road across the site below it, ended by a second click on its end.
    const int cx = (site.left + site.right) / 2, cy = (site.top + site.bottom) / 2;
    const dt::Point pad[3] = {{cx - 60, cy - 70}, {cx + 60, cy - 70}, {cx + 60, cy - 10}};
    const dt::Point road[2] = {{site.left + 40, cy + 80}, {site.right - 40, cy + 80}};
    chooseMember(palette, kPlateauFamily, 1);
    movePointer(pad[0].x - 20, pad[0].y + 20);
    typeText("432");
    for (const dt::Point& c : pad) clickAt(c.x, c.y);
    pressKeys({}, XK_Return);
    chooseMember(palette, kRoadFamily, 1);
    clickAt(road[0].x, road[0].y);
    clickAt(road[1].x, road[1].y);
    clickAt(road[1].x, road[1].y);
    movePointer(860, 30);  // the menu bar, away from the drawing
    const dt::Point padEdge{cx, cy - 70};
    const dt::Point roadMiddle{cx, cy + 80};
    auto designShown = [&](const dt::Pixmap& p) {
        return changedNear(p, built, padEdge, 3) > 0 && changedNear(p, built, roadMiddle, 6) > 0;
    };
    dt::Pixmap designed;
    ASSERT_TRUE(waitForScreen(designShown, 30s, &designed)) << programOutput();
    designed = settled();
    keepScreenshot(designed, "e2e_survey_designed.png");

    // Save (the imported document asks for its name), the plan drawing, Close.
    const std::string document = folder_ + "/site.rxq";
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_s); }, document)) << programOutput();
    ASSERT_TRUE(waitForFile(document)) << programOutput();
    const std::string drawnPlan = folder_ + "/drawn.dxf";
    saveAsDrawing(drawnPlan);
    if (HasFatalFailure()) return;
    const dt::Pixmap beforeClose = settled();
    pressKeys({XK_Control_L}, XK_w);
    dt::Pixmap closed;
    const bool gone = waitForScreen([](const dt::Pixmap& p) { return surveyPointPixels(p) == 0; }, 30s,
                                    &closed);
    keepScreenshot(closed, "e2e_survey_closed.png");
    ASSERT_TRUE(gone) << programOutput();

    // Open: the document comes back fitted to its items, the pad and the
    // road where they were on the site.
    ASSERT_TRUE(throughFileDialog([&] { pressKeys({XK_Control_L}, XK_o); }, document)) << programOutput();
    auto reopenedShown = [](const dt::Pixmap& p) {
        return surveyPointPixels(p) > 1000 && placeOf(p).road >= 0;
    };
    dt::Pixmap reopened;
    EXPECT_TRUE(waitForScreen(reopenedShown, 60s, &reopened)) << programOutput();
    reopened = settled();
    keepScreenshot(reopened, "e2e_survey_reopened.png");
    int designPixels = 0;
    const double share = designFoundAgain(built, designed, reopened, 0, &designPixels);
    EXPECT_GT(designPixels, 300) << "the pad and the road drew too little to judge";
    EXPECT_GE(share, 0.6) << "the pad and the road are not where they were";
    // Carried a little off their places the same pixels mostly miss: the
    // check tells where the features stand.
    EXPECT_LT(designFoundAgain(built, designed, reopened, 25, &designPixels), share / 2);
    const std::string reopenedPlan = folder_ + "/reopened.dxf";
    saveAsDrawing(reopenedPlan);
    if (HasFatalFailure()) return;

    const io_test::DrawingFacts facts = io_test::readDrawingFacts({drawnPlan, reopenedPlan});
    ASSERT_EQ(facts.count(drawnPlan), 1u);
    ASSERT_EQ(facts.count(reopenedPlan), 1u);
    const std::map<std::string, int> drawn = io_test::entitiesByKindAndLayer(facts.at(drawnPlan));
    const std::map<std::string, int> again = io_test::entitiesByKindAndLayer(facts.at(reopenedPlan));
    EXPECT_EQ(again, drawn);
    // The road is written as a block of lines, and the outlines of the pad
    // and of the road's own plateau as polylines in the model space.
    int roadBlocks = 0, outlines = 0;
    for (const auto& [entity, n] : drawn) {
        roadBlocks += entity.rfind("LANE_", 0) == 0;
        if (entity.rfind("POLYLINE ", 0) == 0) outlines += n;
    }
    EXPECT_GE(roadBlocks, 1) << "no road in the drawing";
    EXPECT_GE(outlines, 2) << "no pad and road outlines in the drawing";
}

}  // namespace
