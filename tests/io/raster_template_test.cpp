// The raster template in a running frame: TIFF files of every layout that
// tiffcp and PIL write, judged by PIL's own decode; the threshold; rotation
// against the pixel formula; the Huffman code of the document and the
// template record that carries it through a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "app/commands.h"
#include "app/document_windows.h"
#include "app/file_commands.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "import_fixture.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "io/tiff_reader.h"
#include "tools/input_wcontrol.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "support/pil_images.h"
#include "tiff_builder.h"

namespace {

using io_test::ImportTest;
using Bytes = std::vector<std::uint8_t>;

constexpr double kPi = 3.14159265359;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

RasterTemplate& image() { return documentTemplate(currentDocument); }
TemplateBitmap& display() { return currentDocument->viewBitmaps.raster; }

// Pixel (x, y), y from the top, of the display bitmap.
int displayPixel(int x, int y) {
    const TemplateBitmap& t = display();
    const int a = std::max(t.width, t.height);
    const long long index = x + static_cast<long long>(templateRowPixels(a)) * (a - y - 1);
    return (t.bits[index / 8] >> (7 - index % 8)) & 1;
}

bool sourcePixel(int c, int r) {
    const std::uint64_t n = static_cast<std::uint64_t>(r) * image().sourceWidth + c;
    return (image().sourceBits[n / 8] >> (7 - n % 8)) & 1;
}

class RasterTemplateTest : public ImportTest {
protected:
    // A template of random pixels put straight into the document.
    void makeTemplate(int w, int h, unsigned seed) {
        std::mt19937 rng(seed);
        RasterTemplate& t = image();
        t.sourceWidth = w;
        t.sourceHeight = h;
        t.angle = 0.0;
        t.sourceBits.assign(static_cast<std::size_t>(w) * h / 8 + 1, 0);
        for (auto& b : t.sourceBits) b = static_cast<std::uint8_t>(rng());
        display().width = w;
        display().height = h;
        double* r = display().worldCorners;
        r[0] = 100.0, r[1] = 50.0, r[2] = 100.0 + w, r[3] = 50.0 + h;
        currentDocument->rasterTemplate.shown = 1;
        currentDocument->rasterTemplate.loadCount = 1;
        ASSERT_EQ(rotateTemplate(kRotateRebuild), 1);
    }
    // Every shown pixel against the source pixel that the turn names; pixels
    // whose source position lies within 1e-9 of a pixel edge are skipped.
    void expectShownPixelsFollowTheFormula() {
        const RasterTemplate& t = image();
        const int W = display().width, H = display().height;
        const double theta = t.angle;
        int checked = 0;
        for (int i = 0; i < W; ++i)
            for (int k = 0; k < H; ++k) {
                const double u = (t.sourceWidth - 1) / 2.0 + (i - (W - 1) / 2.0) * std::cos(theta) -
                                 (k - (H - 1) / 2.0) * std::sin(theta);
                const double v = (t.sourceHeight - 1) / 2.0 + (i - (W - 1) / 2.0) * std::sin(theta) +
                                 (k - (H - 1) / 2.0) * std::cos(theta);
                if (std::fabs(u - std::round(u)) < 1e-9 || std::fabs(v - std::round(v)) < 1e-9) continue;
                const bool inside = u >= 0 && v >= 0 && u < t.sourceWidth && v < t.sourceHeight;
                const int expected = inside && sourcePixel(static_cast<int>(u), static_cast<int>(v)) ? 1 : 0;
                ASSERT_EQ(displayPixel(i, k), expected) << i << "," << k;
                ++checked;
            }
        EXPECT_GT(checked, W * H * 9 / 10);
    }
};

// ---- the layouts of tiffcp and PIL ---------------------------------------------------

struct MatrixEntry {
    std::string name, kind;
    int width = 0, height = 0;
};

class TiffLayoutTest : public RasterTemplateTest, public ::testing::WithParamInterface<const char*> {};

// One picture as 1-bit, grey, palette and RGB images in both byte orders and
// every layout the format allows; each file gives PIL's decode cut by the
// lightness rule, so all files of one kind give the same bitmap. The fax
// files come twice more, under BlackIsZero ("_pi1"): libtiff's decode, which
// PIL's is, shows their code's black runs white, so they give the picture
// inverted.
TEST_P(TiffLayoutTest, EveryLayoutGivesPilsDecodeCutByTheLightnessRule) {
    const std::string script = std::string(LUMBRIX_SOURCE_DIR) + "/tests/io/tiff_matrix.py";
    const std::string folder = folder_ + "/matrix";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + folder + " " + GetParam() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    std::ifstream manifest(folder + "/manifest.txt");
    std::vector<MatrixEntry> entries;
    for (MatrixEntry e; manifest >> e.name >> e.kind >> e.width >> e.height;) entries.push_back(e);
    ASSERT_GE(entries.size(), 10u);
    const Bytes* first = nullptr;
    Bytes firstBits;
    for (const MatrixEntry& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(openTemplate((folder + "/" + e.name + ".tif").c_str()), kTemplateOpened);
        EXPECT_EQ(image().sourceWidth, e.width);
        EXPECT_EQ(image().sourceHeight, e.height);
        EXPECT_EQ(image().sourceBits, readBytes(folder + "/" + e.name + ".bits"));
        if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, "_pi1") == 0) continue;
        if (!first) {
            firstBits = image().sourceBits;
            first = &firstBits;
        } else {
            EXPECT_EQ(image().sourceBits, *first) << "the same picture";
        }
    }
    EXPECT_TRUE(takeMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffLayoutTest, ::testing::Values("1", "L", "P", "RGB"));

// As a new user would: File > Open Template of a G4 contour map shows its
// black pixels where PIL's decode puts them in the plan view; Rotate
// Template Left turns it; Hide and Show give it back unchanged.
TEST_F(RasterTemplateTest, OpenTemplateShowsTheMapInThePlanView) {
    const std::string path = folder_ + "/map.tif";
    const pil::PythonRun made = pil::runPython(
        "import sys, subprocess\nfrom PIL import Image, ImageDraw\n"
        "im = Image.new('1', (120, 80), 0)\nd = ImageDraw.Draw(im)\n"
        "for k in range(4): d.ellipse((10 + 8 * k, 6 + 6 * k, 110 - 8 * k, 74 - 6 * k), outline=1)\n"
        "im.save(sys.argv[1] + '.raw.tif')\n"
        "subprocess.run(['tiffcp', '-c', 'g4', sys.argv[1] + '.raw.tif', sys.argv[1]], check=True)\n"
        "",
        path);
    ASSERT_TRUE(made.ok) << made.output;
    // A fax file is WhiteIsZero: the map was drawn inverted and is marked so.
    const pil::PythonRun marked =
        pil::runPython("import sys\nsys.path.insert(0, '" + std::string(LUMBRIX_SOURCE_DIR) +
                           "/tests/io')\n"
                           "import tiff_matrix\ntiff_matrix.set_photometric(sys.argv[1], 0)\n",
                       path);
    ASSERT_TRUE(marked.ok) << marked.output;
    const auto pilPixels = pil::decodeImage(path);
    ASSERT_EQ(pilPixels.size(), 80u);
    {
        dialog_test::ModalScript script({[path] {
            dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
            dialog_test::pressWith(dt::VK_CONTROL, 'A');
            dt::injectText(path.c_str());
            dt::injectKeyPress(dt::VK_RETURN);
        }});
        DispatchMenuCommand(0, 203);
        EXPECT_TRUE(script.finished());
    }
    runSteps();
    ASSERT_EQ(currentDocument->rasterTemplate.loadCount, 1);
    EXPECT_TRUE(takeMessages().empty());
    // Every source pixel's centre, through the view's transform, onto the
    // document window's pixels: a black pixel of PIL's decode shows the
    // template's colour, a white one the paper. Places where the drawing
    // itself (grid, origin) covers the paper are left out.
    auto windowPixels = [] {
        redrawActiveView(1);
        return clientPixels(activeDocumentWindow);
    };
    auto compare = [&](const std::vector<dt::Color>& shown, const std::vector<dt::Color>& hidden) {
        dt::Rect client;
        dt::GetClientRect(activeDocumentWindow, &client);
        const double* r = display().worldCorners;
        auto at = [&](const std::vector<dt::Color>& pixels, double col, double row) {
            const dt::Point d = worldToDevice(r[0] + col * (r[2] - r[0]) / 120.0,
                                              r[3] - row * (r[3] - r[1]) / 80.0);
            EXPECT_TRUE(d.x >= 0 && d.y >= 0 && d.x < client.right && d.y < client.bottom);
            return pixels[static_cast<std::size_t>(std::clamp(d.y, 0, client.bottom - 1)) * client.right +
                          std::clamp(d.x, 0, client.right - 1)];
        };
        const dt::Color paper = at(hidden, 60.5, 40.5);  // inside the innermost ring
        int mismatches = 0, compared = 0;
        for (int row = 0; row < 80; ++row)
            for (int col = 0; col < 120; ++col) {
                if (at(hidden, col + 0.5, row + 0.5) != paper) continue;
                const bool black = pilPixels[row][col] == dt::rgb(0, 0, 0);
                mismatches += black != (at(shown, col + 0.5, row + 0.5) != paper);
                ++compared;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(compared, 120 * 80 * 9 / 10);
    };
    const std::vector<dt::Color> shown = windowPixels();
    const Bytes bits = image().sourceBits;
    DispatchMenuCommand(0, 515);  // Rotate Template Left
    runSteps();
    EXPECT_EQ(display().width, 80);
    EXPECT_EQ(display().height, 120);
    EXPECT_NEAR(image().angle, 1.570796326795, 1e-12);
    EXPECT_NE(windowPixels(), shown) << "the turned map shows turned";
    DispatchMenuCommand(0, 516);  // and back
    DispatchMenuCommand(0, 519);  // hide
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 0);
    const std::vector<dt::Color> hidden = windowPixels();
    compare(shown, hidden);
    DispatchMenuCommand(0, 519);  // show
    runSteps();
    EXPECT_EQ(image().sourceBits, bits);
    compare(windowPixels(), hidden);
}

// ---- threshold -----------------------------------------------------------------------

TEST_F(RasterTemplateTest, AnEvenGreyImageIsAllLinePixels) {
    tiff_test::TiffBuilder b = tiff_test::greyStrips({Bytes(12, 77)}, 4, 3, 3);
    const std::string path = writeFile("even.tif", b.build());
    ASSERT_EQ(openTemplate(path.c_str()), kTemplateOpened);
    // 12 pixels: bits 0-11 set.
    EXPECT_EQ(image().sourceBits, (Bytes{0xFF, 0xF0}));
}

// An uncompressed image polls for cancel every ImageLength / 50 rows (every
// row under 50 rows) and once more at the end. Each poll takes one waiting
// arrow key, so the keys left over count the polls.
TEST_F(RasterTemplateTest, UncompressedRowsPollEveryStepAndEscCancels) {
    for (std::uint32_t rows : {49u, 100u}) {
        SCOPED_TRACE(rows);
        tiff_test::TiffBuilder b(false);
        b.addData(Bytes(rows, 0x0F));
        b.add(256, kTiffShort, {8});
        b.add(257, kTiffShort, {rows});
        b.add(262, kTiffShort, {1});
        b.addStripOffsets();
        const std::string path = writeFile("rows.tif", b.build());
        runSteps();
        for (int k = 0; k < 120; ++k) dt::injectKeyPress(dt::VK_LEFT);
        ASSERT_EQ(openTemplate(path.c_str()), kTemplateOpened);
        int left = 0;
        for (dt::MSG m; dt::PeekMessage(&m, nullptr, dt::WM_KEYDOWN, dt::WM_KEYDOWN, dt::PM_REMOVE);) ++left;
        dt::MSG m;
        while (dt::PeekMessage(&m, nullptr, dt::WM_KEYFIRST, dt::WM_KEYLAST, dt::PM_REMOVE)) {
        }
        EXPECT_EQ(120 - left, rows == 49 ? 49 + 1 : 50 + 1);
    }
    // Esc at the first poll: cancelled, nothing shown, progress ended.
    dt::injectKeyPress(dt::VK_ESCAPE);
    EXPECT_EQ(openTemplate((folder_ + "/rows.tif").c_str()), kTemplateCancelled);
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_NE(inputControl, nullptr);
    EXPECT_FALSE(inputControl->progressShown());
}

// A T.4 file with one code damaged still loads: only the damaged row comes
// out short, every other row as in the sound file.
TEST_F(RasterTemplateTest, ACorruptT4CodeLeavesOnlyItsRowShort) {
    const std::string sound = folder_ + "/g3.tif", damaged = folder_ + "/g3-damaged.tif";
    const pil::PythonRun made = pil::runPython(
        "import sys, subprocess\nsys.path.insert(0, '" + std::string(LUMBRIX_SOURCE_DIR) +
            "/tests/io')\nimport tiff_matrix\nfrom PIL import Image\n"
            "folder = sys.argv[1]\n"
            "tiff_matrix.picture().convert('L').point(lambda v: 0 if v > 160 else 255).convert('1')"
            ".save(folder + '/inv.tif')\n"
            "subprocess.run(['tiffcp', '-c', 'g3:1d', '-r', '1000', folder + '/inv.tif', folder + '/g3.tif'], "
            "check=True)\n"
            "tiff_matrix.set_photometric(folder + '/g3.tif', 0)\n"
            "data = bytearray(open(folder + '/g3.tif', 'rb').read())\n"
            "start = Image.open(folder + '/g3.tif').tag_v2[273][0]\n"
            "bits = ''.join(format(b, '08b') for b in data[start:])\n"
            "eol = [i + 12 for i in range(len(bits) - 12) if bits[i:i + 12] == '000000000001']\n"
            "e = eol[10]\nbits = bits[:e] + '00000000' + bits[e + 8:]\n"
            "data[start:] = int(bits, 2).to_bytes(len(bits) // 8, 'big')\n"
            "open(folder + '/g3-damaged.tif', 'wb').write(bytes(data))\n",
        folder_);
    ASSERT_TRUE(made.ok) << made.output;
    ASSERT_EQ(openTemplate(sound.c_str()), kTemplateOpened);
    const Bytes good = image().sourceBits;
    ASSERT_EQ(openTemplate(damaged.c_str()), kTemplateOpened);
    const Bytes& bad = image().sourceBits;
    const int w = image().sourceWidth;
    std::vector<int> differing;
    for (int r = 0; r < image().sourceHeight; ++r)
        for (int c = 0; c < w; ++c) {
            const std::size_t n = static_cast<std::size_t>(r) * w + c;
            if (((good[n / 8] ^ bad[n / 8]) >> (7 - n % 8)) & 1) {
                differing.push_back(r);
                break;
            }
        }
    EXPECT_EQ(differing, std::vector<int>{10});
}

// A strip that decodes larger than the reader holds is a lack of memory
// (8006), not a huge allocation; a file that is no TIFF is unreadable.
TEST_F(RasterTemplateTest, OversizedStripsAndForeignFilesAreRefused) {
    tiff_test::TiffBuilder b = tiff_test::greyStrips({{1, 2}}, 60000, 60000, 60000);
    EXPECT_EQ(openTemplate(writeFile("huge.tif", b.build()).c_str()), kTemplateNoMemory);
    EXPECT_EQ(openTemplate(writeFile("text.tif", "II*\0not a directory").c_str()), kTemplateUnreadable);
    EXPECT_EQ(openTemplate(writeFile("empty.tif", "").c_str()), kTemplateUnreadable);
}

TEST_F(RasterTemplateTest, LightnessOfColoursAndGreys) {
    TiffImage rgb;
    rgb.fields[kSlotBitsPerSample].values = {8};
    rgb.fields[kSlotSamplesPerPixel].values = {3};
    rgb.fields[kSlotPhotometric].values = {2};
    const std::uint8_t red[] = {255, 0, 0, 10, 200, 30};
    EXPECT_EQ(pixelLightness(red, 0, rgb), 127u);
    EXPECT_EQ(pixelLightness(red, 1, rgb), 105u);
    TiffImage grey;
    grey.fields[kSlotBitsPerSample].values = {4};
    grey.fields[kSlotSamplesPerPixel].values = {1};
    grey.fields[kSlotPhotometric].values = {0};
    const std::uint8_t nibbles[] = {0x3F};
    EXPECT_EQ(pixelLightness(nibbles, 0, grey), 255u - 51u) << "WhiteIsZero inverts";
    EXPECT_EQ(pixelLightness(nibbles, 1, grey), 0u);
}

// ---- rotation ------------------------------------------------------------------------

TEST_F(RasterTemplateTest, AQuarterTurnSwapsTheSizesAndTheWorldRectangleAboutItsCentre) {
    makeTemplate(300, 200, 1);
    ASSERT_EQ(rotateTemplate(kRotateLeft), 1);
    EXPECT_EQ(display().width, 200);
    EXPECT_EQ(display().height, 300);
    const double* r = display().worldCorners;
    EXPECT_DOUBLE_EQ(r[0], 250.0 - 100.0);
    EXPECT_DOUBLE_EQ(r[2], 250.0 + 100.0);
    EXPECT_DOUBLE_EQ(r[1], 150.0 - 150.0);
    EXPECT_DOUBLE_EQ(r[3], 150.0 + 150.0);
    for (int turn = 0; turn < 3; ++turn) rotateTemplate(kRotateLeft);
    EXPECT_NEAR(image().angle, 0.0, 1e-9) << "four left turns come back to 0";
    rotateTemplate(kRotateRight);
    EXPECT_NEAR(image().angle, 6.28318530718 - 1.570796326795, 1e-12);
}

TEST_F(RasterTemplateTest, FreeTurnsShowTheSourcePixelTheFormulaNames) {
    makeTemplate(90, 70, 2);
    for (double degrees : {30.0, -45.0}) {
        SCOPED_TRACE(degrees);
        const double before[4] = {display().worldCorners[0], display().worldCorners[1],
                                  display().worldCorners[2], display().worldCorners[3]};
        ASSERT_EQ(rotateTemplate(kRotateFree, 0.0, 0.0, degrees * kPi / 180.0), 1);
        expectShownPixelsFollowTheFormula();
        // The rectangle's centre turned about the pivot (the origin).
        const double cx = (before[0] + before[2]) / 2, cy = (before[1] + before[3]) / 2;
        const double a = degrees * kPi / 180.0;
        const double* r = display().worldCorners;
        EXPECT_NEAR((r[0] + r[2]) / 2, cx * std::cos(a) - cy * std::sin(a), 1e-9);
        EXPECT_NEAR((r[1] + r[3]) / 2, cx * std::sin(a) + cy * std::cos(a), 1e-9);
    }
    EXPECT_NEAR(image().angle, 2 * kPi - 15.0 * kPi / 180.0, 1e-9);
    // No turn about any pivot moves nothing once the angle is back at 0.
    rotateTemplate(kRotateFree, 0.0, 0.0, 15.0 * kPi / 180.0);
    const double before[4] = {display().worldCorners[0], display().worldCorners[1], display().worldCorners[2],
                              display().worldCorners[3]};
    rotateTemplate(kRotateFree, 17.0, -3.0, 0.0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(display().worldCorners[k], before[k], 1e-9);
}

// ---- the Huffman code ----------------------------------------------------------------

TEST(TemplateCode, TwoValuesGetOneBitCodesTheLighterCodeZero) {
    const Bytes data = {7, 3, 7, 7, 3, 7, 7, 7, 3, 7};  // 3 is the lighter
    Bytes block;
    ASSERT_TRUE(huffmanCompress(data.data(), data.size(), block));
    EXPECT_EQ(block[5 * 3], 1);
    EXPECT_EQ(block[5 * 7], 1);
    EXPECT_EQ(block[5 * 3 + 4], 0);
    EXPECT_EQ(block[5 * 7 + 4], 1);
    EXPECT_EQ(block[5 * 0], kNoCode);
    EXPECT_EQ(codeUncompressedLength(block), 10u);
    EXPECT_EQ((block[1284] << 24 | block[1285] << 16 | block[1286] << 8 | block[1287]), 10314);
    EXPECT_EQ(codeStoredSize(block), 1290u);
    EXPECT_EQ(block.size(), 1290u);
    // Equal counts: the smaller value is the left child.
    const Bytes even = {9, 4, 9, 4};
    ASSERT_TRUE(huffmanCompress(even.data(), even.size(), block));
    EXPECT_EQ(block[5 * 4 + 4], 0);
    EXPECT_EQ(block[5 * 9 + 4], 1);
}

TEST(TemplateCode, HeaderNumbersAreBigEndian) {
    const Bytes data(300, 5);
    Bytes block;
    ASSERT_TRUE(huffmanCompress(data.data(), data.size(), block));
    EXPECT_EQ(Bytes(block.begin() + 1280, block.begin() + 1284), (Bytes{0x00, 0x00, 0x01, 0x2C}));
}

Bytes roundTrip(const Bytes& data) {
    Bytes block, back(data.size(), 0xEE);
    EXPECT_TRUE(huffmanCompress(data.data(), data.size(), block));
    EXPECT_LE(block.size(), data.size() + kCodeHeaderBytes);
    EXPECT_TRUE(huffmanExpand(block, back.data(), back.size()));
    return back;
}

TEST(TemplateCode, RoundTripsGiveTheDataBack) {
    std::mt19937 rng(5);
    Bytes random(5000);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng() % 40);
    EXPECT_EQ(roundTrip(random), random);
    const Bytes blank(777, 0);
    EXPECT_EQ(roundTrip(blank), blank) << "one value: its length alone";
    // Skewed counts whose plain code would pass 32 bits: the counts are
    // halved until it fits.
    Bytes skewed;
    std::uint64_t a = 1, b = 1;
    for (int v = 0; v < 34 && skewed.size() < 20000000; ++v) {
        skewed.insert(skewed.end(), std::min<std::uint64_t>(a, 20000000 - skewed.size()),
                      static_cast<std::uint8_t>(v));
        const std::uint64_t c = a + b;
        a = b;
        b = c;
    }
    EXPECT_EQ(roundTrip(skewed), skewed);
}

TEST(TemplateCode, AHugeNearlyEvenBitmapRoundTrips) {
    Bytes big(20000000, 0);
    for (std::size_t i = 0; i < big.size(); i += 99991) big[i] = 0x18;
    EXPECT_TRUE(roundTrip(big) == big);
}

TEST(TemplateCode, DamagedBlocksAreRefused) {
    const Bytes data = {1, 2, 2, 3, 3, 3, 3};
    Bytes good;
    ASSERT_TRUE(huffmanCompress(data.data(), data.size(), good));
    Bytes out(data.size());
    struct Damage {
        const char* what;
        void (*apply)(Bytes&);
    };
    const Damage cases[] = {
        {"code of 33 bits", [](Bytes& b) { b[5 * 1] = 33; }},
        {"not a prefix code",
         [](Bytes& b) { b[5 * 2] = b[5 * 3], std::copy(b.begin() + 16, b.begin() + 20, b.begin() + 11); }},
        {"end beyond the block", [](Bytes& b) { b[1284] = 0x7F; }},
        {"end before the stream", [](Bytes& b) { std::fill(b.begin() + 1284, b.begin() + 1288, 0); }},
        {"another length", [](Bytes& b) { b[1283] = 9; }},
        {"short block", [](Bytes& b) { b.resize(1000); }},
    };
    for (const Damage& d : cases) {
        Bytes block = good;
        d.apply(block);
        EXPECT_FALSE(huffmanExpand(block, out.data(), out.size())) << d.what;
    }
    EXPECT_TRUE(huffmanExpand(good, out.data(), out.size()));
    EXPECT_EQ(out, data);
}

// ---- hide, show, save and reopen ---------------------------------------------------

TEST_F(RasterTemplateTest, HideShowSaveAndReopenKeepTheBitmap) {
    makeTemplate(123, 45, 3);
    currentDocument->rasterTemplate.lockState = 1;
    rotateTemplate(kRotateLeft);
    const Bytes bits = image().sourceBits;
    const double angle = image().angle;
    DispatchMenuCommand(0, 519);  // hide
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 0);
    EXPECT_TRUE(image().sourceBits.empty());
    EXPECT_FALSE(image().code.empty());
    DispatchMenuCommand(0, 519);  // show
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 1);
    EXPECT_EQ(image().sourceBits, bits);
    EXPECT_TRUE(image().code.empty());
    EXPECT_EQ(display().width, 45);

    const std::string path = folder_ + "/with_template.RXQ";
    dialogPath.set(path, kPathWhole);
    doc_->changeState = kChangeModified;
    ASSERT_TRUE(saveDocumentToDialogPath(*doc_, 0, false));
    EXPECT_TRUE(image().code.empty()) << "a shown template keeps only its bitmap";
    // A copy: the saved file itself is the open document's.
    const std::string saved = doc_->path.compose(kPathWhole);
    std::filesystem::copy_file(saved, path + ".copy.RXQ");
    ASSERT_TRUE(OpenDocumentFile(path + ".copy.RXQ"));
    ASSERT_NE(activeDocument(), doc_);
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 1);
    EXPECT_EQ(currentDocument->rasterTemplate.loadCount, 1);
    EXPECT_EQ(image().sourceBits, bits);
    EXPECT_DOUBLE_EQ(image().angle, angle);
    EXPECT_EQ(display().width, 45);
    EXPECT_EQ(display().height, 123);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(RasterTemplateTest, AHiddenTemplateIsSavedAsItsCodeAndADamagedOneIsDropped) {
    makeTemplate(40, 30, 4);
    currentDocument->rasterTemplate.lockState = 1;
    const Bytes bits = image().sourceBits;
    DispatchMenuCommand(0, 519);  // hide
    const std::string path = folder_ + "/hidden.RXQ";
    dialogPath.set(path, kPathWhole);
    doc_->changeState = kChangeModified;
    ASSERT_TRUE(saveDocumentToDialogPath(*doc_, 0, false));
    const std::string saved = doc_->path.compose(kPathWhole);
    std::filesystem::copy_file(saved, path + ".copy.RXQ");
    ASSERT_TRUE(OpenDocumentFile(path + ".copy.RXQ"));
    EXPECT_EQ(currentDocument->rasterTemplate.shown, 0);
    DispatchMenuCommand(0, 519);  // show
    EXPECT_EQ(image().sourceBits, bits);

    // A code that does not decode: the template goes, with a message.
    DispatchMenuCommand(0, 519);  // hide
    image().code.resize(1290);
    takeMessages();
    DispatchMenuCommand(0, 519);  // show
    EXPECT_TRUE(image().sourceBits.empty());
    EXPECT_EQ(currentDocument->rasterTemplate.loadCount, 0);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{
                                  "The raster template stored in this document is damaged and was removed."});
}

// Record 190's sizes are checked against the record and the stream before
// anything is sized: a code length past the stream's end fails the read.
TEST_F(RasterTemplateTest, ATemplateRecordClaimingMoreThanTheStreamIsRefused) {
    makeTemplate(40, 30, 6);
    currentDocument->rasterTemplate.lockState = 1;
    const std::string path = folder_ + "/claims.RXQ";
    dialogPath.set(path, kPathWhole);
    doc_->changeState = kChangeModified;
    ASSERT_TRUE(saveDocumentToDialogPath(*doc_, 0, false));
    Bytes file = readBytes(doc_->path.compose(kPathWhole));
    const Bytes head = {0x23, 0x23, 190, 0};
    const auto at = std::search(file.begin(), file.end(), head.begin(), head.end());
    ASSERT_NE(at, file.end());
    const std::size_t record = static_cast<std::size_t>(at - file.begin());
    for (std::int32_t claim : {0x7FFFFFF0, -8}) {
        SCOPED_TRACE(claim);
        std::memcpy(file.data() + record + 76, &claim, 4);
        const std::string bad = writeFile("bad" + std::to_string(claim) + ".RXQ",
                                          std::string(file.begin(), file.end()));
        EXPECT_FALSE(OpenDocumentFile(bad));
    }
}

}  // namespace
