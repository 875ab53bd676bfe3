// The raster template's image as the document keeps it: the thresholded
// source bitmap, its compressed code and its placement, one for each
// document, and its move with the whole drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"

struct DocumentRecord;

// The raster template's image of a document, beside what the document record
// keeps of it (shown flag, lock state, load count) and what its display
// bitmap keeps (shown size, world and device rectangles).
struct RasterTemplate {
    // The thresholded image, unrotated: one bit a pixel (a set bit a line
    // pixel), row after row without padding, width x height / 8 + 1 bytes.
    std::vector<std::uint8_t> sourceBits;
    // The compressed form of sourceBits while the template is hidden or
    // being saved; empty otherwise.
    std::vector<std::uint8_t> code;
    std::int32_t pixelMode = 0;  // 0 one bit a pixel, 1 one byte a pixel
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    double angle = 0.0;  // radians, counter-clockwise, in [0, 2 pi)
    // The rotated image's corners: bottom-left, bottom-right, top-right,
    // top-left of the unrotated image.
    Point2D corners[4] = {};
};

// The template of the document, made empty on first use.
RasterTemplate& documentTemplate(const DocumentRecord* doc);
// Releases the document's template image and code (at document close).
void disposeTemplateCode(const DocumentRecord* doc);

// Moves the template with the whole drawing.
void shiftRasterTemplate(double dx, double dy);
