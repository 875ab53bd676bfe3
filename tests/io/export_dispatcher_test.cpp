#include "io/export_dispatcher.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "app/autosave.h"
#include "app/file_commands.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "docfile/record_stream.h"
#include "io/export_fixture.h"
#include "support/save_time.h"
#include "terrain/site_model_open.h"

namespace {

using io_test::ExportTest;
using testsupport::withoutSaveTime;
namespace fs = std::filesystem;

// The folder of the test whose temporary files the stream outputs below
// look for.
fs::path scratchFolder;

// Pass 2 of the record stream stops short: the writer fails.
std::int32_t shortOutput(const void*, std::int32_t count) { return count > 1 ? count / 2 : 0; }

// The temporary file vanishes while the writer runs, so that the rename over
// the target fails after the backup was made.
std::int32_t outputLosingTheTemporary(const void*, std::int32_t count) {
    for (const auto& entry : fs::directory_iterator(scratchFolder))
        if (entry.path().filename().string().rfind(".Site.RXQ.", 0) == 0) fs::remove(entry.path());
    return count;
}

class ExportDispatcherTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        scratchFolder = dir_;
    }
    void TearDown() override {
        setStreamOutput(nullptr);
        ExportTest::TearDown();
    }
    // An existing Site.RXQ with bytes no save writes.
    std::string oldSite() {
        const std::string site = path("Site.RXQ");
        writeText(site, "old bytes");
        return site;
    }
};

TEST_F(ExportDispatcherTest, SavingOverAFileKeepsTheOldBytesAsItsBackupButNotForABackup) {
    const std::string site = oldSite();
    ASSERT_TRUE(ExportDispatcher(filePath(site), kFileTypeDocument, false));
    const std::string saved = readAll(site);
    EXPECT_GT(saved.size(), 528u);
    EXPECT_EQ(readAll(path("Site backup.RXQ")), "old bytes");
    EXPECT_EQ(folderNames(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));

    // The backup itself saved makes no "Site backup backup.RXQ".
    ASSERT_TRUE(ExportDispatcher(filePath(path("Site backup.RXQ")), kFileTypeDocument, false));
    EXPECT_EQ(withoutSaveTime(readAll(path("Site backup.RXQ"))), withoutSaveTime(saved));
    writeText(path("Plan bkup.RXQ"), "x");
    ASSERT_TRUE(ExportDispatcher(filePath(path("Plan bkup.RXQ")), kFileTypeDocument, false));
    EXPECT_EQ(folderNames(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ", "Plan bkup.RXQ"}));
    EXPECT_TRUE(dt::messageBoxLog().empty());

    // With the preference off the old file is simply replaced.
    preferences.setU8(pref::BackupCopy, 0);
    writeText(path("Other.RXQ"), "old");
    ASSERT_TRUE(ExportDispatcher(filePath(path("Other.RXQ")), kFileTypeDocument, false));
    EXPECT_FALSE(fs::exists(path("Other backup.RXQ")));
}

// The file system takes names of at most 255 bytes: " backup" while it
// fits, then " bkup", then the name cut to make room for " bkup".
TEST_F(ExportDispatcherTest, BackupNamesFitTheFileSystem) {
    struct Case {
        std::size_t nameLength;
        std::string expectedTail;
        std::size_t expectedNameLength;
    };
    const Case cases[] = {
        {4, " backup.RXQ", 4},   {244, " backup.RXQ", 244},  // 244 + 7 + 4 = 255
        {245, " bkup.RXQ", 245},                             // " backup" no longer fits
        {246, " bkup.RXQ", 246},                             // 246 + 5 + 4 = 255
        {251, " bkup.RXQ", 246},                             // cut to make room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameLength);
        const std::string name(c.nameLength, 'n');
        const std::string target = path(name + ".RXQ");
        writeText(target, "old");
        const std::string backup = backupPathOf(filePath(target));
        EXPECT_EQ(backup, path(std::string(c.expectedNameLength, 'n') + c.expectedTail));
        // The file system takes the name: the save leaves the old bytes there.
        ASSERT_TRUE(ExportDispatcher(filePath(target), kFileTypeDocument, false));
        EXPECT_EQ(readAll(backup), "old");
        fs::remove(target);
        fs::remove(backup);
    }
    // A cut never ends inside a character: "é" is two bytes.
    std::string accented(245, 'n');
    accented += "\xC3\xA9\xC3\xA9\xC3\xA9";  // 251 bytes
    const std::string backup = backupPathOf(filePath(path(accented + ".RXQ")));
    EXPECT_EQ(backup, path(std::string(245, 'n') + " bkup.RXQ"));
}

TEST_F(ExportDispatcherTest, ReplaceFileNameTakesEverythingAfterTheLastSlash) {
    struct Case {
        std::string path, name, expected;
    };
    const Case cases[] = {
        {"/a/b/Site.RXQ", "Site backup.RXQ", "/a/b/Site backup.RXQ"},
        {"/a/b.c\\d/e", "f", "/a/b.c\\d/f"},  // a backslash is part of a name here
        {"Site.RXQ", "x", "x"},
        {"/a/", "x", "/a/x"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        replaceFileName(path, c.name);
        EXPECT_EQ(path, c.expected);
    }
}

TEST_F(ExportDispatcherTest, AFailingWriterLeavesTheTargetAndNoTemporaryAndSaysDiskFull) {
    const std::string site = oldSite();
    setStreamOutput(shortOutput);
    EXPECT_FALSE(ExportDispatcher(filePath(site), kFileTypeDocument, false));
    EXPECT_EQ(readAll(site), "old bytes");
    EXPECT_EQ(folderNames(), std::set<std::string>{"Site.RXQ"});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Disk is full."});

    // Quiet (autosave): the same, without a message.
    dt::clearMessageBoxLog();
    EXPECT_FALSE(ExportDispatcher(filePath(site), kFileTypeDocument, true));
    EXPECT_EQ(readAll(site), "old bytes");
    EXPECT_EQ(folderNames(), std::set<std::string>{"Site.RXQ"});
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

// The target never left its name: the backup beside it is a copy of it.
TEST_F(ExportDispatcherTest, AFailedLastRenameKeepsTheTargetAndIsReported) {
    const std::string site = oldSite();
    setStreamOutput(outputLosingTheTemporary);
    EXPECT_FALSE(ExportDispatcher(filePath(site), kFileTypeDocument, false));
    EXPECT_EQ(readAll(site), "old bytes");
    EXPECT_EQ(readAll(path("Site backup.RXQ")), "old bytes");
    EXPECT_EQ(folderNames(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Disk is full."});
}

TEST_F(ExportDispatcherTest, AFolderOrTargetThatCannotBeWrittenIsWriteProtected) {
    // The target name is a folder; then the target's folder is missing.
    fs::create_directories(dir_ / "taken.RXQ");
    for (const std::string& target : {path("taken.RXQ"), path("missing/a.RXQ")}) {
        SCOPED_TRACE(target);
        dt::clearMessageBoxLog();
        EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeDocument, false));
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"The disk or the file is write-protected."});
        dt::clearMessageBoxLog();
        EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeDocument, true));
        EXPECT_TRUE(dt::messageBoxLog().empty());
    }
    EXPECT_EQ(folderNames(), std::set<std::string>{"taken.RXQ"});
}

// Autosave writes through the dispatcher quietly: no backup of the earlier
// copy and no message.
TEST_F(ExportDispatcherTest, AutosaveMakesNoBackupAndShowsNothing) {
    const std::string copy = path("Autosave of untitled1.RXQ");
    writeText(copy, "earlier copy");
    doc_->autosavePath.set(copy, kPathWhole);
    doc_->changeState = kChangeModified;
    autosaveDocument(doc_->window, nullptr);
    EXPECT_EQ(doc_->changeState, kChangeModifiedAutosaved);
    EXPECT_NE(readAll(copy), "earlier copy");
    EXPECT_EQ(folderNames(), std::set<std::string>{"Autosave of untitled1.RXQ"});
    EXPECT_TRUE(dt::messageBoxLog().empty());
}

// PNT files are read only (and TIF files open as templates): Save As with
// either extension writes nothing and keeps a file of that name.
TEST_F(ExportDispatcherTest, SaveAsWithAReadOnlyTypeWritesNothingAndKeepsTheFile) {
    for (const char* name : {"x.PNT", "x.TIF"}) {
        SCOPED_TRACE(name);
        dt::clearMessageBoxLog();
        const std::string target = path(name);
        writeText(target, "3;4;5\n");
        dialogPath.set(target, kPathWhole);
        doc_->changeState = kChangeModified;
        EXPECT_FALSE(saveDocumentToDialogPath(*doc_, 1, true));
        EXPECT_EQ(readAll(target), "3;4;5\n");
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"\"" + std::string(name) +
                                           "\" was not saved: files of this type can be read but "
                                           "not written."});
        EXPECT_EQ(doc_->changeState, kChangeModified);
        fs::remove(target);
    }
    EXPECT_TRUE(folderNames().empty());
}

// DWG is refused before any file is touched, whichever flavour.
TEST_F(ExportDispatcherTest, DwgIsRefusedBeforeAnyFileIsTouched) {
    const std::string existing = path("plan.DWG");
    writeText(existing, "drawing");
    for (const int type : {kFileTypeDwgPlan, kFileTypeDwg3D}) {
        for (const std::string& target : {existing, path("new.DWG")}) {
            dt::clearMessageBoxLog();
            EXPECT_FALSE(ExportDispatcher(filePath(target), type, false));
            ASSERT_EQ(messageTexts().size(), 1u);
            EXPECT_NE(messageTexts()[0].find("DWG drawings cannot be written"), std::string::npos);
        }
    }
    EXPECT_EQ(readAll(existing), "drawing");
    EXPECT_EQ(folderNames(), std::set<std::string>{"plan.DWG"});
}

// An empty document has nothing for a drawing, a point list or a height
// grid: each export says so, writes no file and keeps an existing one.
TEST_F(ExportDispatcherTest, AnExportWithNothingToWriteWritesNoFileAndSaysSo) {
    struct Case {
        int type;
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {kFileTypeDxfPlan, "plan.DXF", "holds nothing"},
        {kFileTypePoints, "points.XYZ", "holds nothing"},
        {kFileTypeGrid, "heights.GRD", "no surface grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string existing = path(std::string("old-") + c.name);
        writeText(existing, "kept");
        for (const std::string& target : {path(c.name), existing}) {
            dt::clearMessageBoxLog();
            EXPECT_FALSE(ExportDispatcher(filePath(target), c.type, false));
            ASSERT_EQ(messageTexts().size(), 1u);
            EXPECT_NE(messageTexts()[0].find(c.says), std::string::npos) << messageTexts()[0];
        }
        EXPECT_FALSE(fs::exists(path(c.name)));
        EXPECT_EQ(readAll(existing), "kept");
    }
}

// The plot-file export plots the drawing into the file in the language of
// the plot settings, at the stored layout's scale.
TEST_F(ExportDispatcherTest, APlotFileExportWritesThePlot) {
    const std::string target = path("sheet.PLT");
    writeText(target, "kept");
    EXPECT_TRUE(ExportDispatcher(filePath(target), kFileTypePlot, false));
    EXPECT_TRUE(messageTexts().empty());
    const std::string plot = readAll(target);
    EXPECT_EQ(plot.rfind("\x1b%-1BBPINPS", 0), 0u) << plot;
    EXPECT_EQ(plot.substr(plot.size() - 9), "PUSP0PG;\n");
}

// Save As with the terrain-model type writes the part over the old file; Esc
// while it is written keeps the old file without a message, a write that
// fails or a folder that refuses it keeps the old file with a message.
TEST_F(ExportDispatcherTest, ATerrainModelIsWrittenOverTheOldFileUnlessCancelledOrRefused) {
    const std::string target = path("Site.ESM");
    writeText(target, "old part");
    // Every progress step polls; the first display takes one Esc unheeded.
    modelProgress() = ModelProgress{};
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeTerrainPart, false));
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(readAll(target), "old part");
    EXPECT_EQ(folderNames(), std::set<std::string>{"Site.ESM"});

    ASSERT_TRUE(ExportDispatcher(filePath(target), kFileTypeTerrainPart, false));
    EXPECT_TRUE(messageTexts().empty());
    const std::string part = readAll(target);
    ASSERT_GT(part.size(), 384u);
    EXPECT_EQ(part.substr(0, 2), "WW");
    EXPECT_EQ(part.substr(48, 4), "DAEH");
    EXPECT_EQ(readAll(path("Site backup.ESM")), "old part");

    // A stream the disk takes only in part fails the write: the part saved
    // before stays, and the user is told.
    dt::clearMessageBoxLog();
    setStreamOutput(shortOutput);
    EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeTerrainPart, false));
    setStreamOutput(nullptr);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Disk is full."});
    EXPECT_EQ(readAll(target), part);

    // A folder that refuses the write (the superuser is never refused).
    if (::geteuid() == 0) return;
    dt::clearMessageBoxLog();
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(ExportDispatcher(filePath(target), kFileTypeTerrainPart, false));
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(messageTexts().size(), 1u);
    EXPECT_EQ(readAll(target), part);
}

}  // namespace
