/*
 * Exercises the one clipboard block that the program builds or reads at a time: begin it, grow it,
 * lock it, hand it to the clipboard, open it again. The format query is then fed blocks with
 * honest and dishonest headers, because it judges a block by its content as well as by its format.
 * The last tests copy from a bare document record whose viewKind decides what gets placed.
 * Clipboard, current block and currentDocument are shared by the whole process, so the fixture
 * resets them around each test.
 */
#include "app/clipboard_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/document_record.h"

namespace {

using namespace desktop;

// A block placed on the clipboard under a format, as another program would.
void placeBlock(UINT format, const std::vector<unsigned char>& bytes) {
    // SetClipboardData needs movable memory and takes the handle over once it succeeds, so nothing
    // here frees it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(h, nullptr);
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    // The clipboard is not emptied first, so successive calls add formats beside each other in the
    // order placed. The PLAN test builds on that order, and other callers clear first.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(format, h), h);
    CloseClipboard();
}

// The length written at offset 4, low byte first, is independent of the real size, so a header can
// claim too much: 1000 is stored as E8 03 00 00 in a block of 16 bytes.
std::vector<unsigned char> taggedBlock(std::uint32_t realSize, std::uint32_t usedLength) {
    std::vector<unsigned char> b(realSize, 0xA5);
    const unsigned char head[8] = {'X',
                                   'R',
                                   'T',
                                   'Q',
                                   static_cast<unsigned char>(usedLength),
                                   static_cast<unsigned char>(usedLength >> 8),
                                   static_cast<unsigned char>(usedLength >> 16),
                                   static_cast<unsigned char>(usedLength >> 24)};
    // A block shorter than eight bytes receives just the part of the header that fits.
    std::memcpy(b.data(), head, std::min<std::size_t>(8, realSize));
    return b;
}

class ClipboardBlocks : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override {
        freeClipboardData();
        clear();
        // The copy tests point currentDocument at a record they own, so a test that stops early
        // must not leave it dangling for the next one.
        currentDocument = nullptr;
    }
    static void clear() {
        // An assertion that fails between open and close leaves the clipboard open, so it is
        // closed first and the result ignored.
        CloseClipboard();
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(ClipboardBlocks, NewBlockHeaderAndGrowth) {
    ASSERT_TRUE(beginClipboardData());
    EXPECT_EQ(clipboardDataSize(), 8u);
    const auto* p = static_cast<const unsigned char*>(lockClipboardData());
    ASSERT_NE(p, nullptr);
    // The length counts the header itself, so a new block already reports 8.
    const unsigned char header[8] = {'X', 'R', 'T', 'Q', 8, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p, header, 8), 0);
    unlockClipboardData();

    ASSERT_TRUE(growClipboardData(1000));
    EXPECT_EQ(clipboardDataSize(), 1000u);
    EXPECT_EQ(GlobalSize(currentClipboardBlock()), 1000u);
    EXPECT_FALSE(growClipboardData(7));  // would cut the header
    EXPECT_EQ(clipboardDataSize(), 1000u);
    freeClipboardData();
    EXPECT_EQ(currentClipboardBlock(), nullptr);
    EXPECT_FALSE(growClipboardData(100));
    EXPECT_EQ(clipboardDataSize(), 0u);
}

TEST_F(ClipboardBlocks, OwnBlockPutOnTheClipboardReadsBackIdentical) {
    ASSERT_TRUE(beginClipboardData());
    ASSERT_TRUE(growClipboardData(64));
    auto* p = static_cast<unsigned char*>(lockClipboardData());
    // The fill starts behind the header and wraps at 256: byte 40 becomes 280 - 256 = 24.
    for (int i = 8; i < 64; ++i) p[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> written(p, p + 64);
    unlockClipboardData();
    HGLOBAL block = currentClipboardBlock();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(kOwnClipboardFormat, block), block);
    CloseClipboard();

    EXPECT_EQ(queryClipboardFormat(kClipTagQTRX), kOwnClipboardFormat);
    ASSERT_TRUE(openClipboardData(kOwnClipboardFormat));
    // The size comes from the length in the header, so 64 also shows that growing the block
    // rewrote that length from 8.
    EXPECT_EQ(clipboardDataSize(), 64u);
    const auto* q = static_cast<const unsigned char*>(lockClipboardData());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(q, q + 64), written);
    unlockClipboardData();
    closeClipboardData();
    // The clipboard is closed again: it can be opened.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

// A block from elsewhere is recognised only when it really holds what its
// header says; a used length beyond the block is refused, never read past.
TEST_F(ClipboardBlocks, ForeignBlocksAreCheckedAgainstTheirRealSize) {
    // Recognition and size are separate answers. A tagged block of 16 using 12 gives format 5 and
    // size 12, one claiming 1000 gives 0 and 0, and an untagged block is not recognised but
    // reports its full size.
    struct Case {
        std::vector<unsigned char> bytes;
        UINT recognised;     // queryClipboardFormat(QTRX)
        std::uint32_t size;  // clipboardDataSize once opened
    } cases[] = {
        {taggedBlock(16, 16), 5, 16},
        {taggedBlock(16, 12), 5, 12},
        {taggedBlock(16, 1000), 0, 0},  // claims more than it holds
        {taggedBlock(16, 0xFFFFFFFFu), 0, 0},
        {taggedBlock(16, 4), 0, 0},                    // shorter than its own header
        {taggedBlock(8, 8), 0, 8},                     // fewer than 9 bytes: not ours
        {std::vector<unsigned char>(40, 'a'), 0, 40},  // no tag: its size
        {std::vector<unsigned char>{'X', 'R'}, 0, 2},
    };
    for (const Case& c : cases) {
        clear();
        placeBlock(kOwnClipboardFormat, c.bytes);
        EXPECT_EQ(queryClipboardFormat(kClipTagQTRX), c.recognised) << c.bytes.size();
        // Opening succeeds for unrecognised blocks too; it fails below only when the format is
        // absent.
        ASSERT_TRUE(openClipboardData(kOwnClipboardFormat));
        EXPECT_EQ(clipboardDataSize(), c.size) << c.bytes.size();
        closeClipboardData();
    }
    clear();
    EXPECT_EQ(queryClipboardFormat(kClipTagQTRX), 0u);
    EXPECT_FALSE(openClipboardData(kOwnClipboardFormat));
    EXPECT_TRUE(OpenClipboard(nullptr));  // closed again after the failure
    CloseClipboard();
    EXPECT_EQ(queryClipboardFormat(0x12345678u), 0u);
}

TEST_F(ClipboardBlocks, PlanBlockOfTheHostProgram) {
    auto planBlock = [](std::size_t size) {
        std::vector<unsigned char> b(size, 0);
        b[4] = 0x57;
        b[5] = 0x57;
        return b;
    };
    // Registered formats get ids from a range of their own, so they cannot collide with the
    // standard format 7 used below.
    const UINT plan = RegisterClipboardFormat("PLAN");
    const UINT other = RegisterClipboardFormat("Other private");
    // Standard formats and blocks of 260 bytes or less are passed over; the
    // first qualifying format in the clipboard's order wins.
    placeBlock(7, planBlock(300));
    placeBlock(other, planBlock(260));
    EXPECT_EQ(queryClipboardFormat(kClipTagPLAN), 0u);
    placeBlock(plan, planBlock(261));
    EXPECT_EQ(queryClipboardFormat(kClipTagPLAN), plan);
    // New data for a format already present keeps its place, so this block still comes before PLAN
    // and wins now that it is large enough.
    placeBlock(other, planBlock(500));
    EXPECT_EQ(queryClipboardFormat(kClipTagPLAN), other);  // placed earlier

    clear();
    auto wrongOrder = planBlock(400);
    wrongOrder[5] = 0x4D;  // "WM"
    placeBlock(plan, wrongOrder);
    placeBlock(other, std::vector<unsigned char>(5, 0x57));  // too short to read offset 4 safely
    EXPECT_EQ(queryClipboardFormat(kClipTagPLAN), 0u);
}

TEST_F(ClipboardBlocks, CopyOutsideThePlanViewPlacesNothing) {
    // This block is there to be removed: a copy from view kind 3 reports success, yet leaves the
    // clipboard empty.
    placeBlock(9, {1, 2, 3});
    auto doc = std::make_unique<DocumentRecord>();
    doc->viewKind = 3;
    currentDocument = doc.get();
    EXPECT_TRUE(copyViewToClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
    currentDocument = nullptr;
}

TEST_F(ClipboardBlocks, CopyWithNothingSelectedPlacesOnlyThePicture) {
    auto doc = std::make_unique<DocumentRecord>();
    doc->viewKind = 2;
    currentDocument = doc.get();
    EXPECT_TRUE(copyViewToClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(CountClipboardFormats(), 1);
    EXPECT_EQ(GetClipboardData(kOwnClipboardFormat), nullptr);
    MetafilePicture picture;
    ASSERT_TRUE(readMetafilePictureBlock(GetClipboardData(CF_METAFILEPICT), picture));
    // With no selection the picture is still written, with both extents zero.
    EXPECT_EQ(picture.mappingMode, MM_ANISOTROPIC);
    EXPECT_EQ(picture.xExt, 0);
    EXPECT_EQ(picture.yExt, 0);
    CloseClipboard();
    EXPECT_EQ(currentClipboardBlock(), nullptr);  // the empty block was freed

    // A clipboard held open elsewhere: the copy fails.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(copyViewToClipboard());
    CloseClipboard();
    currentDocument = nullptr;
}

}  // namespace
