/*
 * Tests a registry kept in plain files: values are written through key handles, read back and
 * compared, and the store file itself is looked at or damaged on disk. regCreateKey or regOpenKey
 * yields a handle, regSetValue writes through to the store file, regQueryValue takes the buffer
 * size in and gives the value's size out, and regCloseKey ends the handle. Two tests fork a child
 * that meets a file-size limit while writing, to show that a broken write leaves the earlier store
 * intact.
 */
#include "desktop/registry.h"

#include <gtest/gtest.h>

#include "scoped_config_home.h"
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace desktop;
namespace fs = std::filesystem;

// Every test gets its own empty configuration folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    HKEY create(HKEY root, const char* path, bool* created = nullptr) {
        // ASSERT_EQ cannot be used in a function that returns a value, so a failure here is
        // recorded and the test goes on.
        HKEY key = nullptr;
        EXPECT_EQ(regCreateKey(root, path, &key, created), kRegOk);
        return key;
    }

    ScopedConfigHome home_{"lumbrix-reg"};
    // Refers to the string inside home_, so home_ must be declared first; members are built in
    // that order and destroyed in reverse.
    const std::string& dir_ = home_.folder();
};

std::vector<unsigned char> patternBlock(std::size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    // The same n and seed give the same bytes on every run: unsigned arithmetic wraps around by
    // definition. Bits 16 to 23 are taken because the low bits of such a generator repeat after a
    // few steps.
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<unsigned char>(x >> 16);
    }
    // Make sure the bytes a text format could trip over are present.
    const unsigned char tricky[] = {0, '\n', '\r', ' ', '%', '@', 0xFF, 0x7F};
    // The second bound matters for short blocks: with n = 1 just the zero byte is written.
    for (std::size_t i = 0; i < sizeof tricky && i < n; ++i) v[i] = tricky[i];
    return v;
}

TEST_F(RegistryTest, BinaryValueRoundTripsByteForByteThroughAFreshHandle) {
    const char* path = "Software\\Quenlot\\Lumbrix\\6.0002";
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{14118}}) {
        auto block = patternBlock(size, static_cast<unsigned>(size));
        HKEY key = create(HKEY_CURRENT_USER, path);
        ASSERT_EQ(regSetValue(key, "Preferences", kRegBinary, block.data(),
                              static_cast<std::uint32_t>(block.size())),
                  kRegOk);
        regCloseKey(key);

        HKEY again = nullptr;
        ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, path, &again), kRegOk);
        std::uint32_t type = 0, got = 0;
        // Without a buffer the call reports type and size and still returns kRegOk, so a caller
        // can size its buffer first.
        ASSERT_EQ(regQueryValue(again, "Preferences", &type, nullptr, &got), kRegOk);
        EXPECT_EQ(type, kRegBinary);
        ASSERT_EQ(got, block.size());
        // The buffer is 16 bytes larger than the value, so the size given back in cap must come
        // from the value and not from the capacity passed in.
        std::vector<unsigned char> back(size + 16, 0xEE);
        std::uint32_t cap = static_cast<std::uint32_t>(back.size());
        ASSERT_EQ(regQueryValue(again, "Preferences", &type, back.data(), &cap), kRegOk);
        ASSERT_EQ(cap, size);
        back.resize(size);
        EXPECT_EQ(back, block) << "size " << size;
        regCloseKey(again);
    }
}

TEST_F(RegistryTest, TooSmallBufferReportsRealSizeAndMoreData) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Test");
    auto block = patternBlock(300, 7);
    ASSERT_EQ(regSetValue(key, "Blob", kRegBinary, block.data(), 300), kRegOk);

    struct Case {
        std::uint32_t buffer;
        long result;
    } cases[] = {{0, kRegMoreData}, {1, kRegMoreData}, {299, kRegMoreData}, {300, kRegOk}, {301, kRegOk}};
    for (const Case& c : cases) {
        // One byte more than announced: a capacity of 0 still needs a non-null pointer, as a null
        // one would turn the call into a plain size query. The extra byte also shows a write past
        // the announced end in the failing cases.
        std::vector<unsigned char> buf(c.buffer + 1, 0xAB);
        std::uint32_t size = c.buffer;
        std::uint32_t type = 99;
        EXPECT_EQ(regQueryValue(key, "Blob", &type, buf.data(), &size), c.result) << c.buffer;
        EXPECT_EQ(size, 300u) << c.buffer;
        EXPECT_EQ(type, kRegBinary);
        if (c.result == kRegMoreData) {
            // Nothing is written into a buffer that cannot take the value.
            for (unsigned char b : buf) ASSERT_EQ(b, 0xAB);
        } else {
            EXPECT_EQ(std::memcmp(buf.data(), block.data(), 300), 0);
        }
    }
    regCloseKey(key);
}

TEST_F(RegistryTest, DefaultAndStringValuesWithCaseInsensitiveNames) {
    HKEY key = create(HKEY_CLASSES_ROOT, ".RXQ");
    ASSERT_EQ(regSetString(key, nullptr, "Lumbrix"), kRegOk);
    ASSERT_EQ(regSetString(key, "Content Type", "application/x-site"), kRegOk);

    char buf[64];
    std::uint32_t size = sizeof buf, type = 0;
    // The default value answers to a null name and to the empty name.
    ASSERT_EQ(regQueryValue(key, "", &type, buf, &size), kRegOk);
    EXPECT_EQ(type, kRegString);
    EXPECT_EQ(size, 8u);  // "Lumbrix" and its terminator
    EXPECT_STREQ(buf, "Lumbrix");

    // The last query left 8 here, the size of its value; without the reset "application/x-site"
    // would not fit.
    size = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "CONTENT TYPE", &type, buf, &size), kRegOk);
    EXPECT_STREQ(buf, "application/x-site");

    // Replacing a value keeps one value of that name.
    ASSERT_EQ(regSetString(key, "content type", "text/plain"), kRegOk);
    size = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "Content Type", &type, buf, &size), kRegOk);
    EXPECT_STREQ(buf, "text/plain");

    size = sizeof buf;
    EXPECT_EQ(regQueryValue(key, "Missing", &type, buf, &size), kRegNotFound);
    regCloseKey(key);

    // Key names are found regardless of case too.
    HKEY other = nullptr;
    ASSERT_EQ(regOpenKey(HKEY_CLASSES_ROOT, ".rxq", &other), kRegOk);
    size = sizeof buf;
    EXPECT_EQ(regQueryValue(other, nullptr, nullptr, buf, &size), kRegOk);
    EXPECT_STREQ(buf, "Lumbrix");
    regCloseKey(other);
}

TEST_F(RegistryTest, CreateReportsNewKeysAndMakesParents) {
    bool created = false;
    HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Quenlot\\Lumbrix\\6.0002", &created);
    EXPECT_TRUE(created);
    regCloseKey(key);
    // Lower case finds the keys made just before, so nothing new is created.
    key = create(HKEY_LOCAL_MACHINE, "software\\quenlot\\lumbrix\\6.0002", &created);
    EXPECT_FALSE(created);
    regCloseKey(key);

    HKEY parent = nullptr;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\Quenlot", &parent), kRegOk);
    // A key made below an open key.
    HKEY child = nullptr;
    ASSERT_EQ(regCreateKey(parent, "Other", &child, &created), kRegOk);
    EXPECT_TRUE(created);
    regCloseKey(child);
    HKEY viaRoot = nullptr;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\Quenlot\\Other", &viaRoot), kRegOk);
    regCloseKey(viaRoot);
    regCloseKey(parent);

    // The roots are separate stores.
    HKEY elsewhere = nullptr;
    EXPECT_EQ(regOpenKey(HKEY_CURRENT_USER, "Software\\Quenlot", &elsewhere), kRegNotFound);
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "Software\\Missing", &elsewhere), kRegNotFound);
}

TEST_F(RegistryTest, BadArgumentsAreRefused) {
    HKEY key = nullptr;
    EXPECT_EQ(regOpenKey(nullptr, "x", &key), kRegInvalidHandle);
    EXPECT_EQ(regCreateKey(nullptr, "x", &key), kRegInvalidHandle);
    EXPECT_EQ(regSetValue(nullptr, "x", kRegBinary, "a", 1), kRegInvalidHandle);
    EXPECT_EQ(regCreateKey(HKEY_CURRENT_USER, "x", nullptr), kRegInvalidParameter);
    key = create(HKEY_CURRENT_USER, "x");
    // A null data pointer is refused when the length says that 4 bytes follow.
    EXPECT_EQ(regSetValue(key, "v", kRegBinary, nullptr, 4), kRegInvalidParameter);
    char buf[4];
    EXPECT_EQ(regQueryValue(key, "v", nullptr, buf, nullptr), kRegInvalidParameter);
    regCloseKey(key);
}

TEST_F(RegistryTest, UnusableFolderGivesErrorsNotCrashes) {
    // A folder below a plain file cannot be made.
    std::string file = dir_ + "/plain";
    std::ofstream(file) << "x";
    ::setenv("LUMBRIX_CONFIG_HOME", (file + "/sub").c_str(), 1);
    HKEY key = nullptr;
    // Creating a key has to write and is denied, whereas opening and querying take a store that
    // cannot be read as an empty one and report not found.
    EXPECT_EQ(regCreateKey(HKEY_CURRENT_USER, "Software", &key), kRegAccessDenied);
    EXPECT_EQ(regOpenKey(HKEY_CURRENT_USER, "Software", &key), kRegNotFound);
    std::uint32_t size = 0;
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "v", nullptr, nullptr, &size), kRegNotFound);
}

TEST_F(RegistryTest, DamagedLinesCostOnlyThemselves) {
    HKEY key = create(HKEY_CURRENT_USER, "Good");
    ASSERT_EQ(regSetString(key, "a", "first"), kRegOk);
    regCloseKey(key);
    fs::path file = fs::path(dir_) / "current-user.reg";
    ASSERT_TRUE(fs::exists(file));
    {
        std::ofstream out(file, std::ios::app);
        // A value line holds the name, the type number and the data in hex. Lines at the end of
        // the file belong to the last key, here "Good". A bad line is skipped and reading goes on,
        // so b after them is still found; its last 00 is the string's terminator.
        out << "value broken 3 abc\n"  // odd hex count
            << "value broken 3 zz\n"   // not hex
            << "value %4 1 00\n"       // cut escape
            << "rubbish line\n"
            << "value b 1 7365636f6e6400\n";  // "second"
    }
    key = nullptr;
    // The file was changed from outside, so this open must read it again and not answer from
    // memory.
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Good", &key), kRegOk);
    char buf[32];
    std::uint32_t size = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "a", nullptr, buf, &size), kRegOk);
    EXPECT_STREQ(buf, "first");
    size = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "b", nullptr, buf, &size), kRegOk);
    EXPECT_STREQ(buf, "second");
    size = sizeof buf;
    EXPECT_EQ(regQueryValue(key, "broken", nullptr, buf, &size), kRegNotFound);
    regCloseKey(key);
}

// A writer killed in the middle of writing the store leaves the old store
// readable. The child's file-size limit makes the kernel kill it (SIGXFSZ)
// when its write of the new store passes 1 MiB, half-way through the file.
TEST_F(RegistryTest, KilledWriteLeavesOldStoreReadable) {
    // 2 MiB of data is twice the limit set in the child, before any encoding adds to it.
    constexpr std::size_t kSize = 2u * 1024u * 1024u;
    const std::vector<unsigned char> oldBlock(kSize, 'O');
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Kill");
    ASSERT_EQ(regSetValue(key, "Big", kRegBinary, oldBlock.data(), kSize), kRegOk);
    ASSERT_EQ(regSetString(key, "Other", "kept"), kRegOk);
    const auto storeSize = fs::file_size(fs::path(dir_) / "current-user.reg");

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Both the soft and the hard limit apply to the child alone; the parent can go on writing.
        rlimit lim{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::vector<unsigned char> block(kSize, 'N');
        regSetValue(key, "Big", kRegBinary, block.data(), kSize);
        ::_exit(0);  // not reached: the write is killed
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Had the write got through, the child would have left by _exit(0) and this would fail.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // The cut-off temporary file is there, the store is untouched.
    int partial = 0;
    // rfind with position 0 tests for a prefix. The leading dot tells the temporary file from
    // current-user.reg itself.
    for (auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind(".current-user.reg.", 0) == 0) ++partial;
    EXPECT_EQ(partial, 1);
    EXPECT_EQ(fs::file_size(fs::path(dir_) / "current-user.reg"), storeSize);

    std::vector<unsigned char> back(kSize);
    std::uint32_t size = kSize;
    ASSERT_EQ(regQueryValue(key, "Big", nullptr, back.data(), &size), kRegOk);
    ASSERT_EQ(size, kSize);
    EXPECT_EQ(back, oldBlock);
    char buf[16];
    std::uint32_t small = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "Other", nullptr, buf, &small), kRegOk);
    EXPECT_STREQ(buf, "kept");

    // The left-over temporary file does not stop the next write, which
    // removes it.
    ASSERT_EQ(regSetString(key, "After", "yes"), kRegOk);
    small = sizeof buf;
    ASSERT_EQ(regQueryValue(key, "After", nullptr, buf, &small), kRegOk);
    EXPECT_STREQ(buf, "yes");
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().rfind(".current-user.reg.", 0), 0u) << e.path();
    regCloseKey(key);
}

// A write that fails (the disk refuses the bytes) is reported and changes nothing.
TEST_F(RegistryTest, FailedWriteIsReportedAndKeepsTheOldValue) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Fail");
    const std::vector<unsigned char> oldBlock(4096, 'O');
    ASSERT_EQ(regSetValue(key, "Big", kRegBinary, oldBlock.data(), 4096), kRegOk);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored in the child, a write past the limit fails with EFBIG in place of
        // killing the process. 64 KiB holds the old store, but not the new 1 MiB block.
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::vector<unsigned char> block(1024 * 1024, 'N');
        // Test assertions in the child would not reach the parent's result, so the outcome travels
        // as the exit status: 0 for the expected error.
        long rc = regSetValue(key, "Big", kRegBinary, block.data(), 1024 * 1024);
        ::_exit(rc == kRegCannotWrite ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().rfind(".current-user.reg.", 0), 0u)
            << "temporary file left behind: " << e.path();
    // Twice the size of the old block; size then says how much was stored, and the buffer is cut
    // to it for the comparison.
    std::vector<unsigned char> back(8192);
    std::uint32_t size = 8192;
    ASSERT_EQ(regQueryValue(key, "Big", nullptr, back.data(), &size), kRegOk);
    back.resize(size);
    EXPECT_EQ(back, oldBlock);
    regCloseKey(key);
}

TEST_F(RegistryTest, ChangesThroughOneHandleAreSeenThroughAnother) {
    HKEY a = create(HKEY_CURRENT_USER, "Shared");
    HKEY b = nullptr;
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Shared", &b), kRegOk);
    std::uint32_t v = 0x12345678;
    ASSERT_EQ(regSetValue(a, "n", kRegDword, &v, 4), kRegOk);
    std::uint32_t back = 0, size = 4, type = 0;
    // b was opened before the value was set, so it must not work from a copy taken when it was
    // opened.
    ASSERT_EQ(regQueryValue(b, "n", &type, &back, &size), kRegOk);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(back, v);
    regCloseKey(a);
    regCloseKey(b);
}

// The registration comes only from what the user entered in the store: never
// from the account name or the environment.
TEST_F(RegistryTest, RegisteredOwnerIsOnlyWhatTheUserEntered) {
    // A store with no entry gives an empty string and not an error.
    EXPECT_EQ(registeredOwner(), "");
    EXPECT_EQ(registeredOrganization(), "");
    HKEY key = nullptr;
    ASSERT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, kRegistrationKey, &key), kRegOk);
    ASSERT_EQ(regSetString(key, "RegisteredOwner", "Ada Surveyor"), kRegOk);
    EXPECT_EQ(registeredOwner(), "Ada Surveyor");
    EXPECT_EQ(registeredOrganization(), "");
    ASSERT_EQ(regSetString(key, "RegisteredOrganization", "Hill & Vale"), kRegOk);
    EXPECT_EQ(registeredOrganization(), "Hill & Vale");
    // A value of another type is no registration.
    std::uint32_t n = 7;
    // Setting replaces both data and type under that name, so the string entered above is gone and
    // the owner is empty again.
    ASSERT_EQ(regSetValue(key, "RegisteredOwner", kRegDword, &n, 4), kRegOk);
    EXPECT_EQ(registeredOwner(), "");
    regCloseKey(key);
}

}  // namespace
