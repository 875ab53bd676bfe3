// Input-bar helpers, the template menu state and the save question.
#include "app/input_bar_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/alerts.h"

namespace {

// Checks the input-bar helpers by comparing their results with tables of literals. The menu tests
// fill a ViewMenuInputs, let computeViewMenuState work out a new state and hand the expected rows
// to expectCommands. The save question runs against small service functions that record their
// calls in one shared object, which has to be reset before each row. Tests that change program
// globals, such as the decimal character or the field labels, put them back at the end, since
// later tests read the same globals.
struct Expect {
    int command;
    int enable;
    int check;
    int textId;
};

// Compares just the commands listed, so a command left out of the rows goes unchecked. A missing
// command ends this helper through ASSERT_NE, but the calling test carries on after it.
void expectCommands(const ViewMenuState& s, std::initializer_list<Expect> rows) {
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.command);
        const MenuCommandState* c = s.find(e.command);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->enable, e.enable);
        EXPECT_EQ(c->check, e.check);
        EXPECT_EQ(c->textId, e.textId);
    }
}

}  // namespace

TEST(ViewMenuState, WithoutTemplate) {
    ViewMenuInputs in;
    in.templatePresent = 0;
    in.planView = true;
    ViewMenuState s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, -1);
    expectCommands(s, {{519, 0, -1, 3016},
                       {518, 0, 0, 0},
                       {515, 0, -1, 0},
                       {516, 0, -1, 0},
                       {517, 0, -1, 0},
                       {203, 1, -1, 0},
                       {206, -1, -1, 0},
                       {207, -1, -1, 0}});
    // With no template, 203 still follows the view: enable is 1 in the plan view and 0 outside it.
    in.planView = false;
    s = computeViewMenuState(in);
    expectCommands(s, {{203, 0, -1, 0}});
}

TEST(ViewMenuState, ShownUnlockedTemplateWhileTracingGreysSave) {
    ViewMenuInputs in;
    in.templatePresent = 1;
    in.templateShown = true;
    in.templateLockState = 1;
    in.planView = true;
    // Saving is blocked by three inputs together: template shown, lock state 1 and the tracing
    // tool current. Autosave then drops to 0 along with 206 and 207.
    in.autoContourToolCurrent = true;
    ViewMenuState s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, 0);
    expectCommands(s, {{206, 0, -1, 0},
                       {207, 0, -1, 0},
                       {519, 0, -1, 3017},
                       {518, 0, 0, 0},
                       {203, 0, -1, 0},
                       {515, 0, -1, 0},
                       {516, 0, -1, 0},
                       {517, 0, -1, 0}});

    // Locking the template allows saving again.
    in.templateLockState = 2;
    // The state is a plain result of the inputs, so it has to be computed again after a change.
    // Lock state 2 turns the check of 518 to 1 while its enable stays 0, because the tracing tool
    // is still current.
    s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, 1);
    expectCommands(s, {{206, 1, -1, 0}, {207, 1, -1, 0}, {518, 0, 1, 0}});
}

TEST(ViewMenuState, ShownTemplateWithoutTheTracingTool) {
    ViewMenuInputs in;
    in.templatePresent = 1;
    in.templateShown = true;
    in.templateLockState = 1;
    in.planView = true;
    ViewMenuState s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, 1);
    expectCommands(s, {{206, 1, -1, 0},
                       {207, 1, -1, 0},
                       {519, 1, -1, 3017},
                       {518, 1, 0, 0},
                       {203, 1, -1, 0},
                       {515, 1, -1, 0},
                       {516, 1, -1, 0},
                       {517, 1, -1, 0}});
    // Lock state 2 greys 515 to 517 but leaves 518 enabled with its check set, so the lock item
    // itself stays usable.
    in.templateLockState = 2;
    s = computeViewMenuState(in);
    expectCommands(s, {{518, 1, 1, 0}, {515, 0, -1, 0}, {516, 0, -1, 0}, {517, 0, -1, 0}});
}

TEST(ViewMenuState, HiddenTemplateOrOtherView) {
    ViewMenuInputs in;
    in.templatePresent = 1;
    in.templateShown = false;
    in.templateLockState = 1;
    in.planView = true;
    in.autoContourToolCurrent = true;  // hidden: saving stays allowed
    ViewMenuState s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, 1);
    expectCommands(s, {{206, 1, -1, 0}, {519, 1, -1, 3016}, {518, 0, 0, 0}, {515, 0, -1, 0}, {203, -1, -1, 0}});

    // The tracing tool and lock state 1 carry over from the first half, so showing the template
    // brings autosave back to 0. Outside the plan view 519 is greyed and carries text id 0, where
    // the plan view gives it 3016 or 3017.
    in.templateShown = true;
    in.planView = false;
    s = computeViewMenuState(in);
    EXPECT_EQ(s.autosave, 0);
    expectCommands(s, {{206, 0, -1, 0}, {519, 0, -1, 0}, {203, 0, -1, 0}, {518, 0, 0, 0}, {517, 0, -1, 0}});
}

namespace {

// The start values double as "not called": askedButtons -1, askedText 0 and both counters 0.
struct SaveFake {
    int answer = 0;
    bool saveResult = false;
    int askedButtons = -1;
    int askedText = 0;
    int saves = 0;
    bool savedUntitled = false;
    int closes = 0;
};
// The service functions capture nothing, so this one object is their only way to take an answer in
// and to report calls back.
SaveFake fake;

SaveQuestionServices fakeServices() {
    SaveQuestionServices s;
    s.ask = [](int buttons, int id) {
        fake.askedButtons = buttons;
        fake.askedText = id;
        return fake.answer;
    };
    s.save = [](bool untitled) {
        ++fake.saves;
        fake.savedUntitled = untitled;
        return fake.saveResult;
    };
    s.close = [] { ++fake.closes; };
    return s;
}

}  // namespace

// Change states 0 and 3 close at once, while 1 and 2 ask first, with text 8055 for an untitled
// document and 8009 otherwise. Result 3 marks a cancel or a failed save, and neither of them
// closes the document.
TEST(AskSaveChanges, Table) {
    struct Row {
        int changeState;
        bool untitled;
        int answer;
        bool saveResult;
        int result;
        int asked;  // text id asked, 0 none
        int saves;
        int closes;
    };
    const Row rows[] = {
        {3, false, kAnswerYes, true, 0, 0, 0, 1},  // clean: closed without a question
        {0, false, kAnswerYes, true, 0, 0, 0, 1},
        {1, false, kAnswerNo, true, 0, 8009, 0, 1},  // No: closed without saving
        {2, true, kAnswerNo, true, 0, 8055, 0, 1},
        {1, false, kAnswerYes, true, 0, 8009, 1, 1},  // saved, then closed
        {1, true, kAnswerYes, false, 3, 8055, 1, 0},  // failed save: stays open, stops a quit
        {2, false, kAnswerCancel, true, 3, 8009, 0, 0},
        {1, false, kAnswerOk, true, 0, 8009, 0, 0},  // any other answer: nothing closes
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.changeState) + " " + std::to_string(r.answer));
        // Resetting comes before the answers are set; otherwise the counters would add up from row
        // to row and the answers would be wiped.
        fake = SaveFake{};
        fake.answer = r.answer;
        fake.saveResult = r.saveResult;
        EXPECT_EQ(askSaveChanges(1, r.changeState, r.untitled, fakeServices()), r.result);
        EXPECT_EQ(fake.askedText, r.asked);
        if (r.asked) {
            EXPECT_EQ(fake.askedButtons, 1);
        }
        EXPECT_EQ(fake.saves, r.saves);
        // savedUntitled keeps its start value false when no save ran, so it is compared only after
        // a save.
        if (r.saves) {
            EXPECT_EQ(fake.savedUntitled, r.untitled);
        }
        EXPECT_EQ(fake.closes, r.closes);
    }
}

TEST(IsNumericInputChar, MetricAndImperial) {
    // With the metric argument false, the foot and inch marks, the space and the slash count as
    // numeric input. The next loop sends the same four characters with metric true and expects
    // them refused.
    const char* feetInch = "5'6\" 1/2";
    for (const char* p = feetInch; *p; ++p) {
        SCOPED_TRACE(*p);
        EXPECT_TRUE(isNumericInputChar(*p, false, kFieldX, 0));
    }
    for (char c : std::string("'\" /")) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(isNumericInputChar(c, true, kFieldX, 0));
    }
    for (char c : std::string("-+0123456789.")) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(isNumericInputChar(c, true, kFieldX, 0));
    }
    // Both e and E are refused, so an exponent such as 1e5 cannot be typed. The E is refused here
    // although it is also a compass letter, because this is the X field.
    for (char c : std::string(",eEaxN\t")) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(isNumericInputChar(c, true, kFieldX, 0));
    }
    // Zero needs its own case: a search through a C string would match the terminator and accept
    // it.
    EXPECT_FALSE(isNumericInputChar(0, false, kFieldX, 0));
}

TEST(IsNumericInputChar, DecimalCharacterOnly) {
    char saved = decimalCharacter;
    decimalCharacter = ',';
    EXPECT_TRUE(isNumericInputChar(',', true, kFieldX, 0));
    EXPECT_FALSE(isNumericInputChar('.', true, kFieldX, 0));
    // A decimal character above 127, passed as a signed char or as its byte value.
    decimalCharacter = '\xB7';
    // Widened to int, the signed char is -73 and the byte value is 183. Both have to match the
    // same decimal character.
    EXPECT_TRUE(isNumericInputChar(static_cast<signed char>('\xB7'), true, kFieldX, 0));
    EXPECT_TRUE(isNumericInputChar(0xB7, true, kFieldX, 0));
    EXPECT_FALSE(isNumericInputChar(',', true, kFieldX, 0));
    decimalCharacter = saved;
}

// Two conditions must hold together: the angle field and 5 as the last argument. The loop breaks
// one of them at a time.
TEST(IsNumericInputChar, CompassLettersOnlyInTheBearingAngleField) {
    for (char c : std::string("NSEW")) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(isNumericInputChar(c, true, kFieldAngle, 5));
        EXPECT_FALSE(isNumericInputChar(c, true, kFieldAngle, 0));
        EXPECT_FALSE(isNumericInputChar(c, true, kFieldX, 5));
    }
    EXPECT_FALSE(isNumericInputChar('n', true, kFieldAngle, 5));  // case counts
}

TEST(FirstNonBlank, Table) {
    EXPECT_EQ(firstNonBlank("  x"), 'x');
    EXPECT_EQ(firstNonBlank("y"), 'y');
    EXPECT_EQ(firstNonBlank("   "), '\0');
    EXPECT_EQ(firstNonBlank(""), '\0');
    EXPECT_EQ(firstNonBlank(nullptr), '\0');
    EXPECT_EQ(firstNonBlank(" \tz"), '\t');  // only the space is a blank
}

TEST(LoadUnitLabels, FieldKeysInUpperCaseAndCompassLetters) {
    // Must have the same 5 by 5 layout as inputFieldLabels, since both copies move sizeof
    // savedLabels, 25 bytes. The "?" written afterwards makes sure that the keys found later come
    // from loadUnitLabels.
    char savedLabels[5][5];
    std::memcpy(savedLabels, inputFieldLabels, sizeof savedLabels);
    for (auto& label : inputFieldLabels) std::strcpy(label, "?");
    std::strcpy(compassNorth, "?");
    loadUnitLabels();
    const char keys[5] = {'X', 'Y', 'Z', 'R', 'A'};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(firstNonBlank(inputFieldLabels[i]), keys[i]) << i;
    EXPECT_STREQ(compassNorth, "N");
    EXPECT_STREQ(compassSouth, "S");
    EXPECT_STREQ(compassEast, "E");
    EXPECT_STREQ(compassWest, "W");
    std::memcpy(inputFieldLabels, savedLabels, sizeof savedLabels);
    std::strcpy(compassNorth, "N");
}
