// Commands that find nothing to do tell the user why and change nothing else,
// and every message box carries the program's name as its caption.
#include <filesystem>
#include <fstream>
#include <string>

#include "../desktop/dialog_helpers.h"
#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "io/import_messages.h"
#include "planview/drawing_primitives.h"
#include "terrain/region_grids.h"

namespace fs = std::filesystem;

namespace {

void runCommand(int id) { DispatchMenuCommand(id, 0); }

std::string editionText(int id) {
    char text[1024];
    loadEditionString(id, text, sizeof text);
    return text;
}

std::string frameTitle() {
    char title[256] = {};
    dt::GetWindowText(frameWindow, title, sizeof title);
    return title;
}

// What a command must leave alone when it only explains itself.
struct DocumentSnapshot {
    int documents = 0;
    int points = 0;
    int contours = 0;
    int lines = 0;
    int serial = 0;
    int viewKind = 0;
    int boundary = 0;
    friend bool operator==(const DocumentSnapshot&, const DocumentSnapshot&) = default;
};

DocumentSnapshot snapshot() {
    DocumentSnapshot s;
    s.documents = openDocumentCount;
    if (!currentDocument) return s;
    s.points = currentDocument->points.count;
    s.contours = currentDocument->contours.count;
    s.lines = currentDocument->lines.count;
    s.serial = currentDocument->currentSerial;
    s.viewKind = currentDocument->viewKind;
    s.boundary = getBoundaryItemIndex();
    return s;
}

class CommandMessageTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        dir_ = fs::path(::testing::TempDir()) / ("command_messages_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_NE(newDocument(), nullptr);
        dt::clearMessageBoxLog();
        dt::clearMessageBoxAnswers();
    }
    void TearDown() override {
        dt::clearMessageBoxAnswers();
        FrameTest::TearDown();
        fs::remove_all(dir_);
    }
    // The one box shown since the log was cleared.
    static const dt::MessageBoxRecord& onlyBox() {
        EXPECT_EQ(dt::messageBoxLog().size(), 1u);
        return dt::messageBoxLog().back();
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

TEST_F(CommandMessageTest, BuildSurfaceWithNothingToBuildFromSaysSoAndBuildsNothing) {
    const DocumentSnapshot before = snapshot();
    runCommand(314);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(onlyBox().text, editionText(8030));
    EXPECT_EQ(onlyBox().style & dt::MB_TYPEMASK, dt::MB_OK);
    EXPECT_EQ(snapshot(), before);
    EXPECT_LT(getBoundaryItemIndex(), 0);
}

// The shading view tries to render first, finds nothing and says the same.
TEST_F(CommandMessageTest, A3DViewWithoutASurfaceSaysSoAndThePlanViewStays) {
    for (int id : {511, 512, 513}) {
        dt::clearMessageBoxLog();
        const DocumentSnapshot before = snapshot();
        runCommand(id);
        ASSERT_EQ(dt::messageBoxLog().size(), 1u) << id;
        EXPECT_EQ(onlyBox().text, editionText(8043)) << id;
        EXPECT_EQ(onlyBox().style & dt::MB_TYPEMASK, dt::MB_OK) << id;
        EXPECT_EQ(currentDocument->viewKind, kPlanView) << id;
        EXPECT_EQ(snapshot(), before) << id;
    }
}

TEST_F(CommandMessageTest, A3DViewWithAPointNotYetBuiltStillAsksYesOrNo) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = 113;
    p.props.flags = 0x40000;
    p.position = Point3D{10, 10, 3};
    ASSERT_GE(insertItem(&p.header), 0);
    dt::pushMessageBoxAnswer(dt::IDNO);
    runCommand(511);
    ASSERT_FALSE(dt::messageBoxLog().empty());
    EXPECT_EQ(dt::messageBoxLog().front().text, editionText(8043));
    EXPECT_EQ(dt::messageBoxLog().front().style & dt::MB_TYPEMASK, dt::MB_YESNO);
    EXPECT_LT(getBoundaryItemIndex(), 0);
}

// Open of a file that cannot be read: the reason is shown, the new window
// goes again, nothing else changes.
TEST_F(CommandMessageTest, AFailedOpenSaysWhyAndLeavesTheOpenDocumentsAsTheyWere) {
    using Steps = std::vector<std::function<void()>>;
    struct Case {
        const char* name;
        std::string bytes;
        int text;  // the string shown; 0: a text that names the file; -1: none
    };
    const Case cases[] = {
        {"empty.rxq", "", 8024},
        {"cut.RXQ", std::string("WW\x00\x01\x02", 5), 8024},
        // Not written: a point list that cannot be read. Its structure
        // dialog shows nothing to read and is cancelled: nothing is said.
        {"missing.xyz", "", -1},
        {"empty.grd", "", 0},
        {"cut.dxf", "0\nSECTION\n2\nENTI", 0},
        {"notes.abc", "some notes", 0},
    };
    for (const Case& c : cases) {
        dt::clearMessageBoxLog();
        const DocumentSnapshot before = snapshot();
        const fs::path path = std::string(c.name) == "missing.xyz" ? dir_ / c.name : write(c.name, c.bytes);
        {
            dialog_test::ModalScript script(c.text < 0 ? Steps{[] { dt::injectKeyPress(dt::VK_ESCAPE); }}
                                                       : Steps{});
            EXPECT_FALSE(OpenDocumentFile(path.string())) << c.name;
            EXPECT_TRUE(script.finished()) << c.name;
        }
        if (c.text < 0) {
            EXPECT_TRUE(dt::messageBoxLog().empty()) << c.name;
            EXPECT_EQ(snapshot(), before) << c.name;
            continue;
        }
        ASSERT_EQ(dt::messageBoxLog().size(), 1u) << c.name;
        const dt::MessageBoxRecord& box = dt::messageBoxLog().back();
        if (c.text)
            EXPECT_EQ(box.text, editionText(c.text)) << c.name;
        else
            EXPECT_NE(box.text.find(c.name), std::string::npos) << c.name << ": " << box.text;
        EXPECT_EQ(box.caption, frameTitle()) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_F(CommandMessageTest, EveryMessageBoxPathCarriesTheProgramsName) {
    ASSERT_EQ(frameTitle(), "Lumbrix");
    alertById(8030);
    showMessageBox(2, "text");
    alertQuestion(1, 8009);
    alertQuestion(1, 8055);
    alertFormatted(2, 8026, 12);
    ASSERT_EQ(dt::messageBoxLog().size(), 5u);
    for (const dt::MessageBoxRecord& box : dt::messageBoxLog()) EXPECT_EQ(box.caption, "Lumbrix") << box.text;
    // The caption follows the frame's title as it shows it.
    dt::SetWindowText(frameWindow, "Lumbrix site");
    alertById(8030);
    EXPECT_EQ(dt::messageBoxLog().back().caption, "Lumbrix site");
}

// A name put into a message is cut to 255 characters, both in the import
// messages and in the save question.
TEST_F(CommandMessageTest, ANameInAMessageIsCutTo255Characters) {
    const std::string longName(400, 'n');
    const std::string text = importMessageText(8112, longName + ".abc");
    EXPECT_NE(text.find(std::string(255, 'n')), std::string::npos);
    EXPECT_EQ(text.find(std::string(256, 'n')), std::string::npos);
    activeDocument()->path.set("/tmp/" + longName + ".rxq", kPathWhole);
    dt::pushMessageBoxAnswer(dt::IDNO);
    alertQuestion(1, 8009);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog().back().text.find(std::string(255, 'n')), std::string::npos);
    EXPECT_EQ(dt::messageBoxLog().back().text.find(std::string(256, 'n')), std::string::npos);
}

}  // namespace
