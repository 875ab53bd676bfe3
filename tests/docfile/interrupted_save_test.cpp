// Saves killed while they write: the target always opens as the old or the
// new document, and the next save that completes removes the temporaries the
// killed ones left, while a temporary a running writer holds stays.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "docfile/document_save.h"
#include "desktop/replacement_file.h"
#include "reader_fixture.h"

namespace {

namespace fs = std::filesystem;

class InterruptedSaveTest : public ReaderDocumentTest {
protected:
    void SetUp() override {
        ReaderDocumentTest::SetUp();
        folder_ = fs::temp_directory_path() / ("lumbrix-kill-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = (folder_ / "site.rxq").string();
    }
    void TearDown() override {
        fs::remove_all(folder_);
        ReaderDocumentTest::TearDown();
    }

    void addPoints(int count) {
        for (int i = 0; i < count; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {static_cast<double>(i % 80), static_cast<double>(i / 80 % 60), 0.25 * (i % 9)};
            ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
        }
    }
    // Files in the folder other than the target.
    int strayFiles() const {
        int n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_))
            if (e.path().filename() != "site.rxq") ++n;
        return n;
    }
    // The number of points of the target opened into a new document, or -1.
    int pointsOfTarget() {
        newDocument();
        return openDocumentFile(target_.c_str()) ? doc_.points.count : -1;
    }

    fs::path folder_;
    std::string target_;
};

TEST_F(InterruptedSaveTest, KilledSavesLeaveTheOldOrNewDocumentAndTheNextSaveSweepsUp) {
    constexpr int kOld = 10, kNew = 8000;
    addPoints(kOld);
    ASSERT_EQ(saveDocumentFile(target_.c_str(), false), DocumentSaveResult::Saved);
    addPoints(kNew - kOld);
    std::mt19937 random(67);
    // Each save that completes sweeps up what the killed ones before it left,
    // so only the last round's kill can leave a temporary; rounds go on (to a
    // bound) until one has, or the sweep below would not be exercised.
    for (int round = 0; round < 12 || (strayFiles() == 0 && round < 60); ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the new document over and over until it is killed.
            for (;;) saveDocumentFile(target_.c_str(), false);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 15000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const int points = pointsOfTarget();
        EXPECT_TRUE(points == kOld || points == kNew) << "round " << round << ": " << points << " points";
        newDocument();  // the new document again, as the child had it
        addPoints(kNew);
    }
    EXPECT_GT(strayFiles(), 0) << "no save was cut short: the sweep is not exercised";
    // A temporary a running writer holds is not swept away.
    desktop::ReplacementFile held;
    ASSERT_TRUE(held.create(target_));
    ASSERT_EQ(saveDocumentFile(target_.c_str(), false), DocumentSaveResult::Saved);
    EXPECT_EQ(strayFiles(), 1);
    EXPECT_TRUE(fs::exists(held.temporaryPath()));
    held.discard();
    EXPECT_EQ(strayFiles(), 0);
    EXPECT_EQ(pointsOfTarget(), kNew);
}

// Only names of the target's own temporary pattern go: other files, and the
// temporaries of another target, stay.
TEST_F(InterruptedSaveTest, TheSweepTakesOnlyTheTargetsOwnTemporaries) {
    const std::string keep[] = {".site.rxq.abc",   ".site.rxq.ABCDEFG", ".site.rxq.AB-DEF",
                                "site.rxq.ABCDEF", ".other.rxq.ABCDEF", ".site.rxq.ABCDEF.bak"};
    for (const std::string& name : keep) std::fclose(std::fopen((folder_ / name).c_str(), "w"));
    std::fclose(std::fopen((folder_ / ".site.rxq.Ab12zZ").c_str(), "w"));
    fs::create_directory(folder_ / ".site.rxq.DIRxyz");
    fs::create_symlink(folder_ / "site.rxq", folder_ / ".site.rxq.LINKab");
    addPoints(3);
    ASSERT_EQ(saveDocumentFile(target_.c_str(), false), DocumentSaveResult::Saved);
    for (const std::string& name : keep) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
    EXPECT_FALSE(fs::exists(folder_ / ".site.rxq.Ab12zZ"));
    EXPECT_TRUE(fs::is_directory(folder_ / ".site.rxq.DIRxyz"));
    EXPECT_TRUE(fs::is_symlink(folder_ / ".site.rxq.LINKab"));
}

}  // namespace
