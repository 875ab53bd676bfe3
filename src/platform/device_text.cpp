/*
 * Passes text measuring, font handling, drawing state and text output on to the desktop layer.
 * Nothing is stored here: the selected font, colour, alignment and background mode belong to the
 * device context, so measuring and drawing depend on what was last set there. A font is therefore
 * created, selected, replaced again by the font that selecting it returned, and only then deleted.
 */
#include "platform/device_text.h"

#include "desktop/gdi.h"
#include "desktop/text.h"

// The constants are the desktop layer's own values, passed through as they are.
static_assert(kTextAlignBaseline == desktop::TA_BASELINE);
static_assert(kTextBackgroundTransparent == desktop::TRANSPARENT);

bool measureDeviceText(desktop::HDC dc, const char* text, int n, int* width) {
    if (!width) return false;
    desktop::Size size;
    // The older call runs only when the first fails. The caller's width is written after a
    // success, so it keeps its value on failure.
    if (!desktop::GetTextExtentPoint32(dc, text, n, &size) && !desktop::GetTextExtentPoint(dc, text, n, &size))
        return false;
    *width = size.cx;
    return true;
}

bool measureDeviceChar(desktop::HDC dc, unsigned ch, int* width) {
    if (!width) return false;
    int w = 0;
    // The character is both the first and the last of the range asked for, so exactly one width is
    // written and a single int is enough room.
    if (!desktop::GetCharWidth32(dc, ch, ch, &w) && !desktop::GetCharWidth(dc, ch, ch, &w)) return false;
    *width = w;
    return true;
}

bool readDeviceFontMetrics(desktop::HDC dc, DeviceFontMetrics* out) {
    desktop::TEXTMETRIC tm;
    // A null out is caught before the device is asked.
    if (!out || !desktop::GetTextMetrics(dc, &tm)) return false;
    out->height = tm.tmHeight;
    out->ascent = tm.tmAscent;
    out->descent = tm.tmDescent;
    out->externalLeading = tm.tmExternalLeading;
    return true;
}

desktop::HFONT createDeviceFont(const DeviceFontRequest& r) {
    return desktop::CreateFont(r.height, r.width, r.escapement, r.orientation, r.weight, r.italic ? 1 : 0,
                               r.underline ? 1 : 0, r.strikeOut ? 1 : 0, r.charSet, r.outPrecision,
                               r.clipPrecision, r.quality, r.pitchAndFamily, r.face);
}

desktop::HFONT selectDeviceFont(desktop::HDC dc, desktop::HFONT font) {
    return desktop::SelectObject(dc, font);
}

bool deleteDeviceFont(desktop::HFONT font) {
    return desktop::DeleteObject(reinterpret_cast<desktop::HGDIOBJ>(font));
}

desktop::Color setDeviceTextColour(desktop::HDC dc, desktop::Color colour) {
    return desktop::SetTextColor(dc, colour);
}

unsigned setDeviceTextAlignment(desktop::HDC dc, unsigned flags) { return desktop::SetTextAlign(dc, flags); }

int setDeviceTextBackground(desktop::HDC dc, int mode) { return desktop::SetBkMode(dc, mode); }

bool drawDeviceText(desktop::HDC dc, int x, int y, const char* text, int n) {
    return desktop::TextOut(dc, x, y, text, n);
}
