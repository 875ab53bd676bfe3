#pragma once
// A block of 32-bit pixels: the backing store of a window's client area, of the
// screen, and of memory bitmaps. Pixels are 0x00RRGGBB in native byte order
// (Cairo's RGB24 format), rows top to bottom, 'stride' bytes apart.
#include <cstdint>
#include <vector>

namespace desktop {

class Pixmap {
public:
    Pixmap() = default;
    Pixmap(int width, int height, std::uint32_t fill = 0x00FFFFFF) { resize(width, height, fill); }

    // Changes the size; the kept area keeps its pixels, new pixels get the fill.
    void resize(int width, int height, std::uint32_t fill = 0x00FFFFFF) {
        if (width < 0) width = 0;
        if (height < 0) height = 0;
        std::vector<std::uint32_t> next(static_cast<std::size_t>(width) * height, fill);
        for (int y = 0; y < height && y < height_; ++y)
            for (int x = 0; x < width && x < width_; ++x)
                next[static_cast<std::size_t>(y) * width + x] =
                    pixels_[static_cast<std::size_t>(y) * width_ + x];
        pixels_.swap(next);
        width_ = width;
        height_ = height;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void set(int x, int y, std::uint32_t v) { pixels_[static_cast<std::size_t>(y) * width_ + x] = v; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// 0x00RRGGBB pixel from a Color (0x00BBGGRR) and back.
constexpr std::uint32_t pixelOf(std::uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr std::uint32_t colorOfPixel(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

}  // namespace desktop
