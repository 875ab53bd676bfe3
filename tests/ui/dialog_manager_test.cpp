// The dialog manager on its fixture dialog, driven by keys and clicks: slots,
// event levels, program-set text, menu combos with separators, numeric
// fields with their up-downs, the link-table loader on broken tables, and the
// validators with the dialog-decimals bracket.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "database/document_units.h"
#include "database/document_record.h"
#include "desktop/controls.h"
#include "dialog_fixture.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "support/stepped_clock.h"
#include "ui/dialog_launchers.h"

using namespace desktop;
using namespace dialog_fixture;

namespace {

// Steps that do nothing, to keep a modal script waiting between two actions. The timing tests
// choose how long by their number: 99 of them make a hold of about a second.
std::vector<std::function<void()>> idleSteps(int n) {
    return std::vector<std::function<void()>>(n, [] {});
}

// Strings groups of steps together in the order given, so a test can mix actions with stretches of
// idleSteps.
std::vector<std::function<void()>> join(std::vector<std::vector<std::function<void()>>> parts) {
    std::vector<std::function<void()>> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Dialog numbers are slot numbers from 1 to 32, and 0 reports that none was free. Closing 5 leaves
// it as the only free slot, so the next open must return 5; closing it twice fails the second
// time. 0 and 33 lie just outside the range on either side.
TEST_F(DialogFixtureTest, TheThirtyThirdOpenFindsNoSlotAndAClosedSlotIsTakenAgain) {
    for (int i = 1; i <= kMaxOpenDialogs; ++i) ASSERT_EQ(OpenDialog(kFixtureId, 2), i);
    EXPECT_EQ(OpenDialog(kFixtureId, 2), 0);
    EXPECT_EQ(CloseDialog(5), 1);
    EXPECT_EQ(CloseDialog(5), 0);
    EXPECT_EQ(OpenDialog(kFixtureId, 2), 5);
    for (int i = 1; i <= kMaxOpenDialogs; ++i) EXPECT_EQ(CloseDialog(i), 1);
    EXPECT_EQ(CloseDialog(0), 0);
    EXPECT_EQ(CloseDialog(33), 0);
    EXPECT_EQ(RunDialog(3, recordingProc, nullptr), 0);  // not open
}

TEST_F(DialogFixtureTest, EscGivesTheProcedureItem102) {
    EXPECT_EQ(run(2, {[] { injectKeyPress(VK_ESCAPE); }}), kCancelId);
    const auto& e = recorder().events;
    // front and back are read next, so the list must not be empty; two events are the least, the
    // init and the cancel.
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e.front().kind, DialogEventKind::Init);
    EXPECT_EQ(e.back().item, kCancelId);
    EXPECT_EQ(e.back().level, 2);
}

// A push button that disables itself when pressed (the last of something
// deleted) hands the keys on to the next control of the tab order: the box
// keeps taking Tab, Enter and Esc.
TEST_F(DialogFixtureTest, AControlDisabledWithTheKeysHandsThemToTheNextTabStop) {
    // The button is disabled from inside the handling of its own event, while it still has the
    // keys.
    recorder().onItem = [](int dialog, int id) {
        if (id == 124) enableItem(dialog, 124, false);
    };
    HWND focus = nullptr;
    bool enabled = false;
    int focusId = 0;
    EXPECT_EQ(run(2, {[] { clickItem(124); },
                      [&] {
                          // Looked up one step after the click, when the dialog has dealt with the
                          // press. Locals can be captured here because run returns only after the
                          // script has ended.
                          focus = GetFocus();
                          enabled = focus && IsWindowEnabled(focus);
                          focusId = focus ? GetDlgCtrlID(focus) : 0;
                      },
                      [] { clickItem(kCancelId); }}),
              kCancelId);
    EXPECT_EQ(recorder().count(124), 1);
    // Checked first, because with no focus window the two checks after it would say nothing
    // useful.
    ASSERT_NE(focus, nullptr) << "no window has the keys";
    EXPECT_TRUE(enabled);
    EXPECT_NE(focusId, 124);
}

// With no procedure to decide, the button's id becomes the result of RunDialog, although 124 is
// neither OK nor Cancel.
TEST_F(DialogFixtureTest, WithoutAProcedureAnyPushButtonClosesWithItsId) {
    EXPECT_EQ(run(2, {[] { clickItem(124); }}, nullptr), 124);
}

// The same clicks and typing at both levels: level 3 passes only the init
// event and the push buttons.
TEST_F(DialogFixtureTest, LevelThreePassesOnlyInitAndPushButtons) {
    // Builds a fresh list on each call, since run takes its steps by value and moves them into the
    // script.
    const auto script = [] {
        return std::vector<std::function<void()>>{[] { clickItem(104); }, [] { clickItem(112); },
                                                  [] { clickItem(125); }, [] { injectText("7"); },
                                                  [] { clickItem(124); }, [] { clickItem(kOkId); }};
    };
    EXPECT_EQ(run(3, script()), kOkId);
    std::vector<int> items;
    // The init event is written as 0, so the whole sequence can be compared in one go, order
    // included.
    for (const Seen& s : recorder().events) items.push_back(s.kind == DialogEventKind::Init ? 0 : s.item);
    EXPECT_EQ(items, (std::vector<int>{0, 124, kOkId}));

    // Clears the events of the first run, which would otherwise be counted again.
    recorder() = Recorder{};
    EXPECT_EQ(run(2, script()), kOkId);
    EXPECT_EQ(recorder().count(104), 1);
    EXPECT_GE(recorder().count(112), 1);
    // Clicking into the field raises nothing by itself; the single event comes from the typed 7.
    // For item 112 only a minimum is checked.
    EXPECT_EQ(recorder().count(125), 1);
    EXPECT_EQ(recorder().count(124), 1);
}

TEST_F(DialogFixtureTest, TextTheProcedureSetsRaisesNoEventTypingOnePerChange) {
    // Both ways of setting text are covered, one on field 125 and the other on 120. Typing abc
    // afterwards must give exactly three events for 125, so neither the program's text nor the
    // click adds a fourth.
    recorder().onInit = [](int dialog) {
        setItemText(dialog, 125, "set by the program");
        setItemTextSimple(dialog, 120, "12");
    };
    EXPECT_EQ(run(2, {[] { clickItem(125); }, [] { injectText("abc"); }, [] { clickItem(kOkId); }}), kOkId);
    EXPECT_EQ(recorder().count(125), 3);
    // The numeric fields written at the start raise nothing either.
    EXPECT_EQ(recorder().count(105), 0);
    EXPECT_EQ(recorder().count(107), 0);
    EXPECT_EQ(recorder().count(120), 0);
}

// Menu 150: kilometer, meter, centimeter, a separator, then the feet units.
TEST_F(DialogFixtureTest, AComboSeparatorRestoresThePreviousEntryWithNoEvent) {
    static int finalSelection = -2;
    static char separatorText[80] = {};
    recorder().onItem = [](int dialog, int item) {
        // The list functions take the combo's link number and not its item id, so it is looked up
        // first.
        const int link = getControlLink(dialog, 109);
        // The selection is read when OK arrives, while the dialog still exists.
        if (item == kOkId) finalSelection = getListSelection(dialog, link);
        getComboItemText(dialog, link, 3, separatorText, sizeof separatorText);
    };
    const auto down = [] { injectKeyPress(VK_DOWN); };
    // From kilometer, entry 0, the first two keys reach entries 1 and 2 with one event each. The
    // third lands on the separator, entry 3, and is put back to 2, and the fourth does the same
    // again.
    EXPECT_EQ(run(2, {[] { SetFocus(item(109)); }, down, down, down, down, [] { clickItem(kOkId); }}), kOkId);
    EXPECT_EQ(recorder().count(109), 2);  // meter and centimeter; the separator twice not
    EXPECT_EQ(finalSelection, 2);
    EXPECT_EQ(std::string(separatorText), std::string(59, '-'));
}

TEST_F(DialogFixtureTest, NumericFieldsShowTheirStepsDecimalsAndStopOrWrapAtTheEnds) {
    static std::vector<std::string> texts;
    texts.clear();
    recorder().onInit = [](int dialog) {
        char t[32];
        getItemText(dialog, 105, t, sizeof t);
        texts.push_back(t);
        getItemText(dialog, 107, t, sizeof t);
        texts.push_back(t);
    };
    recorder().onItem = [](int dialog, int item) {
        // Only the two arrows are of interest. Each stands directly after its field, so the
        // field's id is one less.
        if (item != 106 && item != 108) return;
        char t[32];
        getItemText(dialog, item - 1, t, sizeof t);
        texts.push_back(t);
    };
    // Each call returns a step bound to one arrow. The point is worked out when the step runs,
    // because no dialog is open yet while the list is being built. 4 pixels from the top hits the
    // upper arrow.
    const auto up = [](int id) { return [id] { injectClick(onItem(id, {6, 4})); }; };
    const auto down = [](int id) {
        return [id] {
            Rect c;
            // The lower arrow is aimed at from the bottom edge, so the point fits whatever height
            // the control has.
            GetClientRect(item(id), &c);
            injectClick(onItem(id, {6, c.bottom - 4}));
        };
    };
    EXPECT_EQ(run(2, {up(108), up(108), up(108), up(108), up(108), down(108), down(106), down(106), down(106),
                      down(106), down(106), [] { clickItem(kOkId); }}),
              kOkId);
    const std::vector<std::string> expected{"1.00", "5.0",  "6.0",  "7.0",  "8.0",  "9.0", "0.0",
                                            "9.0",  "0.75", "0.50", "0.25", "0.00", "0.00"};
    EXPECT_EQ(texts, expected);
}

// Held for a second, an arrow steps at the press, at 400 ms and then every
// 55 ms; off the arrow the steps stop, back on they resume.
TEST_F(DialogFixtureTest, AnUpDownHeldStepsAtPressAfterTheDelayThenRepeats) {
    test_time::SteppedDesktopClock clock;
    // Moves and presses without releasing, so the button stays down until the release step.
    const auto press = [] {
        injectMouseMove(onItem(106, {6, 4}));
        injectMouseButton(MouseButton::left, true);
    };
    const auto release = [] { injectMouseButton(MouseButton::left, false); };
    // The release comes before the click on OK, which would otherwise start with the button
    // already down.
    EXPECT_EQ(run(2, join({{press}, idleSteps(99), {release, [] { clickItem(kOkId); }}})), kOkId);
    const std::vector<std::uint32_t> t = recorder().times(106);
    // The clock stands still but where the loop waits for the next timer,
    // so a busy machine changes none of the gaps.
    ASSERT_GE(t.size(), 8u);
    // A second holds one step at the press, one at 400 ms and about ten more at 55 ms, twelve in
    // all; the limits leave some room on both sides.
    EXPECT_LE(t.size(), 13u);
    // The gap between the first two steps is the long delay, so the loop over the repeats begins
    // at the third.
    EXPECT_GE(static_cast<int>(t[1] - t[0]), 400);
    EXPECT_LE(static_cast<int>(t[1] - t[0]), 440);
    for (std::size_t i = 2; i < t.size(); ++i) {
        EXPECT_GE(static_cast<int>(t[i] - t[i - 1]), 50) << i;
        EXPECT_LE(static_cast<int>(t[i] - t[i - 1]), 90) << i;
    }

    recorder() = Recorder{};
    static std::uint32_t offAt = 0, backAt = 0;
    const auto off = [] {
        // The time is taken before the move, so a step that falls together with leaving the arrow
        // carries a time close to it. The count below allows 5 ms for that.
        offAt = GetTickCount();
        // The y of 40 lies off the arrow while the button stays down, so this tests the pointer's
        // place and not a release.
        injectMouseMove(onItem(106, {6, 40}));
    };
    const auto back = [] {
        backAt = GetTickCount();
        injectMouseMove(onItem(106, {6, 4}));
    };
    EXPECT_EQ(run(2, join({{press},
                           idleSteps(49),
                           {off},
                           idleSteps(19),
                           {back},
                           idleSteps(29),
                           {release, [] { clickItem(kOkId); }}})),
              kOkId);
    const std::vector<std::uint32_t> u = recorder().times(106);
    const auto between = std::count_if(u.begin(), u.end(),
                                       [](std::uint32_t x) { return x > offAt + 5 && x < backAt; });
    EXPECT_EQ(between, 0);
    const auto after = std::count_if(u.begin(), u.end(), [](std::uint32_t x) { return x > backAt; });
    // Getting steps again proves that leaving the arrow only paused the repeat: there is no second
    // press in the script.
    EXPECT_GE(after, 4);
}

// The release of a held arrow went to another window: the arrow finds the
// button up at its next timer and stops.
TEST_F(DialogFixtureTest, AnUpDownStopsWhenTheButtonIsUpThoughItsReleaseWasLost) {
    test_time::SteppedDesktopClock clock;
    const auto press = [] {
        injectMouseMove(onItem(106, {6, 4}));
        injectMouseButton(MouseButton::left, true);
    };
    const auto lose = [] {
        // Giving up the capture first lets the release go to the window under the pointer, item
        // 103, and not to the arrow.
        ReleaseCapture();
        injectMouseMove(onItem(103, {2, 2}));
        injectMouseButton(MouseButton::left, false);
    };
    // The idle steps outlast the 400 ms delay, so the arrow's timer has come by the end. A count
    // of 1 means that only the press itself stepped.
    EXPECT_EQ(run(2, join({{press, lose}, idleSteps(60), {[] { clickItem(kOkId); }}})), kOkId);
    EXPECT_EQ(recorder().count(106), 1);
}

// ---- The link-table loader ------------------------------------------------------------

std::vector<std::uint8_t> encoded(const char* text) {
    // Turns the text form into the bytes the loader reads. The check is an EXPECT because ASSERT
    // can't be used in a function that returns a value.
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(linkTableFromText(text, out, &error)) << error;
    return {out.begin(), out.end()};
}

TEST(DialogLinks, RecordsLinkTheirControlsAndBrokenOnesTouchNothing) {
    // The last two members are what the loader must report: the number of controls, and the number
    // of links that survive.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int controls;
        int links;
    };
    const std::vector<std::uint8_t> good = encoded("CONTROLS 6\nRADIO 3 4 5\nUPDOWN 6 2\nNUMBER 2 0 1 5 9 1\n");
    std::vector<std::uint8_t> truncated = good;
    truncated.resize(good.size() - 3);  // the numeric record's payload runs past the end
    std::vector<std::uint8_t> otherFirst = good;
    otherFirst[4] = 0x02;  // first record a radio group
    // A bad record is dropped without harm to the ones after it: the radio group with member 9 of
    // 3 goes, the up-down behind it stays. Numeric and owner records make no link, which is why
    // the whole table has 2 and the owner table 0. If the first record isn't the count, nothing at
    // all is loaded.
    const Case cases[] = {
        {"whole", good, 6, 2},
        {"truncated", truncated, 6, 2},
        {"first record not the count", otherFirst, 0, 0},
        {"member beyond the count", encoded("CONTROLS 3\nRADIO 2 9\nUPDOWN 3 1\n"), 3, 1},
        {"control number 0", encoded("CONTROLS 3\nMENUCOMBO 0 1 150\nCOLOURPAIR 2 3\n"), 3, 1},
        {"owner beyond the count", encoded("CONTROLS 2\nOWNER 7 1 2\nOWNER 1 2 9\n"), 2, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case& c : cases) {
        DialogLinkTable t;
        parseDialogLinks(c.bytes, t);
        EXPECT_EQ(t.controlCount(), c.controls) << c.name;
        EXPECT_EQ(static_cast<int>(t.links.size()), c.links) << c.name;
    }
    DialogLinkTable t;
    // Controls are numbered from 1 and their items from 101: the group RADIO 3 4 5 has the value
    // 103, and the up-down on control 6 points to item 102. The field's value 5 is the fourth
    // number of its NUMBER line.
    parseDialogLinks(good, t);
    EXPECT_EQ(t.links[0].kind, kRadioGroupLink);
    EXPECT_EQ(t.links[0].value, 103);
    EXPECT_EQ(t.entry(6)->linkValue, 102);
    ASSERT_TRUE(t.entry(2)->fieldSpec);
    EXPECT_EQ(t.entry(2)->fieldSpec->value, 5);

    DialogLinkTable owners;
    // Member 9 is out of range but doesn't void the record: control 2 still gets its owner.
    parseDialogLinks(encoded("CONTROLS 2\nOWNER 1 2 9\n"), owners);
    EXPECT_EQ(owners.entry(2)->owner, 1);
}

// Random tables: every link and entry the loader makes stays within the
// table (the sanitizer build watches the reads).
TEST(DialogLinks, RandomTablesStayWithinTheirControls) {
    // A fixed seed gives the same tables in every run, so a failing round can be repeated.
    std::mt19937 random(65);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 199, so empty tables and ones too short for a head occur too.
        std::vector<std::uint8_t> bytes(random() % 200);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // Every second round gets a plausible head, since purely random bytes would mostly be
        // turned down at the first record and never reach the others. The size is checked because
        // byte 9 is written.
        if (bytes.size() >= 10 && round % 2 == 0) {
            bytes[4] = 0x04;  // mostly valid heads
            bytes[5] = 0x00;
            bytes[6] = 0x00;
            bytes[7] = 0x02;
            bytes[9] = static_cast<std::uint8_t>(random() % 4);
        }
        DialogLinkTable t;
        parseDialogLinks(bytes, t);
        for (const DialogControlEntry& e : t.entries) {
            EXPECT_LE(e.linkNumber, static_cast<int>(t.links.size()));
            EXPECT_LE(e.owner, t.controlCount());
        }
        for (const DialogLink& l : t.links)
            if (l.kind == LinkRecord::MenuCombo || l.kind == LinkRecord::UpDown) {
                // Here the value is a control number, held to 1 up to the count, and not an item
                // id.
                EXPECT_GE(l.value, 1);
                EXPECT_LE(l.value, t.controlCount());
            }
    }
}

TEST(DialogLinks, TheTextFormRefusesWhatItCannotEncode) {
    std::vector<unsigned char> out;
    // In order: no count first, too few numbers, an unknown word, a count too large, a fraction in
    // a field without FIXED, and no text at all.
    for (const char* bad : {"RADIO 1 2\n", "CONTROLS 3\nNUMBER 1 FIXED 0 1\n", "CONTROLS 3\nSOMETHING 1\n",
                            "CONTROLS 70000\n", "CONTROLS 3\nNUMBER 1 0 0 1.5 9 1\n", ""})
        EXPECT_FALSE(linkTableFromText(bad, out)) << bad;
    // The same kind of fraction is taken once FIXED is given. Flags are joined with a bar, and the
    // rest of a line after # is skipped.
    ASSERT_TRUE(linkTableFromText("CONTROLS 3 # count\nNUMBER 2 FIXED|WRAP -1 0.25 9 0.5\n", out));
    const std::vector<unsigned char> expected{2,    0,  0, 1, 4, 0, 0,    2,    3,    0,    4, 3,
                                              0,    20, 0, 2, 0, 3, 0xFF, 0xFF, 0x00, 0x00, 0, 0,
                                              0x40, 0,  0, 9, 0, 0, 0,    0,    0x80, 0};
    EXPECT_EQ(out, expected);
}

TEST(NumericFieldOptions, FlagsSetAndClear) {
    NumericFieldSpec s;
    // The field works on the description it is given and keeps no copy, so the test can read the
    // result from s.flags.
    NumericField f(s);
    f.setFlag(2, true);
    EXPECT_TRUE(f.testFlag(2));
    f.setFlag(0, true);
    // Flag 2 was set before and flag 1 never, so testing 1 shows that flags don't spill into their
    // neighbours.
    EXPECT_TRUE(f.testFlag(0));
    EXPECT_FALSE(f.testFlag(1));
    f.setFlag(0, false);  // clears the whole word, wrap included
    EXPECT_EQ(s.flags, 0);
    f.setFlag(3, true);
    EXPECT_TRUE(f.testFlag(3));
    EXPECT_FALSE(f.testFlag(7));
}

// A length field switched to millimetres keeps 1000 m as a million: no cap.
TEST_F(DialogFixtureTest, LengthFieldsInMillimetresHoldKilometres) {
    static double maxMm = 0, maxCm = 0, valueMm = 0;
    recorder().onInit = [](int dialog) {
        // An ASSERT in here leaves only the lambda. The statics then stay 0 and the comparisons
        // after run fail.
        NumericFieldSpec s;
        ASSERT_TRUE(getFieldSpec(dialog, 107, &s));
        // The second argument picks the part of the description: 1 is the maximum and 2 the value,
        // as the numbers read back show.
        ASSERT_TRUE(setFieldSpecValue(s, 1, 0, 1000.0));
        ASSERT_TRUE(setFieldSpecValue(s, 2, 0, 750.0));
        EXPECT_FALSE(setFieldSpecValue(s, 1, 1, 1000.0));  // an integer into a fixed-point description
        ASSERT_TRUE(setFieldSpec(dialog, 107, s));
        // Switching the unit converts the field's own description. The copy in metres is put back
        // before the second switch, so that centimetres are computed from 1000 m and not from the
        // million millimetres.
        NumericFieldSpec copy = s;
        setFieldLengthUnit(dialog, 107, 0);
        getNumberFieldSpec(dialog, 107, nullptr, &maxMm, &valueMm, nullptr);
        setFieldSpec(dialog, 107, copy);
        setFieldLengthUnit(dialog, 107, 1);
        getNumberFieldSpec(dialog, 107, nullptr, &maxCm, nullptr, nullptr);
    };
    EXPECT_EQ(run(2, {[] { clickItem(kOkId); }}), kOkId);
    EXPECT_EQ(maxMm, 1000000.0);
    EXPECT_EQ(valueMm, 750000.0);
    EXPECT_EQ(maxCm, 100000.0);
}

// ---- Validators and the dialog decimals ----------------------------------------------

struct ValidatorCase {
    // Serves both for what is expected and for what was seen; typed stays empty in the seen ones.
    std::string typed;
    bool accepted;
    bool present;
    double out;         // NaN: untouched
    std::string field;  // the field afterwards
};

TEST_F(DialogFixtureTest, LengthValidatorTakesCorrectsOrRefusesTypedText) {
    static std::vector<ValidatorCase> cases;
    static std::vector<ValidatorCase> seen;
    constexpr double kDefault = 2.345;
    char shown[32];
    // The text the field would show for the default. Typing exactly this must return 2.345 itself
    // and not the number read back from the text.
    formatLength(kDefault, shown, sizeof shown, 3, -1);
    // Lies outside the range of 0.5 to 100, so finding it afterwards proves that the validator
    // wrote nothing.
    const double untouched = -777.0;
    // Text just under the minimum, by 1e-9, passes as typed. 150 and 0.1 are refused, but the
    // nearest limit is returned and written into the field. An empty field is accepted as not
    // present. Text that gives no usable number brings the default's text back; that includes 300
    // nines, which are not corrected to 100.
    cases = {
        {shown, true, true, kDefault, shown},  // shows only the default: the default exactly
        {"0.499999999", true, true, 0.499999999, "0.499999999"},
        {"150", false, true, 100.0, "100.00"},
        {"0.1", false, true, 0.5, "0.50"},
        {"", true, false, untouched, ""},
        {"abc", false, false, untouched, shown},
        {"1e400", false, false, untouched, shown},
        {std::string(300, '9'), false, false, untouched, shown},
    };
    seen.clear();
    recorder().onInit = [](int dialog) {
        for (const ValidatorCase& c : cases) {
            // The same field serves all cases, so each starts by overwriting what the last one
            // left.
            setItemTextSimple(dialog, 125, c.typed.c_str());
            ValidatorCase s;
            s.out = -777.0;
            s.accepted = validateLengthField(dialog, 25, false, &s.present, 0.5, 100.0, 2.345, &s.out);
            // Large enough for the 300 nines, should the validator leave them standing.
            char text[400] = {};
            getItemText(dialog, 125, text, sizeof text);
            s.field = text;
            seen.push_back(s);
        }
    };
    EXPECT_EQ(run(2, {[] { clickItem(kOkId); }}), kOkId);
    // Must hold before the loop, which indexes seen by the size of cases.
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i].accepted, cases[i].accepted) << i;
        EXPECT_EQ(seen[i].present, cases[i].present) << i;
        EXPECT_EQ(seen[i].out, cases[i].out) << i;
        EXPECT_EQ(seen[i].field, cases[i].field) << i;
    }
}

// A value written in place of typed text stands for its text alone, in its
// field alone, and goes with the dialog: a dialog opened later in the same
// slot knows nothing of it.
TEST_F(DialogFixtureTest, AWrittenValueHoldsForItsTextUntilTheDialogCloses) {
    const int dialog = OpenDialog(kFixtureId, 2);
    ASSERT_NE(dialog, 0);
    rememberWrittenValue(dialog, 125, "0.28", 0.1);
    // A field keeps one written value, so this replaces the first although its text differs; 0.28
    // is no longer known below.
    rememberWrittenValue(dialog, 125, "0.30", 0.2);  // the field's latest
    double value = 0.0;
    EXPECT_TRUE(writtenFieldValue(dialog, 125, "0.30", &value));
    EXPECT_EQ(value, 0.2);
    EXPECT_FALSE(writtenFieldValue(dialog, 125, "0.28", &value));
    // The comparison is by text: 0.3 is the same number as 0.30 but not the same string. The next
    // two lines change only the field and only the dialog.
    EXPECT_FALSE(writtenFieldValue(dialog, 125, "0.3", &value));
    EXPECT_FALSE(writtenFieldValue(dialog, 126, "0.30", &value));
    EXPECT_FALSE(writtenFieldValue(dialog + 1, 125, "0.30", &value));
    EXPECT_EQ(CloseDialog(dialog), 1);
    EXPECT_FALSE(writtenFieldValue(dialog, 125, "0.30", &value));
    // The test means something only if the new dialog gets the same slot, hence the ASSERT on the
    // number.
    ASSERT_EQ(OpenDialog(kFixtureId, 2), dialog);
    EXPECT_FALSE(writtenFieldValue(dialog, 125, "0.30", &value));
    EXPECT_EQ(CloseDialog(dialog), 1);
}

TEST_F(DialogFixtureTest, NumberAngleAndSlopeValidatorsKeepTheirUnits) {
    static double mm = 0, angle = 0, slope = 0, shownSlope = 0;
    // Each flag starts as the opposite of what is expected, so a validator that was never reached
    // fails the test.
    static bool mmOk = false, angleOk = true, slopeOk = false;
    recorder().onInit = [](int dialog) {
        bool present = false;
        setItemTextSimple(dialog, 125, "12.5");  // centimetres
        // The unit 1 is centimetres and the result comes in millimetres: 12.5 gives 125.
        mmOk = validateNumberField(dialog, 25, 1, false, &present, 0, 1000, 10, &mm);
        setItemTextSimple(dialog, 125, "400");
        // 400 is over the limit, so the call reports false but still returns the limit of 360.
        angleOk = validateAngleField(dialog, 25, false, &present, 0, 360, 45, &angle);
        setItemTextSimple(dialog, 125, "100");
        // The slope is typed in percent and returned in degrees: 100 percent rises as far as it
        // runs, which is 45 degrees.
        slopeOk = validateSlopeField(dialog, 25, false, &present, 0, 200, 10, &slope);
        char t[32];
        // The field is given the default's own text, so the validator must return the default
        // exactly. That is why the check at the end is for equality, where the other slope allows
        // a tolerance.
        formatAngle(26.565051177, t, sizeof t, 23, -1, false);
        setItemTextSimple(dialog, 125, t);
        validateSlopeField(dialog, 25, false, &present, 0, 200, 26.565051177, &shownSlope);
    };
    EXPECT_EQ(run(2, {[] { clickItem(kOkId); }}), kOkId);
    EXPECT_TRUE(mmOk);
    EXPECT_NEAR(mm, 125.0, 1e-9);
    EXPECT_FALSE(angleOk);
    EXPECT_EQ(angle, 360.0);
    EXPECT_TRUE(slopeOk);
    EXPECT_NEAR(slope, 45.0, 1e-9);
    EXPECT_EQ(shownSlope, 26.565051177);
}

TEST_F(DialogFixtureTest, DialogsShowTheDialogDecimalsAndTheDocumentGetsItsOwnBack) {
    // With no current document the choices fall back to the defaults.
    EXPECT_EQ(currentDocumentUnitChoices().lengthDecimals, UnitChoices{}.lengthDecimals);
    enterDialogDecimals();  // no document: nothing happens
    leaveDialogDecimals();

    auto doc = std::make_unique<DocumentRecord>();
    doc->settings.unitWords[0] = 3;
    doc->settings.unitWords[2] = 3;
    doc->settings.unitWords[3] = 3;
    // One decimal in dialogs against the document's three: 1.23456 shows as 1.2 while the dialog
    // is open and as 1.235 after it.
    doc->dialogDecimals = 1;
    currentDocument = doc.get();
    static std::string inDialog;
    recorder().onInit = [](int) {
        char t[32];
        formatLength(1.23456, t, sizeof t, currentDocumentUnitChoices().lengthUnitType, -1);
        inDialog = t;
    };
    {
        // The script must exist before the call, which opens, runs and closes the dialog and
        // returns only when it is done. The block ends the script before the text is formatted
        // again.
        dialog_test::ModalScript script({[] { clickItem(kOkId); }});
        EXPECT_EQ(runItemSettingsDialog(kFixtureId, 2, recordingProc, nullptr, nullptr), kOkId);
    }
    char after[32];
    formatLength(1.23456, after, sizeof after, 3, -1);
    // Cleared before the checks and before doc goes out of scope, so the global never points to a
    // destroyed record.
    currentDocument = nullptr;
    EXPECT_EQ(inDialog, "1.2");
    EXPECT_STREQ(after, "1.235");
    EXPECT_EQ(doc->settings.unitWords[3], 3);
}

}  // namespace
