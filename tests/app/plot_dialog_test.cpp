// The plot dialog of File > Plot..., opened by Ctrl+Shift+P and driven by
// keys: it always opens at 1 : 1000 without offsets and as drawn; the
// destination list offers the plotter and a file only; a typed scale makes
// the choice "Custom"; Fit in Page with text sized to the scale or fixed,
// turned or not, and the drawings it refuses with one beep; OK plots into
// the file chosen, which hp2xx reads; Cancel plots nothing; numbers that are
// not finite or lie beyond an int are taken like unreadable text.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/text_item.h"
#include "desktop/clipboard.h"
#include "desktop/file_dialog.h"
#include "planview/plot/plot_settings.h"
#include "ui/controls/groups.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_launchers.h"
#include "ui/dialog_manager.h"
#include "ui/plot_dialog.h"
#include "ui/scaled_extents.h"

namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::function<void()>>;

constexpr int kScaleChoice = 103;
constexpr int kPreview = 104;
constexpr int kScale = 109;
constexpr int kOrientation = 110;
constexpr int kDestination = 113;
constexpr int kOffsetX = 114;
constexpr int kOffsetY = 115;
constexpr int kFitInPage = 118;
constexpr int kTextSizing = 120;
// The dialog's tab stops: three combos, three edits, Fit in Page, OK, Cancel.
constexpr int kTabs = 12;
constexpr int kCustomEntry = 0;
constexpr int kOpeningScaleEntry = 6;
constexpr dt::BeepRecord kOneBeep{700, 30};

// The stored layout before a test: none of it may show when the dialog opens.
constexpr double kStoredScale = 250.0;
constexpr std::uint32_t kStoredOrientationWord = 0x00000102;  // turned, a carried byte 0x01
constexpr std::int32_t kStoredLastWord = 77;

dt::HWND box() { return dt::GetActiveWindow(); }
int dialogShown() { return dialogOfWindow(box()); }

std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}

int comboSelection(int id) {
    const int dialog = dialogShown();
    return getListSelection(dialog, getControlLink(dialog, id));
}

std::vector<std::string> comboEntries(int id) {
    const int dialog = dialogShown();
    const int link = getControlLink(dialog, id);
    std::vector<std::string> entries;
    for (int i = 0; i < comboItemCount(dialog, link); ++i) {
        char text[64] = {};
        getComboItemText(dialog, link, i, text, sizeof text);
        entries.emplace_back(text);
    }
    return entries;
}

// The layout the preview holds now (without making it read its fields).
PlotLayout previewLayout() {
    std::uint32_t words[kPlotLayoutWords] = {};
    EXPECT_TRUE(getPlotOffsetLayout(dialogShown(), kPreview, words));
    return plotLayoutFromWords(words);
}

int orientationButton() {
    WControl* bar = getItemObject(dialogShown(), kOrientation);
    const WGroup* group = bar ? bar->memberGroup() : nullptr;
    return group ? group->selected : -1;
}

void pressButton(Steps& steps, int id) {
    dialog_test::focusControl(steps, id, kTabs);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
}
void pressKeyOn(Steps& steps, int id, dt::UINT key) {
    dialog_test::focusControl(steps, id, kTabs);
    steps.push_back([key] { dt::injectKeyPress(key); });
}
void typeInto(Steps& steps, int id, const std::string& text) {
    dialog_test::typeIntoEdit(steps, id, text, kTabs);
}

// The text pasted over the field's own with Ctrl+V: the field changes once,
// and no shorter number is read on the way as when it is typed.
void pasteInto(Steps& steps, int id, const std::string& text) {
    dialog_test::focusControl(steps, id, kTabs);
    steps.push_back([text] {
        ASSERT_TRUE(dt::OpenClipboard(nullptr));
        dt::EmptyClipboard();
        dt::HGLOBAL block = dt::GlobalAlloc(dt::GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(dt::GlobalLock(block), text.c_str(), text.size() + 1);
        dt::GlobalUnlock(block);
        dt::SetClipboardData(dt::CF_TEXT, block);
        dt::CloseClipboard();
        dialog_test::pressWith(dt::VK_CONTROL, 'A');
        dialog_test::pressWith(dt::VK_CONTROL, 'V');
    });
}

// The second orientation button (turned), clicked on the bar.
void clickTurned(Steps& steps) {
    steps.push_back([] {
        dt::HWND bar = dt::GetDlgItem(box(), kOrientation);
        dt::Rect r;
        dt::GetClientRect(bar, &r);
        dialog_test::clickAt(bar, {r.right * 3 / 4, r.bottom / 2});
    });
}

void typeIntoFileDialog(const std::string& name) {
    dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(name.c_str());
    dt::injectKeyPress(dt::VK_RETURN);
}

struct Shown {
    std::string scale, x, y;
    int scaleChoice = -1;
};
Shown shownFields() {
    return {fieldText(kScale), fieldText(kOffsetX), fieldText(kOffsetY), comboSelection(kScaleChoice)};
}

class PlotDialogTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = preferences;
        settings([](PlotSettings& s) {
            s.plotLanguage = 0;  // HP-GL
            s.paperWidth = 420.0;
            s.paperHeight = 297.0;
            s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = 10.0;
            s.textToScale = true;
            s.plotDestination = 0;
        });
        PlotLayout stored;
        stored.scale = kStoredScale;
        stored.xOffset = 12.0;
        stored.yOffset = 34.0;
        stored.orientationWord = kStoredOrientationWord;
        stored.lastWord = kStoredLastWord;
        writePlotLayout(preferences, stored);
        dir_ = fs::path(::testing::TempDir()) / ("plot_dialog_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        dt::clearBeepLog();
        dt::clearMessageBoxLog();
    }
    void TearDown() override {
        preferences = saved_;
        fs::remove_all(dir_);
        DrawingFrameTest::TearDown();
    }

    template <class Change>
    static void settings(Change&& change) {
        PlotSettings s = readPlotSettings(preferences);
        change(s);
        writePlotSettings(preferences, s);
    }

    static void addLine(double x0, double y0, double x1, double y1) {
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.start = Point3D{x0, y0, 0.0};
        line.end = Point3D{x1, y1, 0.0};
        newOperationSerial();
        ASSERT_GE(insertItem(Kind::Line, &line.header), 0);
    }
    // The outline of a drawing 400 m wide and 100 m high.
    static void addRectangle() {
        addLine(0, 0, 400, 0);
        addLine(400, 0, 400, 100);
        addLine(400, 100, 0, 100);
        addLine(0, 100, 0, 0);
    }
    // A text `height` metres high at 1 : 1000 (as many millimetres on paper).
    static void addText(double x, double y, double height) {
        DBText t;
        initItemFromDefaults(Kind::Text, &t.header, true);
        t.text.assign("North plateau");
        t.font.height = height;
        t.box.x = x;
        t.box.y = y;
        newOperationSerial();
        ASSERT_GE(insertItem(Kind::Text, &t.header), 0);
    }

    // Ctrl+Shift+P with the steps run one per tick while the dialogs stand.
    // Steps that end with escape() leave its guard step unrun when no file
    // dialog came up.
    static void plotByKeys(Steps steps, bool guarded = true) {
        dialog_test::ModalScript script(std::move(steps));
        dt::injectKey(dt::VK_CONTROL, true);
        dt::injectKey(dt::VK_SHIFT, true);
        dt::injectKeyPress('P');
        dt::injectKey(dt::VK_SHIFT, false);
        dt::injectKey(dt::VK_CONTROL, false);
        runSteps();
        if (!guarded) {
            EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
        }
    }

    // Steps that close the dialog with Esc, and Esc a file dialog should one
    // come up after it (a plot would have started).
    static void escape(Steps& steps, bool* fileDialogSeen = nullptr) {
        steps.push_back([] { dt::injectKeyPress(dt::VK_ESCAPE); });
        steps.push_back([fileDialogSeen] {
            if (!dt::activeFileDialog()) return;
            if (fileDialogSeen) *fileDialogSeen = true;
            dt::injectKeyPress(dt::VK_ESCAPE);
        });
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    PreferencesBlock saved_;
    fs::path dir_;
};

TEST_F(PlotDialogTest, Dialog6000_OpensAt1To1000WithoutOffsetsAsDrawnWhateverWasStored) {
    addRectangle();
    std::vector<std::string> destinations, scales;
    int destination = -1, textSizing = -1, orientation = -1;
    Shown shown;
    PlotLayout layout;
    bool fileDialogSeen = false;
    Steps steps{[&] {
        destinations = comboEntries(kDestination);
        destination = comboSelection(kDestination);
        scales = comboEntries(kScaleChoice);
        textSizing = comboSelection(kTextSizing);
        orientation = orientationButton();
        shown = shownFields();
        layout = previewLayout();
    }};
    escape(steps, &fileDialogSeen);
    plotByKeys(std::move(steps));

    EXPECT_EQ(destinations, (std::vector<std::string>{"Plotter", "File"}));
    EXPECT_EQ(destination, 0);
    ASSERT_EQ(scales.size(), 7u);
    EXPECT_EQ(scales[kOpeningScaleEntry], "1 : 1000");
    EXPECT_EQ(shown.scaleChoice, kOpeningScaleEntry);
    EXPECT_EQ(shown.scale, "1000");
    EXPECT_EQ(shown.x, "0");
    EXPECT_EQ(shown.y, "0");
    EXPECT_EQ(textSizing, 0) << "text sized to the scale";
    EXPECT_EQ(orientation, 1);
    EXPECT_EQ(layout.scale, 1000.0);
    EXPECT_EQ(layout.xOffset, 0.0);
    EXPECT_EQ(layout.yOffset, 0.0);
    EXPECT_EQ(layout.orientation(), 1);
    EXPECT_EQ(layout.orientationWord >> 8, kStoredOrientationWord >> 8) << "the other bytes are carried";
    EXPECT_EQ(layout.lastWord, kStoredLastWord);
    EXPECT_EQ(layout.paperWidth, 420.0);
    EXPECT_EQ(layout.paperHeight, 297.0);
    EXPECT_EQ(layout.marginLeft, 10.0);
    EXPECT_EQ(layout.marginBottom, 10.0);
    EXPECT_DOUBLE_EQ(layout.drawingWidth, 400000.0);
    EXPECT_DOUBLE_EQ(layout.drawingHeight, 100000.0);
    // Esc: nothing plotted, nothing stored.
    EXPECT_FALSE(fileDialogSeen);
    EXPECT_EQ(dialogCancelled, 1);
    EXPECT_EQ(readPlotLayout(preferences).scale, kStoredScale);
}

TEST_F(PlotDialogTest, Dialog6000_ATypedScaleSelectsCustomAndAChosenScaleIsShown) {
    addRectangle();
    Shown typed, chosen;
    double typedScale = 0.0, chosenScale = 0.0;
    Steps steps;
    typeInto(steps, kScale, "2500");
    steps.push_back([&] {
        typed = shownFields();
        typedScale = previewLayout().scale;
    });
    // From "Custom": End gives "1 : 1000", Up "1 : 500".
    pressKeyOn(steps, kScaleChoice, dt::VK_END);
    steps.push_back([] { dt::injectKeyPress(dt::VK_UP); });
    steps.push_back([&] {
        chosen = shownFields();
        chosenScale = previewLayout().scale;
    });
    escape(steps);
    plotByKeys(std::move(steps));

    EXPECT_EQ(typed.scaleChoice, kCustomEntry);
    EXPECT_EQ(typedScale, 2500.0);
    EXPECT_EQ(chosen.scaleChoice, 5);
    EXPECT_EQ(chosen.scale, "500");
    EXPECT_EQ(chosenScale, 500.0);
}

TEST_F(PlotDialogTest, Dialog6000_FitInPageThenOkPlotsIntoTheFileChosenWhichHp2xxReads) {
    addRectangle();
    const std::string file = path("site.PLT");
    Shown fitted;
    Steps steps;
    pressButton(steps, kFitInPage);
    steps.push_back([&] { fitted = shownFields(); });
    pressKeyOn(steps, kDestination, dt::VK_END);  // "File"
    steps.push_back([] { dt::injectKeyPress(dt::VK_RETURN); });
    steps.push_back([file] { typeIntoFileDialog(file); });
    plotByKeys(std::move(steps), false);

    EXPECT_EQ(fitted.scale, "1000");
    EXPECT_EQ(fitted.x, "0");
    EXPECT_EQ(fitted.y, "88");
    EXPECT_EQ(fitted.scaleChoice, kCustomEntry);
    EXPECT_EQ(dialogCancelled, 0);
    const PlotLayout stored = readPlotLayout(preferences);
    EXPECT_EQ(stored.scale, 1000.0);
    EXPECT_EQ(stored.xOffset, 0.0);
    EXPECT_EQ(stored.yOffset, 88.0);
    EXPECT_EQ(stored.orientation(), 1);
    EXPECT_EQ(readPlotSettings(preferences).plotDestination, 1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_GT(fs::file_size(file), 0u);
    EXPECT_TRUE(dt::messageBoxLog().empty());
    const std::string svg = path("site.svg");
    EXPECT_EQ(std::system(("hp2xx -q -m svg -f " + svg + " " + file + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(fs::exists(svg));
}

TEST_F(PlotDialogTest, Dialog6000_CancelAfterFitInPagePlotsNothingAndStoresNothing) {
    addRectangle();
    settings([](PlotSettings& s) { s.plotDestination = 1; });
    bool fileDialogSeen = false;
    Shown fitted;
    Steps steps;
    pressButton(steps, kFitInPage);
    steps.push_back([&] { fitted = shownFields(); });
    escape(steps, &fileDialogSeen);
    plotByKeys(std::move(steps));
    ASSERT_EQ(fitted.y, "88") << "the fit happened";
    EXPECT_FALSE(fileDialogSeen);
    EXPECT_EQ(dialogCancelled, 1);
    const PlotLayout stored = readPlotLayout(preferences);
    EXPECT_EQ(stored.scale, kStoredScale);
    EXPECT_EQ(stored.xOffset, 12.0);
    EXPECT_EQ(stored.yOffset, 34.0);
}

// What the document holds, in the order the cases change it: a new
// document's single point at the origin, nothing, the 400 m x 100 m outline.
enum class Drawing { OnePoint, Empty, Outline };

struct FitCase {
    const char* name;
    bool textToScale;
    Drawing drawing;
    bool turned;
    Shown expected;
};

TEST_F(PlotDialogTest, Dialog6000_FitInPageFindsTheScaleAndCentresTheDrawing) {
    // Printable 400 x 277 mm. Fixed text: a single point stands at 1 : 1000
    // in the middle; without items the drawing is a square of 277 mm at
    // N = 100000 / 277. Turned, 277 x 400 takes the drawing: with text sized
    // N = ceil(400000 / 277) = 1445, offsets 0 and 200 - 100000 / 2890,
    // exchanged back; with fixed text N = 400000 / 277 = 1444.04, shown whole.
    const FitCase cases[] = {
        {"fixed one point", false, Drawing::OnePoint, false, {"1000", "200", "138", kCustomEntry}},
        {"fixed empty", false, Drawing::Empty, false, {"361", "61", "0", kCustomEntry}},
        {"sized", true, Drawing::Outline, false, {"1000", "0", "88", kCustomEntry}},
        {"sized turned", true, Drawing::Outline, true, {"1445", "165", "0", kCustomEntry}},
        {"fixed", false, Drawing::Outline, false, {"1000", "0", "88", kCustomEntry}},
        {"fixed turned", false, Drawing::Outline, true, {"1444", "165", "0", kCustomEntry}},
    };
    Drawing drawn = Drawing::OnePoint;
    ASSERT_EQ(currentDocument->points.count, 1);
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.drawing == Drawing::Empty && drawn == Drawing::OnePoint) {
            ASSERT_EQ(deleteItem(Kind::Point, 0, false), 1);
        }
        if (c.drawing == Drawing::Outline && drawn != Drawing::Outline) addRectangle();
        drawn = c.drawing;
        settings([&](PlotSettings& s) { s.textToScale = c.textToScale; });
        Shown fitted;
        Steps steps;
        if (c.turned) clickTurned(steps);
        pressButton(steps, kFitInPage);
        steps.push_back([&] { fitted = shownFields(); });
        escape(steps);
        plotByKeys(std::move(steps));
        EXPECT_EQ(fitted.scale, c.expected.scale);
        EXPECT_EQ(fitted.x, c.expected.x);
        EXPECT_EQ(fitted.y, c.expected.y);
        EXPECT_EQ(fitted.scaleChoice, c.expected.scaleChoice);
        EXPECT_TRUE(dt::beepLog().empty());
    }
}

TEST_F(PlotDialogTest, Dialog6000_FixedTextShrinksTheScaleUntilTheTextFitsToo) {
    addRectangle();
    // A text 5 mm high on paper starting at the right edge stands out of the
    // sheet at 1 : 1000.
    addText(400, 50, 5.0);
    settings([](PlotSettings& s) { s.textToScale = false; });
    Shown fitted;
    PlotLayout layout;
    Steps steps;
    pressButton(steps, kFitInPage);
    steps.push_back([&] {
        fitted = shownFields();
        layout = previewLayout();
    });
    escape(steps);
    plotByKeys(std::move(steps));
    EXPECT_TRUE(dt::beepLog().empty());
    ASSERT_GT(layout.scale, 1000.0);
    EXPECT_EQ(fitted.scale, std::to_string(static_cast<long>(layout.scale)));
    Point3D lo, hi;
    ASSERT_TRUE(getScaledExtents(1.0 / layout.scale, lo, hi, false));
    const double width = 1000.0 * (hi.x - lo.x), height = 1000.0 * (hi.y - lo.y);
    EXPECT_LE(width, 400.0 + 1e-8);
    EXPECT_LE(height, 277.0 + 1e-8);
    EXPECT_GT(width, 400.0 * 0.95) << "the fit is not far below the sheet";
    EXPECT_EQ(fitted.x, std::to_string(static_cast<long>(200.0 - width / 2.0)));
    EXPECT_EQ(fitted.y, std::to_string(static_cast<long>(138.5 - height / 2.0)));
}

// Fit in Page refused: fixed text that cannot come within 5 % of a 2 mm
// square, and margins that leave no printable side, whichever the sizing.
TEST_F(PlotDialogTest, Dialog6000_ARefusedFitBeepsOnceAndChangesNothing) {
    addRectangle();
    addText(400, 50, 5.0);
    struct Case {
        const char* name;
        bool textToScale;
        double marginLeft, marginRight, marginTop, marginBottom;
    };
    const Case cases[] = {
        {"fixed text on 2 mm", false, 209.0, 209.0, 147.5, 147.5},
        {"no width", true, 210.0, 210.0, 10.0, 10.0},
        {"no width, fixed", false, 210.0, 210.0, 10.0, 10.0},
        {"negative width", true, 300.0, 300.0, 10.0, 10.0},
        {"no height", true, 10.0, 10.0, 200.0, 97.0},
        {"negative height, fixed", false, 10.0, 10.0, 300.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings([&](PlotSettings& s) {
            s.textToScale = c.textToScale;
            s.marginLeft = c.marginLeft;
            s.marginRight = c.marginRight;
            s.marginTop = c.marginTop;
            s.marginBottom = c.marginBottom;
        });
        dt::clearBeepLog();
        Shown after;
        PlotLayout layout;
        Steps steps;
        pressButton(steps, kFitInPage);
        steps.push_back([&] {
            after = shownFields();
            layout = previewLayout();
        });
        escape(steps);
        plotByKeys(std::move(steps));
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kOneBeep});
        EXPECT_EQ(after.scale, "1000");
        EXPECT_EQ(after.x, "0");
        EXPECT_EQ(after.y, "0");
        EXPECT_EQ(after.scaleChoice, kOpeningScaleEntry);
        EXPECT_EQ(layout.scale, 1000.0);
        EXPECT_EQ(layout.xOffset, 0.0);
        EXPECT_EQ(layout.yOffset, 0.0);
    }
}

// With text sized to the scale a drawing without extent (nothing, or a
// single point) gets 1 : 1, never 1 : 0.
TEST(PlotPageFit, ADrawingWithoutExtentGetsAScaleOfAtLeastOne) {
    struct Case {
        double size;
        double x;  // whole millimetres toward zero
    };
    for (const Case& c : {Case{0.0, 200.0}, Case{1e-9, 199.0}}) {
        SCOPED_TRACE(c.size);
        PlotLayout layout;
        layout.paperWidth = 420.0;
        layout.paperHeight = 297.0;
        layout.marginLeft = layout.marginTop = layout.marginRight = layout.marginBottom = 10.0;
        layout.drawingWidth = layout.drawingHeight = c.size;
        ASSERT_EQ(fitLayoutInPage(layout, true), PageFit::Fitted);
        EXPECT_EQ(layout.scale, 1.0);
        EXPECT_EQ(layout.xOffset, c.x);
        EXPECT_EQ(layout.yOffset, 138.0);
    }
}

TEST(PlotPageFit, ASheetOfNumbersThatAreNotFiniteIsRefusedUntouched) {
    for (double paper : {std::nan(""), HUGE_VAL}) {
        PlotLayout layout;
        layout.paperWidth = paper;
        layout.paperHeight = 297.0;
        layout.drawingWidth = layout.drawingHeight = 1000.0;
        layout.scale = 500.0;
        EXPECT_EQ(fitLayoutInPage(layout, true), PageFit::Refused);
        EXPECT_EQ(layout.scale, 500.0);
    }
}

// Text in the scale or offset fields that is no finite number, or one beyond
// an int, counts as unreadable: the scale stays, an offset becomes 0.
TEST_F(PlotDialogTest, Dialog6000_NumbersThatAreNotFiniteOrBeyondAnIntAreTakenAsUnreadable) {
    addRectangle();
    settings([](PlotSettings& s) { s.plotDestination = 1; });
    struct Case {
        int field;
        const char* typed;
        double scale, x;
    };
    const Case cases[] = {
        {kScale, "2500", 2500.0, 0.0},       {kScale, "abc", 1000.0, 0.0},
        {kScale, "inf", 1000.0, 0.0},        {kScale, "-inf", 1000.0, 0.0},
        {kScale, "nan", 1000.0, 0.0},        {kScale, "1e300", 1000.0, 0.0},
        {kScale, "3000000000", 1000.0, 0.0}, {kOffsetX, "25", 1000.0, 25.0},
        {kOffsetX, "1e999", 1000.0, 0.0},    {kOffsetX, "-2147483649", 1000.0, 0.0},
        {kOffsetX, "nan", 1000.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        writePlotLayout(preferences, PlotLayout{});
        Steps steps;
        pasteInto(steps, c.field, c.typed);
        steps.push_back([] { dt::injectKeyPress(dt::VK_RETURN); });
        // The plot file is not chosen: nothing is plotted.
        steps.push_back([] { dt::injectKeyPress(dt::VK_ESCAPE); });
        plotByKeys(std::move(steps), false);
        const PlotLayout stored = readPlotLayout(preferences);
        EXPECT_EQ(stored.scale, c.scale);
        EXPECT_EQ(stored.xOffset, c.x);
        EXPECT_TRUE(dt::messageBoxLog().empty());
    }
}

TEST_F(PlotDialogTest, Dialog6000_TheTextSizingChoiceIsTheSettingsFlag) {
    addRectangle();
    Steps steps;
    pressKeyOn(steps, kTextSizing, dt::VK_END);  // "Fixed"
    escape(steps);
    plotByKeys(std::move(steps));
    EXPECT_FALSE(readPlotSettings(preferences).textToScale);
}

}  // namespace
