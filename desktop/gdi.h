#pragma once
// Drawing on device contexts: pens, brushes, regions, bitmaps, palettes,
// lines and shapes, raster operations and blits.
//
// The calls keep the shape and the numeric constants of the classic Windows
// drawing interface, so that drawing code written against it maps one to one
// onto this layer. Pixels land where such a device puts them: shapes are
// rasterised with Cairo with antialiasing off, thin lines by our own line
// stepper, and every raster operation (line mixing modes, blit operations) is
// applied to the pixel buffer by our own code.
//
// Coordinates are device pixels, x to the right and y downward. A rectangle
// holds left and top and excludes right and bottom. Colours are Color values
// (0x00BBGGRR, see types.h); PALETTEINDEX(i) picks entry i of the palette that
// is selected into the device context, PALETTERGB(r, g, b) is a plain colour.
//
// Handles are checked: a call with a null, deleted or wrong handle does
// nothing and returns the failure value (0, false, nullptr or CLR_INVALID).
// Deleting an object that is still selected into a device context succeeds;
// the object is then freed when it is no longer selected.
//
// Text and fonts are in desktop/text.h, the objects behind the handles in
// desktop/gdi_objects.h (both included below).
#include <cstddef>
#include <cstdint>
#include <span>

#include "desktop/types.h"

namespace desktop {

// ---------------------------------------------------------------------------
// Colours

constexpr Color PALETTEINDEX(unsigned index) { return 0x01000000u | (index & 0xFFFFu); }
constexpr Color PALETTERGB(unsigned r, unsigned g, unsigned b) { return 0x02000000u | rgb(r, g, b); }
inline constexpr Color CLR_INVALID = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Device contexts

// The device context of a window's client area (origin at the client's
// top-left corner, drawing clipped to the client area). A null window gives a
// device context of the whole screen. Release it with ReleaseDC.
HDC GetDC(HWND hwnd);
// The device context of the whole window, frame and caption included.
HDC GetWindowDC(HWND hwnd);
// Releases a device context obtained by GetDC or GetWindowDC. Returns 1 when
// it was released, 0 for an unknown device context.
int ReleaseDC(HWND hwnd, HDC hdc);
// A device context for a device by name: "DISPLAY" gives a device context of
// the whole screen (delete it with DeleteDC); any other name gives nullptr.
HDC CreateDC(const char* driver, const char* device = nullptr, const char* output = nullptr,
             const void* initData = nullptr);
// A memory device context. It starts with a 1 x 1 monochrome bitmap selected;
// select a bitmap into it to draw on that bitmap.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a device context made by CreateDC or CreateCompatibleDC; the objects
// selected into it are deselected.
bool DeleteDC(HDC hdc);
// The window a device context draws into (nullptr for memory and screen DCs).
HWND WindowFromDC(HDC hdc);

// GetDeviceCaps indexes.
inline constexpr int HORZSIZE = 4;  // millimetres
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;  // pixels
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
// RASTERCAPS bits.
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_STRETCHBLT = 0x0800;
// Facts of the device: size of the drawing surface, the screen's bits per
// pixel (1 for a memory DC holding a monochrome bitmap), 96 pixels per inch,
// no palette device. Unknown indexes give 0.
int GetDeviceCaps(HDC hdc, int index);
// The colour depth the screen reports (BITSPIXEL of every DC but printers and
// monochrome memory DCs): 32 unless set. The pixels stay 32-bit whatever it
// says; it tells a program that adapts its pictures to the screen how many
// colours the display shows. Values other than 8, 15, 16, 24 and 32 are
// ignored.
void SetScreenBitsPerPixel(int bits);

// ---------------------------------------------------------------------------
// Objects

// Object types (GetObjectType).
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_DC = 3;
inline constexpr int OBJ_PAL = 5;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_MEMDC = 10;

// Stock objects (GetStockObject). Stock objects are never deleted.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

HGDIOBJ GetStockObject(int index);
int GetObjectType(HGDIOBJ object);  // 0 for an invalid handle

// Selects a pen, brush, font or bitmap into a device context and returns the
// object it replaces (nullptr on failure). A bitmap can be selected into one
// memory device context at a time; window and screen DCs take no bitmap.
// Selecting a region sets the clip region (a copy) and returns nullptr; use
// SelectClipRgn for its result code.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HPEN SelectObject(HDC hdc, HPEN pen);
HBRUSH SelectObject(HDC hdc, HBRUSH brush);
HFONT SelectObject(HDC hdc, HFONT font);
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap);
// The object of a kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL)
// now selected into the device context.
HGDIOBJ GetCurrentObject(HDC hdc, int type);
// Deletes a pen, brush, font, bitmap, region or palette. Stock objects stay.
bool DeleteObject(HGDIOBJ object);

// ---------------------------------------------------------------------------
// Pens

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;        // 18 pixels on, 6 off
inline constexpr int PS_DOT = 2;         // 3 on, 3 off
inline constexpr int PS_DASHDOT = 3;     // 9 on, 6 off, 3 on, 6 off
inline constexpr int PS_DASHDOTDOT = 4;  // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_STYLE_MASK = 0x0F;

// A pen of a style, width in pixels and colour. Width 0 or 1 draws 1-pixel
// lines with the dash styles; the gaps of a dashed line are filled with the
// background colour when the background mode is OPAQUE. A wider pen draws
// solid lines of that width with round ends and joins (dash styles are drawn
// solid at widths above 1).
HPEN CreatePen(int style, int width, Color color);

// ---------------------------------------------------------------------------
// Brushes

inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HOLLOW = BS_NULL;
inline constexpr int BS_HATCHED = 2;
inline constexpr int BS_PATTERN = 3;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;  // top-left to bottom-right
inline constexpr int HS_BDIAGONAL = 3;  // bottom-left to top-right
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH {
    std::uint32_t lbStyle = BS_SOLID;
    Color lbColor = 0;
    std::uintptr_t lbHatch = 0;  // hatch style, or the HBITMAP of a pattern brush
};

HBRUSH CreateSolidBrush(Color color);
// Hatch lines in the colour on an 8 x 8 grid aligned to the device origin;
// between them the background colour in OPAQUE mode, nothing in TRANSPARENT.
HBRUSH CreateHatchBrush(int hatch, Color color);
// A brush that repeats the bitmap (its pixels are copied; the bitmap may be
// deleted afterwards). Bits of a monochrome bitmap paint in the device
// context's text colour (0 bits) and background colour (1 bits); a DIB with a
// colour table paints in its table's colours.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---------------------------------------------------------------------------
// Modes and attributes of a device context

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// The mix mode of pen and brush drawing (lines, outlines and interiors of
// shapes). FillRect, text, blits and SetPixel do not use it. Returns the
// previous mode, 0 on failure.
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Whether text backgrounds, hatch gaps and dash gaps are filled with the
// background colour (OPAQUE, the default) or left alone. Returns the previous mode.
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
Color SetBkColor(HDC hdc, Color color);  // default white; returns the previous colour
Color GetBkColor(HDC hdc);
Color SetTextColor(HDC hdc, Color color);  // default black
Color GetTextColor(HDC hdc);

inline constexpr int ALTERNATE = 1;  // even-odd rule
inline constexpr int WINDING = 2;    // non-zero winding rule
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

inline constexpr int BLACKONWHITE = 1;  // shrinking keeps dark pixels (AND of the merged pixels)
inline constexpr int WHITEONBLACK = 2;  // shrinking keeps light pixels (OR)
inline constexpr int COLORONCOLOR = 3;  // shrinking drops pixels
inline constexpr int HALFTONE = 4;      // treated as COLORONCOLOR
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// ---------------------------------------------------------------------------
// Lines and shapes. The current pen draws lines and outlines, the current
// brush fills interiors, both through the mix mode. Right and bottom edges of
// bounding rectangles are outside, and a line does not draw its end point.

bool MoveToEx(HDC hdc, int x, int y, Point* previous);
bool GetCurrentPositionEx(HDC hdc, Point* position);
// A line from the current position to (x, y), which becomes the current position.
bool LineTo(HDC hdc, int x, int y);
bool Polyline(HDC hdc, const Point* points, int count);
// A closed polygon filled by the polygon fill mode (ALTERNATE or WINDING).
bool Polygon(HDC hdc, const Point* points, int count);
// Outline inside (left, top) - (right - 1, bottom - 1), interior filled. With
// the null pen the fill covers (left, top) - (right - 2, bottom - 2), as a
// classic device does.
bool Rectangle(HDC hdc, int left, int top, int right, int bottom);
// The ellipse inscribed in the bounding rectangle.
bool Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The part of the ellipse's outline counter-clockwise (as seen on the screen)
// from the ray through (xStart, yStart) to the ray through (xEnd, yEnd); equal
// rays draw the whole ellipse.
bool Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// The same arc closed by two radii to the centre, interior filled.
bool Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// Sets one pixel (no mix mode) and returns the colour set, CLR_INVALID when
// the pixel is outside the surface or clipped away.
Color SetPixel(HDC hdc, int x, int y, Color color);
bool SetPixelV(HDC hdc, int x, int y, Color color);
// The colour of a pixel, CLR_INVALID outside the surface or the clip region.
Color GetPixel(HDC hdc, int x, int y);

// Fills the rectangle with the brush (no mix mode).
int FillRect(HDC hdc, const Rect* rect, HBRUSH brush);
// A one-pixel frame inside the rectangle painted with the brush.
int FrameRect(HDC hdc, const Rect* rect, HBRUSH brush);
// Inverts every pixel of the rectangle.
bool InvertRect(HDC hdc, const Rect* rect);

// ---------------------------------------------------------------------------
// Regions: sets of pixels in device coordinates

inline constexpr int RGN_ERROR = 0;  // results of region calls
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const Rect* rect);
// The pixels whose centres lie inside the polygon by the fill mode
// (ALTERNATE or WINDING).
HRGN CreatePolygonRgn(const Point* points, int count, int fillMode);
// Makes the region a rectangle. Returns false for an invalid region.
bool SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// destination = source1 op source2 (RGN_COPY copies source1). The destination
// may be one of the sources. Returns the region kind or RGN_ERROR.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
// The bounding rectangle (all zero for an empty region); returns the region kind.
int GetRgnBox(HRGN region, Rect* box);
bool PtInRegion(HRGN region, int x, int y);
bool RectInRegion(HRGN region, const Rect* rect);  // any pixel of the rectangle inside
bool EqualRgn(HRGN a, HRGN b);
bool FillRgn(HDC hdc, HRGN region, HBRUSH brush);
bool InvertRgn(HDC hdc, HRGN region);
// A frame of width x height pixels along the inside of the region's border.
bool FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);

// Clipping. The clip region of a device context is a copy of the region
// given; nullptr removes it. Drawing never leaves the surface either way.
// Returns the kind of the resulting clip area.
int SelectClipRgn(HDC hdc, HRGN region);
// Copies the clip region into 'region': 1 when the DC has one, 0 when it has
// none (region unchanged), -1 on error.
int GetClipRgn(HDC hdc, HRGN region);
// The bounding box of the area drawing can reach (clip region and surface).
int GetClipBox(HDC hdc, Rect* box);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);

// ---------------------------------------------------------------------------
// Bitmaps

struct BITMAP {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 1;
    std::uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;  // the pixels of a DIB section, nullptr otherwise
};

// The information block of a device-independent bitmap: the 40-byte header of
// the bitmap file format followed by up to 256 colour-table entries.
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows bottom-up; negative: top-down
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;     // 1, 8, 24 or 32
    std::uint32_t biCompression = 0;  // only BI_RGB (0)
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;  // entries of the colour table; 0: 2^biBitCount
    std::uint32_t biClrImportant = 0;
};
struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr unsigned DIB_RGB_COLORS = 0;
inline constexpr unsigned DIB_PAL_COLORS = 1;

// A bitmap of the given size. bitsPerPixel 1 gives a monochrome bitmap (rows
// of 'bits', when given, are padded to 16 bits, the top row first, bit 7 of
// a byte the leftmost pixel, 1 = white); 32 gives a colour bitmap (bits, when
// given, 0x00RRGGBB per pixel). Other depths give nullptr; so does a size
// that is not positive or too large.
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel, const void* bits);
// A bitmap like the device's pixels: monochrome for a memory DC holding a
// monochrome bitmap, 32-bit otherwise. Its pixels start black.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A device-independent bitmap of 1, 8, 24 or 32 bits per pixel whose pixels
// the caller reads and writes directly through *bits: rows padded to 32 bits,
// bottom-up for a positive height. The colour table of a 1- or 8-bit bitmap
// holds literal colours (DIB_RGB_COLORS) or, with DIB_PAL_COLORS, 16-bit
// indexes into the palette selected into hdc. Pixels start at 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, unsigned usage, void** bits, void* section = nullptr,
                         std::uint32_t offset = 0);
// A bitmap from a bitmap file (starting with "BM") or a packed DIB (the
// information header, colour table and pixels). Nullptr when the bytes are
// not a valid uncompressed 1-, 4-, 8-, 24- or 32-bit bitmap.
HBITMAP CreateBitmapFromBmp(std::span<const unsigned char> bytes);
// Fills BITMAP for a bitmap; returns the number of bytes written (0 on error).
int GetObject(HBITMAP bitmap, int size, BITMAP* out);
// The size of a bitmap in pixels (0, 0 for an invalid handle).
Size GetBitmapSize(HBITMAP bitmap);

// ---------------------------------------------------------------------------
// Raster operations of BitBlt, StretchBlt and PatBlt: the truth table of
// pattern (the brush), source and destination, one byte in bits 16-23.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t SRCERASE = 0x00440328;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr std::uint32_t MERGECOPY = 0x00C000CA;
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t PATPAINT = 0x00FB0A09;
inline constexpr std::uint32_t PATINVERT = 0x005A0049;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Copies the source rectangle at (xSrc, ySrc) to (x, y) through the raster
// operation (all 256 are applied). The source may be null when the operation
// does not use it. A monochrome source paints 0 bits in the destination's
// text colour and 1 bits in its background colour; a colour source copied to
// a monochrome bitmap gives 1 (white) where it has the source DC's background
// colour. Overlapping copies within one surface are done as if through a
// copy of the source. The destination's clip region applies.
bool BitBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, std::uint32_t rop);
// As BitBlt with scaling from the source size to the destination size
// (nearest pixel; negative sizes mirror). Shrinking merges pixels by the
// stretch mode.
bool StretchBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, std::uint32_t rop);
// The raster operation with the current brush and no source.
bool PatBlt(HDC hdc, int x, int y, int width, int height, std::uint32_t rop);

// Moves the pixels of 'scroll' (the whole surface when null) by (dx, dy),
// keeping the result inside 'clip' (the whole surface when null). The area of
// 'clip' that the moved pixels did not cover is returned in 'update' (a
// region, may be null) and its bounding box in 'updateRect' (may be null). The
// uncovered pixels keep their old contents; the caller repaints them.
bool ScrollDC(HDC hdc, int dx, int dy, const Rect* scroll, const Rect* clip, HRGN update, Rect* updateRect);

// ---------------------------------------------------------------------------
// Palettes

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// A logical palette of 1 to 1024 entries.
HPALETTE CreatePalette(const PALETTEENTRY* entries, int count);
// A palette from the bytes of a stored logical palette: a 16-bit version, a
// 16-bit entry count (little-endian) and the entries (red, green, blue,
// flags). Nullptr when the bytes hold fewer entries than the count says.
HPALETTE CreatePaletteFromBytes(std::span<const unsigned char> bytes);
// Selects the palette into a device context; PALETTEINDEX colours are looked
// up in it. Returns the previous palette.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, bool forceBackground);
// The number of entries of the selected palette (the device shows all colours).
unsigned RealizePalette(HDC hdc);
unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, PALETTEENTRY* out);
unsigned SetPaletteEntries(HPALETTE palette, unsigned start, unsigned count, const PALETTEENTRY* in);
// Index of the entry nearest to the colour (squared RGB distance, the lowest
// index on a tie); CLR_INVALID for an invalid palette.
unsigned GetNearestPaletteIndex(HPALETTE palette, Color color);
// The plain colour a colour value draws with on this device context
// (PALETTEINDEX looked up in its palette); CLR_INVALID for a bad DC.
Color ResolveColor(HDC hdc, Color color);

}  // namespace desktop

#include "desktop/text.h"
#include "desktop/gdi_objects.h"
