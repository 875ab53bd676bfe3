// The TIFF reader over files built byte by byte: header and directory
// checks, refusals, strips and their decoders, and input that lies about its
// sizes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "io/fax_decode.h"
#include "io/tiff_reader.h"
#include "platform/file_object.h"
#include "tiff_builder.h"

using namespace tiff_test;

namespace {

class TiffReaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseImag(image_);
        closeFile();
        std::remove(path_.c_str());
    }
    // Opens the bytes and reads the first image; the reader's code.
    std::int16_t load(const std::string& bytes) {
        closeFile();
        if (!openBytes(path_, bytes)) return -100;
        return readFirstImage(image_);
    }
    std::vector<std::uint8_t> row(std::uint32_t r) {
        std::vector<std::uint8_t> out(image_.rowBytes);
        last_ = readImageRow(image_, r, 0, image_.rowBytes, out.data());
        return out;
    }

    std::string path_ = ::testing::TempDir() + "/lumbrix-tiff-" + std::to_string(::getpid()) + ".tif";
    TiffImage image_;
    TiffProgress progress_;
    std::int16_t last_ = 0;
};

TEST_F(TiffReaderTest, PackBitsRunsLiteralsAndTheNoOpHeader) {
    TiffImage image;
    const std::uint8_t in[] = {0xFE, 0xAA, 0x80, 0x02, 0x01, 0x02, 0x03};
    std::uint8_t out[6] = {};
    ASSERT_EQ(packBitsDecodeStrip(image, in, sizeof in, out, 1, 6), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 1, 2, 3}));
    // A row that the data would overrun is refused.
    std::uint8_t small[4] = {};
    EXPECT_EQ(packBitsDecodeStrip(image, in, sizeof in, small, 1, 4), tiff_code::kPackBitsOverrun);
}

TEST_F(TiffReaderTest, LzwMustBeginWithClear) {
    TiffImage image;
    // The 9-bit code 1 first instead of Clear (256).
    const std::uint8_t in[] = {0x00, 0x80, 0x00, 0x00};
    std::uint8_t out[8] = {};
    EXPECT_EQ(lzwDecodeStrip(image, in, sizeof in, out, sizeof out, 8), tiff_code::kLzwNoClear);
}

// Seven rows of PackBits literals in strips of three: 3, 3 and 1 rows, each
// strip decoded once however many of its rows are read.
TEST_F(TiffReaderTest, StripsOfThreeOverSevenRows) {
    std::vector<std::vector<std::uint8_t>> strips;
    for (int s = 0; s < 3; ++s) {
        std::vector<std::uint8_t> data;
        for (int r = 3 * s; r < std::min(7, 3 * s + 3); ++r)
            data.insert(data.end(), {0x01, std::uint8_t(r), 0x7F});
        strips.push_back(data);
    }
    TiffBuilder b = greyStrips(strips, 2, 7, 3);
    b.add(259, kTiffShort, {32773});
    ASSERT_EQ(load(b.build()), 0);
    image_.progress = &progress_;
    progress_.step = 1000;
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(row(r), (std::vector<std::uint8_t>{std::uint8_t(r), 0x7F}));
    EXPECT_EQ(progress_.rowsDone, 3u) << "rows 0-2 decode their strip once";
    for (std::uint32_t r = 3; r < 7; ++r) EXPECT_EQ(row(r)[0], r);
    EXPECT_EQ(progress_.rowsDone, 7u) << "the last strip holds one row";
}

TEST_F(TiffReaderTest, BothByteOrdersGiveTheSameImageRecord) {
    TiffImage records[2];
    for (int mm = 0; mm < 2; ++mm) {
        TiffBuilder b = greyStrips({{1, 2, 3, 4, 5, 6}}, 3, 2, 2, mm == 1);
        b.setVersion(43);  // any version word is accepted
        b.add(282, kTiffRational, {600, 2});
        b.add(320, kTiffShort, std::vector<std::uint32_t>(768, 257));
        ASSERT_EQ(load(b.build()), 0) << mm;
        records[mm] = image_;
        EXPECT_EQ(row(1), (std::vector<std::uint8_t>{4, 5, 6}));
    }
    for (int s = 0; s < kTiffSlotCount; ++s) {
        EXPECT_EQ(records[0].fields[s].present, records[1].fields[s].present) << s;
        EXPECT_EQ(records[0].fields[s].values, records[1].fields[s].values) << s;
    }
    EXPECT_EQ(records[0].field(kSlotColorMap).values.size(), 768u);
}

struct Refusal {
    const char* what;
    std::vector<Entry> extra;
    std::int16_t code;
};

TEST_F(TiffReaderTest, RefusedCombinations) {
    const Refusal cases[] = {
        {"transparency mask", {{262, kTiffShort, {4}}}, tiff_code::kBadPhotometric},
        {"palette without colour map", {{262, kTiffShort, {3}}}, tiff_code::kReadFailure},
        {"predictor at 4 bits", {{258, kTiffShort, {4}}, {317, kTiffShort, {2}}}, tiff_code::kPredictorBits},
        {"modified Huffman at 8 bits", {{259, kTiffShort, {2}}}, tiff_code::kReadFailure},
        {"a side over 65,535 pixels", {{256, kTiffLong, {70000}}}, tiff_code::kNotDecodable},
        {"3 bits a sample", {{258, kTiffShort, {3}}}, tiff_code::kBadBitsPerSample},
        {"unknown compression", {{259, kTiffShort, {7}}}, tiff_code::kNotDecodable},
    };
    for (const Refusal& c : cases) {
        bool widthGiven = false;
        for (const Entry& e : c.extra) widthGiven |= e.tag == 256;
        TiffBuilder built(false);
        built.addData({1, 2, 3, 4, 5, 6});
        if (!widthGiven) built.add(256, kTiffShort, {3});
        built.add(257, kTiffShort, {2});
        built.add(279, kTiffLong, {6});
        bool bps = false, pi = false;
        for (const Entry& e : c.extra) {
            built.add(e.tag, e.type, e.values);
            bps |= e.tag == 258;
            pi |= e.tag == 262;
        }
        if (!bps) built.add(258, kTiffShort, {8});
        if (!pi) built.add(262, kTiffShort, {1});
        built.addStripOffsets();
        EXPECT_EQ(load(built.build()), c.code) << c.what;
    }
}

TEST_F(TiffReaderTest, AType7EntryInALaterDirectoryMakesTheFileUnreadable) {
    // The second directory (the first data block, at offset 8) holds one
    // entry of type 7 under a tag the reader does not know.
    TiffBuilder b(false);
    b.addData({1, 0, 0xE7, 0x03, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.add(256, kTiffShort, {1});
    b.add(257, kTiffShort, {1});
    b.add(279, kTiffLong, {1});
    b.addStripOffsets();
    b.setNextDirectory(8);
    EXPECT_EQ(load(b.build()), tiff_code::kReadFailure);
}

TEST_F(TiffReaderTest, ADirectoryChainBackToItselfEndsTheCheck) {
    TiffBuilder b = greyStrips({{9, 9}}, 2, 1, 1);
    // The directory follows the 2-byte data block at offset 8: offset 10.
    b.setNextDirectory(10);
    ASSERT_EQ(load(b.build()), 0);
    EXPECT_EQ(row(0), (std::vector<std::uint8_t>{9, 9}));
}

TEST_F(TiffReaderTest, MissingByteCountsOnlyForASingleStrip) {
    TiffBuilder one(false);
    one.addData({1, 2, 3, 4, 5, 6});
    one.add(256, kTiffShort, {3});
    one.add(257, kTiffShort, {2});
    one.add(258, kTiffShort, {8});
    one.addStripOffsets();
    ASSERT_EQ(load(one.build()), 0);
    EXPECT_EQ(row(1), (std::vector<std::uint8_t>{4, 5, 6}));
    TiffBuilder two(false);
    two.addData({1, 2, 3});
    two.addData({4, 5, 6});
    two.add(256, kTiffShort, {3});
    two.add(257, kTiffShort, {2});
    two.add(258, kTiffShort, {8});
    two.add(278, kTiffShort, {1});
    two.addStripOffsets();
    EXPECT_EQ(load(two.build()), tiff_code::kNotDecodable);
}

TEST_F(TiffReaderTest, UncompressedTilesAreRefused) {
    TiffBuilder b(false);
    b.addData(std::vector<std::uint8_t>(16 * 16, 0));
    b.add(256, kTiffShort, {16});
    b.add(257, kTiffShort, {16});
    b.add(258, kTiffShort, {8});
    b.add(322, kTiffShort, {16});
    b.add(323, kTiffShort, {16});
    b.add(325, kTiffLong, {256});
    b.addStripOffsets(324);
    ASSERT_EQ(load(b.build()), 0);
    row(0);
    EXPECT_EQ(last_, tiff_code::kReadFailure);
}

// Sizes and offsets that the file cannot back are refused before anything
// is allocated for them.
// Bytes are read only where the file has them: up to its end, not past it,
// and never at an offset that wraps into the file.
TEST_F(TiffReaderTest, BytesAreReadOnlyWithinTheFile) {
    ASSERT_TRUE(openBytes(path_, "abcdefgh"));
    const struct {
        std::uint64_t offset;
        std::uint64_t count;
        std::int16_t code;
        const char* bytes;
    } cases[] = {{0, 8, 0, "abcdefgh"},
                 {6, 2, 0, "gh"},
                 {8, 0, 0, ""},
                 {6, 3, tiff_code::kReadFailure, nullptr},
                 {9, 1, tiff_code::kReadFailure, nullptr},
                 {(std::uint64_t{1} << 32) + 2, 2, tiff_code::kReadFailure, nullptr},
                 {2, (std::uint64_t{1} << 32) + 2, tiff_code::kReadFailure, nullptr}};
    // Measured before each read, and measured once for all of them.
    for (const bool once : {false, true}) {
        std::optional<TiffFileMeasured> measured;
        if (once) measured.emplace();
        for (const auto& c : cases) {
            std::vector<std::uint8_t> out(8, 0);
            EXPECT_EQ(readTiffBytes(c.offset, c.count, out.data()), c.code)
                << c.offset << "+" << c.count << (once ? " measured once" : "");
            if (c.bytes) {
                EXPECT_EQ(std::string(out.begin(), out.begin() + std::strlen(c.bytes)), c.bytes);
            }
        }
    }
}

// A read measured once keeps the length it measured: bytes appended later
// are not read until it ends, and the next read measures the file again.
TEST_F(TiffReaderTest, AFileMeasuredOnceKeepsItsLengthUntilTheReadEnds) {
    ASSERT_TRUE(openBytes(path_, "abcd"));
    std::vector<std::uint8_t> out(8, 0);
    {
        const TiffFileMeasured measured;
        std::FILE* more = std::fopen(path_.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        std::fputs("efgh", more);
        std::fclose(more);
        EXPECT_EQ(readTiffBytes(2, 2, out.data()), 0);
        EXPECT_EQ(readTiffBytes(4, 2, out.data()), tiff_code::kReadFailure);
        std::vector<std::uint32_t> values;
        EXPECT_EQ(readTiffValues(kTiffIntel, 3, 2, kTiffByte, values), tiff_code::kReadFailure);
    }
    EXPECT_EQ(readTiffBytes(4, 4, out.data()), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "efgh");
}

TEST_F(TiffReaderTest, SizesBeyondTheFileAreRefused) {
    {
        TiffBuilder b = greyStrips({{1, 2}}, 2, 1, 1);
        b.add(279, kTiffLong, {0x7FFFFFF0});  // replaces nothing: a second 279
        EXPECT_EQ(load(b.build()), tiff_code::kReadFailure) << "a byte count larger than the file";
    }
    {
        // Values of an entry that lie beyond the end of the file.
        TiffBuilder b = greyStrips({{1, 2}}, 2, 1, 1);
        b.add(320, kTiffShort, std::vector<std::uint32_t>(4, 0));
        std::string bytes = b.build();
        bytes.resize(bytes.size() - 4);
        EXPECT_EQ(load(bytes), tiff_code::kReadFailure);
    }
    {
        // A strip offset past the end reads nothing.
        TiffBuilder b(false);
        b.add(256, kTiffShort, {2});
        b.add(257, kTiffShort, {1});
        b.add(258, kTiffShort, {8});
        b.add(273, kTiffLong, {1000000});
        b.add(279, kTiffLong, {2});
        ASSERT_EQ(load(b.build()), 0);
        row(0);
        EXPECT_EQ(last_, tiff_code::kReadFailure);
    }
    {
        // A strip that decodes larger than the reader holds: no buffer.
        TiffBuilder b = greyStrips({{1, 2}}, 60000, 60000, 60000);
        EXPECT_EQ(load(b.build()), tiff_code::kNoBuffer);
    }
}

TEST_F(TiffReaderTest, CopyBitsAtAnyOffset) {
    const std::uint8_t src[2] = {0xB5, 0xC3};  // 1011 0101 1100 0011
    std::uint8_t dst[3] = {0xFF, 0x00, 0xFF};
    copyBits(src, 3, dst, 6, 9);  // 10 1011 100
    EXPECT_EQ(dst[0], 0xFE);      // 1111 1110
    EXPECT_EQ(dst[1], 0xB8);      // 1011 1000
    EXPECT_EQ(dst[2], 0xFF);
}

}  // namespace
