// The controls drawn into a headless window and read back through their PNG
// by PIL: progress bar, spacer, labels, panels and palettes, groups, pictures
// and state buttons; plus the keyboard stepping of the palette.
#include <memory>
#include <string>
#include <vector>

#include "desktop/resources.h"
#include "planview/drawing_primitives.h"
#include "ui/controls/groups.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/panels.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/popup_placement.h"
#include "ui/controls/simple_controls.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace ui_test;

namespace {

class ControlsTest : public WindowTest {};

constexpr Color kRed = rgb(255, 0, 0);
// Ids under which the tests register their own pictures. 31999 is left unregistered and serves as
// the picture that cannot be loaded.
constexpr int kRedPicture = 31001, kBluePicture = 31002, kWidePicture = 31003;

// Registers a one-colour picture of that size as a bitmap resource.
void addPicture(int id, int w, int h, std::uint32_t colour) {
    DecodedImage img;
    img.width = w;
    img.height = h;
    // The colour is given as 0xRRGGBB: 0xFF0000 is read back from a shot as kRed.
    img.pixels.assign(static_cast<size_t>(w) * h, colour);
    // Marks every pixel as opaque, so that no part of the picture lets the background through.
    img.opaque.assign(static_cast<size_t>(w) * h, 1);
    const std::vector<unsigned char> dib = encodeDib(img);
    addResource(kResBitmap, id, std::span<const unsigned char>(dib.data(), dib.size()));
}

// A child that fills its rectangle black.
class BlackControl : public SurfaceWControl {
public:
    // Needs only the window. The rectangle comes from the panel when the control is added as a
    // child.
    explicit BlackControl(HWND w) { init(w); }
    void redraw(bool) override {
        beginDraw();
        // The control's rectangle includes its right and bottom edge, while FillRect leaves those
        // of its own rectangle out, hence the + 1.
        const Rect r{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        FillRect(drawingDC(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        endDraw();
    }
    bool click(bool, int, int) override {
        ++clicks;
        return true;
    }
    // Lets a test play a child that refuses to be selected, by setting accepts to false.
    bool select(int, bool) override { return accepts; }
    int clicks = 0;
    WControl* clone() override { return nullptr; }
    bool accepts = true;
};

// The frame takes one pixel on each side of 15 to 405, which leaves 389 for the bar, starting at
// column 16. At 500 of 1000 the length is 194, so the last filled column is 209.
TEST_F(ControlsTest, ProgressBarFillsInProportionAndModeTwoNeverShrinks) {
    ProgressBarWControl bar(window, {15, 20, 405, 40}, 2);
    bar.high = 1000;
    bar.value = 500;
    bar.redraw(true);
    auto img = shot("progress_half");
    EXPECT_EQ(img[30][15], kDarkGrey);  // sunken frame
    EXPECT_EQ(img[30][16], kCaption);
    EXPECT_EQ(img[30][209], kCaption);
    EXPECT_EQ(img[30][210], kWhite);

    bar.value = 600;
    bar.redraw(true);
    bar.value = 400;
    // Going back to 400 without erasing must leave the 233 pixels of 600 in place in mode 2, which
    // puts the last filled column at 248.
    bar.redraw(false);
    img = shot("progress_mode2");
    EXPECT_EQ(img[30][248], kCaption);  // 600 / 1000 x 389 = 233 long stays
    EXPECT_EQ(img[30][249], kWhite);

    ProgressBarWControl plain(window, {15, 60, 405, 80}, 0);
    plain.high = 1000;
    plain.value = 600;
    plain.redraw(true);
    // In mode 0 the bar does shrink: 400 of 1000 gives 155 pixels, ending at column 170. Column
    // 200 was filled at 600 and must be white again.
    plain.value = 400;
    plain.redraw(false);
    img = shot("progress_mode0");
    EXPECT_EQ(img[70][170], kCaption);
    EXPECT_EQ(img[70][200], kWhite);  // the longer bar was erased

    ProgressBarWControl empty(window, {15, 100, 405, 120}, 2);
    empty.value = 1;
    empty.redraw(true);
    img = shot("progress_empty");
    EXPECT_EQ(img[100][15], kWhite);  // high = low: not even the frame
}

TEST_F(ControlsTest, AProgressBarRepaintsOnlyWhenItsLengthChangesOrItIsErased) {
    ProgressBarWControl bar(window, {15, 20, 405, 40}, 0);
    bar.high = 1000;
    bar.value = 500;
    bar.redraw(true);
    // Painting over the control makes a repaint visible: whatever is still black afterwards was
    // not drawn again.
    fillBlack({10, 15, 410, 45});
    // 500 gives 194.5 and 501 gives 194.9 pixels, both cut to 194. At 520 the length is 202, which
    // is a change.
    bar.value = 501;  // the same length in pixels: nothing to paint
    bar.redraw(false);
    auto img = shot("progress_same_length");
    EXPECT_EQ(img[30][15], kBlack);
    EXPECT_EQ(img[30][100], kBlack);
    bar.value = 520;  // a longer bar: frame and bar are painted
    bar.redraw(false);
    img = shot("progress_longer");
    EXPECT_EQ(img[30][15], kDarkGrey);
    EXPECT_EQ(img[30][100], kCaption);
    fillBlack({10, 15, 410, 45});
    bar.redraw(true);
    img = shot("progress_erased");
    EXPECT_EQ(img[30][15], kDarkGrey);
    EXPECT_EQ(img[30][100], kCaption);
    fillBlack({10, 15, 410, 45});
    // The length is still that of 520, so without clearing this flag redraw(false) would paint
    // nothing over the black.
    bar.painted = false;  // shown again by its owner
    bar.redraw(false);
    img = shot("progress_shown_again");
    EXPECT_EQ(img[30][15], kDarkGrey);
    EXPECT_EQ(img[30][100], kCaption);
}

TEST_F(ControlsTest, SeparatorSpacerDrawsADarkAndAWhiteColumn) {
    fillBlack({130, 0, 140, 60});
    // The rectangle is one column wide, yet the white column is drawn at 136, just right of it.
    // Downwards the line ends with the rectangle at row 47.
    SpacerWControl line(window, {135, 0, 135, 47});
    line.redraw(false);
    const auto img = shot("spacer");
    for (int y : {0, 47}) {
        EXPECT_EQ(img[y][135], kDarkGrey);
        EXPECT_EQ(img[y][136], kWhite);
    }
    EXPECT_EQ(img[48][135], kBlack);
}

TEST_F(ControlsTest, LabelTextBlockGrowsShrinksAndCopiesOutSafely) {
    TextWControl label(window, {10, 10, 110, 30}, "Hello world", true);
    // Five bytes hold four characters and the terminating zero, so the text is cut instead of
    // running past the buffer.
    char small[5];
    label.getText(small, sizeof small);
    EXPECT_STREQ(small, "Hell");
    label.setText(std::string(300, 'x').c_str(), false);
    // 300 characters and the terminating zero. A short text afterwards brings the block down to
    // 255 and not to its own length.
    EXPECT_EQ(label.capacity(), 301);
    label.setText("0123456789", false);
    EXPECT_EQ(label.capacity(), 255);
    // The clone is a new control that belongs to the caller, so it is held by a unique_ptr.
    std::unique_ptr<WControl> copy(label.clone());
    char back[32];
    static_cast<TextWControl*>(copy.get())->getText(back, sizeof back);
    EXPECT_STREQ(back, "0123456789");
}

TEST_F(ControlsTest, DisabledPlacedLabelIsEngraved) {
    TextWControl label(window, {10, 10, 200, 40}, "Engraved", true);
    label.disable(false);
    label.redraw(true);
    const auto img = shot("label_disabled");
    bool grey = false, white = false, black = false;
    for (int y = 10; y <= 40; ++y)
        for (int x = 10; x <= 200; ++x) {
            // The flags gather over the whole label, since the exact place of the glyphs depends
            // on the font. Black is the colour of an enabled label and must not appear at all.
            grey |= img[y][x] == kDarkGrey;
            black |= img[y][x] == kBlack;
            // a white pixel of the engraving stands right below a grey one
            white |= img[y][x] == kWhite && img[y - 1][x - 1] == kDarkGrey;
        }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(white);
    EXPECT_FALSE(black);
}

TEST_F(ControlsTest, OverflowingPanelClipsItsChildrenAndMarksTheEdge) {
    // Four children of 100 need 400 pixels, but the panel ends at 300. The visible area then stops
    // at 294, and the columns after it hold the mark that tells of more children.
    PanelWControl panel(window, {0, 0, 300, 16}, PanelWControl::kHorizontal);
    for (int i = 0; i < 4; ++i)
        panel.addChild(kKindStateButton, i + 1, {0, 0, 99, 14}, 100, new BlackControl(window));
    // visibleArea narrows the rectangle it is given, so it starts from the panel's own. It returns
    // true here, where the children do not fit.
    RectI area = panel.rect;
    EXPECT_TRUE(panel.visibleArea(area));
    EXPECT_EQ(area.right, 294);
    EXPECT_EQ(panel.total, 400);
    panel.redraw(true);
    const auto img = shot("panel_overflow");
    EXPECT_EQ(img[8][294], kBlack);
    EXPECT_EQ(img[0][295], kDarkGrey);
    EXPECT_EQ(img[3][296], kDarkGrey);
    EXPECT_EQ(img[3][295], kWhite);
    EXPECT_EQ(img[8][297], kWhite);  // the child is cut at the visible area
}

TEST_F(ControlsTest, AHiddenChildOverAVisibleOneIsPassedOverOnlyByPlainPanels) {
    // Builds the same two overlapping children in either kind of panel and clicks at (5, 5), which
    // lies in both rectangles. The click counts tell which child got the click.
    auto route = [&](PanelWControl& p) {
        auto* hidden = new BlackControl(window);
        auto* shown = new BlackControl(window);
        p.addChild(kKindStateButton, 2, {1, 1, 20, 15}, 20, hidden);
        hidden->hide(false);
        p.addChild(kKindStateButton, 1, {0, 0, 19, 14}, 20, shown);
        p.click(false, 5, 5);
        return std::pair{hidden->clicks, shown->clicks};
    };
    PanelWControl panel(window, {0, 0, 300, 16}, PanelWControl::kHorizontal);
    ToolPaletteWControl palette(window, {0, 0, 300, 16}, PanelWControl::kHorizontal);
    // The plain panel hands the click on to the visible child. The palette gives it to the hidden
    // one that was added first, and makes that one current.
    EXPECT_EQ(route(panel), (std::pair{0, 1}));
    EXPECT_EQ(route(palette), (std::pair{1, 0}));
    EXPECT_EQ(palette.currentId, 2);
}

TEST_F(ControlsTest, PaletteSpacersCountOnePixelLessThanInAPlainPanel) {
    // Ten children of 21 take 210 pixels. The spacers of 3 and 4 add 7 in the plain panel, 217 in
    // total, but only 2 + 3 in the palette, 215 in total.
    auto fill = [&](PanelWControl& p) {
        p.addSpacer(3);
        for (int i = 0; i < 5; ++i)
            p.addChild(kKindStateButton, i + 1, {0, 0, 20, 20}, 21, new BlackControl(window));
        p.addSpacer(4);
        for (int i = 5; i < 10; ++i)
            p.addChild(kKindStateButton, i + 1, {0, 0, 20, 20}, 21, new BlackControl(window));
        // Marked by hand so that layout() works out the places and the total again.
        p.layoutDirty = true;
        p.layout();
        return p.total;
    };
    ToolPaletteWControl palette(window, {0, 0, 30, 300}, 1);
    PanelWControl panel(window, {40, 0, 70, 300}, 1);
    EXPECT_EQ(fill(palette), 215);
    EXPECT_EQ(fill(panel), 217);
    // A hidden child gives up its room at the next layout.
    panel.findChild(1)->hide(false);
    panel.layoutDirty = true;
    panel.layout();
    // The hidden child's 21 pixels are gone from the 217. Child 2 moves up to the place child 1
    // had, right after the first spacer.
    EXPECT_EQ(panel.total, 196);
    EXPECT_EQ(panel.findChild(2)->rect.top, 1 + 3);
}

TEST_F(ControlsTest, SteppingEndsWhenEveryChildRefuses) {
    ToolPaletteWControl palette(window, {0, 0, 30, 200}, 1);
    auto* a = new BlackControl(window);
    auto* b = new BlackControl(window);
    palette.addChild(kKindStateButton, 1, {0, 0, 20, 20}, 21, a);
    palette.addSpacer(3);
    palette.addChild(kKindStateButton, 2, {0, 0, 20, 20}, 21, b);
    // Stepping starts from the current child, so one has to be selected first.
    ASSERT_TRUE(palette.selectChild(1, 1, false));
    // 31 goes on to the next child that accepts, here over the spacer from 1 to 2. The result is 1
    // when the selection has moved and 0 when it has not.
    EXPECT_EQ(palette.stepSelection(31), 1);
    EXPECT_EQ(palette.currentId, 2);
    EXPECT_EQ(palette.stepSelection(31), 1);  // wraps past the spacer
    EXPECT_EQ(palette.currentId, 1);
    EXPECT_EQ(palette.stepSelection(28), 0);  // one state: nothing
    // With no child willing, the search must give up after going round instead of circling for
    // ever, in both directions.
    a->accepts = b->accepts = false;
    EXPECT_EQ(palette.stepSelection(31), 0);
    EXPECT_EQ(palette.stepSelection(30), 0);
    // Disabled children must end the search in the same way as refusing ones.
    a->disable(false);
    b->disable(false);
    EXPECT_EQ(palette.stepSelection(31), 0);
    EXPECT_FALSE(palette.selectChild(2, 1, false));
    // Neither the failed steps nor the refused selectChild may move the current child.
    EXPECT_EQ(palette.currentId, 1);
}

TEST_F(ControlsTest, ToolGroupSteppingWrapsAndStopsWhenEveryToolRefuses) {
    addPicture(kRedPicture, 8, 8, 0xFF0000);
    ToolPaletteWControl palette(window, {0, 0, 30, 200}, 1);
    auto* tools = new ToolGroupWControl(window, {0, 0, 20, 20}, 5, 20, 20, kRedPicture, 0, 0);
    for (int i = 0; i < 5; ++i) {
        auto* tool = StateButtonWControl::create(window, {0, 0, 20, 20}, 0);
        tool->addState(kRedPicture, 0, 0);
        ASSERT_TRUE(tools->addTool(tool));
    }
    palette.addChild(kKindGroup, 1, {0, 0, 20, 20}, 21, tools);
    // The second argument picks the tool within the group, counted from 1.
    ASSERT_TRUE(palette.selectChild(1, 5, false));
    EXPECT_EQ(palette.childValue(1), 5);
    // 29 steps within the child, not between children. Tool 5 is the last, so the step wraps to
    // tool 1.
    EXPECT_EQ(palette.stepSelection(29), 1);
    EXPECT_EQ(palette.childValue(1), 1);
    tools->highlight(false);
    // A highlighted group is in the mixed state and has no single value, which reads as -1.
    EXPECT_EQ(palette.childValue(1), -1);
    tools->unhighlight();
    // With every tool disabled, the step within the group must also come to an end and report 0.
    for (MemberWControl* m : tools->group.members) m->disable(false);
    EXPECT_EQ(palette.stepSelection(29), 0);
    EXPECT_EQ(palette.stepSelection(28), 0);
}

TEST_F(ControlsTest, GroupGridRowsBoundsAndRefusedMembers) {
    // Two columns of cells 20 wide and 16 high. Five members need three rows, the last one half
    // full.
    ButtonBarWControl bar(window, {10, 10, 100, 100}, 2, 20, 16);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(bar.addMember(new StateButtonWControl()));
    EXPECT_EQ(bar.rows, 3);
    EXPECT_EQ(bar.selected, 1);
    bar.layout(false);
    // With a gap of 1 the cells repeat every 21 pixels across and 17 down, so the second column
    // starts at 31 and the third row at 44.
    EXPECT_EQ(bar.bounds.right, 10 + 21 + 20);
    EXPECT_EQ(bar.bounds.bottom, 10 + 2 * 17 + 16);
    // Members count from 1, and 0 means that there is none at that point.
    EXPECT_EQ(bar.memberAt(30, 10), 0);  // right edge of member 1 and the gap
    EXPECT_EQ(bar.memberAt(31, 10), 2);
    GridLayout grid(5, 2, 3, 20, 16, 1, 1, 10, 10);
    int cell = 0;
    EXPECT_TRUE(grid.cellAt(30, 10, &cell));
    EXPECT_EQ(cell, 1);                        // the gap counts for the cell before it
    // Column 31 is the second one and row 50 the third, which makes cell 2 x 2 + 2 = 6, but only
    // five cells are in use.
    EXPECT_FALSE(grid.cellAt(31, 50, &cell));  // cell 6 is not in use

    EXPECT_FALSE(bar.addMember(nullptr));
    // The limit equals the members already there, so the next one is refused, and the count and
    // the rows stay as they were.
    bar.memberLimit = 5;
    EXPECT_FALSE(bar.addMember(new StateButtonWControl()));
    EXPECT_EQ(bar.memberCount(), 5);
    EXPECT_EQ(bar.rows, 3);
}

TEST_F(ControlsTest, APictureLargerThanItsPlaceIsFittedNotStretched) {
    addPicture(kWidePicture, 40, 10, 0xFF0000);
    addPicture(kBluePicture, 16, 16, 0x0000FF);
    BitmapWControl wide(window, kWidePicture);
    ASSERT_FALSE(wide.loadFailed);
    // Fitted to a width of 20 the 40 x 10 picture would be 5 high, and (20 - 5) / 2 puts its top
    // at row 107. It is still copied at its full size from there, so its last pixel is column 139,
    // row 116, beyond the place.
    wide.draw(100, 100, 120, 120, false, SRCCOPY);
    BitmapWControl small(window, kBluePicture);
    // The 16 x 16 picture fits into 24 x 20 and is centred: (24 - 16) / 2 = 4 and (20 - 16) / 2 =
    // 2 give the corner (204, 102).
    small.draw(200, 100, 224, 120, false, SRCCOPY);
    const auto img = shot("bitmap_fit");
    EXPECT_EQ(img[107][100], kRed);
    EXPECT_EQ(img[106][100], kWhite);
    EXPECT_EQ(img[116][139], kRed);  // copied at its own size
    EXPECT_EQ(img[102][204], rgb(0, 0, 255));
    EXPECT_EQ(img[101][204], kWhite);
    EXPECT_EQ(img[102][203], kWhite);
    BitmapWControl missing(window, 31999);
    EXPECT_TRUE(missing.loadFailed);
}

TEST_F(ControlsTest, StripCyclesItsPicturesAndRefusesWhenDisabled) {
    addPicture(kRedPicture, 8, 8, 0xFF0000);
    BitmapStripWControl strip(window, {0, 0, 10, 10});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(strip.addBitmap(kRedPicture));
    // A picture that cannot be loaded is refused and adds nothing, so the clicks below go round
    // three pictures.
    EXPECT_FALSE(strip.addBitmap(31999));
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        strip.click(false, 1, 1);
        seen.push_back(strip.currentIndex());
    }
    // The index counts from 1 and starts at 1, so the first click already shows picture 2.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2}));
    strip.disable(false);
    EXPECT_FALSE(strip.click(false, 1, 1));
}

TEST_F(ControlsTest, CyclingStateButtonStepsOnlyWhenReleasedInside) {
    addPicture(kRedPicture, 8, 8, 0xFF0000);
    std::unique_ptr<StateButtonWControl> button(StateButtonWControl::create(window, {20, 20, 48, 40}, 1));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(button->addState(kRedPicture, 0, 0));
    // A state without its first picture is refused, even though the other two can be loaded.
    EXPECT_FALSE(button->addState(0, kRedPicture, kRedPicture));
    button->setState(3, false);
    // The release is set up before the click, because click() returns only once it knows where the
    // button was let go. (100, 100) lies outside the control, so the state stays 3.
    releaseAt(100, 100);
    EXPECT_FALSE(button->click(false, 30, 30));
    EXPECT_EQ(button->state(), 3);
    releaseAt(30, 30);
    EXPECT_TRUE(button->click(false, 30, 30));
    // Released inside, the button steps from its last state 3 round to 1.
    EXPECT_EQ(button->state(), 1);
    button->setState(0, false);
    EXPECT_EQ(button->state(), 0);
    button->redraw(true);  // state 0 draws no picture and reads nothing
}

TEST_F(ControlsTest, ColourPopupLargerThanTheScreenStopsAfterFourPlaces) {
    const RectI screen{0, 0, 799, 599};
    int placement = 0;
    // No place can hold 2000 x 2000 pixels, so the search has to stop at the fourth one. The size
    // is kept and not cut to the screen.
    RectI popup = placeColourPopup({100, 100, 120, 116}, 2000, 2000, 3, 0, screen, &placement);
    EXPECT_EQ(placement, 4);
    EXPECT_EQ(popup.right - popup.left, 2000);
    // To the right, 720 + 130 would pass the screen edge at 799, so the second place, left of the
    // button, is taken.
    popup = placeColourPopup({700, 100, 720, 116}, 130, 130, 3, 0, screen, &placement);
    EXPECT_EQ(placement, 2);
    EXPECT_EQ(popup.left, 700 + 1 - 3 - 130);
    // A rectangle that sticks out is moved back until its right edge is one pixel inside the
    // screen's.
    EXPECT_EQ(shiftOntoScreen({790, 10, 810, 30}, screen).right, 798);
}

}  // namespace

namespace {

// Keeps the low 24 bits, the part that can be compared with the pixels of a shot.
Color paletteColorRgb(int index) { return paletteColor(index) & 0x00FFFFFFu; }

TEST_F(ControlsTest, ColourButtonsShowTheirColourAndTellThePartnerItsNumber) {
    struct MarginCase {
        int swatchTop, margin;
    };
    // The margin follows from the top of the swatch: 5 and 9 give one less than the top, while 2
    // and 10 give 3.
    for (const MarginCase c : {MarginCase{2, 3}, MarginCase{5, 4}, MarginCase{9, 8}, MarginCase{10, 3}})
        EXPECT_EQ(
            PaletteWControl(window, {0, 0, 30, 30}, {4, c.swatchTop, 26, 26}, 10, 10, 12, 12, 99, 128).margin,
            c.margin)
            << c.swatchTop;

    // For a child window the menu argument is its id. The control gets the same 500 and finds the
    // partner among the children of its holder's parent.
    HWND partner = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE, 300, 200, 60, 20, window,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(500)), nullptr, nullptr);
    // The holder sits at (300, 100) in the window, which is why the pixels checked below carry
    // these offsets.
    HWND holder = CreateWindow("UiControlsTest", "", WS_CHILD | WS_VISIBLE, 300, 100, 100, 60, window, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(partner && holder);
    pump();
    ColorWControl control(holder, {0, 0, 200, 40}, {10, 10, 60, 40}, {12, 4, 40, 26}, 10, 10, 12, 12, 99, 128,
                          500);
    char text[16] = {};
    for (const auto& [colour, shown] : {std::pair{7, "7"}, std::pair{12, "12"}}) {
        control.colour = colour;
        // Drawing the control is what writes the number into the partner, so the text is read
        // after each redraw. Going from 7 to 12 also shows that the old text is replaced.
        control.redraw(true);
        GetWindowText(partner, text, sizeof text);
        EXPECT_STREQ(text, shown);
    }
    const auto img = shot("colour_control");
    // The swatch inside its outline shows palette colour 12; the bar too.
    EXPECT_EQ(img[100 + 20][300 + 30], paletteColorRgb(12));
    EXPECT_EQ(img[100 + 20][300 + 16], paletteColorRgb(12));
}

}  // namespace

namespace {

TEST_F(ControlsTest, ToolGroupNearTheRightEdgeOpensLeftAndKeepsTheToolLastUnderTheCursor) {
    addPicture(kRedPicture, 8, 8, 0xFF0000);
    // A popup window without a parent is placed in screen coordinates, so the face at (2, 2) lies
    // at (762, 102) on the screen.
    HWND edge = CreateWindow("UiControlsTest", "", WS_POPUP | WS_VISIBLE, 760, 100, 40, 40, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(edge, nullptr);
    pump();
    ToolGroupWControl tools(edge, {2, 2, 28, 24}, 2, 26, 22, kRedPicture, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* tool = StateButtonWControl::create(edge, {0, 0, 26, 22}, 0);
        tool->addState(kRedPicture, 0, 0);
        ASSERT_TRUE(tools.addTool(tool));
    }
    // Called here first because the members get their screen rectangles only when the pop-up is
    // placed, and the cursor has to be put on one of them before choose() runs.
    tools.placePopup();
    EXPECT_EQ(tools.group.rect.right, 760 + 2 - 1);  // left of the face, top-aligned
    EXPECT_EQ(tools.group.rect.top, 100 + 2);
    const RectI second = tools.group.members[1]->rect;  // screen coordinates
    SetCursorPos((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    // The release is posted ahead, so choose() finds it waiting and ends with the tool under the
    // cursor, the second one.
    PostMessage(edge, WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(tools.choose(false, 5, 5));
    EXPECT_EQ(tools.group.selected, 2);
    EXPECT_EQ(tools.face.state(), 3);
    EXPECT_EQ(tools.face.selected, 1);
    DestroyWindow(edge);
}

TEST_F(ControlsTest, TextButtonReleasedOutsideRefusesAndLooksRaisedAgain) {
    TextButtonWControl button(window, {10, 10, 60, 30}, "OK");
    button.redraw(true);
    // Letting go outside must undo the pressed look as well as return false, so the edges are read
    // back from the window.
    releaseAt(100, 100);
    EXPECT_FALSE(button.click(false, 20, 20));
    EXPECT_EQ(button.pressed, 0);
    auto img = shot("text_button_out");
    EXPECT_EQ(img[20][10], kWhite);  // raised: white left edge
    EXPECT_EQ(img[30][20], kBlack);  // black bottom edge
    releaseAt(20, 20);
    EXPECT_TRUE(button.click(false, 20, 20));
}

TEST_F(ControlsTest, RightAlignedLabelEndsOnePixelInsideItsRectangle) {
    TextWControl label(window, {10, 10, 110, 30}, "Wide", true);
    // 2 aligns the text to the right.
    label.alignment = 2;
    label.redraw(true);
    // The text can be measured only while a drawing context is open and the label's font is
    // selected. The old font goes back in before the context is closed.
    label.beginDraw();
    HFONT old = SelectObject(label.drawingDC(), label.font);
    const int w = label.textExtent("Wide", 4);
    SelectObject(label.drawingDC(), old);
    label.endDraw();
    const auto img = shot("label_right");
    // Stays -1 when no black pixel is found, which then fails the lower limit below.
    int rightmost = -1;
    for (int y = 10; y <= 30; ++y)
        for (int x = 10; x <= 110; ++x)
            if (img[y][x] == kBlack) rightmost = std::max(rightmost, x);
    EXPECT_GT(w, 10);
    EXPECT_LE(rightmost, 110 - 1);
    EXPECT_GE(rightmost, 110 - 4);  // the glyph's own side bearing aside
}

}  // namespace

namespace {

TEST_F(ControlsTest, APickReleasedAtOnceKeepsTheColourAndPutsTheScreenBack) {
    fillBlack({0, 0, 640, 400});
    PaletteWControl colours(window, {20, 20, 46, 46}, {4, 4, 22, 22}, 10, 10, 12, 12, 99, 128);
    colours.colour = 7;
    colours.redraw(true);
    const auto before = shot("pick_before");
    // (33, 33) is the middle of the button and not on the pop-up, so no new colour is picked. The
    // click still counts as handled and returns true.
    releaseAt(33, 33);
    EXPECT_TRUE(colours.click(false, 33, 33));
    EXPECT_EQ(colours.colour, 7);
    EXPECT_FALSE(colours.popupOpen);
    EXPECT_EQ(colours.placement, 1);  // right of the button
    // The pop-up starts at the button's right edge, column 46, which belongs to both.
    EXPECT_EQ(colours.popup.left, 46);
    // The comparison takes every seventh pixel and starts one column to the right of the shared
    // edge. The two shots agree only if the pop-up has put back what it covered.
    const auto after = shot("pick_after");
    // The pop-up area (right of the button) shows what was there before.
    for (int y = colours.popup.top; y <= colours.popup.bottom; y += 7)
        for (int x = colours.popup.left + 1; x <= colours.popup.right; x += 7)
            EXPECT_EQ(after[y][x], before[y][x]);
}

}  // namespace
