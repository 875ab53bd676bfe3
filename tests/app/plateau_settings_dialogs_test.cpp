// The plateau dialogs in the running frame under the headless backend,
// driven by keys only: the slants of one plateau edge (1013), opened through
// its launcher, with what OK, Finish and Cancel store and the corrections of
// what the fields refuse.
#include "app/frame_fixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "desktop/beep.h"
#include "ui/plateau_settings_dialogs.h"

namespace {

using Steps = std::vector<std::function<void()>>;

constexpr dt::BeepRecord kCorrectionBeep{700, 150};
constexpr double kPi = 3.14159265359;

// The angle of a percent slope, in degrees.
double slopeAngle(double percent) { return std::atan(percent / 100.0) * 180.0 / kPi; }

std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(dt::GetActiveWindow(), id, text, sizeof text);
    return text;
}

void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// ---- the slants of one edge (1013) -----------------------------------------------

constexpr int kFinishUp = 108;
constexpr int kFinishDown = 109;
constexpr int kFinishButton = 103;

class EdgeSlantsDialogTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        currentDocument->plateauFinishSlantUp = 45.0;              // 100 %
        currentDocument->plateauFinishSlantDown = slopeAngle(50);  // 50 %
        dt::clearBeepLog();
    }
    // Runs the dialog through its launcher with the steps, one per tick.
    static int run(Steps steps) {
        dialog_test::ModalScript script(std::move(steps));
        const int answer = runPlateauFinishDialog();
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
        return answer;
    }
};

TEST_F(EdgeSlantsDialogTest, Dialog1013_ShowsTheDocumentsSlantsInPercentAndCancelKeepsThem) {
    std::string up, down, finish;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kFinishUp, "300");
    steps.push_back([&] {
        down = fieldText(kFinishDown);
        finish = fieldText(kFinishButton);
        pressEsc();
    });
    // The text before typing: read on the first tick.
    steps.insert(steps.begin(), [&] { up = fieldText(kFinishUp); });
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Cancel);
    EXPECT_EQ(up, "100.00");
    EXPECT_EQ(down, "50.00");
    EXPECT_EQ(finish, "Finish");
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantUp, 45.0);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
    EXPECT_TRUE(dt::beepLog().empty());
}

// What the keys typed into the two fields, how the dialog was left, and what
// the document holds afterwards.
struct EdgeSlantsCase {
    const char* name;
    const char* up;    // typed into the slant-up field; nullptr: left alone
    const char* down;  // the same for the slant-down field
    bool finish;       // left with Finish, else OK
    int answer;
    double upPercent;  // the document's slants afterwards
    double downPercent;
};

class EdgeSlantsKeysTest : public EdgeSlantsDialogTest, public ::testing::WithParamInterface<EdgeSlantsCase> {};

TEST_P(EdgeSlantsKeysTest, Dialog1013_StoresTheTypedSlants) {
    const EdgeSlantsCase& c = GetParam();
    Steps steps;
    if (c.up) dialog_test::typeIntoEdit(steps, kFinishUp, c.up);
    if (c.down) dialog_test::typeIntoEdit(steps, kFinishDown, c.down);
    if (c.finish) {
        dialog_test::tabTo(steps, kFinishButton);
        steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    } else {
        steps.push_back(pressEnter);
    }
    EXPECT_EQ(run(std::move(steps)), c.answer);
    EXPECT_NEAR(currentDocument->plateauFinishSlantUp, slopeAngle(c.upPercent), 1e-9);
    EXPECT_NEAR(currentDocument->plateauFinishSlantDown, slopeAngle(c.downPercent), 1e-9);
    EXPECT_TRUE(dt::beepLog().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EdgeSlantsKeysTest,
    ::testing::Values(EdgeSlantsCase{"Unchanged", nullptr, nullptr, false, EdgeSlantsAnswer::Ok, 100, 50},
                      EdgeSlantsCase{"OkTakesBoth", "200", "12.5", false, EdgeSlantsAnswer::Ok, 200, 12.5},
                      EdgeSlantsCase{"FinishTakesBoth", "30", "0", true, EdgeSlantsAnswer::Finish, 30, 0},
                      EdgeSlantsCase{"EmptyKeepsTheValue", "", "", false, EdgeSlantsAnswer::Ok, 100, 50},
                      EdgeSlantsCase{"BoundsAreTaken", "50000", "0", false, EdgeSlantsAnswer::Ok, 50000, 0},
                      EdgeSlantsCase{"CommaIsTheDecimalPoint", "7,5", nullptr, false, EdgeSlantsAnswer::Ok, 7.5,
                                     50}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused text: what the field shows afterwards; the dialog stays open,
// beeps once and stores nothing, though the other field held a good value.
struct RefusedSlantCase {
    const char* name;
    int field;
    const char* typed;
    const char* shown;
};

class EdgeSlantsRefusedTest : public EdgeSlantsDialogTest,
                              public ::testing::WithParamInterface<RefusedSlantCase> {};

TEST_P(EdgeSlantsRefusedTest, Dialog1013_CorrectsTheFieldAndStoresNothing) {
    const RefusedSlantCase& c = GetParam();
    const int other = c.field == kFinishUp ? kFinishDown : kFinishUp;
    std::string after;
    bool open = false;
    Steps steps;
    dialog_test::typeIntoEdit(steps, other, "20");
    dialog_test::typeIntoEdit(steps, c.field, c.typed);
    steps.push_back(pressEnter);
    steps.push_back([&] {
        open = dt::GetDlgItem(dt::GetActiveWindow(), kFinishButton) != nullptr;
        after = fieldText(c.field);
        pressEsc();
    });
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Cancel);
    EXPECT_TRUE(open);
    EXPECT_EQ(after, c.shown);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantUp, 45.0);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
}

INSTANTIATE_TEST_SUITE_P(Keys, EdgeSlantsRefusedTest,
                         ::testing::Values(RefusedSlantCase{"AboveTheRange", kFinishUp, "60000", "50000"},
                                           RefusedSlantCase{"Negative", kFinishDown, "-5", "0"},
                                           RefusedSlantCase{"NotANumber", kFinishUp, "steep", "100.00"},
                                           RefusedSlantCase{"Huge", kFinishDown, "1e300", "50.00"},
                                           RefusedSlantCase{"BeyondDoubles", kFinishUp, "1e400", "100.00"},
                                           RefusedSlantCase{"NaN", kFinishDown, "nan", "50.00"},
                                           RefusedSlantCase{"Infinite", kFinishUp, "inf", "100.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdgeSlantsDialogTest, Dialog1013_TwoRefusedFieldsBeepOnce) {
    std::string up, down;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kFinishUp, "99999");
    dialog_test::typeIntoEdit(steps, kFinishDown, "x");
    steps.push_back(pressEnter);
    steps.push_back([&] {
        up = fieldText(kFinishUp);
        down = fieldText(kFinishDown);
        pressEnter();
    });
    // The corrected values stand now: the second OK takes them.
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Ok);
    EXPECT_EQ(up, "50000");
    EXPECT_EQ(down, "50.00");
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_NEAR(currentDocument->plateauFinishSlantUp, slopeAngle(50000), 1e-9);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
}

}  // namespace
