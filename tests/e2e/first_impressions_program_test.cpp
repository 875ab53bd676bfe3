// The real program in its own X server as a new user first sees it: the
// input bar's and the property bar's buttons show drawings (judged by the
// image library), Build Surface on the empty document answers with a titled
// box, so does a cut document chosen in the Open dialog, after which both
// bars show what they showed before; a line drawn from the palette and taken
// back with Ctrl+Z leaves the window exactly as it was, and the save question
// on quitting carries a title.
#include "program_fixture.h"

#include "support/pil_images.h"

#include <filesystem>
#include <iterator>

namespace {

constexpr dt::Point kLineButton{16, 323};
// Where the pointer waits while the screen is compared: on the menu bar,
// away from the view and the bars.
constexpr dt::Point kRestPoint{700, 30};
// The input window's size and the frame around its client area.
constexpr int kInputWidth = 415;
constexpr int kInputHeight = 90;
constexpr int kInputFrame = 4;

// The row of a box that has appeared over the screen taken before, with a
// title in its title bar: a changed row whose caption-coloured pixels (at
// least 80) make up most of the span between its first and its last one,
// and which holds pixels of other colours in that span left of the close
// button. -1 when there is none.
int titledBoxRow(const dt::Pixmap& before, const dt::Pixmap& now) {
    for (int y = 0; y < now.height(); ++y) {
        int first = -1, last = -1, caption = 0;
        bool changed = false;
        for (int x = 0; x < now.width(); ++x) {
            changed = changed || now.at(x, y) != before.at(x, y);
            if (now.at(x, y) != kActiveCaption) continue;
            if (first < 0) first = x;
            last = x;
            ++caption;
        }
        if (!changed || caption < 80 || caption * 10 < (last - first + 1) * 6) continue;
        for (int x = first; x < last - 24; ++x)
            if (now.at(x, y) != kActiveCaption) return y;
    }
    return -1;
}

bool boxWithTitleShown(const dt::Pixmap& before, const dt::Pixmap& now) {
    return titledBoxRow(before, now) >= 0;
}

// The property bar's face colour, which also fills the document's status
// row along the bottom of its view.
constexpr std::uint32_t kBarFace = 0x00C0C0C0u;
constexpr std::uint32_t kBlack = 0x00000000u;

// The property bar's first button (the plan view, pressed on a new document)
// has a black top edge two rows below the top of the status row, which is
// the first bar-coloured pixel below the paper. Its top-left pixel, or
// (-1, -1) when there is none.
dt::Point propertyBarOrigin(const dt::Pixmap& shot) {
    int y = kPaperPoint.y;
    while (y < shot.height() && shot.at(kPaperPoint.x, y) != kBarFace) ++y;
    if (y + 2 >= shot.height()) return {-1, -1};
    for (int x = 0; x < shot.width(); ++x)
        if (shot.at(x, y + 2) == kBlack) return {x, y + 2};
    return {-1, -1};
}

// The property bar's picture buttons as the bar lays them out, from its
// first button's top-left pixel: the four view kinds, fit, zoom in and out,
// pan, previous view, grid shown and snapping, earth balance and earth
// balance keeping the previous result (greyed while there is no surface).
constexpr dt::Rect kPropertyBarButtons[] = {
    {0, 0, 23, 15},    {23, 0, 46, 15},   {46, 0, 69, 15},   {69, 0, 92, 15},   {101, 0, 124, 15},
    {124, 0, 147, 15}, {147, 0, 170, 15}, {170, 0, 193, 15}, {193, 0, 216, 15}, {221, 0, 245, 15},
    {245, 0, 269, 15}, {468, 0, 499, 15}, {690, 0, 726, 15},
};

// The PIL judge's argument: the picture, then each rectangle inside its
// edges (two pixels in), offset by the origin.
std::string judgeArgument(const std::string& path, dt::Point origin, const dt::Rect* rects, std::size_t n) {
    std::string argument = path;
    for (std::size_t i = 0; i < n; ++i) {
        const dt::Rect& b = rects[i];
        argument += ";" + std::to_string(origin.x + b.left + 2) + "," + std::to_string(origin.y + b.top + 2) +
                    "," + std::to_string(origin.x + b.right - 2) + "," +
                    std::to_string(origin.y + b.bottom - 2);
    }
    return argument;
}

// Judges rectangles of an image with PIL: each must hold ink other than its
// face colour (its most common colour), and that ink must not read as a row
// of 3 x 5 digit glyphs. Prints one line per rectangle that fails.
constexpr const char* kFaceJudge = R"(
import sys
from PIL import Image
GLYPHS = ["###/#.#/#.#/#.#/###", ".#./##./.#./.#./###", "###/..#/###/#../###", "###/..#/###/..#/###",
          "#.#/#.#/###/..#/..#", "###/#../###/..#/###", "###/#../###/#.#/###", "###/..#/.#./.#./.#.",
          "###/#.#/###/#.#/###", "###/#.#/###/..#/###"]
path, rects = sys.argv[1].split(";", 1)
img = Image.open(path).convert("RGB")
for r in rects.split(";"):
    x0, y0, x1, y1 = map(int, r.split(","))
    px = {(x, y): img.getpixel((x, y)) for x in range(x0, x1) for y in range(y0, y1)}
    counts = {}
    for c in px.values():
        counts[c] = counts.get(c, 0) + 1
    face = max(counts, key=counts.get)
    ink = {p for p, c in px.items() if c != face}
    if not ink:
        print("no ink in", r)
        continue
    xs = [p[0] for p in ink]; ys = [p[1] for p in ink]
    left, top, right, bottom = min(xs), min(ys), max(xs), max(ys)
    if bottom - top != 4 or (right - left + 2) % 4:
        continue
    cells = []
    for cx in range(left, right + 1, 4):
        cells.append("/".join("".join("#" if (cx + c, top + k) in ink else "." for c in range(3)) for k in range(5)))
    if all(cell in GLYPHS for cell in cells):
        print("digits only in", r)
)";

class FirstImpressions : public ProgramUnderX {
protected:
    // Enter takes a titled box away. The box has the keys once the program
    // has taken the input that opened it (pressKeys waits for that).
    bool dismissBox(const dt::Pixmap& quiet, dt::Pixmap* shot) {
        pressKeys({}, XK_Return);
        if (waitForScreen([&](const dt::Pixmap& p) { return !boxWithTitleShown(quiet, p); }, 10s, shot))
            return true;
        keepScreenshot(*shot, "e2e_box_stayed.png");
        return false;
    }

    void openCutDocument(dt::Point input, dt::Point bar) {
        movePointer(kRestPoint.x, kRestPoint.y);
        XSync(x_, False);
        const dt::Pixmap quiet = grab();
        const std::string cut = folder_ + "/cut.rxq";
        std::filesystem::copy_file(std::string(LUMBRIX_SOURCE_DIR) + "/tests/docfile/corpus/cut.rxq", cut,
                                   std::filesystem::copy_options::overwrite_existing);
        pressKeys({XK_Control_L}, XK_o);
        dt::Pixmap shot;
        ASSERT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return boxWithTitleShown(quiet, p); }, 10s, &shot))
            << "no Open dialog\n"
            << programOutput();
        const int dialogRow = titledBoxRow(quiet, shot);
        pressKeys({XK_Alt_L}, XK_n);
        // Keys typed before the name field has the keyboard go elsewhere (a
        // loaded machine lost the path's first slash): the path is typed
        // once the field has it.
        constexpr int kFileNameField = 1152;
        if (!waitForFocus("EDIT", kFileNameField)) return;
        typePath(cut);
        pressKeys({}, XK_Return);
        auto messageBox = [&](const dt::Pixmap& p) {
            const int row = titledBoxRow(quiet, p);
            return row >= 0 && row != dialogRow;
        };
        EXPECT_TRUE(waitForScreen(messageBox, 10s, &shot)) << "no titled box for the cut document\n"
                                                           << programOutput();
        EXPECT_TRUE(dismissBox(quiet, &shot)) << "the box stayed";
        const dt::Rect inputWindow{input.x - kInputFrame, input.y - kInputFrame, input.x + kInputWidth,
                                   input.y + kInputHeight};
        // The status row: from the view's left edge to past the bar's last
        // button, and from the top of the row to its bottom.
        const dt::Rect statusRow{bar.x - 4, bar.y - 2, bar.x + 660, bar.y + 17};
        auto barsAsBefore = [&](const dt::Pixmap& p) {
            return samePixels(quiet, p, inputWindow) && samePixels(quiet, p, statusRow);
        };
        if (!waitForScreen(barsAsBefore, 5s, &shot)) {
            keepScreenshot(quiet, "failed_open_before.png");
            keepScreenshot(shot, "failed_open_after.png");
            ADD_FAILURE() << "the bars changed after the failed open";
        }
    }
};

TEST_F(FirstImpressions, ButtonsShowDrawingsBoxesCarryTitlesAndUndoLeavesTheWindowAsItWas) {
    dt::Pixmap first;
    startShowingTheFirstDocument(&first);
    if (HasFatalFailure()) return;
    const std::string shotPath = folder_ + "/first_impressions.png";
    ASSERT_TRUE(dt::writePng(first, shotPath));

    // The input bar's buttons, inside their edges.
    const dt::Point input = inputWindowOrigin(first);
    ASSERT_GE(input.x, 0) << "no input window";
    const dt::Rect buttons[] = {
        {13, 1, 33, 45}, {138, 1, 158, 45}, {390, 28, 403, 41}, {304, 2, 324, 22}, {304, 25, 324, 45}};
    const pil::PythonRun judged = pil::runPython(kFaceJudge,
                                                 judgeArgument(shotPath, input, buttons, std::size(buttons)));
    EXPECT_TRUE(judged.ok) << judged.output;
    EXPECT_EQ(judged.output, "");

    // The property bar's buttons, inside their edges.
    const dt::Point bar = propertyBarOrigin(first);
    ASSERT_GE(bar.x, 0) << "no property bar";
    const pil::PythonRun barJudged = pil::runPython(kFaceJudge,
                                                    judgeArgument(shotPath, bar, kPropertyBarButtons,
                                                                  std::size(kPropertyBarButtons)));
    EXPECT_TRUE(barJudged.ok) << barJudged.output;
    EXPECT_EQ(barJudged.output, "");

    // Build Surface on the empty document says why it builds nothing, in a
    // box with the program's name in its title bar; Enter takes it away.
    movePointer(kRestPoint.x, kRestPoint.y);
    XSync(x_, False);
    const dt::Pixmap quiet = grab();
    pressKeys({XK_Control_L, XK_Shift_L}, XK_s);
    dt::Pixmap boxShot;
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return boxWithTitleShown(quiet, p); }, 10s, &boxShot))
        << "no titled box for Build Surface\n"
        << programOutput();
    EXPECT_TRUE(dismissBox(quiet, &boxShot)) << "the box stayed";

    // File > Open of a document cut short: the name typed into the Open
    // dialog (Alt+N takes the keys to its name field), the pointer kept at
    // rest. The new window goes again, a titled box says why, and once Enter
    // has taken it away the input bar and the property bar show exactly the
    // pixels they showed before.
    openCutDocument(input, bar);

    // The line tool, then the window as it stands with the pointer at rest.
    const dt::Point palette = paletteOrigin(first);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    clickAt(palette.x + kLineButton.x, palette.y + kLineButton.y);
    movePointer(kRestPoint.x, kRestPoint.y);
    dt::Pixmap before;
    XSync(x_, False);
    before = grab();

    const dt::Point a{kPaperPoint.x - 60, kPaperPoint.y - 40}, b{kPaperPoint.x + 150, kPaperPoint.y + 70};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    movePointer(kRestPoint.x, kRestPoint.y);
    dt::Pixmap drawn;
    auto changed = [&](const dt::Pixmap& p) {
        return p.at((a.x + b.x) / 2, (a.y + b.y) / 2) != before.at((a.x + b.x) / 2, (a.y + b.y) / 2);
    };
    ASSERT_TRUE(waitForScreen(changed, 10s, &drawn)) << "the line did not show\n" << programOutput();

    pressKeys({XK_Control_L}, XK_z);
    dt::Pixmap after;
    // The input bar's fields show the last point the cursor was over in the
    // view; everything else must be as before.
    const dt::Rect inputWindow{input.x - kInputFrame, input.y - kInputFrame, input.x + kInputWidth,
                               input.y + kInputHeight};
    auto same = [&](const dt::Pixmap& p) {
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (!inputWindow.contains({x, y}) && p.at(x, y) != before.at(x, y)) return false;
        return true;
    };
    const bool restored = waitForScreen(same, 10s, &after);
    if (!restored) {
        keepScreenshot(before, "first_impressions_before.png");
        keepScreenshot(after, "first_impressions_after_undo.png");
    }
    EXPECT_TRUE(restored) << "Ctrl+Z left the window different from before the line";

    // Quitting the changed document asks about saving it, in a box with the
    // program's name in its title bar; No ends the program.
    XSync(x_, False);
    const dt::Pixmap beforeQuit = grab();
    pressKeys({XK_Control_L}, XK_q);
    dt::Pixmap question;
    EXPECT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return boxWithTitleShown(beforeQuit, p); }, 10s, &question))
        << "no titled save question\n"
        << programOutput();
    sendKeys({}, XK_n);
    EXPECT_EQ(waitForExit(20s), 0) << programOutput();
}

}  // namespace
