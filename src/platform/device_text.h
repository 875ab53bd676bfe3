#pragma once
// Text on a device context: measuring runs and characters, the metrics of the
// selected font, making and selecting fonts, the text colour, alignment and
// background mode, and writing text. The floors above measure and draw text
// through these, in the types of desktop/types.h, without the desktop
// layer's drawing headers.
//
// Every call takes the device context as it comes: a null or dead one makes
// the measuring calls answer false and the setters answer what the desktop
// layer answers for a bad handle.
#include <cstdint>

#include "desktop/types.h"

// The metrics of a device's selected font, in device units.
struct DeviceFontMetrics {
    std::int32_t height = 0;  // ascent + descent
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t externalLeading = 0;  // extra space the face asks for between lines
};

// Width along the baseline of the n characters at text. The 32-bit measure is
// asked first and the older one where it fails; false when neither answers.
bool measureDeviceText(desktop::HDC dc, const char* text, int n, int* width);
// Width of one character (a byte value), with the same fallback.
bool measureDeviceChar(desktop::HDC dc, unsigned ch, int* width);
// The metrics of the selected font; false (and out left alone) when they
// cannot be read.
bool readDeviceFontMetrics(desktop::HDC dc, DeviceFontMetrics* out);

// A logical font as the device makes it: height and width in device units,
// escapement and orientation in tenths of a degree, weight 400 normal and
// 700 bold. The character set, precisions, quality and pitch are passed on
// as given.
struct DeviceFontRequest {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    unsigned charSet = 1;
    unsigned outPrecision = 0;
    unsigned clipPrecision = 0;
    unsigned quality = 0;
    unsigned pitchAndFamily = 0;
    const char* face = nullptr;
};

// A new font (null on failure); the caller deletes it once it is no longer
// selected.
desktop::HFONT createDeviceFont(const DeviceFontRequest& request);
// Selects the font into the device; the font it replaces, null on failure.
desktop::HFONT selectDeviceFont(desktop::HDC dc, desktop::HFONT font);
// Deletes a font made by createDeviceFont; false for a bad handle.
bool deleteDeviceFont(desktop::HFONT font);

// The alignment flag that puts the point given to drawDeviceText on the
// baseline, or-ed with a horizontal alignment (left 0, right 2, centre 6).
inline constexpr unsigned kTextAlignBaseline = 24;

// The background mode that leaves the character cells as they are (the
// other mode fills them with the background colour first).
inline constexpr int kTextBackgroundTransparent = 1;

// Each setter returns the previous value, to be set back the same way.
desktop::Color setDeviceTextColour(desktop::HDC dc, desktop::Color colour);
unsigned setDeviceTextAlignment(desktop::HDC dc, unsigned flags);
int setDeviceTextBackground(desktop::HDC dc, int mode);

// Writes n characters at (x, y) with the selected font, colour, alignment and
// background mode; false when nothing could be written.
bool drawDeviceText(desktop::HDC dc, int x, int y, const char* text, int n);
