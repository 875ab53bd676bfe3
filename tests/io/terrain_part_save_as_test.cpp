// A drawn site saved with File > Save As on the terrain-model line of the
// dialog: the part is written beside the document, whose own file and title
// stay; File > Open of the part gives a new window with the same items.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands.h"
#include "app/document_windows.h"
#include "database/document_record.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/message_box.h"
#include "io/dxf_export_fixture.h"

namespace io_test {
namespace {

constexpr int kFileMenu = 200;
constexpr int kOpenItem = 2;
constexpr int kSaveAsItem = 7;
constexpr int kTerrainModelLine = 1;  // the second line of the type list

class TerrainPartSaveAsTest : public DxfExportTest {};

TEST_F(TerrainPartSaveAsTest, SaveAsTerrainModelThenOpenGivesTheItemsInANewWindow) {
    LineItem a = line({1.25, 2.5, 0}, {11.125, 7.75, 0});
    LineItem b = line({-3, 4, 0}, {5, -6, 0});
    insert(a.header);
    insert(b.header);
    currentDocument->settings.libraryPart.mroad = 17;
    OpenDocument* before = activeDocument();
    ASSERT_NE(before, nullptr);
    // A title of 40 characters: the header keeps its first 32, no zero.
    before->title = "Terrain of the northern slope, stage two";
    const std::string titleBefore = before->title;
    const std::string pathBefore = before->path.compose(kPathWhole);

    const std::string file = path("site.esm");
    {
        dialog_test::ModalScript script({[file] { chooseInFileDialog(file, kTerrainModelLine); }});
        DispatchMenuCommand(kFileMenu, kSaveAsItem);
    }
    ASSERT_TRUE(fs::exists(file)) << ::testing::PrintToString(messageTexts());
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(activeDocument(), before);
    EXPECT_EQ(before->title, titleBefore);
    EXPECT_EQ(before->path.compose(kPathWhole), pathBefore);
    const std::string part = readAll(file);
    ASSERT_GT(part.size(), 64u);
    EXPECT_EQ(part.substr(4, 32), titleBefore.substr(0, 32));
    EXPECT_EQ(part.substr(36, 4), std::string("\x14\0\0\0", 4));

    {
        dialog_test::ModalScript script({[file] { chooseInFileDialog(file, -1); }});
        DispatchMenuCommand(kFileMenu, kOpenItem);
    }
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, before);
    ASSERT_EQ(currentDocument, opened->record.get());
    ASSERT_EQ(currentDocument->lines.count, 2);
    const LineItem* back = tableRecord<LineItem>(currentDocument->lines, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->start.x, b.start.x);
    EXPECT_EQ(back->end.y, b.end.y);
    EXPECT_EQ(currentDocument->settings.libraryPart.mroad, 17);
}

}  // namespace
}  // namespace io_test
