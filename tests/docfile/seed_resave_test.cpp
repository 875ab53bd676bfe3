// Every document of the reader's seed corpus, opened and saved, then opened
// from that save and saved again, gives the same block table twice, and a
// third save repeats the second: what the reader makes of a record (a block
// converted from an older form too) is what it reads back from its own save.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "docfile/library_part.h"
#include "reader_fixture.h"
#include "support/save_time.h"

namespace {

namespace fs = std::filesystem;

// The offset of the first byte where the two differ (the shorter size when
// one is a prefix of the other), or -1 when they are equal.
std::ptrdiff_t firstDifference(const Bytes& a, const Bytes& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
    return a.size() == b.size() ? -1 : static_cast<std::ptrdiff_t>(n);
}

class SeedResaveTest : public ReaderDocumentTest {
protected:
    // The bytes read into a new document and saved again; false in `ok`
    // when the read or the save fails.
    Bytes reopenAndSave(const Bytes& stream, bool& ok) {
        newDocument();
        ok = readStream(stream);
        return ok ? savedAgain(ok) : Bytes{};
    }
    Bytes reopenPartAndSave(const std::string& path, bool& ok) {
        newDocument();
        ok = readDocumentFile(path.c_str(), true);
        return ok ? savedAgain(ok) : Bytes{};
    }
    // The stream of the document read; false in `ok` when the save fails.
    static Bytes savedAgain(bool& ok) {
        const StreamRun run = runStream(false);
        ok = run.pass1 && run.pass2 && run.counted == run.written;
        return run.bytes;
    }
};

TEST_F(SeedResaveTest, EverySeedSavesTheSameDocumentAndBlockTableTwice) {
    const fs::path dir = fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus";
    int compared = 0;
    int blockTables = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool ok = false;
        // A terrain-model seed is read as a part; its SITE stream is then
        // saved like any document.
        const bool part = entry.path().extension() == ".esm";
        const Bytes first = part ? reopenPartAndSave(entry.path().string(), ok) : reopenAndSave(seed, ok);
        // The cut seed is the one the reader refuses.
        if (name == "cut.rxq") {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok);
        const Bytes second = reopenAndSave(first, ok);
        ASSERT_TRUE(ok);
        // The whole document: what the reader makes of its own save is
        // what it read, so a third save repeats the second byte for byte.
        const Bytes third = reopenAndSave(second, ok);
        ASSERT_TRUE(ok);
        const std::string secondText = testsupport::withoutSaveTime(second);
        const std::string thirdText = testsupport::withoutSaveTime(third);
        EXPECT_EQ(firstDifference(Bytes(secondText.begin(), secondText.end()),
                                  Bytes(thirdText.begin(), thirdText.end())),
                  -1)
            << second.size() << " and " << third.size() << " bytes";
        // The block table: converted blocks save the same once read back.
        const std::int64_t at1 = findRecord(first, 242), at2 = findRecord(second, 242);
        ASSERT_EQ(at1 < 0, at2 < 0);
        if (at1 >= 0) {
            const auto n1 = static_cast<std::size_t>(i32At(first, static_cast<std::size_t>(at1) + 4));
            const auto n2 = static_cast<std::size_t>(i32At(second, static_cast<std::size_t>(at2) + 4));
            const Bytes table1(first.begin() + at1, first.begin() + at1 + static_cast<std::ptrdiff_t>(n1));
            const Bytes table2(second.begin() + at2, second.begin() + at2 + static_cast<std::ptrdiff_t>(n2));
            EXPECT_EQ(firstDifference(table1, table2), -1) << n1 << " and " << n2 << " bytes";
            ++blockTables;
        }
        ++compared;
    }
    EXPECT_GE(compared, 13);
    EXPECT_GE(blockTables, 2);
}

// A new document made where an earlier one was released (its default
// texts released with it) saves what it reads back: the default dimension
// record keeps its size, and the saves repeat byte for byte.
TEST_F(SeedResaveTest, ANewDocumentSavesWhatItReadsBack) {
    newDocument();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2 && run.counted == run.written);
    bool ok = false;
    const Bytes second = reopenAndSave(run.bytes, ok);
    ASSERT_TRUE(ok);
    const Bytes third = reopenAndSave(second, ok);
    ASSERT_TRUE(ok);
    const std::int64_t at = findRecord(run.bytes, 320);
    ASSERT_GE(at, 0);
    const std::int64_t atSecond = findRecord(second, 320);
    ASSERT_GE(atSecond, 0);
    EXPECT_EQ(i32At(run.bytes, static_cast<std::size_t>(at) + 4),
              i32At(second, static_cast<std::size_t>(atSecond) + 4));
    EXPECT_EQ(firstDifference(run.bytes, second), -1)
        << run.bytes.size() << " and " << second.size() << " bytes";
    EXPECT_EQ(firstDifference(second, third), -1) << second.size() << " and " << third.size() << " bytes";
}

}  // namespace
