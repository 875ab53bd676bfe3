// Values that the settings dialogs change or refuse on OK are shown with the
// reason: the field shows the value put in place of the typed one, a message
// names the field, its range and both values, the field has the focus with
// its whole text selected, and the next OK takes the value shown and closes
// the dialog. A value within its range is taken as it stands.
#include "app/frame_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/settings_dialog_keys.h"
#include "database/item_defaults.h"
#include "desktop/controls.h"
#include "desktop/message_box.h"
#include "planview/drawing_primitives.h"
#include "ui/document_settings_dialogs.h"
#include "ui/item_settings_dialogs.h"

namespace {

using namespace settings_keys;

constexpr int kMetres = 3;
constexpr int kFeet = 10;
constexpr double kDegreesPerRadian = 57.29577951308232;

void runTextDialog() { runTextSettingsDialog(); }

// What a step saw of the dialog after an OK.
struct Seen {
    bool open = false;
    std::string text;
    int focus = 0;
    int selectionStart = -1;
    int selectionEnd = -1;
};

Seen seeField(int id) {
    Seen s;
    s.open = true;
    s.text = fieldText(id);
    s.focus = focusedId();
    dt::SendMessage(dt::GetDlgItem(shown(), id), dt::EM_GETSEL, reinterpret_cast<dt::WPARAM>(&s.selectionStart),
                    reinterpret_cast<dt::LPARAM>(&s.selectionEnd));
    return s;
}

std::vector<std::string> messagesShown() {
    std::vector<std::string> texts;
    for (const dt::MessageBoxRecord& r : dt::messageBoxLog()) texts.push_back(r.text);
    return texts;
}

class DialogCorrectionTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadPaletteTable());
        dt::clearMessageBoxLog();
        dt::clearBeepLog();
    }

    // Runs the launcher with the steps, one per timer tick of its dialog.
    // Steps left when the dialog closes are not run.
    static void runLauncher(void (*launcher)(), Steps steps) {
        dialog_test::ModalScript script(std::move(steps));
        launcher();
        runSteps();
    }
};

double textSizeMm() { return defaultsOf<DBText>(Kind::Text).font.height; }
// The default text's angle in degrees, a whole turn taken as none.
double textAngleDegrees() {
    const double degrees = std::fmod(defaultsOf<DBText>(Kind::Text).box.angle * kDegreesPerRadian, 360.0);
    return 360.0 - degrees < 1e-9 ? 0.0 : degrees;
}
double surfaceMeshLines() { return currentDocument->defaultBoundary.gridAColumns; }
double contourStep() { return currentDocument->settings.contourStep; }

TEST_F(DialogCorrectionTest, AValueOutOfRangeIsToldShownSelectedAndTakenByTheNextOk) {
    struct Case {
        const char* name;
        void (*launcher)();
        int unit;
        int field;
        const char* typed;
        const char* shown;  // the field's text after the first OK
        const char* message;
        double (*stored)();  // what the second OK stored
        double expected;
    };
    const Case cases[] = {
        // 0.1 mm, the smallest size, shows as 0.28 points and reads back as
        // 0.0988 mm: the text of a bound is that bound.
        {"text size in points", runTextDialog, kFeet, 110, "-5", "0.28",
         "Size must lie between 0.28 and 283.46: -5 was changed to 0.28.", textSizeMm, 0.1},
        {"text size in millimetres", runTextDialog, kMetres, 110, "250", "100.00",
         "Size must lie between 0.10 and 100.00: 250 was changed to 100.00.", textSizeMm, 100.0},
        // A whole turn is the same direction as none.
        {"text angle", runTextDialog, kMetres, 112, "400", "360.00",
         "Angle must lie between 0.00 and 360.00: 400 was changed to 360.00.", textAngleDegrees, 0.0},
        {"text angle below", runTextDialog, kMetres, 112, "-90", "0.00",
         "Angle must lie between 0.00 and 360.00: -90 was changed to 0.00.", textAngleDegrees, 0.0},
        {"unreadable text angle", runTextDialog, kMetres, 112, "abc", "0.00",
         "Angle must be a number between 0.00 and 360.00: \"abc\" was replaced by 0.00.", textAngleDegrees,
         0.0},
        {"mesh lines", runSurfaceSettingsDialog, kMetres, 112, "1000", "250",
         "No. of mesh lines must lie between 50 and 250: 1000 was changed to 250.", surfaceMeshLines, 250.0},
        {"unreadable mesh lines", runSurfaceSettingsDialog, kMetres, 112, "many", "100",
         "No. of mesh lines must be a number between 50 and 250: \"many\" was replaced by 100.",
         surfaceMeshLines, 100.0},
        {"contour step", runPlanViewSettingsDialog, kMetres, 107, "0.1", "0.25",
         "Contour Step must lie between 0.25 and 50.00: 0.1 was changed to 0.25.", contourStep, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentDocument->settings.unitWords[0] = c.unit;
        currentDocument->defaultBoundary.gridAColumns = currentDocument->defaultBoundary.gridARows = 100;
        currentDocument->settings.contourStep = 1.0;
        DBText text = defaultsOf<DBText>(Kind::Text);
        text.box.setAngleDegrees(0.0);
        setDefaultsFromItem(&text.header);
        dt::clearMessageBoxLog();
        Seen afterFirst;
        bool openAfterSecond = false;
        Steps steps = join({typing(c.field, c.typed), step(pressEnter), step([&] {
                                afterFirst = seeField(c.field);
                                pressEnter();
                            }),
                            step([&] {
                                openAfterSecond = true;
                                pressEsc();
                            })});
        runLauncher(c.launcher, std::move(steps));
        EXPECT_TRUE(afterFirst.open) << "the first OK closed the dialog";
        if (!afterFirst.open) continue;
        EXPECT_EQ(afterFirst.text, c.shown);
        EXPECT_EQ(messagesShown(), std::vector<std::string>{c.message});
        EXPECT_EQ(afterFirst.focus, c.field);
        EXPECT_EQ(afterFirst.selectionStart, 0);
        EXPECT_EQ(afterFirst.selectionEnd, static_cast<int>(afterFirst.text.size()));
        EXPECT_FALSE(openAfterSecond) << "the value shown was refused again";
        EXPECT_NEAR(c.stored(), c.expected, 1e-9);
    }
}

TEST_F(DialogCorrectionTest, OnlyTheFirstCorrectedFieldIsTold) {
    currentDocument->settings.unitWords[0] = kMetres;
    Seen afterFirst;
    std::string angle;
    runLauncher(runTextDialog, join({typing(110, "0"), typing(112, "-1"), step(pressEnter), step([&] {
                                         afterFirst = seeField(110);
                                         angle = fieldText(112);
                                         pressEsc();
                                     })}));
    ASSERT_TRUE(afterFirst.open);
    EXPECT_EQ(afterFirst.text, "0.10");
    EXPECT_EQ(angle, "0.00");
    EXPECT_EQ(messagesShown(),
              std::vector<std::string>{"Size must lie between 0.10 and 100.00: 0 was changed to 0.10."});
    EXPECT_EQ(afterFirst.focus, 110);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
}

// A new document's affect range lies within the range the dialog takes, so
// OK changes nothing and closes.
TEST_F(DialogCorrectionTest, OkInTheSurfaceSettingsOfANewDocumentClosesAndKeepsTheAffectRange) {
    const double range = factoryDefaultsImperial() ? 10.0584 : 10.0;
    for (int unit : {kMetres, kFeet}) {
        SCOPED_TRACE(unit);
        currentDocument->settings.unitWords[0] = unit;
        std::string within;
        bool openAfterOk = false;
        runLauncher(runSurfaceSettingsDialog, join({step([&] {
                                                        within = fieldText(124);
                                                        pressEnter();
                                                    }),
                                                    step([&] {
                                                        openAfterOk = true;
                                                        pressEsc();
                                                    })}));
        EXPECT_FALSE(openAfterOk) << "within showed " << within;
        EXPECT_TRUE(messagesShown().empty());
        EXPECT_DOUBLE_EQ(currentDocument->settings.modificationRange, range);
        EXPECT_DOUBLE_EQ(currentDocument->settings.surfaceActionSetting, range);
    }
}

}  // namespace
