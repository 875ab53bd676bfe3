// PNG files of pixels, windows and the screen (libpng).
#include "desktop/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "desktop/win_internal.h"
#include "desktop/window_surface.h"

namespace desktop {

namespace {

// libpng's errors end the read or write through its jump; nothing is printed.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Closes the file on every way out of the functions below, including the return taken after libpng
// jumps back to setjmp.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Encodes row by row from the pixmap. An empty pixmap is refused before the file is opened, so an
// existing file survives that case; a later failure leaves a truncated or partial file behind.
bool writePng(const Pixmap& pixels, const std::string& path) {
    if (pixels.width() <= 0 || pixels.height() <= 0) return false;
    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Allocated before setjmp, so a jump back from libpng does not skip its construction and the
    // return in the error branch still frees it.
    std::vector<png_byte> row(static_cast<std::size_t>(pixels.width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width()), static_cast<png_uint_32>(pixels.height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // Splits 0x00RRGGBB into the byte order of the file: 0x00123456 becomes 0x12, 0x34,
            // 0x56.
            std::uint32_t p = pixels.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>((p >> 16) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may meet a full disk only now, and File ignores the result of fclose, so the
    // flush is what reports it.
    return std::fflush(file.f) == 0;
}

// Decodes the whole image into a buffer of its own and touches the pixmap only after libpng has
// finished, so a bad file leaves the caller's pixels as they were.
bool readPng(const std::string& path, Pixmap* out) {
    if (!out) return false;
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) return false;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.f) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.f);
    // The signature check has already consumed these 8 bytes, so libpng must not look for them
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    // Everything becomes 8-bit RGBA.
    png_set_expand(png);
    // Samples of 16 bits lose their low byte. With grey turned to RGB and an opaque alpha added
    // where there is none, each pixel ends up as 4 bytes.
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Has to come before png_read_update_info, so that png_read_image merges the passes of an
    // interlaced file into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows below are laid out at width * 4 bytes, so a row size that differs would make libpng
    // write past them. The limit of 32768 keeps width * 4 at 131072 or less, well inside 32 bits.
    if (width == 0 || height == 0 || width > 32768 || height > 32768 ||
        png_get_rowbytes(png, info) != width * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    std::vector<png_byte> image(static_cast<std::size_t>(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->resize(static_cast<int>(width), static_cast<int>(height));
    for (png_uint_32 y = 0; y < height; ++y)
        for (png_uint_32 x = 0; x < width; ++x) {
            // The fourth byte, alpha, is dropped without blending: a transparent red pixel comes
            // out as full red.
            const png_byte* p = rows[y] + x * 4;
            out->set(static_cast<int>(x), static_cast<int>(y),
                     (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2]);
        }
    return true;
}

// Paints the window and its children into a fresh pixmap with the window's corner at 0,0, wherever
// it stands on the screen. The desktop window is taken from the composed screen instead.
bool captureWindow(HWND hwnd, Pixmap* out, bool clientOnly) {
    Window* w = win(hwnd);
    if (!w || !out) return false;
    if (w == state().desktop.get()) return captureScreen(out);
    Pixmap whole(w->rect.width(), w->rect.height());
    paintWindowTree(w, whole, 0, 0, {0, 0, whole.width(), whole.height()});
    if (!clientOnly) {
        *out = std::move(whole);
        return true;
    }
    // The client rectangle serves as an offset from the window's own corner: with left 4 and top
    // 20, pixel 0,0 of the result is pixel 4,20 of the whole picture.
    Rect c = w->clientRect;
    // Emptying the pixmap first spares the next resize from copying old pixels that the loop
    // overwrites anyway.
    out->resize(0, 0);
    out->resize(c.width(), c.height());
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) out->set(x, y, whole.at(c.left + x, c.top + y));
    return true;
}

// A client area without width or height fails here too, because writePng refuses an empty pixmap.
bool saveWindowPng(HWND hwnd, const std::string& path, bool clientOnly) {
    Pixmap p;
    return captureWindow(hwnd, &p, clientOnly) && writePng(p, path);
}

// Hands out a copy, so later painting on the screen does not change the picture.
bool captureScreen(Pixmap* out) {
    if (!out) return false;
    *out = *screenPixmap();
    return true;
}

bool saveScreenPng(const std::string& path) {
    Pixmap p;
    return captureScreen(&p) && writePng(p, path);
}

}  // namespace desktop
