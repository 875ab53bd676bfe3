// The coordinate input bar: typed values and their combination with the
// locks, typing steps, lock toggling, the keys, the buttons and the layout.
#include <cmath>
#include <functional>
#include <string>

#include "input_bar_fixture.h"
#include "app/input_bar_helpers.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr double kTol = 1e-6;

// ---- Combining typed values with the framed field ---------------------------------

struct CombineCase {
    const char* name;
    std::function<void(ToolInputState&)> setup;
    int typedField;
    const char* text;
    double x, y;  // the resulting cursor point
    double a;     // value a afterwards
    int lockX, lockY;
    const char* aShown = nullptr;  // the a field's text when the bar turned a
};

class CombineTest : public InputBarTest, public ::testing::WithParamInterface<CombineCase> {};

TEST_P(CombineTest, TypedValueMeetsTheFramedField) {
    const CombineCase& c = GetParam();
    ToolInputState& s = state();
    c.setup(s);
    type(c.typedField, c.text);
    // The field's hot key again takes the text over, combines and ends typing.
    bar_->selectFieldByKey(c.typedField);

    EXPECT_NEAR(s.cursorPoint.x, c.x, kTol);
    EXPECT_NEAR(s.cursorPoint.y, c.y, kTol);
    EXPECT_NEAR(s.constrainedPoint.x, c.x, kTol);
    EXPECT_NEAR(s.valueA, c.a, kTol);
    EXPECT_EQ(s.lockX, c.lockX);
    EXPECT_EQ(s.lockY, c.lockY);
    EXPECT_EQ(s.typingField, kNoTypingField);
    if (c.aShown) {
        EXPECT_EQ(fieldText(kTypingFieldA), c.aShown);
    }
    ASSERT_FALSE(routed().empty());
    EXPECT_EQ(routed().back(), 9);  // the typed point goes to the tool
}

const CombineCase kCombineCases[] = {
    {"XLockedAtMinus3A30TurnsTo210",
     [](ToolInputState& s) {
         s.lockX = 1;
         s.valueX = -3;
         s.valueY = 1;
     },
     kTypingFieldA, "30", -3, std::tan(210 * kDeg) * -3, 210, 1, 0, "210.00"},
    {"XLockedA90DropsTheLock",
     [](ToolInputState& s) {
         s.lockX = 1;
         s.valueX = 5;
         s.valueY = 0;
     },
     kTypingFieldA, "90", 0, 5, 90, 0, 0},
    {"XLockedPositiveA120TurnsTo300",
     [](ToolInputState& s) {
         s.lockX = 1;
         s.valueX = 2;
     },
     kTypingFieldA, "120", 2, std::tan(300 * kDeg) * 2, 300, 1, 0, "300.00"},
    {"YLockedA300TurnsTo120",
     [](ToolInputState& s) {
         s.lockY = 1;
         s.valueY = 2;
     },
     kTypingFieldA, "300", 2 / std::tan(120 * kDeg), 2, 120, 0, 1, "120.00"},
    {"YLockedA0DropsTheLock",
     [](ToolInputState& s) {
         s.lockY = 1;
         s.valueX = 4;
         s.valueY = 3;
     },
     kTypingFieldA, "0", 5, 0, 0, 0, 0},
    {"AFramedXTypedGivesYAlongTheAngle",
     [](ToolInputState& s) {
         s.lockA = 1;
         s.valueA = 45;
     },
     kTypingFieldX, "3", 3, 3, 45, 0, 0},
    {"AFramedVerticalYTypedGivesXZero",
     [](ToolInputState& s) {
         s.lockA = 1;
         s.valueA = 90;
         s.valueX = 7;
     },
     kTypingFieldY, "4", 0, 4, 90, 0, 0},
    {"RelativeXAddsTheReferencePoint",
     [](ToolInputState& s) {
         s.relativeMode = 1;
         s.referencePoint = {10, 20};
         s.valueY = 1;
     },
     kTypingFieldX, "2", 12, 21, std::atan2(21, 12) / kDeg, 0, 0},
    {"PolarRelativeRAndA",
     [](ToolInputState& s) {
         s.polarRelativeMode = 1;
         s.referencePoint = {1, 1};
         s.valueA = 90;
     },
     kTypingFieldR, "2", 1, 3, 90, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CombineTest, ::testing::ValuesIn(kCombineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputBarTest, NegativeFramedRadiusTurnsTheAngle) {
    ToolInputState& s = state();
    s.polarRelativeMode = 1;
    s.valueA = 45;
    type(kTypingFieldR, "-2");
    bar_->commitActiveField();
    EXPECT_DOUBLE_EQ(s.valueR, -2);
    s.lockR = 1;  // r framed while its typed value stands
    bar_->resolveTypedPoint();
    EXPECT_NEAR(s.valueA, 225, kTol);
    EXPECT_NEAR(s.cursorPoint.x, 2 * std::cos(225 * kDeg), kTol);
    EXPECT_NEAR(s.cursorPoint.y, 2 * std::sin(225 * kDeg), kTol);
    EXPECT_EQ(fieldText(kTypingFieldA), "225.00");
}

TEST_F(InputBarTest, RAndAWithoutPolarModeMeasureFromTheUserOrigin) {
    ToolInputState& s = state();
    doc_->shift[0] = 100;  // user coordinates are world + (100, 0)
    s.valueX = -97;        // shown x: 3
    s.valueY = 4;
    type(kTypingFieldR, "10");
    bar_->commitActiveField();
    // The shown point (3, 4) moved to distance 10 along its direction is
    // (6, 8) in user and (-94, 8) in world coordinates.
    EXPECT_NEAR(s.valueR, std::hypot(-94, 8), kTol);
    EXPECT_NEAR(s.valueA, std::atan2(8, -94) / kDeg, kTol);
    bar_->showField(kTypingFieldX, true);
    EXPECT_EQ(fieldText(kTypingFieldX), "3.00");
}

// ---- Typing ------------------------------------------------------------------------------

TEST_F(InputBarTest, TwelveThenPlusAddsTwelveToTheValue) {
    ToolInputState& s = state();
    s.valueX = 5;
    bar_->showAllFields();
    type(kTypingFieldX, "12");
    EXPECT_EQ(fieldText(kTypingFieldX), "12");
    bar_->handleKey('+', 0);
    EXPECT_DOUBLE_EQ(s.valueX, 17);
    EXPECT_EQ(fieldText(kTypingFieldX), "17.00");
    int start = 0, end = 0;
    EXPECT_TRUE(field(kTypingFieldX).getSelection(&start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(routed().back(), 9);
    // The sum is selected from its start: a minus now starts a new number.
    bar_->handleKey('-', 0);
    EXPECT_EQ(fieldText(kTypingFieldX), "-");
    EXPECT_DOUBLE_EQ(s.valueX, 17);
}

TEST_F(InputBarTest, SignsAndDecimalCharactersWhereTheyBelong) {
    ToolInputState& s = state();
    s.valueZ = 8;
    bar_->showAllFields();
    // The whole text is selected when typing starts: a sign replaces it.
    type(kTypingFieldZ, "-");
    EXPECT_EQ(fieldText(kTypingFieldZ), "-");
    type(kTypingFieldZ, "");
    bar_->handleKey('1', 0);
    bar_->handleKey('.', 0);
    bar_->handleKey('5', 0);
    desktop::clearBeepLog();
    bar_->handleKey('.', 0);  // a second decimal point is refused
    EXPECT_EQ(fieldText(kTypingFieldZ), "1.5");
    ASSERT_EQ(desktop::beepLog().size(), 1u);
    EXPECT_EQ(desktop::beepLog()[0].duration, 300u);
    // A sign in the middle of the text is refused too.
    field(kTypingFieldZ).setSelection(1, 1);
    bar_->handleKey('+', 0);
    EXPECT_EQ(fieldText(kTypingFieldZ), "1.5");
    EXPECT_EQ(desktop::beepLog().size(), 2u);
    EXPECT_DOUBLE_EQ(s.valueZ, 8);
}

TEST_F(InputBarTest, StartingToTypeRemovesContradictingLocks) {
    struct Case {
        int field;
        double a;
        std::int32_t lockX, lockY, lockR, lockA;  // before
        std::int32_t keepX, keepY, keepR, keepA;  // after
    };
    const Case cases[] = {
        {kTypingFieldX, 0, 0, 0, 1, 0, 0, 0, 0, 0},    // x ends an r lock
        {kTypingFieldX, 90, 0, 0, 0, 1, 0, 0, 0, 0},   // x with a vertical angle
        {kTypingFieldX, 45, 0, 0, 0, 1, 0, 0, 0, 1},   // a slanted angle stays
        {kTypingFieldY, 180, 0, 0, 0, 1, 0, 0, 0, 0},  // y with a horizontal angle
        {kTypingFieldR, 0, 1, 0, 0, 0, 0, 0, 0, 0},    // r ends an x lock
        {kTypingFieldA, 0, 1, 0, 0, 1, 1, 0, 0, 0},    // its own lock goes
    };
    for (const Case& c : cases) {
        ToolInputState& s = state();
        s.lockX = c.lockX;
        s.lockY = c.lockY;
        s.lockR = c.lockR;
        s.lockA = c.lockA;
        s.valueA = c.a;
        bar_->activateField(c.field);
        EXPECT_EQ(s.typingField, c.field);
        EXPECT_EQ(s.lockX, c.keepX) << c.field << " " << c.a;
        EXPECT_EQ(s.lockY, c.keepY) << c.field << " " << c.a;
        EXPECT_EQ(s.lockR, c.keepR) << c.field << " " << c.a;
        EXPECT_EQ(s.lockA, c.keepA) << c.field << " " << c.a;
        bar_->returnFocusToView();
    }
}

TEST_F(InputBarTest, HotKeysStartAndEndTyping) {
    ToolInputState& s = state();
    bar_->handleKey('x', 0);
    EXPECT_EQ(s.typingField, kTypingFieldX);
    bar_->handleKey('7', 0);
    // Another field's hot key takes the typed value over first.
    bar_->handleKey('Y', kKeyModShift);
    EXPECT_EQ(s.typingField, kTypingFieldY);
    EXPECT_DOUBLE_EQ(s.valueX, 7);
    EXPECT_EQ(routed(), std::vector<int>{9});
    bar_->handleKey('y', 0);
    EXPECT_EQ(s.typingField, kNoTypingField);
    // With Ctrl held a letter is no hot key.
    bar_->handleKey('x', kKeyModCtrl);
    EXPECT_EQ(s.typingField, kNoTypingField);
}

// A level the tool offers in the z field: its hot key starts typing there
// (z95 types 95), and only once something was typed does it end typing.
TEST_F(InputBarTest, TheHotKeyOfAnOfferedFieldTypesIntoIt) {
    ToolInputState& s = state();
    s.valueZ = 12;
    bar_->showAllFields();
    bar_->offerField(kTypingFieldZ);
    ASSERT_EQ(s.typingField, kTypingFieldZ);
    bar_->handleKey('z', 0);
    EXPECT_EQ(s.typingField, kTypingFieldZ);
    EXPECT_TRUE(routed().empty());
    bar_->handleKey('9', 0);
    bar_->handleKey('5', 0);
    bar_->handleKey('z', 0);
    EXPECT_EQ(s.typingField, kNoTypingField);
    EXPECT_DOUBLE_EQ(s.valueZ, 95);
    EXPECT_EQ(s.typedZHeld, 1);
    // A field the user chose is no offer: its hot key ends typing at once.
    bar_->handleKey('z', 0);
    bar_->handleKey('z', 0);
    EXPECT_EQ(s.typingField, kNoTypingField);
}

// Backspace and the arrow keys edit the offered field as typing does: its hot
// key then ends typing.
TEST_F(InputBarTest, EditingKeysTakeUpAnOfferedField) {
    const struct {
        const char* name;
        int key;
    } keys[] = {{"backspace", 8}, {"left arrow", 28}, {"down arrow", 31}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ToolInputState& s = state();
        bar_->showAllFields();
        bar_->offerField(kTypingFieldZ);
        ASSERT_EQ(s.typingField, kTypingFieldZ);
        bar_->handleKey(k.key, 0);
        EXPECT_EQ(s.typingField, kTypingFieldZ);
        bar_->handleKey('z', 0);
        EXPECT_EQ(s.typingField, kNoTypingField);
    }
}

// ---- Locks -------------------------------------------------------------------------

TEST_F(InputBarTest, AltHotKeyOfRSwitchesPolarModeForTheLock) {
    ToolInputState& s = state();
    bar_->handleKey('R', kKeyModAlt);
    EXPECT_EQ(s.lockR, 1);
    EXPECT_EQ(s.polarRelativeMode, 1);
    EXPECT_EQ(bar_->childValue(kBarPolarButton), 1);
    bar_->handleKey('R', kKeyModAlt);
    EXPECT_EQ(s.lockR, 0);
    EXPECT_EQ(s.polarRelativeMode, 0);
    EXPECT_EQ(bar_->childValue(kBarPolarButton), 0);
    // Locking x while r was locked restores the remembered mode too.
    bar_->handleKey('R', kKeyModAlt);
    bar_->handleKey('X', kKeyModAlt);
    EXPECT_EQ(s.lockX, 1);
    EXPECT_EQ(s.lockR, 0);
    EXPECT_EQ(s.polarRelativeMode, 0);
}

TEST_F(InputBarTest, LockTogglingByToolClass) {
    ToolInputState& s = state();
    // Class 0: one lock at a time, z included.
    s.currentTool = 90;
    bar_->toggleLock(kTypingFieldZ, false);
    bar_->toggleLock(kTypingFieldX, false);
    EXPECT_EQ(s.lockX, 1);
    EXPECT_EQ(s.lockZ, 0);
    bar_->toggleLock(kTypingFieldX, false);
    EXPECT_EQ(s.lockX, 0);
    // A height-taking tool keeps z beside one of x, y, r, a.
    s.currentTool = 804;
    bar_->toggleLock(kTypingFieldZ, false);
    bar_->toggleLock(kTypingFieldY, false);
    bar_->toggleLock(kTypingFieldA, false);
    EXPECT_EQ(s.lockZ, 1);
    EXPECT_EQ(s.lockY, 0);
    EXPECT_EQ(s.lockA, 1);
    EXPECT_EQ(bar_->framedField(), kTypingFieldA);
    bar_->toggleLock(kAllFields, false);
    EXPECT_EQ(s.lockX + s.lockY + s.lockZ + s.lockR + s.lockA, 0);
}

TEST_F(InputBarTest, LockingTheTypedFieldTakesItsTextAndEndsTyping) {
    ToolInputState& s = state();
    type(kTypingFieldX, "4");
    bar_->toggleLock(kTypingFieldX, true);
    EXPECT_DOUBLE_EQ(s.valueX, 4);
    EXPECT_EQ(s.lockX, 1);
    EXPECT_EQ(s.typingField, kNoTypingField);
    // Locking r while y is typed into ends the typing: the two contradict.
    type(kTypingFieldY, "2");
    bar_->toggleLock(kTypingFieldR, false);
    EXPECT_EQ(s.lockR, 1);
    EXPECT_EQ(s.typingField, kNoTypingField);
}

TEST_F(InputBarTest, ALockIsFramedAroundItsLabel) {
    state().lockY = 1;
    bar_->refresh();
    const std::string path = ::testing::TempDir() + "/input_bar_lock.png";
    ASSERT_TRUE(desktop::saveWindowPng(window_, path, true));
    const auto rows = pil::decodeImage(path);
    ASSERT_EQ(rows.size(), 90u);
    // Label y is 46, 17, 55, 28: its frame runs one pixel outside.
    const desktop::Color black = desktop::rgb(0, 0, 0);
    int top = 0, otherRow = 0;
    for (int x = 45; x <= 56; ++x) {
        if (rows[16][x] == black) ++top;
        if (rows[0][x] == black) ++otherRow;
    }
    EXPECT_EQ(top, 12);
    EXPECT_EQ(rows[22][45], black);
    EXPECT_EQ(rows[22][56], black);
    EXPECT_LT(otherRow, 12);
}

// ---- Keys and buttons ------------------------------------------------------------

TEST_F(InputBarTest, KeysRouteEnterSpaceAndIgnoreDigitsOutsideFields) {
    bar_->handleKey(13, 0);
    bar_->handleKey(-1, 0);
    bar_->handleKey(32, 0);
    bar_->handleKey('5', 0);
    EXPECT_EQ(routed(), (std::vector<int>{7, 7, 17}));
}

TEST_F(InputBarTest, OkFinishesAtTheReferencePointAndCancelCancels) {
    ToolInputState& s = state();
    s.referencePoint = {4, 5};
    s.cursorPoint = {9, 9};
    bar_->notify(kBarOkButton, kNotifyClickTaken);
    EXPECT_EQ(s.cursorPoint.x, 4);
    EXPECT_EQ(s.cursorPoint.y, 5);
    bar_->notify(kBarCancelButton, kNotifyClickTaken);
    EXPECT_EQ(routed(), (std::vector<int>{6, 5}));
    bar_->enableOk();
    EXPECT_EQ(s.okEnabled, 1);
    EXPECT_TRUE(bar_->isChildEnabled(kBarOkButton));
    bar_->disableCancel();
    EXPECT_EQ(s.cancelEnabled, 0);
    EXPECT_FALSE(bar_->isChildEnabled(kBarCancelButton));
}

TEST_F(InputBarTest, RelativeModesShowTheirMarkersAndRoute) {
    ToolInputState& s = state();
    // A press shows the markers of the coming state; an abandoned one puts
    // them back.
    EXPECT_TRUE(bar_->notify(kBarRelativeButton, kNotifyBeforeClick));
    EXPECT_TRUE(bar_->findChild(kBarMarkerX)->visible);
    bar_->notify(kBarRelativeButton, kNotifyTrackedOutside);
    EXPECT_FALSE(bar_->findChild(kBarMarkerX)->visible);
    EXPECT_EQ(s.relativeMode, 0);
    EXPECT_TRUE(routed().empty());

    bar_->setChildValue(kBarRelativeButton, 1);
    bar_->notify(kBarRelativeButton, kNotifyClickTaken);
    EXPECT_EQ(s.relativeMode, 1);
    EXPECT_TRUE(bar_->findChild(kBarMarkerX)->visible);
    EXPECT_TRUE(bar_->findChild(kBarMarkerY)->visible);
    EXPECT_FALSE(bar_->findChild(kBarMarkerR)->visible);
    EXPECT_EQ(routed(), (std::vector<int>{13, 14}));

    routed().clear();
    bar_->setChildValue(kBarPolarButton, 1);
    bar_->notify(kBarPolarButton, kNotifyClickTaken);
    EXPECT_EQ(s.rememberedPolarRelativeMode, 1);
    EXPECT_TRUE(bar_->findChild(kBarMarkerR)->visible);
    EXPECT_EQ(routed(), (std::vector<int>{13, 14}));

    // Relative mode off while polar relative mode stays: no marker event.
    routed().clear();
    bar_->setChildValue(kBarRelativeButton, 0);
    bar_->notify(kBarRelativeButton, kNotifyClickTaken);
    EXPECT_EQ(routed(), (std::vector<int>{14}));
    routed().clear();
    bar_->setChildValue(kBarPolarButton, 0);
    bar_->notify(kBarPolarButton, kNotifyClickTaken);
    EXPECT_EQ(routed(), (std::vector<int>{12, 14}));

    bar_->setRelativeMode(true);
    resetToolInput();
    EXPECT_EQ(bar_->childValue(kBarRelativeButton), 0);
    EXPECT_FALSE(bar_->findChild(kBarMarkerX)->visible);
}

TEST_F(InputBarTest, ReadoutButtonsSwitchToTheReadoutTools) {
    ToolInputState& s = state();
    s.currentTool = 90;
    s.toolGroup = 100;
    s.step = 2;
    bar_->setChildValue(kBarReadoutButton1200, 1);
    bar_->notify(kBarReadoutButton1200, kNotifyClickTaken);
    EXPECT_EQ(s.currentTool, 1200);
    EXPECT_EQ(s.toolGroup, 1100);
    EXPECT_EQ(s.step, -1);
    EXPECT_EQ(s.remembered3DStep, 2);
    EXPECT_EQ(s.rememberedTool, 90);
    // Pressing the other one releases the first.
    bar_->setChildValue(kBarReadoutButton1201, 1);
    bar_->notify(kBarReadoutButton1201, kNotifyClickTaken);
    EXPECT_EQ(s.currentTool, 1201);
    EXPECT_EQ(bar_->childValue(kBarReadoutButton1200), 0);
    EXPECT_EQ(s.remembered3DStep, 2);
    // Releasing the running tool's button cancels it.
    s.angleContinuation = 1;
    bar_->setChildValue(kBarReadoutButton1201, 0);
    bar_->notify(kBarReadoutButton1201, kNotifyClickTaken);
    EXPECT_EQ(routed().back(), 5);
    EXPECT_EQ(s.angleContinuation, 0);

    // The platform's release of the mode buttons ends typing in a.
    bar_->setChildValue(kBarReadoutButton1200, 1);
    bar_->activateField(kTypingFieldA);
    releaseInputModeButtons(bar_.get());
    EXPECT_EQ(bar_->childValue(kBarReadoutButton1200), 0);
    EXPECT_EQ(s.typingField, kNoTypingField);
}

TEST_F(InputBarTest, BarHeightFollowsTheViewAndTheSizeButton) {
    EXPECT_EQ(bar_->barHeight(), 90);
    bar_->setChildValue(kBarSizeButton, 0);
    bar_->layoutBar(true);
    EXPECT_EQ(bar_->barHeight(), 52);
    desktop::Rect r{};
    desktop::GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, 52);

    doc_->viewKind = 3;
    bar_->layoutBar(false);
    EXPECT_EQ(bar_->barHeight(), 36);
    EXPECT_EQ(bar_->findChild(kBarPromptLine0)->rect.top, 50 - 52);
    EXPECT_EQ(field(kTypingFieldX).rect.top, 1 - 52);
    doc_->viewKind = 2;
    bar_->setChildValue(kBarSizeButton, 1);
    bar_->layoutBar(false);
    EXPECT_EQ(bar_->findChild(kBarPromptLine0)->rect.top, 50);
    desktop::GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, 90);
}

TEST_F(InputBarTest, ArrowsTurnThe3DViewWithinTheTiltLimits) {
    struct Case {
        double tilt, step;
        int key;
        double expected;
    };
    const Case cases[] = {
        {-9, 3, 30, -9},  // at the limit nothing changes
        {-8, 5, 30, -9},  // a step past the limit stops at it
        {80, 3, 31, 81}, {81, 3, 31, 81}, {10, 3, 31, 13},
    };
    doc_->viewKind = 3;
    for (const Case& c : cases) {
        doc_->tilt = c.tilt;
        doc_->settings.tiltStep = c.step;
        bar_->handleKey(c.key, 0);
        EXPECT_DOUBLE_EQ(doc_->tilt, c.expected) << c.tilt << " " << c.key;
    }
    doc_->azimuth = 359;
    doc_->settings.azimuthStep = 3;
    bar_->handleKey(29, 0);
    EXPECT_DOUBLE_EQ(doc_->azimuth, 2);
    doc_->azimuth = -359;
    bar_->handleKey(28, 0);
    EXPECT_DOUBLE_EQ(doc_->azimuth, -2);
}

}  // namespace
