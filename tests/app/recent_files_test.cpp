// The recent-document list: its menu texts, its order and capacity, and its
// slots in the preferences block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/file_commands.h"
#include "app/preferences.h"
#include "app/recent_files.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "frame_fixture.h"

namespace fs = std::filesystem;

namespace {

struct ShortenCase {
    std::string path;
    std::string text;
};

// Each cut text is exactly 39 characters. The 40-character path keeps its file name and loses
// directory letters: 1 + 29 + 3 + 6 = 39. The third has a 36-letter name, too long to keep, so
// both the directory and the name's tail give way to dots: 4 + 32 + 3. The last has no slash at
// all and is cut at its end: 36 + 3.
TEST(RecentMenuText, ShortPathsStayWholeLongOnesAreCutTo39Characters) {
    const ShortenCase cases[] = {
        {"/" + std::string(32, 'd') + "/a.rxq", "/" + std::string(32, 'd') + "/a.rxq"},     // 39: whole
        {"/" + std::string(33, 'd') + "/b.rxq", "/" + std::string(29, 'd') + ".../b.rxq"},  // 40, name of 5
        {"/xy/" + std::string(36, 'n'), ".../" + std::string(32, 'n') + "..."},
        {std::string(45, 'z'), std::string(36, 'z') + "..."},
    };
    for (const ShortenCase& c : cases) {
        const std::string text = shortenPathForMenu(c.path);
        EXPECT_EQ(text, c.text) << c.path.size();
        EXPECT_LE(text.size(), 39u);
    }
    // Pins the boundary itself: 39 characters is the longest path left whole, and one more starts
    // the cutting.
    EXPECT_EQ(shortenPathForMenu("/" + std::string(32, 'd') + "/a.rxq").size(), 39u);
}

class RecentFilesTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        // The process id in the name keeps test processes running side by side out of each other's
        // files; the removal below clears what an earlier run with the same id left.
        dir_ = fs::path(::testing::TempDir()) / ("recent_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        recentFiles.create(mainMenu);
    }
    void TearDown() override {
        app_test::FrameTest::TearDown();
        // The list is a global that outlives the fixture, so it is replaced by an empty one, or
        // its entries would carry over into the next test.
        recentFiles = RecentFileList();
        fs::remove_all(dir_);
    }
    // The file has to exist because the list ignores a path without one. The temporary stream
    // closes at the end of its statement, so the file is on disk before the path is returned.
    // Calling it again with the same number gives the same path.
    std::string file(int i) {
        const std::string p = (dir_ / ("f" + std::to_string(i) + ".rxq")).string();
        std::ofstream(p) << "x";
        return p;
    }
    // Item ids in menu order, read by position, so a wrong order or a gap in the numbering shows
    // up as well as a wrong count.
    static std::vector<unsigned> commands() {
        std::vector<unsigned> out;
        for (int i = 0; i < dt::GetMenuItemCount(recentFiles.menu()); ++i)
            out.push_back(dt::GetMenuItemID(recentFiles.menu(), i));
        return out;
    }
    // Entries count from 1, the newest first; a number outside the list gives "(none)".
    static std::string entry(int n) {
        std::string p;
        return recentFiles.path(n, p) ? p : "(none)";
    }
    fs::path dir_;
};

TEST_F(RecentFilesTest, TheSubMenuStartsEmptyAndTheNewestIsOnTop) {
    ASSERT_NE(recentFiles.menu(), nullptr);
    EXPECT_TRUE(commands().empty());
    const std::string a = file(1), b = file(2), c = file(3);
    recentFiles.add(a);
    recentFiles.add(b);
    recentFiles.add(c);
    // The id follows the position, 110 + n, and not the document: the newest is always 111.
    EXPECT_EQ(commands(), (std::vector<unsigned>{111, 112, 113}));
    EXPECT_EQ(dt::menuItemText(recentFiles.menu(), 111, dt::MF_BYCOMMAND), shortenPathForMenu(c));
    // Opening the third again moves it to the top; the ids stay.
    recentFiles.add(a);
    // The order was c, b, a; adding a again gives a, c, b, with no duplicate.
    EXPECT_EQ(entry(1), a);
    EXPECT_EQ(entry(2), c);
    EXPECT_EQ(entry(3), b);
    EXPECT_EQ(commands(), (std::vector<unsigned>{111, 112, 113}));
    EXPECT_EQ(dt::menuItemText(recentFiles.menu(), 111, dt::MF_BYCOMMAND), shortenPathForMenu(a));
    EXPECT_EQ(dt::menuItemText(recentFiles.menu(), 113, dt::MF_BYCOMMAND), shortenPathForMenu(b));
    // A path of no file is not listed.
    recentFiles.add((dir_ / "missing.rxq").string());
    EXPECT_EQ(recentFiles.count(), 3);
    EXPECT_EQ(entry(4), "(none)");
    EXPECT_EQ(entry(0), "(none)");
}

TEST_F(RecentFilesTest, TheSeventeenthDocumentDropsTheOldest) {
    for (int i = 1; i <= 17; ++i) recentFiles.add(file(i));
    EXPECT_EQ(recentFiles.count(), 16);
    EXPECT_EQ(commands().size(), 16u);
    // Sixteen entries end at id 110 + 16 = 126.
    EXPECT_EQ(commands().back(), 126u);
    EXPECT_EQ(entry(1), file(17));
    // Of files 1 to 17 the first has dropped out, which leaves file 2 as the oldest.
    EXPECT_EQ(entry(16), file(2));
}

TEST_F(RecentFilesTest, AnEntryWhoseFileIsGoneIsRemovedWhenPicked) {
    const std::string a = file(1), b = file(2), c = file(3);
    for (const std::string& p : {a, b, c}) recentFiles.add(p);
    fs::remove(b);
    EXPECT_TRUE(recentFiles.checkEntry(1));
    // The list is c, b, a. The failed check itself removes b, so a moves up to entry 2 and takes
    // over id 112; entry 3 is then past the end, and checking it removes nothing.
    EXPECT_FALSE(recentFiles.checkEntry(2));
    EXPECT_EQ(recentFiles.count(), 2);
    EXPECT_EQ(commands(), (std::vector<unsigned>{111, 112}));
    EXPECT_EQ(entry(2), a);
    EXPECT_EQ(dt::menuItemText(recentFiles.menu(), 112, dt::MF_BYCOMMAND), shortenPathForMenu(a));
    EXPECT_FALSE(recentFiles.checkEntry(3));
    EXPECT_EQ(recentFiles.count(), 2);
    // Picking it from the menu opens nothing.
    fs::remove(a);
    // Entry 2, item id 112, is a, whose file has just gone: the pick drops it and leaves c.
    DispatchMenuCommand(100, 12);
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_EQ(recentFiles.count(), 1);
}

TEST_F(RecentFilesTest, TheEntriesGoThroughThePreferencesBlockWithoutDeletedFiles) {
    const std::string a = file(1), b = file(2);
    recentFiles.add(a);
    recentFiles.add(b);
    PreferencesBlock block;
    // Slot 20 lies beyond the 16 entries the list can hold. Storing must blank it too, or an old
    // path would survive in the block.
    block.setText(pref::RecentPaths + 20 * pref::RecentPathSize, pref::RecentPathSize, "stale");
    recentFiles.storeToPreferences(block);
    EXPECT_EQ(block.text(pref::RecentPaths, pref::RecentPathSize), b);
    EXPECT_EQ(block.text(pref::RecentPaths + pref::RecentPathSize, pref::RecentPathSize), a);
    EXPECT_EQ(block.text(pref::RecentPaths + 20 * pref::RecentPathSize, pref::RecentPathSize), "");

    fs::remove(b);
    recentFiles.create(nullptr);
    // The block still holds b in its first slot and a in the second. Loading skips b, so a becomes
    // entry 1 instead of leaving a hole.
    recentFiles.loadFromPreferences(block);
    EXPECT_EQ(recentFiles.count(), 1);
    EXPECT_EQ(entry(1), a);
}

TEST_F(RecentFilesTest, SavingAndOpeningADocumentListIt) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    doc->changeState = kChangeModified;
    const std::string path = (dir_ / "listed.rxq").string();
    // The save takes its target from this shared path, so it must be set before the call.
    dialogPath.set(path, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));
    EXPECT_EQ(entry(1), path);
    recentFiles.add(file(1));
    DispatchMenuCommand(100, 12);  // the second entry: the saved document
    // The saved document stays open and the picked one opens beside it, which also brings its path
    // back to the top above file 1.
    EXPECT_EQ(openDocumentCount, 2);
    EXPECT_EQ(activeDocument()->title, "listed");
    EXPECT_EQ(entry(1), path);
}

// Files the document was exported to are not documents to open again: only
// the document saved as one goes on the list.
TEST_F(RecentFilesTest, ExportedFilesStayOffTheListAndTheSavedDocumentGoesOn) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.end = {20.0, 0.0, 0.0};
    ASSERT_GE(insertItem(&line.header), 0);
    for (const char* name : {"plan.dxf", "plot.pdf"}) {
        const std::string exported = (dir_ / name).string();
        dialogPath.set(exported, kPathWhole);
        ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true))
            << name << ": " << (dt::messageBoxLog().empty() ? "" : dt::messageBoxLog().back().text);
        // Without this check the count of 0 would prove little, since a file that was never
        // written is kept off the list anyway.
        ASSERT_TRUE(fs::exists(exported)) << name;
        EXPECT_EQ(recentFiles.count(), 0) << name << " went on the list";
    }
    doc->changeState = kChangeModified;
    const std::string saved = (dir_ / "site.rxq").string();
    dialogPath.set(saved, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));
    EXPECT_EQ(recentFiles.count(), 1);
    EXPECT_EQ(entry(1), saved);
}

}  // namespace
