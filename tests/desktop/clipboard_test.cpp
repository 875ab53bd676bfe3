/*
 * Exercises a Win32-style clipboard together with the movable memory blocks that carry its data.
 * Blocks are built and read by two small helpers, then handed over with SetClipboardData, after
 * which the clipboard owns them and frees them on replacement or emptying. The clipboard is state
 * shared by the whole process, so the fixture resets it around its tests, and placing, reading or
 * emptying data has to happen between OpenClipboard and CloseClipboard. The last test also runs
 * text through SDL's clipboard in both directions.
 */
#include "desktop/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace desktop;

// The block holds exactly the given bytes, with no terminator added and embedded zeros kept. The
// caller owns it until SetClipboardData accepts it. An empty string gives a zero-sized block that
// is never locked.
HGLOBAL blockWith(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    EXPECT_NE(h, nullptr);
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

// Copies by the block's size rather than up to a zero, so a missing terminator or an embedded zero
// does no harm. A size of 0, which a freed handle also reports, returns before the lock.
std::string bytesOf(HGLOBAL h) {
    std::size_t n = GlobalSize(h);
    if (n == 0) return {};
    std::string s(static_cast<const char*>(GlobalLock(h)), n);
    GlobalUnlock(h);
    return s;
}

// Leaves the clipboard closed and empty around every test.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // A test may have ended with the clipboard open, and OpenClipboard refuses a second
        // opening. The result is ignored because closing a closed clipboard just returns false.
        CloseClipboard();
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST(GlobalMemory, AllocResizeLockAndFree) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 8u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0) << i;
    std::memcpy(p, "XRTQ\x08\0\0\0", 8);
    // False is the expected answer: it means the last lock is gone, not that the call failed.
    EXPECT_FALSE(GlobalUnlock(h));

    // The handle survives resizing but the locked pointer need not, so the block is locked again
    // before it is read.
    ASSERT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 1000u);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "XRTQ", 4), 0);                 // kept
    for (int i = 8; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;  // new bytes zero
    // Fills bytes 8 to 999 with a nonzero value, so stale contents would show up in the zero
    // checks below.
    std::memset(p + 8, 0xAB, 992);
    GlobalUnlock(h);

    // Bytes cut off and grown again are zero, not what they held before, both
    // within the block's room and after it gave its room back.
    for (std::size_t cut : {std::size_t{600}, std::size_t{4}}) {
        ASSERT_EQ(GlobalReAlloc(h, cut, GMEM_MOVEABLE), h);
        EXPECT_EQ(GlobalSize(h), cut);
        ASSERT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), h);
        p = static_cast<unsigned char*>(GlobalLock(h));
        EXPECT_EQ(std::memcmp(p, "XRTQ", 4), 0);
        // With a cut of 600, bytes 600 to 999 must be zero; with 4, all but the four leading
        // letters must be.
        for (std::size_t i = cut; i < 1000; ++i) ASSERT_EQ(p[i], 0) << cut << " " << i;
        std::memset(p + 8, 0xAB, 992);
        GlobalUnlock(h);
    }

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_FALSE(IsGlobalBlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kMaxGlobalBlock + 1), nullptr);
}

TEST_F(ClipboardTest, OpenAndCloseArePaired) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    HGLOBAL h = blockWith("abc");
    EXPECT_EQ(SetClipboardData(5, h), nullptr);  // closed: refused, still ours
    EXPECT_TRUE(IsGlobalBlock(h));
    EXPECT_EQ(GetClipboardData(5), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // already open
    EXPECT_TRUE(CloseClipboard());
    // The refused placement left ownership here, so the test has to free the block itself.
    GlobalFree(h);
}

TEST_F(ClipboardTest, DataByFormatReplacingAndEmptying) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL first = blockWith("first");
    HGLOBAL other = blockWith("other");
    ASSERT_EQ(SetClipboardData(5, first), first);
    ASSERT_EQ(SetClipboardData(0xC123, other), other);
    EXPECT_EQ(bytesOf(GetClipboardData(5)), "first");
    EXPECT_EQ(bytesOf(GetClipboardData(0xC123)), "other");
    EXPECT_EQ(GetClipboardData(7), nullptr);

    // A second block under the same format replaces (and frees) the first.
    HGLOBAL second = blockWith("second");
    ASSERT_EQ(SetClipboardData(5, second), second);
    EXPECT_FALSE(IsGlobalBlock(first));
    EXPECT_EQ(bytesOf(GetClipboardData(5)), "second");

    // Refusals leave the block with the caller.
    HGLOBAL mine = blockWith("mine");
    EXPECT_EQ(SetClipboardData(0, mine), nullptr);
    // One block under two formats would have two entries owning the same memory. The refusal
    // leaves it where it was, so only the other block is freed here.
    EXPECT_EQ(SetClipboardData(9, second), nullptr);  // already placed under 5
    EXPECT_TRUE(IsGlobalBlock(mine));
    GlobalFree(mine);
    CloseClipboard();

    // Availability can be asked while the clipboard is closed, unlike the data itself.
    EXPECT_TRUE(IsClipboardFormatAvailable(5));
    EXPECT_FALSE(IsClipboardFormatAvailable(6));

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsGlobalBlock(second));
    EXPECT_FALSE(IsGlobalBlock(other));
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    CloseClipboard();
}

TEST_F(ClipboardTest, EnumerationFollowsPlacementOrder) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Deliberately unsorted, with 0xC001 ahead of 0xC000, so an enumeration in numeric order would
    // fail.
    const UINT order[] = {0xC001, 5, CF_METAFILEPICT, 0xC000};
    for (UINT f : order) ASSERT_NE(SetClipboardData(f, blockWith("x")), nullptr);
    std::vector<UINT> seen;
    // Passing 0 starts the walk, passing the last format continues it, and a result of 0 ends it.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) seen.push_back(f);
    EXPECT_EQ(seen, std::vector<UINT>(std::begin(order), std::end(order)));
    EXPECT_EQ(CountClipboardFormats(), 4);
    EXPECT_EQ(EnumClipboardFormats(12345), 0u);  // a format not present ends it
    CloseClipboard();
    EXPECT_EQ(EnumClipboardFormats(0), 0u);  // closed
}

TEST(ClipboardFormats, RegisteredByNameRegardlessOfCase) {
    UINT qtrx = RegisterClipboardFormat("QTRX");
    UINT plan = RegisterClipboardFormat("PLAN");
    EXPECT_GE(qtrx, 0xC000u);
    EXPECT_GE(plan, 0xC000u);
    EXPECT_NE(qtrx, plan);
    EXPECT_EQ(RegisterClipboardFormat("qtrx"), qtrx);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);

    char name[16];
    EXPECT_EQ(GetClipboardFormatName(qtrx, name, sizeof name), 4);
    EXPECT_STREQ(name, "QTRX");
    char tiny[3];
    // Three bytes hold two characters and the terminator; the returned length leaves the
    // terminator out.
    EXPECT_EQ(GetClipboardFormatName(plan, tiny, sizeof tiny), 2);
    EXPECT_STREQ(tiny, "PL");
    EXPECT_EQ(GetClipboardFormatName(5, name, sizeof name), 0);
    EXPECT_EQ(GetClipboardFormatName(0xFFFF, name, sizeof name), 0);
}

TEST_F(ClipboardTest, MetafilePictureRoundTrip) {
    MetafilePicture pic;
    pic.mappingMode = MM_ANISOTROPIC;
    // A zero and a negative extent, and metafile bytes with 0 and 255, show that signs and raw
    // bytes survive the trip.
    pic.xExt = 0;
    pic.yExt = -7;
    pic.metafile = {1, 2, 3, 0, 255};
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, makeMetafilePictureBlock(pic)), nullptr);
    MetafilePicture back;
    ASSERT_TRUE(readMetafilePictureBlock(GetClipboardData(CF_METAFILEPICT), back));
    EXPECT_EQ(back.mappingMode, 8);
    EXPECT_EQ(back.xExt, 0);
    EXPECT_EQ(back.yExt, -7);
    EXPECT_EQ(back.metafile, pic.metafile);
    CloseClipboard();

    // A block too short for the picture header is not read.
    HGLOBAL shortBlock = blockWith("12345678901");
    EXPECT_FALSE(readMetafilePictureBlock(shortBlock, back));
    GlobalFree(shortBlock);
    EXPECT_FALSE(readMetafilePictureBlock(nullptr, back));
}

// With the display running (SDL's dummy video driver keeps a clipboard of its
// own), text goes both ways between the program's clipboard and the display's.
TEST_F(ClipboardTest, TextGoesToAndComesFromTheDisplayClipboard) {
    const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
    // Copied because the setenv call below may invalidate the pointer getenv returned.
    std::string saved = oldDriver ? oldDriver : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // SDL has picked its driver by now, so the environment is restored at once, before the skip
    // can leave the test.
    if (oldDriver)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    if (!started) GTEST_SKIP() << "no SDL video: " << SDL_GetError();

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The explicit length of 14 (9 letters, a zero, 4 more letters) keeps the bytes after the
    // zero; the display must get only the text before it.
    ASSERT_NE(SetClipboardData(CF_TEXT, blockWith(std::string("site plan\0junk", 14))), nullptr);
    CloseClipboard();
    char* shown = SDL_GetClipboardText();
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, "site plan");
    SDL_free(shown);

    // Another program copies text: the program pastes it.
    ASSERT_EQ(SDL_SetClipboardText("from elsewhere"), 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "from elsewhere");
    // The clipboard still owns this block, so it is unlocked but not freed.
    GlobalUnlock(text);

    // Emptying does not bring the program's own last text back.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();

    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
