// The roof choice of the block-model dialog on a dialog of its three radio
// buttons: setting a roof type checks its button and clears the other two,
// any other value clears all three, and reading gives the type back.
#include <string>

#include "dialog_fixture.h"
#include "ui/selection_attribute_record.h"

using namespace dialog_fixture;

namespace {

constexpr int kRoofDialogId = 9001;
constexpr int kRoofRadios[] = {122, 123, 124};

constexpr const char* kRoofTemplate = R"(DIALOG 0 0 200 60
STYLE WS_POPUP|DS_MODALFRAME
FONT 8 "MS Shell Dlg"
CONTROL "OK" 101 BUTTON BS_DEFPUSHBUTTON|WS_TABSTOP 140 6 50 14
CONTROL "Cancel" 102 BUTTON BS_PUSHBUTTON|WS_TABSTOP 140 24 50 14
CONTROL "Flat" 122 BUTTON BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP 8 6 60 10
CONTROL "Gable" 123 BUTTON BS_AUTORADIOBUTTON 8 20 60 10
CONTROL "Hip" 124 BUTTON BS_AUTORADIOBUTTON 8 34 60 10
)";
constexpr const char* kRoofLinks = "CONTROLS 24\nRADIO 22 23 24\n";

class RoofChoiceTest : public DialogFixtureTest {
protected:
    void SetUp() override {
        DialogFixtureTest::SetUp();
        desktop::addResource(desktop::kResDialog, kRoofDialogId, std::string(kRoofTemplate));
        std::vector<unsigned char> links;
        std::string error;
        ASSERT_TRUE(linkTableFromText(kRoofLinks, links, &error)) << error;
        desktop::addResource(kResLinkTable, kRoofDialogId, links);
    }

    // Runs the dialog with one step that gets its number, then closes it.
    void withDialog(const std::function<void(int)>& step) {
        const int dialog = OpenDialog(kRoofDialogId, 2);
        ASSERT_NE(dialog, 0);
        dialog_test::ModalScript script({[&] {
            step(dialog);
            desktop::injectKeyPress(desktop::VK_ESCAPE);
        }});
        RunDialog(dialog, recordingProc, nullptr);
        EXPECT_TRUE(script.finished());
        CloseDialog(dialog);
    }

    static std::string checked(int dialog) {
        std::string s;
        for (int id : kRoofRadios) s += getRadioButton(dialog, id) == 1 ? '1' : '0';
        return s;
    }
};

TEST_F(RoofChoiceTest, EachRoofTypeChecksItsOwnButtonAndAnyOtherValueNone) {
    struct Case {
        int value;
        const char* checked;  // 122, 123, 124
        int readBack;
    };
    const Case cases[] = {{1, "100", 1}, {2, "010", 2}, {3, "001", 3},
                          {0, "000", 0}, {4, "000", 0}, {-1, "000", 0}};
    withDialog([&](int dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            // From every other type, so that clearing the others shows.
            for (int before = 1; before <= 3; ++before) {
                setRoofChoice(dialog, before);
                setRoofChoice(dialog, c.value);
                EXPECT_EQ(checked(dialog), c.checked);
                EXPECT_EQ(getRoofChoice(dialog), c.readBack);
            }
        }
    });
}

TEST_F(RoofChoiceTest, ReadingGivesTheHighestTypeWhoseButtonIsChecked) {
    withDialog([](int dialog) {
        setRadioButton(dialog, 122, true);
        setRadioButton(dialog, 124, true);
        EXPECT_EQ(getRoofChoice(dialog), 3);
        setRadioButton(dialog, 124, false);
        setRadioButton(dialog, 123, true);
        EXPECT_EQ(getRoofChoice(dialog), 2);
    });
}

}  // namespace
