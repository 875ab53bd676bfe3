// A panel holding one control of every kind, one of them disabled and one in
// the mixed state, written as PNG (control_gallery.png) and read back by PIL.
#include "planview/drawing_primitives.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/groups.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/panels.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/simple_controls.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace ui_test;

namespace {

class GalleryTest : public WindowTest {};

constexpr int kToolPictures[] = {6010, 6011, 6012, 6013};
constexpr int kButtonPicture = 12000, kBarPicture = 20000;

StateButtonWControl* pictureButton(HWND w, int picture, int mode) {
    auto* b = StateButtonWControl::create(w, {0, 0, 26, 22}, mode);
    b->addState(picture, 0, 0);
    return b;
}

TEST_F(GalleryTest, EveryKindOfControlShowsItsLook) {
    PanelWControl panel(window, {0, 0, 639, 30}, PanelWControl::kHorizontal);

    auto* label = new TextWControl(window, {0, 0, 60, 27}, "Label", true);
    panel.addChild(kKindText, 1, {0, 0, 60, 27}, 64, label);

    auto* framed = new FramedTextWControl(window, {1, 3, 60, 24}, "Framed", true);
    panel.addChild(kKindText, 2, {1, 3, 60, 24}, 64, framed);

    panel.addChild(kKindTextButton, 3, {1, 2, 50, 25}, 54, new TextButtonWControl(window, {0, 0, 1, 1}, "OK"));

    auto* progress = new ProgressBarWControl(window, {0, 0, 1, 1}, 2);
    progress->high = 100;
    progress->value = 40;
    panel.addChild(kKindProgress, 4, {1, 6, 80, 20}, 84, progress);

    panel.addChild(kKindSpacer, 0, {3, 0, 3, 27}, 8, new SpacerWControl(window, {0, 0, 1, 1}));

    panel.addChild(kKindStateButton, 5, {0, 0, 26, 27}, 28, pictureButton(window, kButtonPicture, 1));

    auto* disabled = pictureButton(window, kButtonPicture, 0);
    disabled->disable(false);
    panel.addChild(kKindStateButton, 6, {0, 0, 26, 27}, 28, disabled);

    // A button bar of three in the mixed state: no member looks pressed.
    auto* bar = new ButtonBarWControl(window, {0, 0, 1, 1}, 3, 25, 27);
    for (int i = 0; i < 3; ++i) bar->addMember(pictureButton(window, kBarPicture, 0));
    bar->highlight(false);
    panel.addChild(kKindGroup, 7, {0, 0, 77, 27}, 80, bar);

    auto* tools = new ToolGroupWControl(window, {0, 0, 1, 1}, 2, 26, 22, kToolPictures[0], 0, 0);
    for (int picture : kToolPictures) tools->addTool(pictureButton(window, picture, 0));
    tools->select(2, false);
    panel.addChild(kKindGroup, 8, {0, 0, 26, 27}, 28, tools);

    auto* strip = new BitmapStripWControl(window, {0, 0, 1, 1});
    strip->addBitmap(101);
    strip->addBitmap(102);
    panel.addChild(kKindBitmapStrip, 9, {2, 8, 13, 14}, 16, strip);

    auto* colours = new PaletteWControl(window, {0, 0, 1, 1}, {4, 4, 22, 22}, 10, 10, 12, 12, 99, 128);
    colours->colour = 130;
    panel.addChild(kKindColor, 10, {0, 0, 26, 26}, 28, colours);

    auto* edit = new EditWControl(window, {0, 0, 1, 1}, "12.50", 30, &panel);
    panel.addChild(kKindEdit, 11, {1, 4, 60, 23}, 64, edit);

    panel.redraw(true);
    pump();
    const auto img = shot("control_gallery");
    ASSERT_EQ(img.size(), 400u);

    // Label "Label" in black somewhere in its slot.
    auto any = [&](int x0, int x1, int y0, int y1, Color c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (img[y][x] == c) return true;
        return false;
    };
    const ChildEntry* e = nullptr;
    auto slot = [&](int id) {
        e = &panel.entries[panel.indexOf(id)];
        return panel.findChild(id)->rect;
    };
    RectI r = slot(1);
    EXPECT_TRUE(any(r.left, r.right, r.top, r.bottom, kBlack));
    r = slot(2);
    EXPECT_EQ(img[r.top + 5][r.left], kDarkGrey);  // sunken frame: dark left edge
    EXPECT_EQ(img[r.top + 5][r.right], kWhite);    // white right edge
    r = slot(3);
    EXPECT_EQ(img[r.top + 5][r.left], kWhite);  // raised bevel
    EXPECT_EQ(img[r.bottom][r.left + 5], kBlack);
    EXPECT_TRUE(any(r.left + 2, r.right - 2, r.top + 2, r.bottom - 2, kBlack));  // "OK"
    r = slot(4);
    EXPECT_EQ(img[r.top + 5][r.left + 1], kCaption);
    EXPECT_EQ(img[r.top + 5][r.right - 2], kWhite);
    r = slot(6);  // disabled, no disabled picture: white face, raised bevel
    EXPECT_FALSE(any(r.left + 2, r.right - 2, r.top + 2, r.bottom - 2, kBlack));
    EXPECT_EQ(img[r.top + 5][r.left], kWhite);
    r = slot(7);  // mixed: every member raised (white top-left edge)
    for (MemberWControl* m : bar->members) EXPECT_EQ(img[m->rect.top + 5][m->rect.left], kWhite);
    r = slot(8);  // the face shows the chosen tool, pressed
    EXPECT_EQ(tools->face.state(), 3);
    EXPECT_EQ(img[r.top + 5][r.left + 1], kDarkGrey);
    r = slot(10);  // the swatch in the chosen colour inside a raised frame
    EXPECT_EQ(img[r.top + 12][r.left + 12], paletteColor(130) & 0x00FFFFFFu);
    EXPECT_EQ(img[r.top + 12][r.left], kWhite);
    r = slot(11);  // the edit window moved over its slot shows its text
    EXPECT_TRUE(any(r.left, r.right, r.top, r.bottom, kBlack));
    (void)e;
}

}  // namespace
