// The BMP writer of the picture export: file sizes, row padding, the
// resolution and the row order, judged by the bytes and by PIL, which must
// read back the size, the palette, every row and the dpi of each file.
#include "io/bmp_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/program_resources.h"
#include "planview/drawing_primitives.h"
#include "support/pil_images.h"
#include "view3d/view_buffers.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each byte as stored, so the vector's size is the file size. A file that cannot
// be opened gives an empty vector, which the size assertions then catch.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit field, so bytes BE 17 00 00 give 6078. The top byte is widened
// before its shift, because a value of 128 or more shifted by 24 would not fit a signed int.
// Nothing checks the range: assert the file size first.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// What PIL reads of a BMP file: "width height mode dpiX dpiY" on the first
// line, then the palette as hex RGB triples (or "-"), then one line per
// row, top row first, of hex pixel values (palette indexes or RGB).
std::string pilView(const std::string& path) {
    // Image.open reads only the header, so load() forces the pixels to be decoded and a broken
    // body to show up here. getpixel gives an int for palette pictures and a tuple for RGB ones,
    // hence the two formats.
    const pil::PythonRun run = pil::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
        "dpi = im.info.get('dpi', (0, 0))\n"
        "print(im.width, im.height, im.mode, round(dpi[0]), round(dpi[1]))\n"
        "pal = im.getpalette() if im.mode == 'P' else None\n"
        "print(bytes(pal[:768]).hex() if pal else '-')\n"
        "for y in range(im.height):\n"
        "    row = [im.getpixel((x, y)) for x in range(im.width)]\n"
        "    print(' '.join(('%02x' % p) if isinstance(p, int) else ('%02x%02x%02x' % p[:3]) for p in row))\n",
        path);
    // The failure text takes the place of the picture's lines, so the callers' comparisons fail
    // and their messages print it.
    return run.ok ? run.output : "PIL failed: " + run.output;
}

// The lines of what PIL printed.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The newline that ends the output adds no empty line, so a picture of h rows gives exactly 2
    // + h lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the low byte only, so a sum such as x + 3y wraps at 256 just as the cast in writeIndexed
// does.
std::string hex2(unsigned v) {
    char t[8];
    std::snprintf(t, sizeof t, "%02x", v & 0xFF);
    return t;
}

class BmpWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        // The process id keeps test processes running at the same time out of each other's folder;
        // clearing it first removes what an earlier process with the same id may have left.
        dir_ = fs::path(::testing::TempDir()) / ("bmp_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // An 8-bit picture whose pixel (x, y) (y from the top) is (x + 3y) mod 256.
    static bool writeIndexed(BmpWriter& w, int width, int height) {
        // Stops at the first refused call and leaves the writer as it is, so a test can still ask
        // fileFailed() why.
        if (!w.begin(height)) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!w.writeIndex(static_cast<std::uint8_t>(x + 3 * y))) return false;
        return w.finish();
    }
    // A 24-bit picture whose pixel (x, y) is red x, green y, blue x + y.
    static bool writeRgbPicture(BmpWriter& w, int width, int height) {
        if (!w.begin(height)) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!w.writeRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                static_cast<std::uint8_t>(x + y)))
                    return false;
        return w.finish();
    }
    // To be called before begin(), which checks its row count against the height set here.
    void configure(BmpWriter& w, const std::string& name, int width, int height, int bits, int dpi) const {
        w.setFileName(path(name));
        w.setSize(width, height);
        w.setBitsPerPixel(bits);
        w.setResolution(dpi, dpi);
    }

    fs::path dir_;
};

TEST(BmpFileSize, FollowsTheLayoutAndRefusesWhatReachesThirtyOneBits) {
    struct Case {
        int width, height, bits;
        std::int32_t size;
    };
    // A size is 54 header bytes, 1024 of palette at 8 bits, and the rows, each padded to a
    // multiple of 4. Zero stands for a refused size. For 1000000 x 1432 x 24 the rows take
    // 4296000000 bytes, which 32 bits would wrap to a believable 1032704.
    const Case cases[] = {
        {100, 50, 8, 6078},             // 54 + 1024 palette + 50 rows of 100
        {1000, 1000, 8, 1001078},       // 978 kBytes in the dialog
        {3, 2, 24, 54 + 2 * 12},        // 9 pixel bytes padded to 12
        {4, 2, 24, 54 + 2 * 12},        // 12 bytes, no padding
        {5, 1, 24, 54 + 16},            // 15 padded to 16
        {65536, 32767, 8, 2147419190},  // just below 2^31 - 1
        {65536, 32768, 8, 0},           // row bytes x height = 2^31
        {1000000, 1432, 24, 0},         // 4.3e9: would wrap in 32 bits
        {1000000, 1000000, 24, 0},      // far too large
        {0, 10, 8, 0},                  // no pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                     std::to_string(c.bits));
        EXPECT_EQ(bmpFileSize(c.width, c.height, c.bits), c.size);
    }
    // The fraction is dropped, not rounded: 96 / 0.0254 is 3779.53 and gives 3779.
    EXPECT_EQ(pixelsPerMetre(300), 11811);
    EXPECT_EQ(pixelsPerMetre(96), 3779);
}

TEST_F(BmpWriterTest, AnEightBitPictureHasThePaletteAndEveryRowPilReads) {
    BmpWriter w;
    configure(w, "indexed.bmp", 100, 50, 8, 300);
    ASSERT_TRUE(writeIndexed(w, 100, 50));
    EXPECT_FALSE(w.fileFailed());
    const std::vector<std::uint8_t> b = readBytes(path("indexed.bmp"));
    // Fatal on purpose, since the fixed offsets read below would run past the end of a shorter
    // file.
    ASSERT_EQ(b.size(), 6078u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 6078u);
    // The pixels start after the header and palette, 54 + 1024.
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 34), 5000u) << "image size";
    EXPECT_EQ(le32(b, 38), 11811u) << "300 dpi in pixels per metre";
    EXPECT_EQ(le32(b, 42), 11811u);
    EXPECT_EQ(le32(b, 46), 256u);
    EXPECT_EQ(b[1078], static_cast<std::uint8_t>(0 + 3 * 49)) << "the bottom row is stored first";

    const std::vector<std::string> lines = linesOf(pilView(path("indexed.bmp")));
    ASSERT_EQ(lines.size(), 2u + 50u) << pilView(path("indexed.bmp"));
    EXPECT_EQ(lines[0], "100 50 P 300 300");
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r = 0, g = 0, bl = 0;
        // The file stores each palette entry as blue, green, red and a spare byte; PIL hands back
        // RGB, so the expected text is built in that order.
        lookupPaletteRGB(i, r, g, bl);
        palette += hex2(r) + hex2(g) + hex2(bl);
    }
    EXPECT_EQ(lines[1], palette) << "the program's palette";
    for (int y = 0; y < 50; ++y) {
        std::string row;
        for (int x = 0; x < 100; ++x) row += (x ? " " : "") + hex2(static_cast<unsigned>(x + 3 * y));
        EXPECT_EQ(lines[2 + y], row) << "row " << y;
    }
}

TEST_F(BmpWriterTest, TwentyFourBitRowsArePaddedToWholeWordsWithZeros) {
    // Width 3 needs 9 bytes and 3 of padding, width 4 fills 12 exactly, so a writer that padded
    // full rows as well would fail the size check.
    for (const int width : {3, 4}) {
        SCOPED_TRACE(width);
        const std::string name = "rgb" + std::to_string(width) + ".bmp";
        BmpWriter w;
        configure(w, name, width, 2, 24, 96);
        ASSERT_TRUE(writeRgbPicture(w, width, 2));
        const std::vector<std::uint8_t> b = readBytes(path(name));
        ASSERT_EQ(b.size(), 54u + 2 * 12u) << "12 bytes a row either way";
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 46), 0u) << "no palette";
        // The stored first row is the bottom row (y = 1): blue, green, red.
        EXPECT_EQ(b[54], 0 + 1);
        EXPECT_EQ(b[55], 1);
        EXPECT_EQ(b[56], 0);
        if (width == 3) {
            // The bottom row's pixels fill bytes 54 to 62, so its padding is 63 to 65 and the top
            // row starts at 66.
            for (int i = 63; i < 66; ++i) EXPECT_EQ(b[i], 0) << "padding byte " << i;
        }
        const std::vector<std::string> lines = linesOf(pilView(path(name)));
        ASSERT_EQ(lines.size(), 4u) << pilView(path(name));
        EXPECT_EQ(lines[0], std::to_string(width) + " 2 RGB 96 96");
        for (int y = 0; y < 2; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) row += (x ? " " : "") + hex2(x) + hex2(y) + hex2(x + y);
            EXPECT_EQ(lines[2 + y], row);
        }
    }
}

TEST_F(BmpWriterTest, RowsGivenTopFirstAreStoredBottomFirst) {
    struct Case {
        int height;
        std::vector<int> storedRows;  // the picture's row (from the top) of each file row
    };
    // With height 3 the first file row is picture row 2 and holds 6, 7, 8, 9. Four pixels need no
    // padding, so file row k starts at 1078 + 4k.
    const Case cases[] = {{1, {0}}, {3, {2, 1, 0}}, {4, {3, 2, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        BmpWriter w;
        // Each height reuses the name, so the size check also shows that the earlier picture was
        // replaced and not added to.
        configure(w, "rows.bmp", 4, c.height, 8, 72);
        ASSERT_TRUE(writeIndexed(w, 4, c.height));
        const std::vector<std::uint8_t> b = readBytes(path("rows.bmp"));
        ASSERT_EQ(b.size(), 1078u + 4u * c.height);
        for (int k = 0; k < c.height; ++k)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(b[1078 + 4 * k + x], x + 3 * c.storedRows[k]) << "file row " << k;
    }
}

TEST_F(BmpWriterTest, WrongCallsAreRefusedWithoutCallingTheFileBroken) {
    BmpWriter w;
    configure(w, "refused.bmp", 2, 2, 8, 72);
    // This refusal must leave the writer usable, as the same object begins properly on the next
    // line.
    EXPECT_FALSE(w.begin(3)) << "the row count must be the height";
    ASSERT_TRUE(w.begin(2));
    EXPECT_FALSE(w.writeRgb(1, 2, 3)) << "an 8-bit picture takes indexes";
    // Four indexes fill the 2 x 2 picture exactly, which shows that the refused writeRgb used up
    // no pixel.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w.writeIndex(1));
    EXPECT_FALSE(w.writeIndex(1)) << "past the last row";
    EXPECT_TRUE(w.finish());
    // fileFailed() is kept for trouble with the file itself; misuse by the caller only returns
    // false.
    EXPECT_FALSE(w.fileFailed());

    BmpWriter cut;
    configure(cut, "cut.bmp", 2, 2, 24, 72);
    ASSERT_TRUE(cut.begin(2));
    // One pixel of four, so finish() comes in the middle of the first row.
    ASSERT_TRUE(cut.writeRgb(1, 2, 3));
    EXPECT_FALSE(cut.finish()) << "a picture missing rows is not finished";
    EXPECT_FALSE(cut.finished());

    BmpWriter huge;
    configure(huge, "huge.bmp", 65536, 32768, 8, 72);
    EXPECT_FALSE(huge.begin(32768)) << "a size refused by the estimate writes nothing";
    EXPECT_FALSE(fs::exists(path("huge.bmp")));
}

TEST_F(BmpWriterTest, AFileThatCannotBeMadeFailsBegin) {
    fs::create_directories(dir_ / "folder.bmp");
    // The link's target does not exist. Opening the link in the ordinary way would create it,
    // which the last check of this test would notice.
    fs::create_symlink(path("elsewhere.bmp"), path("link.bmp"));
    for (const std::string& name :
         {std::string("missing/pic.bmp"), std::string("folder.bmp"), std::string("link.bmp")}) {
        SCOPED_TRACE(name);
        BmpWriter w;
        configure(w, name, 2, 2, 8, 72);
        EXPECT_FALSE(w.begin(2));
        EXPECT_TRUE(w.fileFailed());
    }
    EXPECT_FALSE(fs::exists(path("elsewhere.bmp"))) << "a link at the name is not followed";
}

// The process's file-size limit for a scope; writes beyond it fail instead
// of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignored before the limit drops, because the signal's default action ends the process;
        // once ignored, an oversized write returns an error instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so the low limit is never in force with the
        // signal's old action.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(BmpWriterTest, ADiskThatRefusesTheRowsFailsTheWriter) {
    // The files would take 6078 and 21078 bytes, both over the limit of 4000, while the header and
    // palette (1078) fit below it.
    for (const int height : {50, 200}) {
        SCOPED_TRACE(height);
        BmpWriter w;
        configure(w, "full.bmp", 100, height, 8, 72);
        bool finished = false;
        {
            // The limit holds for every file the process writes, so the scope ends before the
            // checks, whose messages may go to a file too.
            FileSizeLimit limit(4000);
            finished = writeIndexed(w, 100, height);
        }
        EXPECT_FALSE(finished);
        EXPECT_TRUE(w.fileFailed());
    }
}

}  // namespace
