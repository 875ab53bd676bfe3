// Options > Plan View... and Options > Set Grid in the real program under
// Xvfb, tried as a new user would: a new document (Ctrl+N), then the plan view
// settings by Alt+O and the item's mnemonic, shown and closed with Esc; then
// Set Grid chosen with the menu's keys and three clicks (the origin, a point
// on the first axis, one on the second). PIL reads the screenshots (kept in
// the scratch folder): the grid's lines then run through the origin along
// both new axes at the grid's step, the old lines are gone, and nothing of
// the rubber bands is left on the paper.
#include <cmath>

#include "desktop/backend.h"
#include "desktop/dialog_helpers.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/pil_images.h"
#include "ui/dialog_manager.h"

// Xlib comes with the fixture: after the program's headers.
#include "program_fixture.h"

namespace {

using Rows = std::vector<std::vector<dt::Color>>;

constexpr int kPlanViewDialog = 464;
constexpr int kTitleId = 103;
// The grid's lines on the paper: colour 93 of the program's palette.
constexpr dt::Color kGridColour = dt::rgb(15, 49, 179);
constexpr dt::Color kWhite = dt::rgb(255, 255, 255);

int closeOnButtons(int, DialogEvent* e) {
    return e->kind == DialogEventKind::Item && (e->itemId == kOkId || e->itemId == kCancelId) ? 0 : 1;
}

// The dialog's title (its control 103) as the headless backend draws it in
// this test's own process.
dt::Pixmap titleOf(int dialogId) {
    dt::Pixmap strip;
    if (!dt::startDesktop(dt::BackendKind::headless, {kScreenWidth, kScreenHeight})) return strip;
    ensureProgramResources();
    loadPaletteTable();
    if (const int dialog = OpenDialog(dialogId, 2)) {
        dialog_test::ModalScript script({[] {}, [] {},
                                         [&] {
                                             dt::Pixmap screen;
                                             dt::captureScreen(&screen);
                                             dt::Rect r;
                                             dt::GetWindowRect(dt::GetDlgItem(dt::GetActiveWindow(), kTitleId),
                                                               &r);
                                             strip = dt::Pixmap(r.width(), r.height(), 0);
                                             for (int y = 0; y < r.height(); ++y)
                                                 for (int x = 0; x < r.width(); ++x)
                                                     strip.set(x, y, screen.at(r.left + x, r.top + y));
                                         },
                                         [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        RunDialog(dialog, closeOnButtons, nullptr);
        CloseDialog(dialog);
    }
    dt::stopDesktop();
    return strip;
}

// True when the picture shows the strip somewhere, pixel for pixel.
bool shows(const dt::Pixmap& shot, const dt::Pixmap& strip) {
    for (int top = 0; top + strip.height() <= shot.height(); ++top)
        for (int left = 0; left + strip.width() <= shot.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < strip.height(); ++y)
                for (int x = 0; same && x < strip.width(); ++x)
                    same = shot.at(left + x, top + y) == strip.at(x, y);
            if (same) return true;
        }
    return false;
}

bool gridNear(const Rows& px, double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int cx = static_cast<int>(std::lround(x)) + dx, cy = static_cast<int>(std::lround(y)) + dy;
            if (cy >= 0 && cy < static_cast<int>(px.size()) && cx >= 0 && cx < static_cast<int>(px[0].size()) &&
                px[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] == kGridColour)
                return true;
        }
    return false;
}

// The columns of the row where the grid colour starts a run.
std::vector<int> gridColumns(const Rows& px, int y, int from, int to) {
    std::vector<int> columns;
    const auto& row = px[static_cast<std::size_t>(y)];
    for (int x = from; x < to; ++x)
        if (row[static_cast<std::size_t>(x)] == kGridColour &&
            row[static_cast<std::size_t>(x - 1)] != kGridColour)
            columns.push_back(x);
    return columns;
}

TEST_F(ProgramUnderX, PlanViewSettingsByTheMenuKeysAndTheGridPlacedByClicks) {
    const dt::Pixmap title = titleOf(kPlanViewDialog);
    ASSERT_GT(title.width(), 0) << "no headless picture of dialog " << kPlanViewDialog;
    dt::Pixmap shot;
    startShowingTheFirstDocument(&shot);
    if (HasFatalFailure()) return;
    pressKeys({XK_Control_L}, XK_n);
    auto paperShown = [](const dt::Pixmap& p) { return p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper; };
    ASSERT_TRUE(waitForScreen(paperShown, 10s, &shot)) << programOutput();

    // Alt+O opens Options, V chooses "Plan View...": the dialog with its
    // title stands over the paper; Esc closes it.
    pressKeys({XK_Alt_L}, XK_o);
    pressKeys({}, XK_v);
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return shows(p, title); }, 10s, &shot))
        << programOutput();
    keepScreenshot(shot, "e2e_plan_view_settings.png");
    pressKeys({}, XK_Escape);
    ASSERT_TRUE(waitForScreen(paperShown, 10s, &shot)) << programOutput();
    EXPECT_FALSE(shows(shot, title));

    // The grid as the new document shows it: lines along x and y at its step.
    const std::string before = folder_ + "/e2e_grid_before.png";
    ASSERT_TRUE(dt::writePng(shot, before));
    const Rows old = pil::decodeImage(before);
    ASSERT_FALSE(old.empty());
    const std::vector<int> columns = gridColumns(old, kPaperPoint.y, 80, 860);
    ASSERT_GE(columns.size(), 4u) << "no grid lines on the paper";
    const double step = static_cast<double>(columns.back() - columns.front()) / (columns.size() - 1);

    // Options > Set Grid with the menu's keys (five down from "Plan View...")
    // and Enter; then the origin, the first axis 30 degrees up to the right
    // and the second axis square to it.
    chooseByArrows(XK_o, XK_Down, 5);
    const dt::Point origin{400, 400};
    const double a = 30.0 * M_PI / 180.0;
    // Screen y grows downwards.
    const double u[2] = {std::cos(a), -std::sin(a)}, v[2] = {-std::sin(a), -std::cos(a)};
    clickAt(origin.x, origin.y);
    clickAt(origin.x + static_cast<int>(std::lround(100 * u[0])),
            origin.y + static_cast<int>(std::lround(100 * u[1])));
    clickAt(origin.x + static_cast<int>(std::lround(100 * v[0])),
            origin.y + static_cast<int>(std::lround(100 * v[1])));
    movePointer(700, 150);
    XSync(x_, False);
    shot = grab();
    const std::string after = folder_ + "/e2e_grid_after.png";
    ASSERT_TRUE(dt::writePng(shot, after));
    keepScreenshot(shot, "e2e_grid_placed.png");
    const Rows px = pil::decodeImage(after);
    ASSERT_EQ(px.size(), old.size());

    // Grid lines through the origin along both axes: at every step along
    // either axis a crossing of the new lines.
    for (int i = -3; i <= 3; ++i)
        for (int j = -2; j <= 2; ++j) {
            const double x = origin.x + step * (i * u[0] + j * v[0]),
                         y = origin.y + step * (i * u[1] + j * v[1]);
            EXPECT_TRUE(gridNear(px, x, y)) << "no grid line crossing at (" << i << ", " << j << ")";
        }
    // Half a step off the origin along a diagonal lies on no line.
    EXPECT_FALSE(gridNear(px, origin.x + step * 0.5 * (u[0] + v[0]), origin.y + step * 0.5 * (u[1] + v[1])));
    // The old vertical lines are gone from the paper around the origin.
    int oldColumnInk = 0;
    for (int y = 300; y < 500; ++y)
        oldColumnInk += px[static_cast<std::size_t>(y)][static_cast<std::size_t>(columns[2])] == kGridColour;
    EXPECT_LT(oldColumnInk, 20);
    // Around the clicks the paper holds the grid and nothing else: the
    // rubber bands of the three points are gone.
    int other = 0;
    for (int y = origin.y - 100; y < origin.y + 20; ++y)
        for (int x = origin.x - 80; x < origin.x + 110; ++x) {
            const dt::Color c = px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            other += c != kWhite && c != kGridColour;
        }
    EXPECT_EQ(other, 0) << "the rubber bands were left on the paper";
}

}  // namespace
