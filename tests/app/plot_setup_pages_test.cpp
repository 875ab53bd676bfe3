// The plot setup pages opened through File > Plot Setup (commands 51-54)
// and driven by keys only: the paper sizes and the corrections of the sizes
// and margins, the plotter name's length, the serial settings greyed for a
// parallel port, the pens repeated through the table, the options page of
// each language with its option bits and plotter units, the PostScript page
// that Esc does not close, the page selector that stores before it switches,
// and the live settings changed only by OK.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "app/preferences.h"
#include "desktop/beep.h"
#include "desktop/controls.h"
#include "planview/plot/plot_settings.h"
#include "support/stepped_clock.h"
#include "ui/dialog_manager.h"

namespace {

using Steps = std::vector<std::function<void()>>;

constexpr int kConfigurationCommand = 51;
constexpr int kCommunicationCommand = 52;
constexpr int kPensCommand = 53;
constexpr int kOptionsCommand = 54;
// The one record that expectOneCorrectionBeep looks for after a page has corrected or refused a
// value.
constexpr dt::BeepRecord kCorrectionBeep{700, 150};

// Controls of the pages.
constexpr int kPlotterSelector = 129, kName = 107, kLanguage = 109, kPaper = 111, kWidth = 114, kHeight = 116,
              kLeft = 120, kTop = 121, kRight = 123, kBottom = 125;
// Ids are unique only within one page: 113 is the baud combo here, the pen colour on the pens page
// and the selector on the options page. A helper given an id therefore acts on whichever page is
// open when its step runs.
constexpr int kPortSelector = 118, kPort = 112, kBaud = 113, kHandshake = 117;
constexpr int kPensSelector = 116, kMaxPen = 107, kPen = 109, kPenWidth = 111, kPenColour = 113, kStore = 115;
constexpr int kOptionsSelector = 113, kUnits = 107, kFirstChoice = 110, kSecondChoice = 111;

// Looked up afresh at each call, because switching pages with the selector replaces the window
// while the steps are still running. A handle kept from an earlier step could belong to a page
// that is gone.
dt::HWND box() { return dt::GetActiveWindow(); }

std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}

int comboChoice(int id) {
    return static_cast<int>(dt::SendMessage(dt::GetDlgItem(box(), id), dt::CB_GETCURSEL, 0, 0));
}

std::string comboText(int id) {
    dt::HWND combo = dt::GetDlgItem(box(), id);
    const auto sel = dt::SendMessage(combo, dt::CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT is given no buffer size, so an entry must fit into 63 characters and its
    // terminating zero. With nothing selected the index is negative, the message is not sent and
    // the result is the empty string.
    char text[64] = {};
    if (sel >= 0)
        dt::SendMessage(combo, dt::CB_GETLBTEXT, static_cast<dt::WPARAM>(sel),
                        reinterpret_cast<dt::LPARAM>(text));
    return text;
}

// The id of the page that is open.
int openPage() {
    // A window without a link table gives 0, which run() takes to mean that no page is open.
    const DialogLinkTable* t = dialogLinkTable(dialogOfWindow(box()));
    return t ? t->dialogId : 0;
}

// Only queues the key; it is pressed when run() reaches the step. The helpers below work the same
// way, so what they need later is captured by value.
void key(Steps& steps, dt::UINT vk) {
    steps.push_back([vk] { dt::injectKeyPress(vk); });
}

// Tab until the control has the focus.
void focusOn(Steps& steps, int id) {
    // The number of Tabs needed is not known while the steps are being built, so 20 are queued and
    // each one checks the focus first. Once the control is reached, the remaining steps do
    // nothing. A control more than 20 Tabs away would not be reached, and the keys that follow
    // would go to another control.
    for (int k = 0; k < 20; ++k)
        steps.push_back([id] {
            if (dt::GetFocus() != dt::GetDlgItem(box(), id)) dt::injectKeyPress(dt::VK_TAB);
        });
}

// The field's text selected and typed over: the fields of the pens page put
// back a previous value as soon as the text is not one, so the text is never
// emptied first.
void typeOver(Steps& steps, int id, const std::string& text) {
    focusOn(steps, id);
    // Selecting and typing share one step, so nothing else runs between them. An empty text types
    // nothing and leaves the old text selected, which is why the cases with "" add a Delete step
    // of their own.
    steps.push_back([text] {
        dialog_test::pressWith(dt::VK_CONTROL, 'A');
        dt::injectText(text.c_str());
    });
}

void pressButton(Steps& steps, int id) {
    focusOn(steps, id);
    key(steps, dt::VK_SPACE);
}

// A combo moved by one key once it has the focus.
void comboKey(Steps& steps, int id, dt::UINT vk) {
    focusOn(steps, id);
    key(steps, vk);
}

// The settings every case starts from: an HP-GL plotter on custom paper,
// eight pens, a raster bit that only the HP-GL/2 page edits.
PlotSettings startingSettings() {
    // Fields not set below, such as the handshake, keep what the fixture's preferences hold.
    PlotSettings s = readPlotSettings(preferences);
    s.plotterName = "Studio plotter";
    s.plotLanguage = 0;
    s.paperChoice = 0;
    s.paperWidth = 297.0;
    s.paperHeight = 400.0;
    s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = 10.0;
    s.maxPen = 8;
    s.unitsPerMm = 40;
    s.plotOptions = kPlotRasterColour;
    s.portChoice = 0;
    s.baudChoice = 8;
    for (int i = 0; i < kPlotPenCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The table repeats after eight entries: index 1 and index 9 both hold pen 2 with width
        // 0.2 and colour 2. The pens tests count on these values.
        s.penNumber[k] = i % 8 + 1;
        s.penWidthMm[k] = 0.1 * (i % 8 + 1);
        s.penColor[k] = i % 8 + 1;
    }
    return s;
}

class PlotSetupTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the set-up would go on without a working frame.
        if (HasFatalFailure()) return;
        writePlotSettings(preferences, startingSettings());
        // Copied after the starting settings are written, so expectUnchanged compares with those
        // and not with what the base fixture left.
        before_ = preferences;
        dt::clearBeepLog();
    }

    // Opens the plot setup through its command and runs the steps, one per
    // timer tick: every step must run while a page is open, and the last
    // must end the plot setup (a page left open fails and is closed).
    static void run(int command, Steps steps) {
        // Taken before the closing step is added, so that step is not counted. The wrappers hold
        // ran by reference, which is sound because they are used up before run() returns.
        const std::size_t count = steps.size();
        std::size_t ran = 0;
        Steps counted;
        for (auto& step : steps)
            counted.push_back([&ran, step = std::move(step)] {
                ++ran;
                step();
            });
        // Runs after the caller's steps. If they have ended the plot setup it does nothing;
        // otherwise it reports the failure and ends the dialog, so that one wrong step does not
        // leave the command waiting in an open page.
        counted.push_back([] {
            if (!openPage()) return;
            ADD_FAILURE() << "the plot setup is still open after its steps";
            dt::EndDialog(box(), kCancelId);
        });
        {
            // The script has to exist before the command is dispatched: the pages are modal, so
            // the steps must come while DispatchMenuCommand is still running. The block ends the
            // script's life before the checks below.
            dialog_test::ModalScript script(std::move(counted));
            DispatchMenuCommand(0, command);
        }
        runSteps();
        // Fewer steps run than were queued when a key closes the plot setup too early, for example
        // when Return is accepted on a page that should have refused it.
        EXPECT_EQ(ran, count) << "the plot setup ended before its steps";
    }

    static PlotSettings live() { return readPlotSettings(preferences); }
    // Compares the whole preferences block, so a change outside the plot settings fails as well.
    void expectUnchanged() const { EXPECT_TRUE(preferences == before_) << "the live settings changed"; }
    // The whole log must equal one record, so both silence and a second beep fail. Tests that loop
    // over cases clear the log for each case, since SetUp clears it just once.
    static void expectOneCorrectionBeep() {
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    }

    PreferencesBlock before_;
    // The colour field's swatch looks at its number every 500 ms and puts
    // back the stored colour for one it cannot show: on the machine's own
    // clock a loaded machine let that poll run between the typing and Store,
    // so Store found nothing to refuse.  On a clock that moves only where
    // the dialog waits, the steps come at the same times on any machine.
    test_time::SteppedDesktopClock clock_;
};

// ---- Configuration ----------------------------------------------------------------------

TEST_F(PlotSetupTest, Dialog6020_OpensOnTheLiveSettings) {
    std::string name, width, margin, page;
    int selector = -1, paper = -1;
    // The controls are read inside a step because they are gone once run() returns; the
    // expectations then work on the copies.
    run(kConfigurationCommand, {[&] {
                                    name = fieldText(kName);
                                    width = fieldText(kWidth);
                                    margin = fieldText(kBottom);
                                    selector = comboChoice(kPlotterSelector);
                                    paper = comboChoice(kPaper);
                                    page = comboText(kLanguage);
                                },
                                [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    EXPECT_EQ(name, "Studio plotter");
    EXPECT_EQ(width, "297.000");
    EXPECT_EQ(margin, "10.000");
    EXPECT_EQ(selector, 0);
    EXPECT_EQ(paper, 0);
    EXPECT_EQ(page, "HP-GL");
    expectUnchanged();
}

TEST_F(PlotSetupTest, Dialog6020_A4WritesItsSizeAndTypingASizeShowsCustom) {
    struct Case {
        const char* name;
        const char* typedWidth;  // nullptr: none
        int paper;
        double width;
    };
    // The preferences are not reset between the cases, so the second one opens with A4 already
    // stored. End followed by Up reaches A4 from any starting entry. Typing 300 then changes the
    // width alone: the height stays at A4's 210 and the choice becomes 0, Custom.
    for (const Case& c : {Case{"A4", nullptr, 6, 297.0}, Case{"A4 then X", "300", 0, 300.0}}) {
        SCOPED_TRACE(c.name);
        std::string width, height, paper;
        Steps steps;
        // End picks A5, Up A4.
        comboKey(steps, kPaper, dt::VK_END);
        key(steps, dt::VK_UP);
        steps.push_back([&] {
            width = fieldText(kWidth);
            height = fieldText(kHeight);
        });
        if (c.typedWidth) typeOver(steps, kWidth, c.typedWidth);
        steps.push_back([&] { paper = comboText(kPaper); });
        key(steps, dt::VK_RETURN);
        run(kConfigurationCommand, std::move(steps));
        EXPECT_EQ(width, "297.000");
        EXPECT_EQ(height, "210.000");
        EXPECT_EQ(paper, c.typedWidth ? "Custom" : "A4");
        const PlotSettings s = live();
        EXPECT_EQ(s.paperChoice, c.paper);
        EXPECT_DOUBLE_EQ(s.paperWidth, c.width);
        EXPECT_DOUBLE_EQ(s.paperHeight, 210.0);
        EXPECT_TRUE(dt::beepLog().empty());
    }
}

TEST_F(PlotSetupTest, Dialog6020_RefusedSizesAndMarginsAreCorrectedWithABeepTheStoresNothing) {
    // X is 297 and Y 400 with margins of 10.
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    };
    // A size out of range goes to the nearest limit (0 to 1, 20000 to 10000), while 1e300 and text
    // that is no finite number bring back the old value. Margins are judged in pairs: right 290
    // with left 10 makes 300, over X 297, and bottom 391 with top 10 makes 401, over Y 400. Only
    // the field typed into is read back, so a case says nothing about the opposite margin.
    for (const Case& c :
         {Case{kWidth, "0", "1.000"}, Case{kWidth, "20000", "10000.000"}, Case{kHeight, "0.5", "1.000"},
          Case{kHeight, "1e300", "400.000"}, Case{kLeft, "300", "300.000"}, Case{kRight, "290", "290.000"},
          Case{kTop, "-1", "-1.000"}, Case{kBottom, "391", "0.000"}, Case{kWidth, "abc", "297.000"},
          Case{kWidth, "inf", "297.000"}, Case{kLeft, "nan", "10.000"}, Case{kLeft, "1e999", "10.000"},
          Case{kBottom, "", "10.000"}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string after;
        int page = 0;
        Steps steps;
        typeOver(steps, c.field, c.typed);
        if (c.typed[0] == '\0') steps.push_back([] { dt::injectKeyPress(dt::VK_DELETE); });
        key(steps, dt::VK_RETURN);
        // This step can run only if Return left the page open. Esc then drops the corrected value,
        // so the next case starts from the same settings.
        steps.push_back([&] {
            after = fieldText(c.field);
            page = openPage();
            dt::injectKeyPress(dt::VK_ESCAPE);
        });
        run(kConfigurationCommand, std::move(steps));
        EXPECT_EQ(after, c.shown);
        EXPECT_EQ(page, 6020);
        expectOneCorrectionBeep();
        expectUnchanged();
    }
}

TEST_F(PlotSetupTest, Dialog6020_MarginsAtTheirLimitsAreTaken) {
    // The sums meet the paper size exactly: 100 + 197 = 297 across and 0 + 400 = 400 down.
    // Together with the refused 290 + 10 above, this shows that the limit itself is allowed.
    Steps steps;
    typeOver(steps, kLeft, "100");
    typeOver(steps, kRight, "197");
    typeOver(steps, kTop, "0");
    typeOver(steps, kBottom, "400");
    key(steps, dt::VK_RETURN);
    run(kConfigurationCommand, std::move(steps));
    const PlotSettings s = live();
    EXPECT_DOUBLE_EQ(s.marginLeft, 100.0);
    EXPECT_DOUBLE_EQ(s.marginRight, 197.0);
    EXPECT_DOUBLE_EQ(s.marginTop, 0.0);
    EXPECT_DOUBLE_EQ(s.marginBottom, 400.0);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(PlotSetupTest, Dialog6020_OkStoresTheLanguageAndANameCutTo31Characters) {
    const std::string longName = "Large format plotter on the second floor";
    // Guards the test itself: a name of 31 characters or fewer would pass without being cut. This
    // one has 40 and is stored as "Large format plotter on the sec".
    ASSERT_GT(longName.size(), 31u);
    Steps steps;
    typeOver(steps, kName, longName);
    comboKey(steps, kLanguage, dt::VK_END);
    key(steps, dt::VK_RETURN);
    run(kConfigurationCommand, std::move(steps));
    const PlotSettings s = live();
    EXPECT_EQ(s.plotterName, longName.substr(0, 31));
    EXPECT_EQ(s.plotLanguage, 5);
    // Reads the bytes of the block up to the first zero, so it also shows that the cut name is
    // terminated right after its 31st character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(preferences.data() + pref::PlotterName)),
              longName.substr(0, 31));
}

// ---- Communication ----------------------------------------------------------------------

TEST_F(PlotSetupTest, Dialog6011_AParallelPortGreysTheSerialSettingsAndAComPortBringsThemBack) {
    // Counts the enabled controls with ids 113 to 117, so 5 means that all the serial settings can
    // be used and 0 that all are greyed. This relies on the ids being consecutive.
    auto serialEnabled = [] {
        int enabled = 0;
        for (int id = kBaud; id <= kHandshake; ++id)
            enabled += dt::IsWindowEnabled(dt::GetDlgItem(box(), id)) ? 1 : 0;
        return enabled;
    };
    int atStart = -1, onLpt2 = -1, onCom1 = -1;
    std::string lpt;
    Steps steps;
    steps.push_back([&] { atStart = serialEnabled(); });
    // End picks LPT 3, Up LPT 2.
    comboKey(steps, kPort, dt::VK_END);
    key(steps, dt::VK_UP);
    steps.push_back([&] {
        onLpt2 = serialEnabled();
        lpt = comboText(kPort);
    });
    key(steps, dt::VK_HOME);
    steps.push_back([&] { onCom1 = serialEnabled(); });
    key(steps, dt::VK_ESCAPE);
    run(kCommunicationCommand, std::move(steps));
    EXPECT_EQ(atStart, 5);
    EXPECT_EQ(lpt, "LPT 2");
    EXPECT_EQ(onLpt2, 0);
    EXPECT_EQ(onCom1, 5);
    expectUnchanged();
}

TEST_F(PlotSetupTest, Dialog6011_OkStoresThePortAndItsSettingsAndAStoredLptPortOpensGreyed) {
    Steps steps;
    // The baud rate and the handshake are set before the port. Once an LPT port is chosen they are
    // greyed, and Tab no longer stops at them. The expectations show that OK stores them even
    // though they are greyed by then.
    comboKey(steps, kBaud, dt::VK_HOME);
    comboKey(steps, kHandshake, dt::VK_END);
    comboKey(steps, kPort, dt::VK_END);
    key(steps, dt::VK_UP);
    key(steps, dt::VK_RETURN);
    run(kCommunicationCommand, std::move(steps));
    PlotSettings s = live();
    EXPECT_EQ(s.portChoice, 5);
    EXPECT_EQ(s.baudChoice, 0);
    EXPECT_EQ(s.handshakeChoice, 1);

    // A second opening starts from the stored port, so the greying has to come from setting up the
    // page and not from a change of the combo.
    bool baudEnabled = true;
    std::string port;
    run(kCommunicationCommand, {[&] {
                                    baudEnabled = dt::IsWindowEnabled(dt::GetDlgItem(box(), kBaud));
                                    port = comboText(kPort);
                                },
                                [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    EXPECT_FALSE(baudEnabled);
    EXPECT_EQ(port, "LPT 2");
}

// ---- Pens -------------------------------------------------------------------------------

TEST_F(PlotSetupTest, Dialog6030_TheFirstPensRepeatThroughTheTable) {
    // With a maximum of 3, index i takes the values of index i % 3. Index 4 gives 1, so it
    // receives pen 2 with the new 0.7 and 12, and index 3 gives 0 and becomes pen 1 again. The
    // entries that held pens 4 to 8 are overwritten as well.
    std::string shownWidth;
    Steps steps;
    typeOver(steps, kMaxPen, "3");
    typeOver(steps, kPen, "2");
    steps.push_back([&] { shownWidth = fieldText(kPenWidth); });
    typeOver(steps, kPenWidth, "0.7");
    typeOver(steps, kPenColour, "12");
    pressButton(steps, kStore);
    pressButton(steps, kOkId);
    run(kPensCommand, std::move(steps));
    EXPECT_EQ(shownWidth, "0.200");
    const PlotSettings s = live();
    EXPECT_EQ(s.maxPen, 3);
    // Pen 5 is pen 2 again.
    EXPECT_EQ(s.penNumber[4], 2);
    EXPECT_DOUBLE_EQ(s.penWidthMm[4], 0.7);
    EXPECT_EQ(s.penColor[4], 12);
    for (int i = 0; i < kPlotPenCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const auto from = static_cast<std::size_t>(i % 3);
        EXPECT_EQ(s.penNumber[k], i % 3 + 1) << i;
        EXPECT_DOUBLE_EQ(s.penWidthMm[k], from == 1 ? 0.7 : 0.1 * static_cast<double>(from + 1)) << i;
        EXPECT_EQ(s.penColor[k], from == 1 ? 12 : static_cast<int>(from) + 1) << i;
    }
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(PlotSetupTest, Dialog6030_TypedPenNumbersOutsideTheirRangeAreReplacedAtOnce) {
    struct Case {
        int field;
        const char* typed;
        const char* shown;
        const char* pen;  // the pen field afterwards
    };
    // The maximum is 8 and pen 1 is shown.
    for (const Case& c :
         {Case{kMaxPen, "0", "8", "1"}, Case{kMaxPen, "x", "8", "1"}, Case{kMaxPen, "2.5", "2", "1"},
          Case{kMaxPen, "99999999999", "99", "1"}, Case{kPen, "9", "1", "1"}, Case{kPen, "-1", "1", "1"},
          Case{kPen, "8", "8", "8"}, Case{kPen, "1e10", "1", "1"}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        std::string shown, pen;
        Steps steps;
        typeOver(steps, c.field, c.typed);
        steps.push_back([&] {
            shown = fieldText(c.field);
            pen = fieldText(kPen);
        });
        key(steps, dt::VK_ESCAPE);
        run(kPensCommand, std::move(steps));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pen, c.pen);
        expectUnchanged();
    }
}

TEST_F(PlotSetupTest, Dialog6030_StoreRefusesAWidthOf0OrAColourThatIsNoneWithABeep) {
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    };
    // The field is read after Store and before OK, while the page still exists, and must show pen
    // 1's stored value again. OK must then add no beep of its own. As pen 1 ends unchanged, each
    // case starts from the same values.
    for (const Case& c :
         {Case{kPenWidth, "0", "0.100"}, Case{kPenWidth, "-2", "0.100"}, Case{kPenWidth, "inf", "0.100"},
          Case{kPenColour, "256", "1"}, Case{kPenColour, "1e12", "1"}, Case{kPenColour, "red", "1"}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string shown;
        Steps steps;
        typeOver(steps, c.field, c.typed);
        pressButton(steps, kStore);
        steps.push_back([&] { shown = fieldText(c.field); });
        pressButton(steps, kOkId);
        run(kPensCommand, std::move(steps));
        EXPECT_EQ(shown, c.shown);
        expectOneCorrectionBeep();
        // OK stored the page with pen 1 as it was.
        EXPECT_DOUBLE_EQ(live().penWidthMm[0], 0.1);
        EXPECT_EQ(live().penColor[0], 1);
    }
}

// ---- Options ----------------------------------------------------------------------------

class PlotOptionsTest : public PlotSetupTest {
protected:
    // Replaces the starting point of the test, so before_ is taken again; otherwise
    // expectUnchanged would report this change. The remaining fields keep their live values,
    // including those stored by an earlier case.
    void setLanguage(int language, int optionBits) {
        PlotSettings s = live();
        s.plotLanguage = language;
        s.plotOptions = optionBits;
        writePlotSettings(preferences, s);
        before_ = preferences;
    }
    // Tab to the radio group, move to the second button and choose it; the
    // first button when first is set.
    static void chooseRadio(Steps& steps, bool first) {
        // Works like focusOn but stops at either button, because Tab enters a radio group at its
        // checked button and which one that is depends on the option bits.
        for (int k = 0; k < 20; ++k)
            steps.push_back([] {
                const int id = dt::GetDlgCtrlID(dt::GetFocus());
                if (id != kFirstChoice && id != kSecondChoice) dt::injectKeyPress(dt::VK_TAB);
            });
        steps.push_back([first] {
            const int id = dt::GetDlgCtrlID(dt::GetFocus());
            if (first && id == kSecondChoice) dt::injectKeyPress(dt::VK_UP);
            if (!first && id == kFirstChoice) dt::injectKeyPress(dt::VK_DOWN);
        });
        key(steps, dt::VK_SPACE);
    }
};

TEST_F(PlotOptionsTest, Dialog604x_TheOptionsPageFollowsTheLanguage) {
    struct Case {
        int language;
        int page;
    };
    // The page numbers do not follow the language numbers: language 2 leads to 6043, and languages
    // 3 and 4 share 6042. The selector stands on entry 3 for each of them. Return with nothing
    // edited must write back the same block.
    for (const Case& c :
         {Case{0, 6040}, Case{1, 6041}, Case{2, 6043}, Case{3, 6042}, Case{4, 6042}, Case{5, 6044}}) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language, 0);
        int page = 0, selector = -1;
        std::string units;
        run(kOptionsCommand, {[&] {
                                  page = openPage();
                                  selector = comboChoice(kOptionsSelector);
                                  units = fieldText(kUnits);
                              },
                              [] { dt::injectKeyPress(dt::VK_RETURN); }});
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(selector, 3);
        if (c.page != 6044) {
            EXPECT_EQ(units, "40");
        }
        expectUnchanged();
    }
}

TEST_F(PlotOptionsTest, Dialog6040_TheOriginChoiceSetsOrClearsItsBitAndKeepsTheRasterBit) {
    struct Case {
        int before;
        bool middle;
        int after;
    };
    // The first button stands for the middle. Starting with both bits and choosing the second
    // button leaves the raster bit alone; starting from 0 and choosing the first gives just the
    // origin bit.
    for (const Case& c : {Case{kPlotOriginAtMiddle | kPlotRasterColour, false, kPlotRasterColour},
                          Case{0, true, kPlotOriginAtMiddle}}) {
        SCOPED_TRACE(c.before);
        setLanguage(0, c.before);
        int middleAtStart = -1;
        Steps steps;
        steps.push_back([&] { middleAtStart = dt::IsDlgButtonChecked(box(), kFirstChoice); });
        chooseRadio(steps, c.middle);
        key(steps, dt::VK_RETURN);
        run(kOptionsCommand, std::move(steps));
        EXPECT_EQ(middleAtStart, (c.before & kPlotOriginAtMiddle) ? 1 : 0);
        EXPECT_EQ(live().plotOptions, c.after);
    }
}

TEST_F(PlotOptionsTest, Dialog6041_TheRasterChoiceSetsOrClearsItsBitAndKeepsTheOriginBit) {
    struct Case {
        int before;
        bool penPlotter;
        int after;
    };
    // Here the first button clears its bit, the reverse of page 6040: the pen plotter choice
    // removes the raster bit and the second button sets it. The origin bit, which this page does
    // not show, has to survive both ways.
    for (const Case& c : {Case{kPlotOriginAtMiddle, false, kPlotOriginAtMiddle | kPlotRasterColour},
                          Case{kPlotOriginAtMiddle | kPlotRasterColour, true, kPlotOriginAtMiddle}}) {
        SCOPED_TRACE(c.before);
        setLanguage(1, c.before);
        Steps steps;
        chooseRadio(steps, c.penPlotter);
        typeOver(steps, kUnits, "25");
        key(steps, dt::VK_RETURN);
        run(kOptionsCommand, std::move(steps));
        EXPECT_EQ(live().plotOptions, c.after);
        EXPECT_EQ(live().unitsPerMm, 25);
    }
}

TEST_F(PlotOptionsTest, Dialog6042_UnitsThatAreNoWholeNumberOfAtLeast1BecomeOneWithABeepAndThePageStays) {
    setLanguage(3, 0);
    // A refused value becomes 1 and not the previous 40, and 2.5 is refused outright, whereas the
    // pens page turns a maximum of 2.5 into 2. Esc then discards the 1, so the live settings still
    // hold 40 for the next case.
    for (const char* typed : {"0", "-5", "x", "2.5", "99999999999", "inf", "1e400", ""}) {
        SCOPED_TRACE(typed);
        dt::clearBeepLog();
        std::string shown;
        int page = 0;
        Steps steps;
        typeOver(steps, kUnits, typed);
        if (typed[0] == '\0') steps.push_back([] { dt::injectKeyPress(dt::VK_DELETE); });
        key(steps, dt::VK_RETURN);
        steps.push_back([&] {
            shown = fieldText(kUnits);
            page = openPage();
            dt::injectKeyPress(dt::VK_ESCAPE);
        });
        run(kOptionsCommand, std::move(steps));
        EXPECT_EQ(shown, "1");
        EXPECT_EQ(page, 6042);
        expectOneCorrectionBeep();
        expectUnchanged();
    }
}

TEST_F(PlotOptionsTest, Dialog6044_HasNoCancelAndIgnoresEsc) {
    setLanguage(5, 0);
    bool hasCancel = true;
    int pageAfterEsc = 0;
    Steps steps;
    // The missing button is checked along with the key. If Esc did close the page, the two steps
    // after it would not run and run() would report the difference.
    steps.push_back([&] { hasCancel = dt::GetDlgItem(box(), kCancelId) != nullptr; });
    key(steps, dt::VK_ESCAPE);
    steps.push_back([&] { pageAfterEsc = openPage(); });
    key(steps, dt::VK_RETURN);
    run(kOptionsCommand, std::move(steps));
    EXPECT_FALSE(hasCancel);
    EXPECT_EQ(pageAfterEsc, 6044);
    expectUnchanged();
}

// ---- The page loop ----------------------------------------------------------------------

TEST_F(PlotSetupTest, Dialog6020_TheSelectorStoresThePageAndOkOnTheNextPageKeepsIt) {
    int next = 0, selector = -1;
    Steps steps;
    comboKey(steps, kPaper, dt::VK_END);
    key(steps, dt::VK_UP);
    // Down on the selector: Communication.
    comboKey(steps, kPlotterSelector, dt::VK_DOWN);
    // The box is now the communication page, so the selector is looked up by that page's own id.
    // Its entry 1 matches the page, and Return here ends the plot setup and makes the A4 size
    // stored by the switch live.
    steps.push_back([&] {
        next = openPage();
        selector = comboChoice(kPortSelector);
    });
    key(steps, dt::VK_RETURN);
    run(kConfigurationCommand, std::move(steps));
    EXPECT_EQ(next, 6011);
    EXPECT_EQ(selector, 1);
    EXPECT_EQ(live().paperChoice, 6);
    EXPECT_DOUBLE_EQ(live().paperWidth, 297.0);
    EXPECT_DOUBLE_EQ(live().paperHeight, 210.0);
}

TEST_F(PlotSetupTest, Dialog6020_TheSelectorKeepsAPageWithRefusedValuesWithABeep) {
    int page = 0, selector = -1;
    std::string width;
    Steps steps;
    // Moving the selector checks the page first. Width 0 is corrected to 1 with a beep, the page
    // stays and the selector goes back to entry 0 so that it matches the page still shown.
    typeOver(steps, kWidth, "0");
    comboKey(steps, kPlotterSelector, dt::VK_DOWN);
    steps.push_back([&] {
        page = openPage();
        selector = comboChoice(kPlotterSelector);
        width = fieldText(kWidth);
    });
    key(steps, dt::VK_ESCAPE);
    run(kConfigurationCommand, std::move(steps));
    EXPECT_EQ(page, 6020);
    EXPECT_EQ(selector, 0);
    EXPECT_EQ(width, "1.000");
    expectOneCorrectionBeep();
    expectUnchanged();
}

TEST_F(PlotSetupTest, Dialog6020_ANewLanguageChoosesTheOptionsPageItLeadsTo) {
    int page = 0;
    Steps steps;
    // The language is changed on the page but not confirmed with OK. Reaching 6044 shows that the
    // selector stores the page before it picks the options page; with the old language 0 it would
    // open 6040.
    comboKey(steps, kLanguage, dt::VK_END);
    comboKey(steps, kPlotterSelector, dt::VK_END);
    steps.push_back([&] { page = openPage(); });
    key(steps, dt::VK_RETURN);
    run(kConfigurationCommand, std::move(steps));
    EXPECT_EQ(page, 6044);
    EXPECT_EQ(live().plotLanguage, 5);
}

TEST_F(PlotSetupTest, Dialog6030_CancelOnAnyPageLeavesTheLiveSettingsEvenAfterStoredPages) {
    struct Case {
        const char* name;
        int command;
        // Appends its steps to the list it is given; the loop below adds the check of the page and
        // the Esc.
        std::function<void(Steps&)> edit;  // before the last page's Esc
        int lastPage;
    };
    const Case cases[] = {
        {"configuration", kConfigurationCommand, [](Steps& s) { typeOver(s, kWidth, "500"); }, 6020},
        {"communication", kCommunicationCommand, [](Steps& s) { comboKey(s, kPort, dt::VK_END); }, 6011},
        {"pens after Store", kPensCommand,
         [](Steps& s) {
             typeOver(s, kPenWidth, "0.9");
             pressButton(s, kStore);
         },
         6030},
        {"options", kOptionsCommand, [](Steps& s) { typeOver(s, kUnits, "80"); }, 6040},
        // A4 stored by the switch to the pens page, then Store and Cancel there.
        {"configuration, then pens", kConfigurationCommand,
         [](Steps& s) {
             comboKey(s, kPaper, dt::VK_END);
             // This key is F4, which drops the list down, so the two Downs move through it without
             // switching pages and Return takes entry 2, the pens. With the list closed, the first
             // Down would already open the communication page.
             comboKey(s, kPlotterSelector, dt::VK_F1 + 3);
             key(s, dt::VK_DOWN);
             key(s, dt::VK_DOWN);
             key(s, dt::VK_RETURN);
             // From here on the steps act on the pens page, where id 107 is the maximum pen; on
             // the configuration page the same id is the plotter name.
             typeOver(s, kMaxPen, "2");
             pressButton(s, kStore);
         },
         6030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int page = 0;
        Steps steps;
        c.edit(steps);
        // Makes sure that Esc is pressed on the intended page, since an edit that failed to switch
        // would also leave the settings unchanged.
        steps.push_back([&] { page = openPage(); });
        key(steps, dt::VK_ESCAPE);
        run(c.command, std::move(steps));
        EXPECT_EQ(page, c.lastPage);
        expectUnchanged();
    }
}

}  // namespace
