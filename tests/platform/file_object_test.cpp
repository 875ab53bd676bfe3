#include "platform/file_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

// Writes n bytes 0, 1, 2, ... (mod 256) to a new file.
void makeFile(const std::string& path, int n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < n; ++i) std::fputc(i & 0xff, f);
    std::fclose(f);
}

class FileObject : public ::testing::Test {
protected:
    void TearDown() override {
        closeFile();
        std::remove(path.c_str());
    }
    std::string path = tempPath("file_object.bin");
};

TEST_F(FileObject, MissingFileFailsInBothModes) {
    std::remove(path.c_str());
    EXPECT_EQ(openFile(path.c_str(), -1, nullptr, true), 1);
    EXPECT_EQ(openFile(path.c_str(), -1, nullptr, false), 1);
    // Mode 2 does not create the file.
    EXPECT_FALSE(fileExists(path.c_str()));
    int32_t count = 10;
    char buf[10];
    EXPECT_EQ(readFile(0, count, buf), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(FileObject, CreatedFileOpensEmptyForWriting) {
    std::remove(path.c_str());
    EXPECT_EQ(createFileWithType(path.c_str(), 0x52585120, 0x4c4d4258, 0), 0);
    EXPECT_TRUE(fileExists(path.c_str()));
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, false), 0);
    EXPECT_EQ(getFileSize(), 0);
    int32_t count = 5;
    EXPECT_EQ(writeFile(0, count, "hello"), 5);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(getFileSize(), 5);
    closeFile();
    // Creating again leaves the existing file unchanged.
    EXPECT_EQ(createFileWithType(path.c_str()), 0);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
    char buf[8] = {};
    count = 8;
    EXPECT_EQ(readFile(0, count, buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST_F(FileObject, ShortReadReportsTheBytesReallyThere) {
    makeFile(path, 80);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
    int32_t offset = 50;
    EXPECT_EQ(seekFileAbsolute(0, offset), 50);
    std::vector<unsigned char> buf(100, 0xee);
    int32_t count = 100;
    EXPECT_EQ(readFile(0, count, buf.data()), 30);
    EXPECT_EQ(count, 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(buf[i], 50 + i);
    EXPECT_EQ(buf[30], 0xee);  // nothing written past the bytes read
    count = 10;
    EXPECT_EQ(readFile(0, count, buf.data()), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(FileObject, SeeksReportDistancesAndSizeKeepsThePosition) {
    makeFile(path, 100);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
    int32_t d = 50;
    EXPECT_EQ(seekFileAbsolute(0, d), 50);
    d = -10;
    EXPECT_EQ(seekFileRelative(0, d), -10);
    EXPECT_EQ(d, -10);
    EXPECT_EQ(getFilePosition(), 40);
    EXPECT_EQ(getFileSize(), 100);
    EXPECT_EQ(getFilePosition(), 40);
    d = 20;
    EXPECT_EQ(seekFileAbsolute(0, d), 20);
    EXPECT_EQ(d, 20);
    d = -100;  // before the start: nothing moves
    EXPECT_EQ(seekFileRelative(0, d), 0);
    EXPECT_EQ(getFilePosition(), 20);
    d = -5;
    EXPECT_EQ(seekFileAbsolute(0, d), -1);
    EXPECT_EQ(getFilePosition(), 20);
    d = 0;
    EXPECT_EQ(seekFileAbsolute(0, d), 0);
}

TEST_F(FileObject, BinFileSeekOrigins) {
    makeFile(path, 64);
    BinFile f;
    ASSERT_TRUE(f.open(path.c_str(), 1, 0));
    const struct {
        int32_t offset;
        int32_t origin;
        int32_t result;
        int32_t position;
    } cases[] = {{10, 0, 10, 10}, {5, 1, 5, 15}, {-4, 2, -4, 60}, {0, 2, 0, 64}, {3, 7, 0, 64}, {-1, 0, 0, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(f.position(), c.position) << c.offset << "," << c.origin;
    }
    EXPECT_EQ(f.size(), 64);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.close());
}

// The length of a file open for reading, taken between reads, is the file's
// length now (bytes another writer appended included), and the reads go on
// where they were.
TEST_F(FileObject, SizeBetweenReadsKeepsThePlace) {
    for (const int32_t bufferSize : {0, -1}) {
        makeFile(path, 64);
        BinFile f;
        ASSERT_TRUE(f.open(path.c_str(), 1, bufferSize));
        unsigned char buf[8] = {};
        ASSERT_EQ(f.read(buf, 8), 8);
        EXPECT_EQ(f.size(), 64);
        EXPECT_EQ(f.position(), 8);
        std::FILE* more = std::fopen(path.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        for (int i = 0; i < 16; ++i) std::fputc(0xee, more);
        std::fclose(more);
        EXPECT_EQ(f.size(), 80) << bufferSize;
        EXPECT_EQ(f.position(), 8);
        ASSERT_EQ(f.read(buf, 2), 2);
        EXPECT_EQ(buf[0], 8);
        EXPECT_EQ(buf[1], 9);
        EXPECT_TRUE(f.close());
    }
}

TEST_F(FileObject, OpenRules) {
    makeFile(path, 4);
    BinFile f;
    EXPECT_FALSE(f.open(path.c_str(), 3, 0));
    EXPECT_FALSE(f.open(path.c_str(), 0, 0));
    EXPECT_TRUE(f.open(path.c_str(), 2, -1));
    EXPECT_FALSE(f.open(path.c_str(), 1, 0));  // already open
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(f.open(path.c_str(), 1, 1000000));  // capped buffer
    EXPECT_TRUE(f.close());

    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
    EXPECT_EQ(openFile(path.c_str(), -1, nullptr, false), 1);  // one file at a time
    int32_t count = 4;
    unsigned char buf[4];
    EXPECT_EQ(readFile(0, count, buf), 4);  // the first file is still open
    closeFile();
}

// One file object opening file after file keeps its stream buffer between
// them: every open, with a smaller, larger or no buffer after another, reads
// only its own file's bytes, and what a write left in the buffer reaches its
// file at the close, never the next file.
TEST_F(FileObject, EachFileOfAReusedObjectSeesOnlyItsOwnBytes) {
    const std::string other = tempPath("file_object_other.bin");
    makeFile(path, 300);
    {
        std::FILE* f = std::fopen(other.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 300; ++i) std::fputc(0xa5, f);
        std::fclose(f);
    }
    BinFile file;
    struct Open {
        int32_t bufferSize;
        bool first;  // path (bytes 0, 1, 2, ...) or the other file (0xa5)
    };
    const Open opens[] = {{16, true},  {-1, false}, {16, true}, {0, false},
                          {100, true}, {-1, false}, {64, true}};
    for (const Open& o : opens) {
        const std::string& name = o.first ? path : other;
        ASSERT_TRUE(file.open(name.c_str(), 1, o.bufferSize)) << o.bufferSize;
        std::vector<unsigned char> buf(300, 0);
        ASSERT_EQ(file.read(buf.data(), 300), 300) << o.bufferSize;
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(buf[i], o.first ? (i & 0xff) : 0xa5) << "byte " << i << " buffer " << o.bufferSize;
        ASSERT_TRUE(file.close());
    }
    // A write held in the buffer goes to its own file at the close.
    ASSERT_TRUE(file.open(other.c_str(), 2, -1));
    ASSERT_EQ(file.write("written", 7), 7);
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.open(path.c_str(), 1, 16));
    std::vector<unsigned char> buf(300, 0);
    ASSERT_EQ(file.read(buf.data(), 300), 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(buf[i], i & 0xff) << "byte " << i;
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.open(other.c_str(), 1, -1));
    ASSERT_EQ(file.read(buf.data(), 300), 300);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 7), "written");
    for (int i = 7; i < 300; ++i) ASSERT_EQ(buf[i], 0xa5) << "byte " << i;
    ASSERT_TRUE(file.close());
    std::remove(other.c_str());
}

TEST_F(FileObject, ReadOnlyFileRefusesWrites) {
    makeFile(path, 4);
    ASSERT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
    int32_t count = 3;
    EXPECT_EQ(writeFile(0, count, "abc"), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(FileObject, DeleteFile) {
    makeFile(path, 1);
    EXPECT_EQ(deleteFileByName(path.c_str()), 0);
    EXPECT_FALSE(fileExists(path.c_str()));
    EXPECT_NE(deleteFileByName(path.c_str()), 0);
}

}  // namespace

// A file open for reading only keeps its position itself; every seek and
// read reports what the same steps on the file open for reading and writing
// (whose position the stream library answers) report, at the same position.
TEST_F(FileObject, ReadOnlyPositionFollowsTheStream) {
    makeFile(path, 100);
    for (const int32_t bufferSize : {0, -1, 16}) {
        BinFile kept, asked;
        ASSERT_TRUE(kept.open(path.c_str(), 1, bufferSize));
        ASSERT_TRUE(asked.open(path.c_str(), 2, bufferSize));
        struct Step {
            int32_t a;       // seek offset, or bytes to read
            int32_t origin;  // seek origin, -1 for a read
        };
        const Step steps[] = {{10, -1},  {5, 1}, {30, 0},  {-4, 2},  {20, -1},  {0, 2},    {3, -1},
                              {-200, 1}, {7, 9}, {40, 1},  {150, 0}, {8, -1},   {-60, 1},  {25, -1},
                              {-1, 0},   {0, 1}, {64, -1}, {-5, 1},  {100, -1}, {-100, 2}, {1, -1}};
        unsigned char a[128], b[128];
        for (const Step& s : steps) {
            if (s.origin < 0) {
                const int32_t n = kept.read(a, s.a);
                ASSERT_EQ(n, asked.read(b, s.a)) << s.a;
                EXPECT_EQ(std::vector<unsigned char>(a, a + n), std::vector<unsigned char>(b, b + n));
            } else {
                EXPECT_EQ(kept.seek(s.a, s.origin), asked.seek(s.a, s.origin)) << s.a << "," << s.origin;
            }
            EXPECT_EQ(kept.position(), asked.position()) << s.a << "," << s.origin << " buffer " << bufferSize;
        }
        // Opened again, it starts at 0.
        ASSERT_TRUE(kept.close());
        ASSERT_TRUE(kept.open(path.c_str(), 1, bufferSize));
        EXPECT_EQ(kept.position(), 0);
        EXPECT_EQ(kept.read(a, 3), 3);
        EXPECT_EQ(a[0], 0);
        EXPECT_EQ(kept.position(), 3);
    }
}

// A read-only file reads through a buffer of its own: reads across the
// buffer's ends, reads longer than the buffer, seeks back over bytes just
// read (as a reader peeking at a record head does), seeks far away and past
// the end must give what the stream library gives on the same file.
TEST_F(FileObject, ReadOnlyReadsAndSeeksGiveTheStreamsBytes) {
    const int size = 70000;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < size; ++i) std::fputc((i * 7 + i / 251) & 0xff, f);
        std::fclose(f);
    }
    for (const int32_t bufferSize : {16, 100, -1}) {
        BinFile kept, asked;
        ASSERT_TRUE(kept.open(path.c_str(), 1, bufferSize));
        ASSERT_TRUE(asked.open(path.c_str(), 2, bufferSize));
        std::vector<unsigned char> a(70000), b(70000);
        std::uint32_t random = 12345;
        const auto next = [&random](std::uint32_t n) {
            random = random * 1103515245u + 12345u;
            return (random >> 8) % n;
        };
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << " step " << step);
            const int32_t count = step % 50 == 49 ? 40000 : static_cast<int32_t>(next(300)) + 1;
            switch (next(6)) {
            case 0: {  // a head read and the seek back over it
                ASSERT_EQ(kept.read(a.data(), 8), asked.read(b.data(), 8));
                ASSERT_EQ(kept.seek(-8, 1), asked.seek(-8, 1));
                break;
            }
            case 1: {
                const int32_t to = static_cast<int32_t>(next(size + 200));
                ASSERT_EQ(kept.seek(to, 0), asked.seek(to, 0));
                break;
            }
            case 2: {
                const int32_t by = static_cast<int32_t>(next(600)) - 300;
                ASSERT_EQ(kept.seek(by, 1), asked.seek(by, 1));
                break;
            }
            case 3: {
                const int32_t back = -static_cast<int32_t>(next(500));
                ASSERT_EQ(kept.seek(back, 2), asked.seek(back, 2));
                break;
            }
            default: {
                const int32_t n = kept.read(a.data(), count);
                ASSERT_EQ(n, asked.read(b.data(), count));
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin()));
            }
            }
            ASSERT_EQ(kept.position(), asked.position());
        }
        ASSERT_EQ(kept.size(), size);
        // A file opened next sees only its own bytes.
        ASSERT_TRUE(kept.close());
        makeFile(path + ".next", 50);
        ASSERT_TRUE(kept.open((path + ".next").c_str(), 1, bufferSize));
        ASSERT_EQ(kept.read(a.data(), 100), 50);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(a[i], i) << i;
        ASSERT_TRUE(kept.close());
        std::remove((path + ".next").c_str());
    }
}

namespace {

// Reads a whole file, or "<missing>".
std::string fileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

struct InPlaceWrite {
    const char* text;
    bool answer;
};

bool writeInPlace(void* context) {
    const auto* w = static_cast<const InPlaceWrite*>(context);
    int32_t count = static_cast<int32_t>(std::string(w->text).size());
    return writeFile(0, count, w->text) == count && w->answer;
}

}  // namespace

TEST_F(FileObject, WriteInPlaceReplacesOnlyAfterAWholeWrite) {
    makeFile(path, 4);
    const std::string before = fileText(path);
    InPlaceWrite failing{"half", false};
    EXPECT_EQ(writeFileInPlace(path.c_str(), writeInPlace, &failing), FileInPlaceResult::WriteFailed);
    EXPECT_EQ(fileText(path), before);
    EXPECT_FALSE(globalFile().isOpen());
    InPlaceWrite whole{"the new content", true};
    EXPECT_EQ(writeFileInPlace(path.c_str(), writeInPlace, &whole), FileInPlaceResult::Written);
    EXPECT_EQ(fileText(path), "the new content");
    EXPECT_FALSE(globalFile().isOpen());
}

TEST_F(FileObject, WriteInPlaceInAMissingFolderCannotCreate) {
    const std::string inMissing = tempPath("no_such_folder/file.bin");
    InPlaceWrite whole{"x", true};
    EXPECT_EQ(writeFileInPlace(inMissing.c_str(), writeInPlace, &whole), FileInPlaceResult::CannotCreate);
    EXPECT_EQ(writeFileInPlace("", writeInPlace, &whole), FileInPlaceResult::CannotCreate);
    EXPECT_EQ(fileText(inMissing), "<missing>");
}
