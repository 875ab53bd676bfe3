// The picture dialog 8000 as the user works it: keys typed into its fields
// and clicks on its buttons and steppers through the desktop layer, while the
// dialog runs modally.
#include "io/picture_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/beep.h"
#include "desktop/controls.h"
#include "desktop/dialog_helpers.h"
#include "export_fixture.h"
#include "io/bmp_writer.h"

namespace {

namespace pd = picture_dialog;
using Steps = std::vector<std::function<void()>>;

// These two stand in for the export's size callback, so that the dialog can be tested without an
// export. The depth matters to the size limit: at 24 bits a picture reaches it with about a third
// of the pixels.
std::int32_t eightBitSize(int width, int height) { return bmpFileSize(width, height, 8); }
std::int32_t twentyFourBitSize(int width, int height) { return bmpFileSize(width, height, 24); }

// Returns null unless the active window has the height field, so another window on top is not
// taken for the picture dialog.
dt::HWND shownDialog() {
    dt::HWND active = dt::GetActiveWindow();
    return active && dt::GetDlgItem(active, pd::kHeight) ? active : nullptr;
}

std::string fieldText(int id) {
    // The buffer starts zeroed, so a field that yields no text reads as an empty string.
    char text[256] = {};
    dt::GetDlgItemText(shownDialog(), id, text, sizeof text);
    return text;
}

// Replaces a field's text by typing.
void typeInto(int id, const std::string& text) {
    // The keys go to the window with the focus, so the focus comes first. Ctrl+A then selects the
    // old text and the first character typed replaces it. The dialog sees the characters one by
    // one, which the test of the refused size relies on.
    dt::SetFocus(dt::GetDlgItem(shownDialog(), id));
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(text.c_str());
}

// Pixel, two lines below cm in the unit list, chosen with the keyboard.
void choosePixels() {
    // The two presses count from the current line, so this is right only while the list stands at
    // cm.
    dt::SetFocus(dt::GetDlgItem(shownDialog(), pd::kUnitList));
    dt::injectKeyPress(dt::VK_DOWN);
    dt::injectKeyPress(dt::VK_DOWN);
}

void press(int buttonId) { dialog_test::clickWindow(dt::GetDlgItem(shownDialog(), buttonId)); }

// A click on the up (or down) arrow of a stepper.
void step(int stepperId, bool up) {
    dt::HWND bar = dt::GetDlgItem(shownDialog(), stepperId);
    dt::Rect r;
    dt::GetClientRect(bar, &r);
    // The click lands in the middle of the width, one pixel below the top edge for up and two
    // above the bottom for down, so it hits the right half of the stepper whatever its height.
    dialog_test::clickAt(bar, {r.width() / 2, up ? 1 : r.height() - 2});
}

class PictureDialogTest : public io_test::ExportTest {
protected:
    void SetUp() override {
        io_test::ExportTest::SetUp();
        // lastPictureSettings outlives a dialog and is offered again for the same view. Without
        // clearing it here and in TearDown, a test would open with sizes confirmed by an earlier
        // one.
        lastPictureSettings.clear();
        currentDocument->viewKind = kMeshView;
        setLengthUnit(3);  // metres
        dt::clearBeepLog();
    }
    void TearDown() override {
        script_.reset();
        lastPictureSettings.clear();
        io_test::ExportTest::TearDown();
    }

    // Gives the settings the three things the dialog needs before it can start: the view size, the
    // screen resolution and a size callback. No desired size or resolution is set, so what the
    // dialog shows at first is derived from the view.
    static PictureSettings viewOf(double width, double height, int dpiX = 96, int dpiY = 96,
                                  PictureSizeCallback callback = eightBitSize) {
        PictureSettings s;
        s.setViewSize(PictureUnit::Pixel, {width, height});
        s.setScreenResolution(dpiX, dpiY);
        s.setSizeCallback(callback);
        return s;
    }
    // Runs the dialog on the settings with the steps, one per timer tick.
    bool run(PictureSettings& settings, Steps steps) {
        // The script must exist before the modal call, which returns only when the dialog has
        // ended. The last step therefore has to close the dialog, or the call would keep waiting.
        script_ = std::make_unique<dialog_test::ModalScript>(std::move(steps));
        const bool confirmed = runPictureDialog(settings);
        EXPECT_TRUE(script_->finished()) << "the dialog ended before its steps";
        script_.reset();
        return confirmed;
    }
    static PictureSize desired(const PictureSettings& s, PictureUnit unit) {
        PictureSize size;
        // A size that was never set fails the test here, rather than passing on as a plausible
        // default.
        EXPECT_TRUE(s.desiredSize(unit, size));
        return size;
    }

    std::unique_ptr<dialog_test::ModalScript> script_;
};

TEST_F(PictureDialogTest, TheViewSizeIsShownAndTypingTheHeightKeepsTheProportions) {
    // At 96 dpi the 960 x 480 pixels are 10 x 5 inches, or 25.4 x 12.7 cm. Typing half the height,
    // 6.35, must halve the width to 12.7 and set the scale to 50 %.
    PictureSettings s = viewOf(960, 480);
    std::string viewWidth, viewHeight, title, width, scale, unitLabel;
    const bool ok = run(s, {[&] {
                                viewWidth = fieldText(pd::kViewWidth);
                                viewHeight = fieldText(pd::kViewHeight);
                                title = fieldText(pd::kTitle);
                                unitLabel = fieldText(pd::kHeightUnit);
                                typeInto(pd::kHeight, "6.35");
                            },
                            [&] {
                                // The results are read in a step of their own: the dialog handles
                                // the injected keys between two ticks, not inside the step that
                                // types them.
                                width = fieldText(pd::kWidth);
                                scale = fieldText(pd::kScale);
                                press(pd::kOk);
                            }});
    ASSERT_TRUE(ok);
    // strtod stops at the unit behind the number, so "25.4 cm" and "25.4" compare alike; the unit
    // is checked separately.
    EXPECT_DOUBLE_EQ(std::strtod(viewWidth.c_str(), nullptr), 25.4);
    EXPECT_NE(viewWidth.find(" cm"), std::string::npos) << viewWidth;
    EXPECT_DOUBLE_EQ(std::strtod(viewHeight.c_str(), nullptr), 12.7);
    EXPECT_EQ(title, "Save 3D Mesh view as picture");
    EXPECT_EQ(unitLabel, "cm") << "a document in metres starts in cm";
    EXPECT_DOUBLE_EQ(std::strtod(width.c_str(), nullptr), 12.7);
    EXPECT_DOUBLE_EQ(std::strtod(scale.c_str(), nullptr), 50.0);
    EXPECT_NEAR(desired(s, PictureUnit::Cm).width, 12.7, 1e-9);
    EXPECT_NEAR(desired(s, PictureUnit::Inch).height, 2.5, 1e-9);
    EXPECT_NEAR(desired(s, PictureUnit::Pixel).width, 480.0, 1e-9) << "at the screen resolution";
    double scaleValue = 0.0;
    ASSERT_TRUE(s.scale(scaleValue));
    EXPECT_NEAR(scaleValue, 0.5, 1e-12);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(PictureDialogTest, TheResolutionFollowsTheScreensProportionsAndScrMeansTheScreen) {
    struct Case {
        int screenX, screenY;
        std::string typed;
        int x, y;
        std::string shown;
    };
    // The typed value is the horizontal resolution, and the vertical one follows the screen's
    // ratio: 300 typed on a 120 x 96 screen gives 300 * 96 / 120 = 240. The word for the screen is
    // accepted in capitals and cut short, as in "SC".
    const Case cases[] = {{96, 96, "300", 300, 300, "300"},
                          {120, 96, "300", 300, 240, "300"},
                          {120, 96, "scr", 120, 96, "Screen"},
                          {96, 96, "SC", 96, 96, "Screen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " at " + std::to_string(c.screenX));
        PictureSettings s = viewOf(960, 480, c.screenX, c.screenY);
        std::string shownAtOk;
        // First 150 dpi, so that "scr" has something to change.
        ASSERT_TRUE(run(s, {[] { typeInto(pd::kResolution, "150"); },
                            [&] { typeInto(pd::kResolution, c.typed); }, [&] { press(pd::kOk); }}));
        int x = 0, y = 0;
        ASSERT_TRUE(s.resolution(x, y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // The pixel size follows the resolution.
        const PictureSize inches = desired(s, PictureUnit::Inch), pixels = desired(s, PictureUnit::Pixel);
        EXPECT_NEAR(pixels.width, inches.width * c.x, 1e-6);
        EXPECT_NEAR(pixels.height, inches.height * c.y, 1e-6);
        // Reopened, the field shows the resolution chosen.
        ASSERT_TRUE(run(s, {[&] { shownAtOk = fieldText(pd::kResolution); }, [] { press(pd::kCancel); }}) ==
                    false);
        EXPECT_EQ(shownAtOk, c.shown);
    }
}

TEST_F(PictureDialogTest, TheFileSizeIsShownInKilobytes) {
    PictureSettings s = viewOf(1000, 1000);
    std::string shown;
    EXPECT_FALSE(run(s, {[&] { shown = fieldText(pd::kFileSize); }, [] { press(pd::kCancel); }}));
    // 1000 x 1000 pixels at 8 bits take 54 bytes of headers, 1024 of palette and 1000000 of rows.
    // That is 1001078 bytes, or 977.6 times 1024, shown as 978 and not cut to 977.
    EXPECT_EQ(shown, "978 kBytes");
}

TEST_F(PictureDialogTest, TheTitleNamesTheViewBeingSaved) {
    struct Case {
        int viewKind;
        const char* title;
    };
    for (const Case c : {Case{kMeshView, "Save 3D Mesh view as picture"},
                         Case{kContourView, "Save 3D Contour view as picture"},
                         Case{kShadingView, "Save 3D Shading view as picture"}}) {
        currentDocument->viewKind = c.viewKind;
        PictureSettings s = viewOf(960, 480);
        std::string title;
        EXPECT_FALSE(run(s, {[&] { title = fieldText(pd::kTitle); }, [] { press(pd::kCancel); }}));
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(PictureDialogTest, ReopenedForTheSameViewItOffersTheSizesConfirmedLast) {
    PictureSettings first = viewOf(960, 480);
    ASSERT_TRUE(run(first, {[] { typeInto(pd::kHeight, "6.35"); }, [] { press(pd::kOk); }}));

    // A new object with the same view size: the 6.35 cm can reach it only through
    // lastPictureSettings.
    PictureSettings again = viewOf(960, 480);
    std::string height, width;
    ASSERT_TRUE(run(again, {[&] {
                        height = fieldText(pd::kHeight);
                        width = fieldText(pd::kWidth);
                        press(pd::kOk);
                    }}));
    EXPECT_DOUBLE_EQ(std::strtod(height.c_str(), nullptr), 6.35);
    EXPECT_DOUBLE_EQ(std::strtod(width.c_str(), nullptr), 12.7);

    // Another view size makes the remembered sizes void, so the dialog starts from the view again.
    PictureSettings resized = viewOf(800, 400);
    ASSERT_TRUE(run(resized, {[&] {
                        height = fieldText(pd::kHeight);
                        press(pd::kOk);
                    }}));
    // 400 pixels are 10.583 cm, and the tolerance leaves room for a field rounded to two decimals.
    // The desired size below must still be 400 pixels exactly, so OK without typing must not take
    // over the rounded text.
    EXPECT_NEAR(std::strtod(height.c_str(), nullptr), 400 / 96.0 * 2.54, 0.005) << "the view size again";
    EXPECT_NEAR(desired(resized, PictureUnit::Pixel).height, 400.0, 1e-9);
}

TEST_F(PictureDialogTest, CancelAndEscLeaveTheCallersSettingsAlone) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        PictureSettings s = viewOf(960, 480);
        // The height is changed before leaving, so the dialog has something to throw away; neither
        // a desired size nor a resolution may reach the caller's object.
        EXPECT_FALSE(run(s, {[] { typeInto(pd::kHeight, "2"); },
                             [esc] {
                                 if (esc)
                                     dt::injectKeyPress(dt::VK_ESCAPE);
                                 else
                                     press(pd::kCancel);
                             }}));
        EXPECT_FALSE(s.has(PictureSettings::kDesiredPixel));
        EXPECT_FALSE(s.has(PictureSettings::kResolution));
    }
}

TEST_F(PictureDialogTest, ASizeTheFileCannotHoldIsRefusedWithABeepAndThePreviousValueBack) {
    PictureSettings s = viewOf(960, 480, 96, 96, twentyFourBitSize);
    std::string widthAfter, heightAfter;
    // The keys build up 9, 90, 900, 9000, 90000 and 900000. With the height at half the width,
    // 9000 x 4500 x 3 is about 122 MB and fits, while 90000 is already refused, so 9000 comes
    // back.
    ASSERT_TRUE(run(s, {[] { choosePixels(); }, [] { typeInto(pd::kWidth, "900000"); },
                        [&] {
                            widthAfter = fieldText(pd::kWidth);
                            heightAfter = fieldText(pd::kHeight);
                            press(pd::kOk);
                        }}));
    // 900000 x 450000 pixels of 3 bytes do not fit a 31-bit file size; the
    // last width typed that fits (90000 x 45000 does not either: 12 GB) is
    // kept, never a wrapped size.
    const std::int64_t w = std::strtoll(widthAfter.c_str(), nullptr, 10);
    const std::int64_t h = std::strtoll(heightAfter.c_str(), nullptr, 10);
    EXPECT_GT(bmpFileSize(static_cast<int>(w), static_cast<int>(h), 24), 0)
        << widthAfter << " x " << heightAfter;
    EXPECT_EQ(w, 9000) << "the width of the last key that fitted";
    EXPECT_GE(dt::beepLog().size(), 1u);
    // The number of beeps is left open, but each must be the same tone of 700 for 30.
    for (const dt::BeepRecord& b : dt::beepLog()) EXPECT_EQ(b, (dt::BeepRecord{700, 30}));
    EXPECT_EQ(desired(s, PictureUnit::Pixel).width, 9000.0);
    std::int32_t bytes = 0;
    ASSERT_TRUE(s.fileSize(bytes));
    EXPECT_EQ(bytes, bmpFileSize(9000, 4500, 24));
}

TEST_F(PictureDialogTest, TheSteppersMoveTheirFieldByItsStepInTheChosenUnit) {
    PictureSettings s = viewOf(960, 480);
    std::string heightInCm, widthInPixels, scale;
    ASSERT_TRUE(run(s, {[] { step(pd::kHeightStep, true); },
                        [&] {
                            heightInCm = fieldText(pd::kHeight);
                            choosePixels();
                        },
                        [] { step(pd::kWidthStep, false); },
                        [&] {
                            widthInPixels = fieldText(pd::kWidth);
                            step(pd::kScaleStep, true);
                        },
                        [&] {
                            scale = fieldText(pd::kScale);
                            press(pd::kOk);
                        }}));
    EXPECT_DOUBLE_EQ(std::strtod(heightInCm.c_str(), nullptr), 13.7) << "12.7 cm and one step of 1";
    // The width 27.4 cm is 1035.6 pixels at 96 dpi, shown as 1036; one step
    // down gives 1035, the scale 1035 / 960 = 107.81 %, one step up 108.81 %.
    EXPECT_EQ(widthInPixels, "1035");
    EXPECT_DOUBLE_EQ(std::strtod(scale.c_str(), nullptr), 108.81);
    // The height comes from the scale, 480 * 1.0881 = 522.29 pixels, and is kept with its fraction
    // although the pixel fields show whole numbers.
    EXPECT_NEAR(desired(s, PictureUnit::Pixel).height, 480 * 1.0881, 1e-6);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(PictureDialogTest, DocumentsInMillimetresOpenInCmAndFootUnitsInInches) {
    struct Case {
        int lengthUnit;
        const char* unit;
    };
    for (const Case c : {Case{0, "cm"}, Case{15, "cm"}, Case{6, "cm"}, Case{10, "inch"}, Case{14, "inch"}}) {
        SCOPED_TRACE(c.lengthUnit);
        // With nothing remembered, the unit offered can come only from the document's length unit,
        // which must be set before the dialog opens.
        lastPictureSettings.clear();
        setLengthUnit(c.lengthUnit);
        PictureSettings s = viewOf(960, 480);
        std::string label;
        EXPECT_FALSE(run(s, {[&] { label = fieldText(pd::kWidthUnit); }, [] { press(pd::kCancel); }}));
        EXPECT_EQ(label, c.unit);
    }
}

TEST(PictureSettings, SettersRefuseWhatCannotBeAPicture) {
    PictureSettings s;
    EXPECT_FALSE(s.setViewSize(PictureUnit::Cm, {-1.0, 2.0}));
    // An empty view is accepted, but a desired size with a zero side is not: the picture itself
    // needs an extent.
    EXPECT_TRUE(s.setViewSize(PictureUnit::Cm, {0.0, 0.0}));
    EXPECT_FALSE(s.setDesiredSize(PictureUnit::Inch, {0.0, 2.0}));
    EXPECT_FALSE(s.setScale(0.0));
    EXPECT_FALSE(s.setUnit(static_cast<PictureUnit>(4)));
    EXPECT_FALSE(s.setResolution(0, 96));
    EXPECT_FALSE(s.setScreenResolution(96, 0));
    EXPECT_FALSE(s.setFileSize(0));
    EXPECT_FALSE(s.setSizeCallback(nullptr));
    int x = 0, y = 0;
    EXPECT_FALSE(s.resolution(x, y)) << "never set";
    EXPECT_EQ(s.has(PictureSettings::kComplete), false);
    PictureSettings incomplete;
    incomplete.setViewSize(PictureUnit::Pixel, {10, 10});
    // No script runs here, so the call must return at once without opening a modal dialog that
    // nobody would close.
    EXPECT_FALSE(runPictureDialog(incomplete)) << "no screen resolution nor callback: the dialog cannot start";
}

}  // namespace
