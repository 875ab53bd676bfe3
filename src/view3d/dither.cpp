#include "view3d/dither.h"

#include <cstdlib>
#include <cstring>

#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "tools/input_wcontrol.h"
#include "view3d/view_buffers.h"

namespace dt = desktop;

namespace {

// The noise is drawn from 15-bit random numbers (0..32767), whatever the
// range of the C library's rand().
inline int random15() { return std::rand() & 0x7FFF; }

constexpr int kDitheringText = 6028;  // "Dithering 3D Shaded View..."
constexpr int kProgressPortions = 25;

// Shows how far the rows are done in 25 portions. The poll's answer is not
// used: dithering is short and cannot be cancelled, so Esc changes nothing.
class RowProgress {
public:
    explicit RowProgress(int rows) : rows_(rows) {}
    void atRow(int row) {
        if (row < mark_ || portions_ <= 0) return;
        mark_ += (rows_ - mark_) / portions_;
        --portions_;
        checkCancel(rows_, mark_);
    }

private:
    int rows_;
    int mark_ = 0;
    int portions_ = kProgressPortions;
};

// The pixel's colour bytes in a 32-bit row: blue, green, red.
inline std::uint8_t* pixelAt(std::uint8_t* row, int x) { return row + 4 * x; }

inline bool isBackground(const std::uint8_t* pixel, const std::uint8_t rgb[3]) {
    return pixel[2] == rgb[0] && pixel[1] == rgb[1] && pixel[0] == rgb[2];
}

inline std::uint8_t clampChannel(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Gives a share of a channel's error to a receiving pixel unless it shows
// the background; the share then stays with the remaining error.
inline void giveShare(std::uint8_t* receiver, int channel, int share, int& error, const std::uint8_t rgb[3]) {
    if (isBackground(receiver, rgb)) return;
    receiver[channel] = clampChannel(receiver[channel] + share);
    error -= share;
}

// One serpentine step: the pixel at column x of the current row goes to the
// colour cube, its three errors to the next pixel of the run and to the
// three neighbours in the next row (null for the last row).
void diffusePixel(std::uint8_t* row, std::uint8_t* nextRow, int x, int step, std::uint8_t* out,
                  const std::uint8_t rgb[3]) {
    std::uint8_t* pixel = pixelAt(row, x);
    int errors[3] = {0, 0, 0};  // by byte: blue, green, red
    const int red = quantizeChannel(pixel[2], errors[2]);
    const int green = quantizeChannel(pixel[1], errors[1]);
    const int blue = quantizeChannel(pixel[0], errors[0]);
    out[x] = static_cast<std::uint8_t>(colourCubeIndex(red, green, blue));
    for (int channel : {2, 1, 0}) {
        int e = errors[channel];
        giveShare(pixelAt(row, x + step), channel, static_cast<int>(e * 0.25), e, rgb);
        if (!nextRow) continue;
        giveShare(pixelAt(nextRow, x - step), channel, static_cast<int>(e * 0.3333333333333333), e, rgb);
        giveShare(pixelAt(nextRow, x), channel, static_cast<int>(e * 0.5), e, rgb);
        giveShare(pixelAt(nextRow, x + step), channel, e, e, rgb);
    }
}

// The screen's bits per pixel.
int screenBitsPerPixel() {
    dt::HDC screen = dt::GetDC(nullptr);
    const int bits = dt::GetDeviceCaps(screen, dt::BITSPIXEL);
    dt::ReleaseDC(nullptr, screen);
    return bits;
}

}  // namespace

int quantizeChannel(int value, int& error) {
    static constexpr int kLevelValue[5] = {0, 87, 149, 204, 255};
    const int level = value <= 51 ? 0 : value <= 119 ? 1 : value <= 177 ? 2 : value <= 230 ? 3 : 4;
    error = value - kLevelValue[level];
    return level;
}

void diffuseToColourCube(DibBitmap& source, DibBitmap& target, int backgroundIndex,
                         const std::uint8_t backgroundRGB[3]) {
    const int width = source.width;
    const int height = source.height;
    if (source.depth() != 32 || target.depth() != 8 || target.width != width || target.height != height) return;
    RowProgress progress(height);
    // Memory order: row m is image row height - 1 - m, so the runs start at
    // the bottom of the picture and the next row is the one above.
    for (int m = 0; m < height; ++m) {
        progress.atRow(m);
        std::uint8_t* row = source.bits + static_cast<std::ptrdiff_t>(m) * source.stride;
        std::uint8_t* nextRow = m + 1 < height ? row + source.stride : nullptr;
        std::uint8_t* out = target.bits + static_cast<std::ptrdiff_t>(m) * target.stride;
        const bool forward = m % 2 == 0;
        const int step = forward ? 1 : -1;
        const int first = forward ? 1 : width - 2;
        const int last = forward ? width - 3 : 2;
        for (int x = first; forward ? x <= last : x >= last; x += step) {
            if (isBackground(pixelAt(row, x), backgroundRGB)) {
                out[x] = static_cast<std::uint8_t>(backgroundIndex);
                continue;
            }
            diffusePixel(row, nextRow, x, step, out, backgroundRGB);
        }
    }
}

void addScreenNoise(DibBitmap& image, int screenBits) {
    if (image.depth() != 32) return;
    const int greenDivisor = screenBits == 16 ? 4095 : 8191;
    RowProgress progress(image.height);
    for (int m = 0; m < image.height; ++m) {
        progress.atRow(m);
        std::uint8_t* row = image.bits + static_cast<std::ptrdiff_t>(m) * image.stride;
        for (int x = 0; x < image.width - 1; ++x) {
            std::uint8_t* pixel = pixelAt(row, x);
            // Blue, green, red: the noise is drawn in that order.
            for (int channel = 0; channel < 3; ++channel) {
                const int divisor = channel == 1 ? greenDivisor : 8191;
                const int sum = pixel[channel] + random15() / divisor;
                pixel[channel] = static_cast<std::uint8_t>(sum > 254 ? 255 : sum);
            }
        }
    }
}

void DibBitmap::ditherToScreen(int backgroundIndex) {
    if (depth() != 32 || currentPageLayout) return;
    const int screenBits = screenBitsPerPixel();
    if (screenBits != 8 && screenBits != 15 && screenBits != 16) return;
    inputBarShowProgressText(kDitheringText);
    inputBarBeginProgress();
    if (screenBits == 8) {
        std::uint8_t rgb[3] = {0, 0, 0};
        lookupPaletteRGB(backgroundIndex, rgb[0], rgb[1], rgb[2]);
        DibBitmap reduced;
        if (reduced.create(width, height, 8)) {
            diffuseToColourCube(*this, reduced, backgroundIndex, rgb);
            destroy();
            assign(reduced);
        } else {
            reduced.destroy();
        }
    } else {
        std::srand(dt::GetTickCount());
        addScreenNoise(*this, screenBits);
    }
    inputBarEndProgress();
    inputBarClearPrompt();
}
