// The file structure dialog (410) that File > Open shows before a point list
// is read, driven by keys only through the running frame under the headless
// backend: what it shows of the file, the separators and characters it
// refuses, the structure built by its buttons, what OK stores in the
// preferences and how the import then reads the file, and Cancel. Python's
// csv module judges the split of the preview table.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../desktop/dialog_helpers.h"
#include "app/file_commands.h"
#include "app/preferences.h"
#include "desktop/beep.h"
#include "desktop/controls.h"
#include "frame_fixture.h"
#include "io/point_import.h"
#include "io/transfer_units.h"
#include "support/pil_images.h"
#include "ui/text_import_dialog.h"

namespace fs = std::filesystem;

namespace {

using Steps = std::vector<std::function<void()>>;

constexpr int kDecimalList = 125;
constexpr int kGroupingList = 126;
constexpr int kComma = 109;
constexpr int kSemicolon = 110;
constexpr int kOther = 113;
constexpr int kOtherText = 114;
constexpr int kSkip = 119;
constexpr int kLetterX = 115;
constexpr int kLetterY = 116;
constexpr int kLetterZ = 117;
constexpr int kTable = 135;
constexpr int kRawLines = 142;
constexpr dt::BeepRecord kRefusal{700, 30};

dt::HWND box() { return dt::GetActiveWindow(); }

// The control gets the focus (the dialog has some twenty stops) and the key.
void pressOn(Steps& steps, int id, dt::UINT key = dt::VK_SPACE) {
    dialog_test::focusControl(steps, id, 40);
    steps.push_back([key] { dt::injectKeyPress(key); });
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The cells of a table line, the padding taken off.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '|');) {
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
    }
    return cells;
}

class TextImportDialogTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir_ = fs::temp_directory_path() / ("lumbrix-text-import-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        saved_ = preferences;
        dt::clearBeepLog();
    }
    void TearDown() override {
        preferences = saved_;
        fs::remove_all(dir_);
        FrameTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The XYZ record of the preferences: decimal, separators and structure.
    static void setXyzFormat(char decimal, const std::string& separators, const std::string& structure) {
        PointListSettings s;
        s.decimal = decimal;
        clearCharSet(s.separators);
        for (char c : std::string("\r\n") + separators)
            addCharToSet(s.separators, static_cast<unsigned char>(c));
        s.layout = structure;
        storePointListSettings(false, s);
    }
    // File > Open of the path with the steps run in the dialogs it shows.
    static bool openWith(const std::string& path, Steps steps) {
        dialog_test::ModalScript script(std::move(steps));
        const bool opened = OpenDocumentFile(path);
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
        return opened;
    }
    static std::vector<Point3D> livePoints() {
        std::vector<Point3D> out;
        const auto& points = currentDocument->points;
        for (int i = 0; i < points.count; ++i) {
            const PointItem* p = points.storage.elementAt(i);
            if (p && p->header.state >= StateNormal && !(p->props.flags & ItemFlag::OriginPoint))
                out.push_back(p->position);
        }
        return out;
    }

    fs::path dir_;
    PreferencesBlock saved_;
};

const char kDecimalCommaFile[] =
    "1,5;20,25;3,125\n4,5;50,25;6,125\n7,5;80,25;9,125\n10,5;110,25;12,125\n"
    "13,5;140,25;15,125\n";

TEST_F(TextImportDialogTest, Dialog410_ShowsTheFileInColumnsAsPythonsCsvSplitsItAndRefusesAComma) {
    setXyzFormat(',', ";", "XYZ");
    const std::string path = write("survey.XYZ", kDecimalCommaFile);
    const PreferencesBlock before = preferences;
    bool semicolon = false, comma = false;
    int decimalEntry = -1;
    std::string table, raw;
    Steps steps;
    steps.push_back([&] {
        semicolon = dt::IsDlgButtonChecked(box(), kSemicolon) == 1;
        decimalEntry = static_cast<int>(dt::SendDlgItemMessage(box(), kDecimalList, dt::CB_GETCURSEL, 0, 0));
        table = dialog_test::activeDialogText(kTable);
        raw = dialog_test::activeDialogText(kRawLines);
    });
    pressOn(steps, kComma);
    steps.push_back([&] {
        comma = dt::IsDlgButtonChecked(box(), kComma) == 1;
        dt::injectKeyPress(dt::VK_ESCAPE);
    });
    EXPECT_FALSE(openWith(path, std::move(steps)));

    EXPECT_TRUE(semicolon);
    EXPECT_EQ(decimalEntry, 1);  // ","
    EXPECT_FALSE(comma);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kRefusal});
    // Cancel: nothing stored, nothing opened.
    EXPECT_EQ(preferences, before);
    EXPECT_EQ(activeDocument(), nullptr);

    // The head line and the first four lines, three columns each.
    const std::vector<std::string> lines = splitLines(table);
    ASSERT_EQ(lines.size(), 5u) << table;
    EXPECT_EQ(cellsOf(lines[0]), (std::vector<std::string>{"X", "Y", "Z"}));
    const pil::PythonRun csv = pil::runPython(
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))[:4]\n"
        "print('\\n'.join('|'.join(r) for r in rows))\n",
        path);
    ASSERT_TRUE(csv.ok) << csv.output;
    std::vector<std::string> expected;
    std::stringstream rows(csv.output);
    for (std::string row; std::getline(rows, row);) expected.push_back(row);
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        std::string joined;
        for (const std::string& cell : cellsOf(lines[i + 1])) {
            if (!joined.empty()) joined += '|';
            joined += cell;
        }
        EXPECT_EQ(joined, expected[i]) << "line " << i + 1;
    }
    // The columns line up under their labels.
    for (const std::string& line : lines) EXPECT_EQ(line.find('|'), lines[0].find('|')) << line;
    // The raw lines: the first five lines of the file as they stand.
    EXPECT_EQ(raw,
              "1,5;20,25;3,125\r\n4,5;50,25;6,125\r\n7,5;80,25;9,125\r\n10,5;110,25;12,125\r\n"
              "13,5;140,25;15,125\r\n");
}

TEST_F(TextImportDialogTest, Dialog410_YXZBuildsTheStructureXTwiceBeepsAndTheImportReadsColumnOneAsY) {
    setXyzFormat(',', ";", "XYZ");
    const std::string path = write("survey.XYZ", kDecimalCommaFile);
    std::string head;
    Steps steps;
    for (int id : {kLetterY, kLetterX, kLetterX, kLetterZ}) pressOn(steps, id);
    steps.push_back([&] { head = splitLines(dialog_test::activeDialogText(kTable)).at(0); });
    pressOn(steps, kOkId);
    ASSERT_TRUE(openWith(path, std::move(steps)));

    EXPECT_EQ(cellsOf(head), (std::vector<std::string>{"Y", "X", "Z"}));
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kRefusal});
    EXPECT_EQ(pointListSettingsFromPreferences(false).layout, "YXZ");
    const std::vector<Point3D> points = livePoints();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points[0].y, 1.5 * metresPerUnit);
    EXPECT_DOUBLE_EQ(points[0].x, 20.25 * metresPerUnit);
    EXPECT_DOUBLE_EQ(points[4].z, 15.125 * metresPerUnit);
}

TEST_F(TextImportDialogTest, Dialog410_AnOlderLongerStructureIsCutToTheFilesColumnsOnOk) {
    setXyzFormat(',', ";", "XYZDC");
    const std::string path = write("survey.XYZ", kDecimalCommaFile);
    ASSERT_TRUE(openWith(path, {[] { dt::injectKeyPress(dt::VK_RETURN); }}));
    const PointListSettings stored = pointListSettingsFromPreferences(false);
    EXPECT_EQ(stored.layout, "XYZ");
    EXPECT_EQ(stored.decimal, ',');
    EXPECT_TRUE(isCharInSet(stored.separators, ';'));
    EXPECT_EQ(livePoints().size(), 5u);
}

// A PNT file is described by the record of the other point lists; the XYZ
// record stays as it was.
TEST_F(TextImportDialogTest, Dialog410_APntFileKeepsItsFormatInTheOtherRecord) {
    setXyzFormat('.', ";", "DXYZ");
    PointListSettings pnt;
    pnt.decimal = '.';
    clearCharSet(pnt.separators);
    for (char c : std::string("\r\n ")) addCharToSet(pnt.separators, static_cast<unsigned char>(c));
    pnt.layout = "DXYZ";
    storePointListSettings(true, pnt);
    const std::string path = write("marks.PNT", "7 1.5 2.5 3.5\n8 4.5 5.5 6.5\n");
    Steps steps;
    for (int id : {kSkip, kLetterY, kLetterX, kLetterZ}) pressOn(steps, id);
    pressOn(steps, kOkId);
    ASSERT_TRUE(openWith(path, std::move(steps)));
    EXPECT_EQ(pointListSettingsFromPreferences(true).layout, "DYXZ");
    EXPECT_EQ(pointListSettingsFromPreferences(false).layout, "DXYZ");
    const std::vector<Point3D> points = livePoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1].x, 5.5 * metresPerUnit);
    EXPECT_DOUBLE_EQ(points[1].y, 4.5 * metresPerUnit);
}

TEST_F(TextImportDialogTest, Dialog410_ASemicolonTypedAmongTheOtherSeparatorsIsRemovedWithABeep) {
    setXyzFormat('.', " ", "XYZ");
    const std::string path = write("marks.PNT", "1 2 3\n4 5 6\n");
    const PreferencesBlock before = preferences;
    std::string other;
    bool otherChecked = false;
    Steps steps;
    pressOn(steps, kOther);
    dialog_test::focusControl(steps, kOtherText, 40);
    steps.push_back([] { dt::injectText("#;"); });
    steps.push_back([&] {
        other = dialog_test::activeDialogText(kOtherText);
        otherChecked = dt::IsDlgButtonChecked(box(), kOther) == 1;
        dt::injectKeyPress(dt::VK_ESCAPE);
    });
    EXPECT_FALSE(openWith(path, std::move(steps)));
    EXPECT_TRUE(otherChecked);
    EXPECT_EQ(other, "#");
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kRefusal});
    EXPECT_EQ(preferences, before);
}

// A decimal or grouping character that is a separator already is refused
// and the list shows the character in use again.
TEST_F(TextImportDialogTest, Dialog410_ACharacterThatSeparatesFieldsCannotBeTheDecimalOrGrouping) {
    setXyzFormat('.', ", ", "XYZ");
    const std::string path = write("marks.XYZ", "1.5,2.5,3.5\n");
    int decimalEntry = -1, groupingEntry = -1;
    Steps steps;
    pressOn(steps, kDecimalList, dt::VK_DOWN);  // "," while "," separates
    steps.push_back([&] {
        decimalEntry = static_cast<int>(dt::SendDlgItemMessage(box(), kDecimalList, dt::CB_GETCURSEL, 0, 0));
    });
    pressOn(steps, kGroupingList, dt::VK_DOWN);  // "Space" while a blank separates
    steps.push_back([&] {
        groupingEntry = static_cast<int>(dt::SendDlgItemMessage(box(), kGroupingList, dt::CB_GETCURSEL, 0, 0));
        dt::injectKeyPress(dt::VK_ESCAPE);
    });
    EXPECT_FALSE(openWith(path, std::move(steps)));
    EXPECT_EQ(decimalEntry, 0);
    EXPECT_EQ(groupingEntry, 0);
    EXPECT_EQ(dt::beepLog(), (std::vector<dt::BeepRecord>{kRefusal, kRefusal}));
}

// The raw preview reads no more of a file than it shows, whatever the file
// holds: six lines, 252 characters of text.
TEST_F(TextImportDialogTest, ThePreviewOfAnyFileIsBounded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const std::string longest(252, 'a');
    std::string sevens(252, '7');
    sevens.append("\r\n");
    const Case cases[] = {
        {"huge line", std::string(10 * 1024 * 1024, '7'), sevens},
        {"NUL bytes", std::string("1\0002;3\n", 6), "1 2;3\r\n"},
        {"eight lines", "1\n2\r\n3\r4\n5\n6\n7\n8\n", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
        {"252 then more", longest + "\nb\n", longest + "\r\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPreviewLines(write("p.XYZ", c.bytes)), c.shown);
    }
    EXPECT_EQ(readPreviewLines((dir_ / "missing.XYZ").string()), "");

    // The table of a 10 MB line holds what the import would read of it.
    CharSet separators;
    clearCharSet(separators);
    addCharToSet(separators, ';');
    const StructurePreview p = buildStructurePreview(write("p.XYZ", std::string(10 * 1024 * 1024, ';')),
                                                     separators, "XYZ", false);
    EXPECT_LE(p.columns, kMaxLineLength + 1);
    EXPECT_FALSE(p.complete);
}

}  // namespace

namespace {

// The file's lines as they stand are shown in the table's fixed font, which
// reads as well as the table does (the dialog's small font did not).
TEST_F(TextImportDialogTest, Dialog410_TheRawLinesTakeTheTablesReadableFont) {
    const std::string path = write("survey.XYZ", "1;2603412.123;1202268.456;438.123\n");
    dt::WPARAM rawFont = 0, tableFont = 0;
    Steps steps;
    steps.push_back([&] {
        rawFont = static_cast<dt::WPARAM>(dt::SendDlgItemMessage(box(), kRawLines, dt::WM_GETFONT, 0, 0));
        tableFont = static_cast<dt::WPARAM>(dt::SendDlgItemMessage(box(), kTable, dt::WM_GETFONT, 0, 0));
        dt::injectKeyPress(dt::VK_ESCAPE);
    });
    EXPECT_FALSE(openWith(path, std::move(steps)));
    EXPECT_NE(tableFont, 0u);
    EXPECT_EQ(rawFont, tableFont);
}

}  // namespace
