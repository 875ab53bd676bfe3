#pragma once
// The raster template: the first image of a TIFF file thresholded into a
// bitmap of line pixels, placed under the plan view and turned there.
#include <cstdint>
#include <vector>

#include "platform/value_records.h"

struct DocumentRecord;
struct TiffImage;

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

// Results of openTemplate.
inline constexpr int kTemplateUnreadable = 0;
inline constexpr int kTemplateOpened = 1;
inline constexpr int kTemplateCancelled = 2;
inline constexpr int kTemplateNoMemory = 3;

// Rotation modes: free turn about a pivot, quarter turns, and the rebuild of
// the display bitmap at the stored angle.
inline constexpr int kRotateFree = 0;
inline constexpr int kRotateRight = 1;
inline constexpr int kRotateLeft = -1;
inline constexpr int kRotateRebuild = 2;

// Loads the first image of the TIFF file as the current document's template.
int openTemplate(const char* path);
// Reads the first image of the open file into the template: 0, -2 cancel,
// -3 no display bitmap, or a reader or decoder code.
std::int16_t DoSibs(std::uint16_t byteOrder, std::uint16_t version, std::uint32_t firstDirectory);
// Places a freshly opened template in the active plan view.
void fitTemplateToView();
// Rebuilds the display bitmap for the turn (see the modes above); 1 when it
// ran, 0 without a template.
int rotateTemplate(int mode, double pivotX = 0.0, double pivotY = 0.0, double angle = 0.0);
// Moves the template with the whole drawing.
void shiftRasterTemplate(double dx, double dy);

// The lightness rule of the threshold, one row at a time.
std::uint64_t sumRowLightness(const std::uint8_t* row, const TiffImage& image);
void thresholdRow(std::uint32_t r, const std::uint8_t* row, const TiffImage& image, std::uint32_t threshold);
// Lightness (0 to 255) of pixel x of a decoded row.
std::uint32_t pixelLightness(const std::uint8_t* row, std::uint32_t x, const TiffImage& image);
