#pragma once
// The raster template as a device shows it: its 1-bit picture scaled onto a
// device rectangle, one bit a device pixel. Where a device pixel covers a
// block of picture pixels it shows ink when any pixel of the block has ink,
// so the thin lines of a scan stay visible however far it is reduced (a
// sampled or averaged reduction drops them, or leaves them dotted); where
// it covers part of one picture pixel it takes the pixel under its centre.
// Only the part of the rectangle that is asked for is computed, so a
// template far larger than the screen costs the picture rows in view.
#include <cstdint>

// A 1-bit picture stored bottom-up, as a device-independent bitmap: rows of
// rowBytes bytes, the most significant bit of a byte its leftmost pixel, a
// set bit ink. Its shown part is the top-left width x height pixels.
struct BilevelPicture {
    const std::uint8_t* bits = nullptr;
    std::int64_t rowBytes = 0;
    int storedRows = 0;  // row y from the top is stored row storedRows - 1 - y
    int width = 0;
    int height = 0;
};

// The device rectangle the whole shown part is stretched onto (width x
// height device pixels) and the part of it wanted, [left, right) x [top,
// bottom) counted from its top-left pixel.
struct DevicePart {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// Writes the wanted part, (right - left) x (bottom - top) pixels, into out:
// bottom-up rows of outRowBytes bytes in the picture's bit order. Nothing is
// written when the picture or the part is empty.
void reduceBilevelPicture(const BilevelPicture& picture, const DevicePart& part, std::uint8_t* out,
                          std::int64_t outRowBytes);
