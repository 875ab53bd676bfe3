#pragma once
// The picture writer of the 3D view export: an uncompressed Windows bitmap
// file (8-bit palette indexes with the program's palette, or 24-bit blue,
// green, red), fed one pixel at a time by the picture export sink and
// finished once the last row is in.
//
// File layout (little-endian): the 14-byte file header ("BM", file size,
// two reserved words, offset of the pixel data), the 40-byte info header
// (size 40, width, positive height, 1 plane, bits, no compression, image
// size, resolutions in pixels per metre, colours used, 0 important), the
// palette (blue, green, red, 0 per entry) below 16 bits, then the rows
// bottom row first, each padded with zero bytes to a multiple of 4 bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "planview/page_layout.h"

// The file size a writer gives for a picture (width, height, bits per
// pixel); 0 when it is not possible.
using PictureSizeEstimator = std::int32_t (*)(int width, int height, int bits);

// The size of the BMP file of width x height pixels at bits per pixel,
// headers and palette included, computed in 64 bits; 0 when it would reach
// 2^31 - 1 bytes (the header's 31-bit size) or the picture has no pixels.
std::int32_t bmpFileSize(int width, int height, int bits);

// Bytes of one stored row: bits x width rounded up to whole 32-bit words.
std::int64_t bmpRowBytes(int width, int bits);

// Pixels per metre of a resolution in dots per inch, truncated.
std::int32_t pixelsPerMetre(int dpi);

class BmpWriter : public PictureWriter {
public:
    BmpWriter() = default;
    ~BmpWriter() override;
    BmpWriter(const BmpWriter&) = delete;
    BmpWriter& operator=(const BmpWriter&) = delete;

    void setFileName(const std::string& name) { fileName_ = name; }
    void setFileName(const char* name) { fileName_ = name ? name : ""; }
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // 8 (palette indexes) or 24 (blue, green, red); begin refuses others.
    void setBitsPerPixel(int bits) { bits_ = bits; }
    // The resolution in dots per inch, kept as pixels per metre.
    void setResolution(int dpiX, int dpiY) {
        pixelsPerMetreX_ = pixelsPerMetre(dpiX);
        pixelsPerMetreY_ = pixelsPerMetre(dpiY);
    }
    PictureSizeEstimator sizeEstimator() const { return &bmpFileSize; }

    // Creates the file (an existing regular file of the name is emptied; a
    // link or anything else is refused) and writes the headers and the
    // palette; rows come top row first. False when rows differs from the
    // height, the size is refused by bmpFileSize, or the file cannot be made
    // or written.
    bool begin(int rows) override;
    // One pixel of an 8-bit (palette) picture; false for another depth,
    // past the last row, or when the file refuses the row.
    bool writeIndex(std::uint8_t index) override;
    // One pixel of a 24-bit picture, given red, green, blue; false as above.
    bool writeRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    // Puts the rows bottom first (they came top first), hands the file to the
    // disk and closes it. False when a row is missing, a seek, read or write
    // of the reversal fails, or the data does not reach the disk.
    bool finish() override;

    // True once any step failed to create, write or finish the file (a
    // refused call of the wrong depth is no file failure).
    bool fileFailed() const { return fileFailed_; }
    // True once finish put every row in place and closed the file.
    bool finished() const { return finished_; }

private:
    bool createFile();
    bool writeHeaders();
    bool writePixelBytes(const std::uint8_t* bytes, int bytesPerPixel);
    bool reverseRows();
    bool fail();
    void closeFile();

    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    std::int32_t pixelsPerMetreX_ = 0;
    std::int32_t pixelsPerMetreY_ = 0;
    std::string fileName_;
    std::FILE* file_ = nullptr;
    std::int64_t fileSize_ = 0;
    std::int64_t pixelDataOffset_ = 0;
    std::int64_t rowBytes_ = 0;
    bool rowsTopFirst_ = false;
    int rowsWritten_ = 0;
    std::vector<std::uint8_t> row_;  // the row being filled; its size counts the bytes in it
    bool fileFailed_ = false;
    bool finished_ = false;
};
