/*
 * Exercises a log stream that opens its file only when something is written, writes unbuffered and
 * can be used again after close. The tests compare the stream's own flags with what a separate
 * read of the file finds on disk. Files are made in the test temp directory and removed at the end
 * of the test that made them. The last test covers the global stream and the fallback to it.
 */
#include "platform/log_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

std::string readAll(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TEST(LogStream, NothingIsOpenedBeforeTheFirstWrite) {
    const std::string path = tempPath("log_lazy.txt");
    std::remove(path.c_str());
    LogStream log(path.c_str());
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(exists(path));
    log.putChar('x');
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(log.openedOnce());
    EXPECT_TRUE(exists(path));
    log.close();
    std::remove(path.c_str());
}

TEST(LogStream, WritesChainAndReopeningAppends) {
    const std::string path = tempPath("log_chain.txt");
    // A leftover file from an earlier run is started afresh by the first open.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("old contents", f);
        std::fclose(f);
    }
    int marker = 0;
    char pointerText[64];
    std::snprintf(pointerText, sizeof pointerText, "%p", static_cast<void*>(&marker));
    std::string digits(pointerText);
    // The stream writes a 0x of its own, so a prefix from %p is cut off and digits holds the bare
    // number.
    if (digits.rfind("0x", 0) == 0) digits = digits.substr(2);
    {
        LogStream log(path.c_str());
        log.putString("a").putLong(5).putPointer(&marker);
        // Unbuffered: the text is in the file at once.
        const std::string now = readAll(path);
        EXPECT_EQ(now.substr(0, 4), "a50x");
        log.close();
        // Writing after close opens the file again. The first open of a stream object truncates,
        // but this one has to append, or the text before the bar would be gone.
        log.putString("|more").putLong(-12);
        log.close();
    }
    const std::string all = readAll(path);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all.substr(0, 4), "a50x");
    const std::string hex = all.substr(4, all.find('|') - 4);
    // Compared as numbers, so letter case and leading zeros in the two spellings do not matter.
    EXPECT_EQ(std::stoull(hex, nullptr, 16), std::stoull(digits, nullptr, 16));
    EXPECT_EQ(all.substr(all.find('|')), "|more-12");
    std::remove(path.c_str());
}

TEST(LogStream, EmptyOrNullNameNeverCreatesAFile) {
    LogStream empty("");
    empty.putString("lost").putLong(1);
    EXPECT_FALSE(empty.isOpen());
    EXPECT_EQ(empty.name(), nullptr);
    LogStream none(nullptr);
    none.putChar('c');
    EXPECT_FALSE(none.isOpen());
}

TEST(LogStream, UnopenableFileLosesWritesAndRetries) {
    const std::string dir = tempPath("log_no_such_dir");
    const std::string path = dir + "/log.txt";
    LogStream log(path.c_str());
    log.putString("lost");
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.openedOnce());
    // Once the directory exists the next write opens the file. It then holds only "kept", because
    // a write that cannot open is dropped, not queued.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    log.putString("kept");
    EXPECT_TRUE(log.isOpen());
    log.close();
    EXPECT_EQ(readAll(path), "kept");
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
}

TEST(LogStream, GlobalStreamIsNamedLogTxt) {
    EXPECT_STREQ(globalLogStream().name(), "log.txt");
    EXPECT_EQ(&logStreamOrGlobal(nullptr), &globalLogStream());
    LogStream other("x");
    EXPECT_EQ(&logStreamOrGlobal(&other), &other);
    traceMessage("DBox::calcRect: invalid box");
    traceMessage("MakePlateauSlopes: invalid itemNdx: ", 3, 4.5);
}

}  // namespace
