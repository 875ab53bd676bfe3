/*
 * Checks the table of program resources and the decoding of the pictures such resources hold. The
 * fixture tests share one process-wide table: they add entries under a type with a number or a
 * name, then read them back singly, as a list or as copied strings. The image tests leave the
 * table alone and hand text or bytes straight to decodeImage, which fills a DecodedImage with
 * size, pixels and opacity; one of them sends that image through encodeDib and decodes it again.
 * Pixels are compared as 0xRRGGBB, top row first, whatever the order in the source.
 */
#include "desktop/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace desktop;

// The table outlives a test, so it is emptied on both sides: a leftover entry would change
// resourceCount and the lists the next test compares.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { clearResources(); }
    void TearDown() override { clearResources(); }
};

TEST_F(ResourcesTest, FindsByTypeAndIdOrNameIgnoringCase) {
    addResource("OWNDATA", 100, "state table");
    addResource("Palette", 128, "palette bytes");
    addNamedResource(kResCursor, "EmptyCursor", "cursor");
    addResource(kResCursor, 307, "cursor 307");

    // A null result stops the test here, before the next line dereferences what the same key
    // finds.
    ASSERT_NE(findResource("owndata", 100), nullptr);
    EXPECT_EQ(findResource("owndata", 100)->text(), "state table");
    EXPECT_EQ(findResource("PALETTE", 128)->text(), "palette bytes");
    EXPECT_EQ(findResource(kResCursor, "EMPTYCURSOR")->text(), "cursor");
    EXPECT_EQ(findResource(kResCursor, "#307")->text(), "cursor 307");  // "#n" names id n
    EXPECT_TRUE(findResource(kResCursor, "EMPTYCURSOR")->isNamed());

    // Type, id and name must all match.
    EXPECT_EQ(findResource("OWNDATA", 101), nullptr);
    EXPECT_EQ(findResource("BITMAP", 100), nullptr);
    EXPECT_EQ(findResource(kResCursor, "OTHER"), nullptr);
    EXPECT_EQ(findResource(kResCursor, ""), nullptr);
    // A named cursor has no number to be found by: id 0 does not reach EmptyCursor.
    EXPECT_EQ(findResource(kResCursor, 0), nullptr);
}

TEST_F(ResourcesTest, AddingTheSameKeyReplacesAndBytesStayPut) {
    addResource("OWNDATA", 5, "one");
    const Resource* other = addResource("OWNDATA", 6, "six");
    // The address is noted before the replacement and the 200 additions. Comparing it at the end
    // shows that the storage stayed put, which equal text would not prove.
    const unsigned char* otherData = other->data();
    // Id 5 is already there, so its bytes are exchanged and the count stays at 2.
    addResource("OWNDATA", 5, "two");
    EXPECT_EQ(resourceCount(), 2u);
    EXPECT_EQ(findResource("OWNDATA", 5)->text(), "two");
    // Adding more resources never moves the bytes of the others.
    for (int i = 0; i < 200; ++i) addResource("OWNDATA", 1000 + i, std::string(100, 'x'));
    EXPECT_EQ(findResource("OWNDATA", 6)->data(), otherData);
}

TEST_F(ResourcesTest, BytesAreFollowedByAZeroAndKeepEmbeddedZeros) {
    // The zero in the second place shows that the length comes from the span and not from a
    // terminator.
    const unsigned char raw[] = {1, 0, 2, 0xFF};
    const Resource* r = addResource("OWNDATA", 1, std::span<const unsigned char>(raw, 4));
    ASSERT_EQ(r->size(), 4u);
    EXPECT_EQ(0, std::memcmp(r->data(), raw, 4));
    // The byte after the last one can be read but is not counted: size() stays 4.
    EXPECT_EQ(r->data()[4], 0);
}

TEST_F(ResourcesTest, ResourcesOfTypeAreOrderedNumberedFirst) {
    // Added as 20, PAGE1, 3 and expected as 3, 20, PAGE1, so the order cannot be that of
    // insertion. The icon must stay out of the list.
    addResource(kResBitmap, 20, "b");
    addNamedResource(kResBitmap, "PAGE1", "p");
    addResource(kResBitmap, 3, "a");
    addResource(kResIcon, 1, "i");
    const auto list = resourcesOfType("bitmap");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->id(), 3);
    EXPECT_EQ(list[1]->id(), 20);
    EXPECT_EQ(list[2]->name(), "PAGE1");
}

TEST_F(ResourcesTest, LoadStringCopiesAtMostSizeMinusOne) {
    addResource(kResString, 9002, "untitled");
    struct Case {
        int id;
        int size;
        const char* expected;
        int result;
    };
    // The result counts characters without the closing zero. "untitled" has 8: size 9 holds it
    // whole, size 5 leaves room for four and the zero, size 1 for the zero alone.
    const Case cases[] = {
        {9002, 64, "untitled", 8}, {9002, 9, "untitled", 8},  // exactly room for the text and the zero
        {9002, 5, "unti", 4},      {9002, 1, "", 0},         {9999, 64, "", 0},  // missing id: empty text
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a write beyond the stated size visible at buffer[c.size]. With size 64
        // there is no byte behind the buffer to look at, so that check is skipped.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(loadString(c.id, buffer, c.size), c.result) << c.id << " size " << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.id << " size " << c.size;
        if (c.size < 64) {
            EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
        }
    }
    // With size 0 there is no room even for the closing zero, so the byte must keep its value.
    char untouched = '#';
    EXPECT_EQ(loadString(9002, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(loadString(9002, nullptr, 10), 0);
    EXPECT_EQ(loadString(9002), "untitled");
    EXPECT_EQ(loadString(1), "");
}

TEST(ImageDecodeTest, PnmTextFormats) {
    DecodedImage img;
    // P1: 1 is black; digits may run together.
    ASSERT_TRUE(decodeImage("P1\n# checker\n2 2\n10\n01\n", img));
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    // The digits 10 are a black and a white pixel, and 01 the reverse; P1 has no transparency, so
    // all four are opaque.
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}));
    EXPECT_EQ(img.opaque, (std::vector<std::uint8_t>{1, 1, 1, 1}));

    // Samples are scaled from the stated maximum to 255 and rounded down: with maximum 4, sample 2
    // gives 2 * 255 / 4 = 127, which is 0x7F.
    ASSERT_TRUE(decodeImage("P2 3 1 4  0 2 4", img));
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0x000000, 0x7F7F7F, 0xFFFFFF}));

    // With maximum 255 the samples stay as they are: 128, 64, 0 becomes 0x804000. The image is
    // reused, so each decode must replace the former pixels.
    ASSERT_TRUE(decodeImage("P3 2 1 255  128 64 0  0 0 255", img));
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0x804000, 0x0000FF}));
}

TEST(ImageDecodeTest, XpmWithTransparencyAndHotSpot) {
    const char* xpm =
        "/* XPM */\n"
        "static const char* cursor[] = {\n"
        "/* w h colours chars hot-x hot-y */\n"
        "\"3 2 3 1 1 0\",\n"
        "\". c None\",\n"
        "\"# c #000000\",\n"
        "\"o c white\",\n"
        "\".#o\",\n"
        "\"o#.\"\n"
        "};\n";
    DecodedImage img;
    ASSERT_TRUE(decodeImage(xpm, img));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    // The character '.' stands for None, so ".#o" gives 0, 1, 1 and "o#." gives 1, 1, 0. Colours
    // are checked only at opaque pixels.
    EXPECT_EQ(img.opaque, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(img.pixels[1], 0x000000u);
    EXPECT_EQ(img.pixels[2], 0xFFFFFFu);
    EXPECT_EQ(img.hotX, 1);
    EXPECT_EQ(img.hotY, 0);
}

TEST(ImageDecodeTest, MalformedImagesAreRefused) {
    const char* bad[] = {
        "P1 2 2 1 0 1",                // too few samples
        "P2 2 1 10 5 11",              // sample above the maximum
        "P3 100000 100000 255 0 0 0",  // sizes beyond the limit
        "P3 4000 4000 255 0 0 0",      // sizes the text cannot hold
        "P1 -2 2 1 0 1 0",
        "/* XPM */ \"2 1 1 1\" \". c #00000\" \"..\"",    // bad colour
        "/* XPM */ \"2 1 1 1\" \". c #000000\" \".x\"",   // unknown pixel character
        "/* XPM */ \"2 2 1 1\" \". c #000000\" \"..\"",   // missing row
        "/* XPM */ \"2 1 1 1\" \". c #000000\" \"...\"",  // row too long
        "",
        "not an image",
    };
    for (const char* text : bad) {
        DecodedImage img;
        // A refused image must also be reset: the 7 has to become 0, or a caller would hold a size
        // without pixels.
        img.width = 7;
        EXPECT_FALSE(decodeImage(text, img)) << text;
        EXPECT_EQ(img.width, 0) << text;
        EXPECT_TRUE(img.pixels.empty()) << text;
    }
}

// Reads four bytes, lowest first, on a host of either byte order; at + 3 must lie inside v. The
// top byte is widened before its shift, since 128 << 24 does not fit a signed int.
std::uint32_t le32(const std::vector<unsigned char>& v, std::size_t at) {
    return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (std::uint32_t(v[at + 3]) << 24);
}

TEST(ImageDecodeTest, DibEncodingHasTheInformationHeaderAndRoundTrips) {
    DecodedImage img;
    ASSERT_TRUE(decodeImage("P3 3 2 255  255 0 0  0 255 0  0 0 255  1 2 3  4 5 6  7 8 9", img));
    const std::vector<unsigned char> dib = encodeDib(img);
    // 40-byte header, rows of 3 pixels x 3 bytes padded to 12 bytes, bottom-up.
    ASSERT_EQ(dib.size(), 40u + 2 * 12);
    EXPECT_EQ(le32(dib, 0), 40u);
    EXPECT_EQ(le32(dib, 4), 3u);
    EXPECT_EQ(le32(dib, 8), 2u);
    EXPECT_EQ(dib[12] | (dib[13] << 8), 1);   // planes
    EXPECT_EQ(dib[14] | (dib[15] << 8), 24);  // bits per pixel
    EXPECT_EQ(le32(dib, 16), 0u);             // no compression
    EXPECT_EQ(le32(dib, 20), 24u);            // image size
    // The first stored row is the bottom row: (1,2,3) as blue, green, red.
    EXPECT_EQ(dib[40], 3);
    EXPECT_EQ(dib[41], 2);
    EXPECT_EQ(dib[42], 1);
    // The row's nine colour bytes are 40 to 48, so 49 is the first of its three padding bytes.
    EXPECT_EQ(dib[49], 0);  // padding

    DecodedImage back;
    ASSERT_TRUE(decodeImage(std::span<const unsigned char>(dib), back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, img.pixels);
}

TEST(ImageDecodeTest, PalettedDibAndTruncatedDib) {
    // A 2 x 2 one-bit DIB with a two-colour table, rows 0b10 and 0b01.
    std::vector<unsigned char> dib(40, 0);
    // Writes lowest byte first, the order le32 reads; the four bytes must already exist in dib.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    dib[12] = 1;
    dib[14] = 1;
    const unsigned char table[] = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
    dib.insert(dib.end(), table, table + 8);
    // The top bit is the leftmost pixel: 0x40 begins 01, black then white, and 0x80 begins 10. One
    // byte of pixels is padded to four per row.
    const unsigned char rows[] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom row first
    dib.insert(dib.end(), rows, rows + 8);
    DecodedImage img;
    ASSERT_TRUE(decodeImage(std::span<const unsigned char>(dib), img));
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}));

    // The lost byte is padding and holds no pixel, yet the image is refused: rows must be there in
    // full.
    dib.pop_back();  // one byte short of the last row
    EXPECT_FALSE(decodeImage(std::span<const unsigned char>(dib), img));
}

}  // namespace
