// The real program in its own X server as a new user first sees it: the
// input bar's buttons show drawings (judged by the image library), Build
// Surface on the empty document answers with a titled box, a line drawn from
// the palette and taken back with Ctrl+Z leaves the window exactly as it
// was, and the save question on quitting carries a title.
#include "program_fixture.h"

#include "support/pil_images.h"

namespace {

constexpr dt::Point kLineButton{16, 323};
// Where the pointer waits while the screen is compared: on the menu bar,
// away from the view and the bars.
constexpr dt::Point kRestPoint{700, 30};
// The input window's size and the frame around its client area.
constexpr int kInputWidth = 415;
constexpr int kInputHeight = 90;
constexpr int kInputFrame = 4;

// The input window's drag strip: a column of the caption colour at least 80
// pixels high, right of the tool palette. Its top-left pixel is the input
// window's client origin; (-1, -1) when there is none.
dt::Point inputWindowOrigin(const dt::Pixmap& shot) {
    for (int x = 100; x < shot.width(); ++x)
        for (int y = 40; y + 80 < shot.height(); ++y) {
            if (shot.at(x, y) != kActiveCaption || shot.at(x, y - 1) == kActiveCaption) continue;
            int run = 0;
            while (y + run < shot.height() && shot.at(x, y + run) == kActiveCaption) ++run;
            if (run >= 80 && shot.at(x - 1, y + 10) != kActiveCaption) return {x, y};
        }
    return {-1, -1};
}

// Whether a box has appeared over the screen taken before, with a title in
// its title bar: a changed row whose caption-coloured pixels (at least 80)
// make up most of the span between its first and its last one, and which
// holds pixels of other colours in that span left of the close button.
bool boxWithTitleShown(const dt::Pixmap& before, const dt::Pixmap& now) {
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
            if (now.at(x, y) != kActiveCaption) return true;
    }
    return false;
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

TEST_F(ProgramUnderX, ButtonsShowDrawingsBoxesCarryTitlesAndUndoLeavesTheWindowAsItWas) {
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
    std::string argument = shotPath;
    for (const dt::Rect& b : buttons)
        argument += ";" + std::to_string(input.x + b.left + 2) + "," + std::to_string(input.y + b.top + 2) +
                    "," + std::to_string(input.x + b.right - 2) + "," + std::to_string(input.y + b.bottom - 2);
    const pil::PythonRun judged = pil::runPython(kFaceJudge, argument);
    EXPECT_TRUE(judged.ok) << judged.output;
    EXPECT_EQ(judged.output, "");

    // Build Surface on the empty document says why it builds nothing, in a
    // box with the program's name in its title bar; Enter takes it away.
    movePointer(kRestPoint.x, kRestPoint.y);
    std::this_thread::sleep_for(300ms);
    XSync(x_, False);
    const dt::Pixmap quiet = grab();
    pressKeys({XK_Control_L, XK_Shift_L}, XK_s);
    dt::Pixmap boxShot;
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return boxWithTitleShown(quiet, p); }, 10s, &boxShot))
        << "no titled box for Build Surface\n"
        << programOutput();
    pressKeys({}, XK_Return);
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return !boxWithTitleShown(quiet, p); }, 10s, &boxShot))
        << "the box stayed";

    // The line tool, then the window as it stands with the pointer at rest.
    const dt::Point palette = paletteOrigin(first);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    clickAt(palette.x + kLineButton.x, palette.y + kLineButton.y);
    movePointer(kRestPoint.x, kRestPoint.y);
    std::this_thread::sleep_for(500ms);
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
    pressKeys({}, XK_n);
    EXPECT_EQ(waitForExit(20s), 0) << programOutput();
}

}  // namespace
