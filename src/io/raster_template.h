#pragma once
// The raster template: the first image of a TIFF file thresholded into a
// bitmap of line pixels, placed under the plan view and turned there.
#include <cstdint>
#include <vector>

#include "database/template_image.h"
#include "platform/value_records.h"

struct TiffImage;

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

// The lightness rule of the threshold, one row at a time.
std::uint64_t sumRowLightness(const std::uint8_t* row, const TiffImage& image);
void thresholdRow(std::uint32_t r, const std::uint8_t* row, const TiffImage& image, std::uint32_t threshold);
// Lightness (0 to 255) of pixel x of a decoded row.
std::uint32_t pixelLightness(const std::uint8_t* row, std::uint32_t x, const TiffImage& image);
