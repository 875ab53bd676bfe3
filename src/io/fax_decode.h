#pragma once
// The CCITT decoders of TIFF strips: Modified Huffman (compression 2), T.4
// (compression 3, one- and two-dimensional rows) and T.6 (compression 4).
// Their run-length codes are looked up in tables built once from the code
// tables of ITU-T T.4; the changing elements of the reference row are kept
// as a list of positions.
#include <cstdint>

struct TiffImage;

// Decodes a strip of `rows` rows of image.rowBytes bytes into out (which it
// clears first). 0, -1 (data exhausted or invalid), -2 (cancel), 34 or 35.
std::int16_t mhDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                           std::uint32_t rows);
std::int16_t fax3DecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows);
std::int16_t fax4DecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows);
// The T.6 decoder over a block of `rows` lines of `width` pixels, lineBytes
// bytes each: a strip has the image's width, a tile its own (every tile is a
// code of its own, beginning against an all-white reference line).
std::int16_t fax4DecodeLines(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows, std::uint32_t width, std::uint64_t lineBytes);

// Counts one decoded row in the image's progress record and polls for cancel
// every step rows; false when the user cancelled.
bool countDecodedRow(TiffImage& image);

// Sets the bits [start, end) of a row (bit 0 the most significant bit of
// byte 0).
void setBitRun(std::uint8_t* row, std::uint32_t start, std::uint32_t end);
