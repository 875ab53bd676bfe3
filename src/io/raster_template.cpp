/*
 * Loads a TIFF image as a two-level template of the current document, fits it to the view and
 * turns it. openTemplate reads the header and passes on to DoSibs, which reads the directory and
 * has loadImage fill the bitmaps, with an extra pass for the mean lightness where one is needed.
 * The unturned pixels stay in sourceBits, while the display bitmap holds what is shown.
 * rotateTemplate rebuilds the display bitmap from sourceBits at the total angle, so repeated turns
 * do not add up rounding losses.
 */
#include "io/raster_template.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/document_record.h"
#include "desktop/window.h"
#include "io/tiff_reader.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/file_object.h"
#include "tools/input_wcontrol.h"
#include "tools/template_corners.h"

using namespace tiff_code;

namespace {

constexpr int kOpeningTemplate = 6008;
constexpr int kRotatingTemplate = 6020;
constexpr double kFullTurn = 6.28318530718;
constexpr double kQuarterTurn = 1.570796326795;
constexpr int kInsetLeftTop = 10;
constexpr int kInsetRightBottom = 29;
constexpr int kLineValue = 1;
constexpr int kBackgroundValue = 0;
// Placement of the template: fixed in the world, locked on the screen.
constexpr int kPlacementWorld = 1;

// This and the next two accessors go through currentDocument; openTemplate and rotateTemplate test
// it before anything here uses them.
RasterTemplateState& state() { return currentDocument->rasterTemplate; }
RasterTemplate& source() { return documentTemplate(currentDocument); }

TemplateBitmap& display() { return currentDocument->viewBitmaps.raster; }

// The bits-wide field number `index` of a row, packed from the most
// significant bit of each byte.
std::uint32_t sampleField(const std::uint8_t* row, std::uint64_t index, std::uint32_t bits) {
    if (bits == 8) return row[index];
    // With 4 bits, field 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. Widths of
    // 1, 2 and 4 never straddle two bytes.
    const std::uint64_t bit = index * bits;
    const std::uint32_t byte = row[bit / 8];
    return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The factor that brings a bits-wide value up to 0..255.
std::uint32_t scaleFactor(std::uint32_t bits) { return bits == 1 ? 255 : bits == 2 ? 85 : bits == 4 ? 17 : 1; }

std::uint32_t colourLightness(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2;
}

// Black-and-white grey images keep every non-white pixel; the others are cut
// at the mean lightness.
bool bilevel(const TiffImage& image) {
    // Photometric 2 is RGB and 3 is a palette; one-bit images of these kinds still go through the
    // mean lightness.
    return image.bitsPerSample() == 1 && image.photometric() != 2 && image.photometric() != 3;
}

// Pixels are numbered through the whole image without padding at row ends, the first one in a
// byte's highest bit. sourceBit has to read them the same way.
void setSourceBit(std::vector<std::uint8_t>& bits, std::uint64_t n, bool line) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (n % 8));
    if (line)
        bits[n / 8] |= mask;
    else
        bits[n / 8] &= static_cast<std::uint8_t>(~mask);
}

bool sourceBit(const std::vector<std::uint8_t>& bits, std::uint64_t n) {
    return n / 8 < bits.size() && (bits[n / 8] & (0x80 >> (n % 8))) != 0;
}

// The display bitmap for the current shown sizes; the placement becomes
// fixed in the world when there was none.
bool makeDisplayBitmap() {
    if (!createTemplateBitmap()) return false;
    if (state().lockState == 0) state().lockState = kPlacementWorld;
    return true;
}

// total is 64 bits wide because 255 per pixel passes 32 bits at about 16.8 million pixels. After
// an error it holds a partial sum, which loadImage discards.
std::int16_t readAllRows(TiffImage& image, std::vector<std::uint8_t>& row, std::uint64_t& total) {
    total = 0;
    for (std::uint32_t r = 0; r < image.length(); ++r) {
        const std::int16_t code = readImageRow(image, r, 0, image.rowBytes, row.data());
        if (code != kOk) return code;
        total += sumRowLightness(row.data(), image);
    }
    return kOk;
}

std::int16_t thresholdAllRows(TiffImage& image, std::vector<std::uint8_t>& row, std::uint32_t threshold) {
    const std::uint32_t step = image.progress->step;
    for (std::uint32_t r = 0; r < image.length(); ++r) {
        const std::int16_t code = readImageRow(image, r, 0, image.rowBytes, row.data());
        if (code != kOk) return code;
        if (image.compression() == kCompressionNone && r % step == 0 &&
            checkCancel(static_cast<int>(image.length()), static_cast<int>(r)) == kPollCancel)
            return kCancelled;
        thresholdRow(r, row.data(), image, threshold);
    }
    return kOk;
}

// Steps 4 to 9 of reading the image: sizes, bitmaps, the two passes.
std::int16_t loadImage(TiffImage& image) {
    RasterTemplate& t = source();
    t.sourceWidth = static_cast<std::int32_t>(image.width());
    t.sourceHeight = static_cast<std::int32_t>(image.length());
    // The shown size must be set before fitTemplateToView, which reads it, and before the display
    // bitmap is made for it.
    display().width = t.sourceWidth;
    display().height = t.sourceHeight;
    t.angle = 0.0;
    fitTemplateToView();
    t.pixelMode = 0;
    // The extra byte holds the bits left over by the division: 10 x 3 pixels are 30 bits, 30 / 8 +
    // 1 = 4 bytes.
    t.sourceBits.assign(std::uint64_t{image.width()} * image.length() / 8 + 1, 0);
    if (!makeDisplayBitmap()) return kNoDisplayBitmap;
    TiffProgress progress;
    progress.totalRows = image.length();
    progress.rowBytes = image.rowBytes;
    // About fifty progress steps: 1000 rows give 20. Short images use 1, because the row number is
    // taken modulo step.
    progress.step = image.length() >= 50 ? image.length() / 50 : 1;
    image.progress = &progress;
    std::vector<std::uint8_t> row(image.rowBytes + 8, 0);
    std::uint32_t threshold = 0;
    if (!bilevel(image)) {
        std::uint64_t total = 0;
        const std::int16_t code = readAllRows(image, row, total);
        if (code != kOk) return code;
        // The mean over all pixels: one at 0 and one at 255 give 127, so the first becomes line
        // and the second background.
        threshold = static_cast<std::uint32_t>(total / (std::uint64_t{image.width()} * image.length()));
        // The second pass reads the rows from the start again, so the count of rows done starts
        // over too.
        progress.rowsDone = 0;
    }
    const std::int16_t code = thresholdAllRows(image, row, threshold);
    if (code != kOk) return code;
    checkCancel(static_cast<int>(image.length()), static_cast<int>(image.length()));
    return kOk;
}

// The shown size of the source turned by theta (truncated extents).
void rotatedSize(double theta, int w0, int h0, int& w, int& h) {
    const double s = std::sin(theta), c = std::cos(theta);
    // The four corners of the turned source. At a quarter turn, 400 x 300 gives x from 0 to 300
    // and y from -400 to 0, so 300 x 400.
    const double xs[4] = {0.0, h0 * s, w0 * c + h0 * s, w0 * c};
    const double ys[4] = {0.0, h0 * c, h0 * c - w0 * s, -w0 * s};
    w = static_cast<int>(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4));
    h = static_cast<int>(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4));
}

// Writes every shown pixel from the source pixel it turns back to.
void writeRotatedPixels(double theta, int w, int h, int step) {
    const RasterTemplate& t = source();
    // The opposite angle leads from a shown pixel back to its source. Going this way round gives
    // every shown pixel a value, with no holes.
    const double s = std::sin(-theta), c = std::cos(-theta);
    const double cx = w * 0.5 - 0.5, cy = h * 0.5 - 0.5;
    // The products depend on the column or the row alone, so they are made once and the inner loop
    // just adds them.
    std::vector<double> sx(w), cxs(w), sy(h), cys(h);
    for (int i = 0; i < w; ++i) sx[i] = s * (i - cx), cxs[i] = c * (i - cx);
    for (int k = 0; k < h; ++k) sy[k] = s * (k - cy), cys[k] = c * (k - cy);
    const double u0 = t.sourceWidth * 0.5 - 0.5, v0 = t.sourceHeight * 0.5 - 0.5;
    for (int i = 0; i < w; ++i) {
        for (int k = 0; k < h; ++k) {
            const double u = u0 + sy[k] + cxs[i], v = v0 + cys[k] - sx[i];
            int value = kBackgroundValue;
            // Pixels outside the source become background. The test for u >= 0 comes before the
            // cast, which would turn -0.5 into column 0.
            if (u >= 0.0 && v >= 0.0 && u < t.sourceWidth && v < t.sourceHeight) {
                const auto tu = static_cast<std::uint64_t>(u), tv = static_cast<std::uint64_t>(v);
                if (sourceBit(t.sourceBits, tv * static_cast<std::uint64_t>(t.sourceWidth) + tu))
                    value = kLineValue;
            }
            setTemplatePixel(i, k, value);
        }
        // Reports progress; the result is not used, so a turn runs to its end.
        if (i % step == 0) checkCancel(w, i);
    }
}

// Moves the remembered world rectangle for the turn.
void moveWorldRect(int mode, double a, double pivotX, double pivotY, const double (&old)[4], int oldW,
                   int oldH) {
    // Order of the corners: left x, bottom y, right x, top y, as fitTemplateToView sets them. A
    // mode not handled below leaves them unchanged.
    double* r = display().worldCorners;
    const double cx = (old[0] + old[2]) / 2.0, cy = (old[1] + old[3]) / 2.0;
    if (mode == kRotateFree) {
        const double rx = static_cast<double>(display().width) / oldW,
                     ry = static_cast<double>(display().height) / oldH;
        // Grows the rectangle about its centre as the bitmap grew, keeping the world size of a
        // pixel: from 100 to 150 pixels, 0..20 gets ex = 5 and becomes -5..25.
        const double ex = (rx - 1.0) * (old[2] - old[0]) / 2.0, ey = (ry - 1.0) * (old[3] - old[1]) / 2.0;
        const double R = cx - pivotX, S = cy - pivotY;
        // Shift of the centre as it turns about the pivot: a centre 10 to the right of it, turned
        // by a quarter, moves by (-10, 10).
        const double dx = R * std::cos(a) - S * std::sin(a) - R, dy = R * std::sin(a) + S * std::cos(a) - S;
        r[0] = old[0] - ex + dx;
        r[2] = old[2] + ex + dx;
        r[1] = old[1] - ey + dy;
        r[3] = old[3] + ey + dy;
    } else if (mode == kRotateLeft || mode == kRotateRight) {
        const double halfW = (old[2] - old[0]) / 2.0, halfH = (old[3] - old[1]) / 2.0;
        // A quarter turn swaps width and height about the rectangle's own centre; the pivot plays
        // no part.
        r[0] = cx - halfH;
        r[2] = cx + halfH;
        r[1] = cy - halfW;
        r[3] = cy + halfW;
    }
}

}  // namespace

std::uint32_t pixelLightness(const std::uint8_t* row, std::uint32_t x, const TiffImage& image) {
    const std::uint32_t bits = image.bitsPerSample(), spp = image.samplesPerPixel();
    const std::uint32_t f = scaleFactor(bits);
    if (image.photometric() == 2) {
        const std::uint64_t p = std::uint64_t{x} * spp;
        return colourLightness(sampleField(row, p, bits) * f & 0xFF, sampleField(row, p + 1, bits) * f & 0xFF,
                               sampleField(row, p + 2, bits) * f & 0xFF);
    }
    if (image.photometric() == 3) {
        const std::uint32_t index = sampleField(row, x, bits), n = 1u << bits;
        const TiffField& map = image.field(kSlotColorMap);
        // A TIFF colour map holds all n reds, then all greens, then all blues, as 16-bit values;
        // 65535 / 257 = 255.
        return colourLightness(map.at(index) / 257, map.at(n + index) / 257, map.at(2 * n + index) / 257);
    }
    const std::uint32_t v = sampleField(row, std::uint64_t{x} * spp, bits) * f & 0xFF;
    // In photometric 0 the value 0 means white, so it is inverted to make 255 the lightest in
    // either case.
    return image.photometric() == 0 ? 255 - v : v;
}

std::uint64_t sumRowLightness(const std::uint8_t* row, const TiffImage& image) {
    std::uint64_t sum = 0;
    for (std::uint32_t x = 0; x < image.width(); ++x) sum += pixelLightness(row, x, image);
    return sum;
}

void thresholdRow(std::uint32_t r, const std::uint8_t* row, const TiffImage& image, std::uint32_t threshold) {
    RasterTemplate& t = source();
    const bool twoLevel = bilevel(image);
    const std::uint64_t base = std::uint64_t{r} * image.width();
    for (std::uint32_t x = 0; x < image.width(); ++x) {
        const std::uint32_t l = pixelLightness(row, x, image);
        const bool line = twoLevel ? l != 255 : l <= threshold;
        setSourceBit(t.sourceBits, base + x, line);
        // Source and display coordinates agree here because the image is loaded at angle 0 and in
        // its own size.
        setTemplatePixel(static_cast<int>(x), static_cast<int>(r), line ? kLineValue : kBackgroundValue);
    }
}

void fitTemplateToView() {
    desktop::Rect client{0, 0, 800, 600};
    if (desktop::HWND w = currentDrawWindow()) desktop::GetClientRect(w, &client);
    const int left = client.left + kInsetLeftTop, top = client.top + kInsetLeftTop;
    const int right = client.right - kInsetRightBottom, bottom = client.bottom - kInsetRightBottom;
    const Point2D a = deviceToWorld(left, bottom), b = deviceToWorld(right, top);
    // Where the upper right corner would lie with one screen pixel per image pixel, starting from
    // the lower left corner a.
    const Point2D c = deviceToWorld(left + display().width, bottom - display().height);
    // The shares of the view's width and height that this size takes up; the larger one limits the
    // scale.
    const double rx = (c.x - a.x) / (b.x - a.x), ry = (c.y - a.y) / (b.y - a.y);
    double* r = display().worldCorners;
    if (ry >= rx) {
        // Dividing by ry makes the height fill the view: with rx = 0.5 and ry = 2 the template
        // gets a quarter of the view's width, centred.
        const double w = (c.x - a.x) / ry;
        r[1] = a.y;
        r[3] = b.y;
        r[0] = a.x + (b.x - a.x - w) / 2.0;
        r[2] = r[0] + w;
    } else {
        const double h = (c.y - a.y) / rx;
        r[0] = a.x;
        r[2] = b.x;
        r[1] = a.y + (b.y - a.y - h) / 2.0;
        r[3] = r[1] + h;
    }
    updateTemplateCorners();
    source().pixelMode = 0;
}

// The prompt pushed here is popped, and the image closed, on success and failure alike; the view
// is redrawn after a success only.
std::int16_t DoSibs(std::uint16_t byteOrder, std::uint16_t version, std::uint32_t firstDirectory) {
    inputBarPushPrompt();
    TiffImage image;
    std::int16_t code = readImageDirectory(firstDirectory, byteOrder, version, image);
    if (code == kOk) {
        inputBarShowProgressText(kOpeningTemplate);
        inputBarBeginProgress();
        code = loadImage(image);
        // The progress display ends on every way out, a cancel included.
        inputBarEndProgress();
        if (code == kOk) {
            inputBarClearPrompt();
            redrawActiveView(1);
        }
    }
    CloseImag(image);
    inputBarPopPrompt();
    return code;
}

int openTemplate(const char* path) {
    if (!currentDocument || openFile(path) != 0) return kTemplateUnreadable;
    std::int16_t code = kOk;
    {
        // The file stays open for the whole read: measured once.
        const TiffFileMeasured measured;
        TiffHeader header;
        code = readTiffHeader(header);
        if (code == kOk) code = readTiffIfdChain(header.byteOrder, header.firstDirectory);
        if (code == kOk) code = DoSibs(header.byteOrder, header.version, header.firstDirectory);
    }
    // Reached whatever the code is, and after the block above has ended the life of measured.
    closeFile();
    if (code == kOk) return kTemplateOpened;
    if (code == kCancelled) return kTemplateCancelled;
    // A strip too large to hold is a lack of memory, not a bad file.
    if (code == kNoDisplayBitmap || code == kNoBuffer) return kTemplateNoMemory;
    return kTemplateUnreadable;
}

int rotateTemplate(int mode, double pivotX, double pivotY, double angle) {
    if (!currentDocument || source().sourceBits.empty()) return 0;
    RasterTemplate& t = source();
    inputBarBeginProgress();
    // Copied before the size and bitmap change, since moveWorldRect needs the state before the
    // turn.
    const double old[4] = {display().worldCorners[0], display().worldCorners[1], display().worldCorners[2],
                           display().worldCorners[3]};
    // At least 1, as moveWorldRect divides by them.
    const int oldW = std::max(display().width, 1), oldH = std::max(display().height, 1);
    if (mode != kRotateRebuild) {
        inputBarClearPrompt();
        inputBarShowProgressText(kRotatingTemplate);
    }
    // Left and right are fixed quarter turns that ignore angle; the other modes use it as given.
    const double a = mode == kRotateLeft ? kQuarterTurn : mode == kRotateRight ? -kQuarterTurn : angle;
    const int step = std::max(display().width / 30, 1);
    const double theta = t.angle + a;
    int w = 0, h = 0;
    rotatedSize(theta, t.sourceWidth, t.sourceHeight, w, h);
    display().width = w;
    display().height = h;
    releaseTemplateBitmap();
    if (makeDisplayBitmap()) writeRotatedPixels(theta, w, h, step);
    t.angle += a;
    // Brings the angle back to 0 up to a full turn: a right turn from 0 gives -1.5708, stored as
    // 4.7124. One correction is enough while a is less than a full turn.
    if (t.angle >= kFullTurn) t.angle -= kFullTurn;
    if (t.angle < 0.0) t.angle += kFullTurn;
    moveWorldRect(mode, a, pivotX, pivotY, old, oldW, oldH);
    inputBarEndProgress();
    inputBarClearPrompt();
    return 1;
}
