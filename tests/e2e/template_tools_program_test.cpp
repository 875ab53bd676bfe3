// The template tools in the real program under Xvfb, tried as a new user
// would: a TIFF picture (made by PIL) opened with File > Open Template, its
// scale given by two clicks and a typed distance, then the template turned
// with View > Rotate Template Free and three clicks. After each tool has
// ended, View > Redraw (Ctrl+R) draws the view once more from the document:
// PIL compares the two screenshots, and any pixel that differs on the paper
// is a rubber band or a marker that the tool left behind.
#include <string>

#include "support/pil_images.h"

// Xlib comes with the fixture: after the program's headers.
#include "program_fixture.h"

namespace {

// A white picture with a black frame and a cross, written by PIL as an
// uncompressed one-bit TIFF.
constexpr const char* kMakeTemplate = R"(
import sys
from PIL import Image, ImageDraw
im = Image.new('1', (240, 160), 1)
d = ImageDraw.Draw(im)
d.rectangle((4, 4, 235, 155), outline=0)
d.line((4, 4, 235, 155), fill=0)
d.line((4, 155, 235, 4), fill=0)
im.save(sys.argv[1], compression='raw')
)";

// argv[1]: "first.png second.png left top right bottom"; prints the number
// of pixels of the box that differ between the two pictures.
constexpr const char* kCountChanged = R"(
import sys
from PIL import Image, ImageChops
a, b, l, t, r, bo = sys.argv[1].split()
box = (int(l), int(t), int(r), int(bo))
one = Image.open(a).convert('RGB').crop(box)
two = Image.open(b).convert('RGB').crop(box)
diff = ImageChops.difference(one, two).convert('L').point(lambda v: 255 if v else 0)
print(diff.histogram()[255])
)";

// The paper of the first document above the input window, which the clicks
// stay well inside; the pointer rests outside it, on the menu bar, while the
// screen is read.
constexpr dt::Rect kPaperBox{120, 140, 860, 540};
constexpr dt::Point kRestPoint{900, 30};

// The pixels of the paper that differ between two screenshots.
int paperChanges(const dt::Pixmap& a, const dt::Pixmap& b) {
    int n = 0;
    for (int y = kPaperBox.top; y < kPaperBox.bottom; ++y)
        for (int x = kPaperBox.left; x < kPaperBox.right; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

class TemplateTools : public ProgramUnderX {
protected:
    // File > Open Template... by Alt+F and its mnemonic, the file's path
    // typed into the Open dialog's name field once the field has the keys.
    void openTemplate(const std::string& path) {
        pressKeys({XK_Alt_L}, XK_f);
        pressKeys({}, XK_t);
        pressKeys({XK_Alt_L}, XK_n);
        constexpr int kFileNameField = 1152;
        if (!waitForFocus("EDIT", kFileNameField)) return;
        typePath(path);
        pressKeys({}, XK_Return);
    }

    // The screen with the pointer at rest (kept in *ended), and once more
    // after Ctrl+R has drawn the view again; the number of pixels of the
    // paper that differ, counted by PIL.
    int changedByRedraw(const std::string& name, dt::Pixmap* ended) {
        movePointer(kRestPoint.x, kRestPoint.y);
        XSync(x_, False);
        const dt::Pixmap before = grab();
        *ended = before;
        pressKeys({XK_Control_L}, XK_r);  // returns with the view drawn again
        XSync(x_, False);
        const dt::Pixmap after = grab();
        keepScreenshot(before, "e2e_" + name + "_ended.png");
        keepScreenshot(after, "e2e_" + name + "_redrawn.png");
        const std::string first = folder_ + "/" + name + "_ended.png",
                          second = folder_ + "/" + name + "_redrawn.png";
        if (!dt::writePng(before, first) || !dt::writePng(after, second)) return -1;
        const pil::PythonRun run = pil::runPython(kCountChanged, first + " " + second + " " +
                                                                     std::to_string(kPaperBox.left) + " " +
                                                                     std::to_string(kPaperBox.top) + " " +
                                                                     std::to_string(kPaperBox.right) + " " +
                                                                     std::to_string(kPaperBox.bottom));
        if (!run.ok) {
            ADD_FAILURE() << run.output;
            return -1;
        }
        return std::stoi(run.output);
    }
};

TEST_F(TemplateTools, ScaleAndFreeRotationLeaveNothingOnThePaper) {
    const std::string picture = folder_ + "/plan.tif";
    const pil::PythonRun made = pil::runPython(kMakeTemplate, picture);
    ASSERT_TRUE(made.ok) << made.output;
    dt::Pixmap shot;
    startShowingTheFirstDocument(&shot);
    if (HasFatalFailure()) return;
    const dt::Pixmap blank = shot;
    openTemplate(picture);
    // The picture's frame and cross stand on the paper.
    ASSERT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return paperChanges(blank, p) > 500; }, 10s, &shot))
        << "no template on the paper\n"
        << programOutput();
    keepScreenshot(shot, "e2e_template_opened.png");
    const dt::Pixmap opened = shot;

    // The template-scale tool runs: A, B, and the distance typed. The zoom
    // draws the view again while the marker of the polar input stands at B.
    clickAt(300, 350);
    clickAt(600, 350);
    typeText("150");
    pressKeys({}, XK_Return);
    dt::Pixmap scaled;
    EXPECT_EQ(changedByRedraw("template_scaled", &scaled), 0) << "the scale left marks on the paper\n"
                                                              << programOutput();
    // The view zoomed: the grid moved against the template.
    EXPECT_GT(paperChanges(opened, scaled), 500);

    // View > Rotate Template Free (its letter is Fit In Window's too: up from
    // the first item past Show Ponds, Show Template and Lock Template), then
    // the centre, the point to turn and where it goes.
    chooseByArrows(XK_v, XK_Up, 4);
    clickAt(450, 350);
    clickAt(650, 350);
    clickAt(600, 220);
    dt::Pixmap turned;
    EXPECT_EQ(changedByRedraw("template_turned", &turned), 0) << "the rotation left lines on the paper\n"
                                                              << programOutput();
    // The template turned.
    EXPECT_GT(paperChanges(scaled, turned), 500);
}

}  // namespace
