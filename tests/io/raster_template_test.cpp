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
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "desktop/gdi.h"
#include "database/view_mapping.h"
#include "polyline_distance.h"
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

// Makes source pixel (c, r) a line pixel.
void setSourcePixel(int c, int r) {
    const std::uint64_t n = static_cast<std::uint64_t>(r) * image().sourceWidth + c;
    image().sourceBits[n / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
}

// An unturned template of w x h blank source pixels, shown on the plan one
// unit a pixel from (x, y).
void startTemplate(int w, int h, double x, double y) {
    RasterTemplate& t = image();
    t.sourceWidth = w;
    t.sourceHeight = h;
    t.angle = 0.0;
    t.sourceBits.assign(static_cast<std::size_t>(w) * h / 8 + 1, 0);
    display().width = w;
    display().height = h;
    double* r = display().worldCorners;
    r[0] = x, r[1] = y, r[2] = x + w, r[3] = y + h;
    currentDocument->rasterTemplate.shown = 1;
    currentDocument->rasterTemplate.loadCount = 1;
}

// Python that draws concentric rings, one pixel wide, into a black 1-bit
// picture of width x height saved as ARGUMENT.raw.tif: ring k's box starts
// (left + k stepX, top + k stepY) in from every side.
std::string ringPictureScript(int width, int height, int rings, int left, int top, int stepX, int stepY) {
    std::ostringstream py;
    py << "import sys, subprocess\nfrom PIL import Image, ImageDraw\n"
       << "im = Image.new('1', (" << width << ", " << height << "), 0)\nd = ImageDraw.Draw(im)\n"
       << "for k in range(" << rings << "): d.ellipse((" << left << " + " << stepX << " * k, " << top << " + "
       << stepY << " * k, " << width - left << " - " << stepX << " * k, " << height - top << " - " << stepY
       << " * k), outline=1)\n"
       << "im.save(sys.argv[1] + '.raw.tif')\n";
    return py.str();
}

class RasterTemplateTest : public ImportTest {
protected:
    // A template of random pixels put straight into the document.
    void makeTemplate(int w, int h, unsigned seed) {
        std::mt19937 rng(seed);
        startTemplate(w, h, 100.0, 50.0);
        for (auto& b : image().sourceBits) b = static_cast<std::uint8_t>(rng());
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
        ringPictureScript(120, 80, 4, 10, 6, 8, 6) +
            "subprocess.run(['tiffcp', '-c', 'g4', sys.argv[1] + '.raw.tif', sys.argv[1]], check=True)\n",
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

// A tiled G4 file of several tiles across and down, each tile its own code:
// it gives the bitmap of the same picture in G4 strips; with one tile's code
// damaged it is refused as unreadable rather than read wrong.
TEST_F(RasterTemplateTest, TiledG4GivesTheStripBitmapAndADamagedTileIsRefused) {
    const std::string stem = folder_ + "/rings";
    const pil::PythonRun made = pil::runPython(
        ringPictureScript(150, 100, 5, 5, 3, 12, 8) +
            "for name, opts in (('strips', []), ('tiles', ['-t', '-w', '64', '-l', '32'])):\n"
            "    out = sys.argv[1] + '.' + name\n"
            "    subprocess.run(['tiffcp', '-c', 'g4'] + opts + [sys.argv[1] + '.raw.tif', out], check=True)\n"
            "t = Image.open(sys.argv[1] + '.tiles')\n"
            "offsets, counts = t.tag_v2[324], t.tag_v2[325]\n"
            "data = bytearray(open(sys.argv[1] + '.tiles', 'rb').read())\n"
            "data[offsets[4]:offsets[4] + counts[4]] = bytes(counts[4])\n"
            "open(sys.argv[1] + '.damaged', 'wb').write(data)\n",
        stem);
    ASSERT_TRUE(made.ok) << made.output;
    ASSERT_EQ(openTemplate((stem + ".strips").c_str()), kTemplateOpened);
    const Bytes strips = image().sourceBits;
    ASSERT_EQ(openTemplate((stem + ".tiles").c_str()), kTemplateOpened);
    EXPECT_EQ(image().sourceWidth, 150);
    EXPECT_EQ(image().sourceHeight, 100);
    EXPECT_EQ(image().sourceBits, strips);
    EXPECT_NE(std::count(strips.begin(), strips.end(), 0), static_cast<long>(strips.size())) << "rings drawn";
    EXPECT_EQ(openTemplate((stem + ".damaged").c_str()), kTemplateUnreadable);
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

// ---- the template shown reduced and fitted into the view ----------------------------

// A line of a scanned contour map: its centre line from (u0, v0) to (u1, v1)
// in source pixels (pixel (c, r) covering [c, c + 1) x [r, r + 1)) and its
// width in pixels.
struct ScanLine {
    double u0, v0, u1, v1;
    double width;
};

// Thin lines of a 200 dpi scan, 800 x 600 pixels: 1 and 2 pixels wide,
// across, down and slanted.
constexpr ScanLine kScanLines[] = {
    {40, 100.5, 760, 100.5, 1}, {40, 201, 760, 201, 2},     {300.5, 40, 300.5, 560, 1},
    {452, 40, 452, 560, 2},     {60, 300.5, 740, 560.5, 1}, {60, 540, 740, 330, 2},
};
constexpr int kScanWidth = 800, kScanHeight = 600;

// The scan as the document's template: a pixel is a line pixel when its
// centre lies within half a line's width of the line's centre line.
void putScanLines() {
    startTemplate(kScanWidth, kScanHeight, 0.0, 0.0);
    for (int r = 0; r < kScanHeight; ++r)
        for (int c = 0; c < kScanWidth; ++c)
            for (const ScanLine& l : kScanLines)
                if (distanceToSegment({c + 0.5, r + 0.5}, {l.u0, l.v0}, {l.u1, l.v1}) <= l.width / 2)
                    setSourcePixel(c, r);
}

// The template drawn alone on white paper, its shown image stretched onto
// the device rectangle of the given size at (kLeft, kTop): which pixels the
// template's colour darkened.
class PaperDrawing {
public:
    static constexpr int kLeft = 10, kTop = 10;
    PaperDrawing(int width, int height) : width_(width + 2 * kLeft), height_(height + 2 * kTop) {
        dt::BITMAPINFO info;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biBitCount = 32;
        dc_ = dt::CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        dib_ = dt::CreateDIBSection(dc_, &info, dt::DIB_RGB_COLORS, &bits);
        pixels_ = static_cast<const std::uint32_t*>(bits);
        old_ = dt::SelectObject(dc_, dib_);
        dt::PatBlt(dc_, 0, 0, width_, height_, dt::WHITENESS);
        TemplateBitmap& t = display();
        const int state = t.displayState;
        const int rect[4] = {t.deviceRect[0], t.deviceRect[1], t.deviceRect[2], t.deviceRect[3]};
        const double world[4] = {t.worldCorners[0], t.worldCorners[1], t.worldCorners[2], t.worldCorners[3]};
        t.displayState = 2;  // drawn where the device rectangle says
        t.deviceRect[0] = kLeft, t.deviceRect[1] = kTop, t.deviceRect[2] = kLeft + width;
        t.deviceRect[3] = kTop + height;
        dt::HDC saved = currentDrawingDC;
        currentDrawingDC = dc_;
        drawRasterTemplate();
        currentDrawingDC = saved;
        t.displayState = state;
        std::copy(rect, rect + 4, t.deviceRect);
        std::copy(world, world + 4, t.worldCorners);
    }
    ~PaperDrawing() {
        dt::SelectObject(dc_, old_);
        dt::DeleteObject(dib_);
        dt::DeleteDC(dc_);
    }
    bool ink(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        return (pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFFu) != 0xFFFFFFu;
    }
    // Ink at the pixel or one of its eight neighbours.
    bool inkNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(x + dx, y + dy)) return true;
        return false;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    dt::HDC dc_ = nullptr;
    dt::HBITMAP dib_ = nullptr, old_ = nullptr;
    const std::uint32_t* pixels_ = nullptr;
};

// Where a source point shows on the device rectangle (width x height at
// PaperDrawing's corner) through the template's turn.
dt::Point devicePointOfSource(double u, double v, int width, int height) {
    const RasterTemplate& t = image();
    const int W = display().width, H = display().height;
    const double du = u - t.sourceWidth / 2.0, dv = v - t.sourceHeight / 2.0;
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    const double i = W / 2.0 + du * c + dv * s, k = H / 2.0 - du * s + dv * c;
    return {PaperDrawing::kLeft + static_cast<int>(std::floor(i * width / W)),
            PaperDrawing::kTop + static_cast<int>(std::floor(k * height / H))};
}

// Shown reduced to 1/4 .. 1/8 of its pixels, straight and freely turned,
// every line of the scan keeps its ink all along its path, and the paper
// away from the lines stays paper.
TEST_F(RasterTemplateTest, ThinLinesKeepTheirInkWhenTheTemplateIsShownReduced) {
    putScanLines();
    for (const double degrees : {0.0, 30.0, -63.0}) {
        ASSERT_EQ(rotateTemplate(kRotateFree, 0.0, 0.0, degrees * kPi / 180.0 - image().angle), 1);
        for (const int factor : {4, 5, 8}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, 1/" << factor);
            const int width = display().width / factor, height = display().height / factor;
            const PaperDrawing paper(width, height);
            // Along every line, a point every quarter pixel.
            int misses = 0, along = 0;
            for (const ScanLine& l : kScanLines) {
                const double length = std::hypot(l.u1 - l.u0, l.v1 - l.v0);
                for (double d = 0; d <= length; d += 0.25, ++along) {
                    const double u = l.u0 + (l.u1 - l.u0) * d / length, v = l.v0 + (l.v1 - l.v0) * d / length;
                    const dt::Point p = devicePointOfSource(u, v, width, height);
                    misses += !paper.inkNear(p.x, p.y);
                }
            }
            EXPECT_EQ(misses, 0) << "of " << along << " points along the lines";
            // Device pixels more than 3 pixels from every line's path show paper.
            auto onDevice = [&](double u, double v) {
                const dt::Point p = devicePointOfSource(u, v, width, height);
                return Point2D{static_cast<double>(p.x), static_cast<double>(p.y)};
            };
            std::vector<Polyline> paths;
            for (const ScanLine& l : kScanLines) paths.push_back({onDevice(l.u0, l.v0), onDevice(l.u1, l.v1)});
            int inkedAway = 0, away = 0;
            for (int y = 0; y < paper.height(); ++y)
                for (int x = 0; x < paper.width(); ++x) {
                    if (distanceToLines({static_cast<double>(x), static_cast<double>(y)}, paths) <= 3.0)
                        continue;
                    ++away;
                    inkedAway += paper.ink(x, y);
                }
            EXPECT_GT(away, paper.width() * paper.height() / 2);
            EXPECT_EQ(inkedAway, 0);
        }
    }
}

// A template scaled away from the drawing (as the template scaling tool
// leaves it): Fit In Window frames it together with the items, and its
// frame then shows in the window. Locked on the screen it follows the view
// and is left out.
TEST_F(RasterTemplateTest, FitInWindowBringsTheTemplateIntoView) {
    makeTemplate(200, 100, 3);
    RasterTemplate& t = image();
    std::fill(t.sourceBits.begin(), t.sourceBits.end(), 0);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 200; ++c)
            if (r < 3 || r >= 97 || c < 3 || c >= 197) setSourcePixel(c, r);
    ASSERT_EQ(rotateTemplate(kRotateRebuild), 1);
    double* w = display().worldCorners;
    w[0] = 4000.0, w[1] = 2500.0, w[2] = 4400.0, w[3] = 2700.0;
    LineItem line;
    line.header.kind = Kind::Line;
    line.start = {0, 0, 0};
    line.end = {50, 40, 0};
    newOperationSerial();
    ASSERT_GE(insertItem(&line.header), 0);
    dt::Rect client;
    dt::GetClientRect(activeDocumentWindow, &client);
    auto inWindow = [&](double x, double y) {
        const dt::Point d = worldToDevice(x, y);
        return d.x >= 0 && d.y >= 0 && d.x < client.right && d.y < client.bottom;
    };
    DispatchMenuCommand(0, 507);  // Fit In Window
    runSteps();
    EXPECT_TRUE(inWindow(0, 0) && inWindow(50, 40)) << "the line";
    for (const Point2D corner :
         {Point2D{4000, 2500}, Point2D{4400, 2500}, Point2D{4400, 2700}, Point2D{4000, 2700}})
        EXPECT_TRUE(inWindow(corner.x, corner.y)) << corner.x << ", " << corner.y;
    // The frame's sides in the window's pixels: darker than with the
    // template hidden, at their middles.
    auto windowPixels = [] {
        redrawActiveView(1);
        return clientPixels(activeDocumentWindow);
    };
    const std::vector<dt::Color> shown = windowPixels();
    DispatchMenuCommand(0, 519);  // hide
    const std::vector<dt::Color> hidden = windowPixels();
    DispatchMenuCommand(0, 519);  // show
    runSteps();
    auto templateInkNear = [&](double x, double y) {
        const dt::Point d = worldToDevice(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(d.x + dx, 0, client.right - 1),
                          py = std::clamp(d.y + dy, 0, client.bottom - 1);
                const std::size_t at = static_cast<std::size_t>(py) * client.right + px;
                if (shown[at] != hidden[at]) return true;
            }
        return false;
    };
    EXPECT_TRUE(templateInkNear(4001, 2600)) << "left side";
    EXPECT_TRUE(templateInkNear(4399, 2600)) << "right side";
    EXPECT_TRUE(templateInkNear(4200, 2501)) << "bottom side";
    EXPECT_TRUE(templateInkNear(4200, 2699)) << "top side";
    EXPECT_FALSE(templateInkNear(4200, 2600)) << "inside the frame";
    // Locked on the screen, the template takes no part in the fit.
    DispatchMenuCommand(0, 518);  // Lock Template
    ASSERT_EQ(currentDocument->rasterTemplate.lockState, 2);
    DispatchMenuCommand(0, 507);
    runSteps();
    EXPECT_TRUE(inWindow(0, 0) && inWindow(50, 40));
    EXPECT_FALSE(inWindow(4400, 2700)) << "the fit frames the line alone";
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
