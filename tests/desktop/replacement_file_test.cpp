// A replacement file put in place: the target's name holds the old or the
// new file at every step, the backup is made beside it (a second name, or a
// copy where there are no links) and nothing else stays in the folder.
#include "desktop/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using desktop::ReplacementFile;
using desktop::ReplaceResult;
using desktop::ReplaceStep;

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct stat statOf(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st;
}

// What the target's name held at each step the hook saw.
std::string watchedTarget;
std::vector<std::pair<ReplaceStep, std::string>> seen;
void recordTarget(ReplaceStep step) { seen.emplace_back(step, readAll(watchedTarget)); }

class ReplacementFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("replacement_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = path("Site.RXQ");
        backup_ = path("Site backup.RXQ");
        seen.clear();
    }
    void TearDown() override {
        desktop::setReplaceStepHook(nullptr);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
        return out;
    }
    // Writes text through a replacement file of the target.
    ReplaceResult replaceWith(const std::string& text, const std::string& backup) {
        ReplacementFile file;
        EXPECT_TRUE(file.create(target_));
        writeText(file.temporaryPath(), text);
        return file.putInPlace(backup);
    }

    fs::path dir_;
    std::string target_, backup_;
};

TEST_F(ReplacementFileTest, TheTargetStaysInPlaceUntilTheNewFileTakesItsNameByOneRename) {
    writeText(target_, "old");
    const ino_t oldFile = statOf(target_).st_ino;
    watchedTarget = target_;
    desktop::setReplaceStepHook(recordTarget);
    ASSERT_EQ(replaceWith("new", backup_), ReplaceResult::Replaced);
    const std::vector<std::pair<ReplaceStep, std::string>> expected = {
        {ReplaceStep::TemporaryCreated, "old"}, {ReplaceStep::TemporaryWritten, "old"},
        {ReplaceStep::TemporarySynced, "old"},  {ReplaceStep::BackupMade, "old"},
        {ReplaceStep::BackupInPlace, "old"},    {ReplaceStep::TargetReplaced, "new"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(readAll(target_), "new");
    EXPECT_EQ(readAll(backup_), "old");
    // The backup is the old file itself under a second name, not a copy.
    EXPECT_EQ(statOf(backup_).st_ino, oldFile);
    EXPECT_EQ(statOf(backup_).st_nlink, 1u);
    EXPECT_EQ(names(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));
}

TEST_F(ReplacementFileTest, AnOlderBackupIsReplacedAndABackupThatIsTheTargetStays) {
    writeText(target_, "old");
    writeText(backup_, "older");
    ASSERT_EQ(replaceWith("new", backup_), ReplaceResult::Replaced);
    EXPECT_EQ(readAll(backup_), "old");

    // The backup a killed save left as a second name of the target.
    ASSERT_EQ(::unlink(backup_.c_str()), 0);
    ASSERT_EQ(::link(target_.c_str(), backup_.c_str()), 0);
    ASSERT_EQ(replaceWith("newer", backup_), ReplaceResult::Replaced);
    EXPECT_EQ(readAll(target_), "newer");
    EXPECT_EQ(readAll(backup_), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));

    // Without a backup name, or without a target, no backup is made.
    fs::remove(backup_);
    ASSERT_EQ(replaceWith("newest", ""), ReplaceResult::Replaced);
    fs::remove(target_);
    ASSERT_EQ(replaceWith("first", backup_), ReplaceResult::Replaced);
    EXPECT_EQ(readAll(target_), "first");
    EXPECT_EQ(names(), std::set<std::string>{"Site.RXQ"});
}

// Where the file system has no hard links the backup is a copy: the same
// bytes and permissions, a file of its own, and the target untouched.
TEST_F(ReplacementFileTest, ACopiedBackupIsAFileOfItsOwnWithTheTargetsBytesAndPermissions) {
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 1000);
    writeText(target_, bytes);
    ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
    writeText(backup_, "older");
    const struct stat before = statOf(target_);
    ASSERT_TRUE(desktop::copyToBackup(target_, backup_));
    EXPECT_EQ(readAll(backup_), bytes);
    EXPECT_EQ(statOf(backup_).st_mode & 07777, 0640u);
    EXPECT_NE(statOf(backup_).st_ino, before.st_ino);
    EXPECT_EQ(statOf(target_).st_ino, before.st_ino);
    EXPECT_EQ(statOf(target_).st_nlink, 1u);
    EXPECT_EQ(readAll(target_), bytes);
    EXPECT_EQ(names(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));
    // A missing target gives no backup and leaves nothing.
    EXPECT_FALSE(desktop::copyToBackup(path("missing.RXQ"), path("missing backup.RXQ")));
    EXPECT_EQ(names(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));
}

// When the temporary is gone before the last rename, the target is as it was
// and the caller hears of it.
TEST_F(ReplacementFileTest, AReplacementWhoseTemporaryVanishedLeavesTheTarget) {
    writeText(target_, "old");
    ReplacementFile file;
    ASSERT_TRUE(file.create(target_));
    ASSERT_EQ(::unlink(file.temporaryPath().c_str()), 0);
    EXPECT_EQ(file.putInPlace(backup_), ReplaceResult::NotReplaced);
    EXPECT_EQ(readAll(target_), "old");
    EXPECT_EQ(readAll(backup_), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"Site.RXQ", "Site backup.RXQ"}));
}

}  // namespace
