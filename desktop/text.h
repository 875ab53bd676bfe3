#pragma once
// Fonts and text on device contexts: logical fonts by face, height, weight,
// italic and escapement, text output with alignment and background mode,
// measuring (extents, character widths, metrics), the line layout of
// DrawText, and the list of installed font faces.
//
// Faces are found through fontconfig and drawn through FreeType and Cairo
// with antialiasing off; "Arial" resolves to the metric-compatible
// Liberation Sans. Text is a sequence of single-byte characters in the
// Windows-1252 code page (Latin-1 with the typographic characters at
// 0x80-0x9F), the encoding of the program's stored texts: one byte is one
// character, so character indexes and widths match byte indexes.
//
// Widths are whole pixels per character and a string's width is the sum of
// its characters' widths (no kerning); text output places each character at
// those positions, so what is measured is what is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/types.h"

namespace desktop {

inline constexpr int LF_FACESIZE = 32;

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;

inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

// A logical font.
struct LOGFONT {
    // > 0: cell height (ascent + descent) in pixels; < 0: character height
    // (the em size) in pixels; 0: a default height of 16. Heights and widths
    // are limited to 16384.
    std::int32_t lfHeight = 0;
    // Average character width in pixels; 0 keeps the face's proportions,
    // another value stretches the characters horizontally to it.
    std::int32_t lfWidth = 0;
    // Direction of the baseline in tenths of a degree, counter-clockwise.
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;  // kept; the glyphs turn with the escapement
    std::int32_t lfWeight = FW_NORMAL;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = DEFAULT_CHARSET;
    std::uint8_t lfOutPrecision = 0;   // kept, no effect
    std::uint8_t lfClipPrecision = 0;  // kept, no effect
    std::uint8_t lfQuality = 0;        // kept, no effect (text is never antialiased)
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
    std::int32_t tmHeight = 0;  // ascent + descent
    std::int32_t tmAscent = 0;
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;  // tmHeight - em size
    std::int32_t tmExternalLeading = 0;  // extra space the face asks for between lines
    std::int32_t tmAveCharWidth = 0;
    std::int32_t tmMaxCharWidth = 0;
    std::int32_t tmWeight = 0;
    std::int32_t tmOverhang = 0;
    std::int32_t tmDigitizedAspectX = 96;
    std::int32_t tmDigitizedAspectY = 96;
    std::uint8_t tmFirstChar = 32;
    std::uint8_t tmLastChar = 255;
    std::uint8_t tmDefaultChar = 31;
    std::uint8_t tmBreakChar = 32;
    std::uint8_t tmItalic = 0;
    std::uint8_t tmUnderlined = 0;
    std::uint8_t tmStruckOut = 0;
    std::uint8_t tmPitchAndFamily = 0;
    std::uint8_t tmCharSet = 0;
};
inline constexpr int TMPF_FIXED_PITCH = 0x01;  // set for variable-pitch faces, as the classic interface does
inline constexpr int TMPF_VECTOR = 0x02;
inline constexpr int TMPF_TRUETYPE = 0x04;

// Creates a logical font; the face is looked up when the font is first used.
// An unknown face falls back to the closest installed one.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, unsigned italic,
                 unsigned underline, unsigned strikeOut, unsigned charSet, unsigned outPrecision,
                 unsigned clipPrecision, unsigned quality, unsigned pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* font);
// Fills 'out' with the font's logical description; false for a bad handle.
bool GetLogFont(HFONT font, LOGFONT* out);
// The family name of the installed face the font resolves to ("Liberation
// Sans" for "Arial"); empty for a bad handle.
std::string ResolvedFontFamily(HFONT font);

// Text alignment (SetTextAlign): a horizontal, a vertical and an update flag.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;
inline constexpr unsigned GDI_ERROR = 0xFFFFFFFFu;

// Sets where TextOut's point lies on the text: left, centre or right of the
// string and top, baseline or bottom of the character cell, measured along
// and across the (possibly turned) baseline. With TA_UPDATECP the text starts
// at the current position, which moves to the end of the text. Returns the
// previous flags, GDI_ERROR on failure.
unsigned SetTextAlign(HDC hdc, unsigned flags);
unsigned GetTextAlign(HDC hdc);

// Writes n characters with the selected font in the text colour; in OPAQUE
// mode the character cells are first filled with the background colour.
// Text ignores the mix mode; the clip region applies.
bool TextOut(HDC hdc, int x, int y, const char* text, int n);
// Width (along the baseline) and cell height of n characters.
bool GetTextExtentPoint32(HDC hdc, const char* text, int n, Size* size);
bool GetTextExtentPoint(HDC hdc, const char* text, int n, Size* size);
// Widths of the characters first..last (byte values) into widths[0 .. last - first].
bool GetCharWidth32(HDC hdc, unsigned first, unsigned last, int* widths);
bool GetCharWidth(HDC hdc, unsigned first, unsigned last, int* widths);
bool GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
// The face name of the selected font (at most size - 1 characters);
// returns the number of characters copied.
int GetTextFace(HDC hdc, int size, char* name);

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;  // with DT_SINGLELINE
inline constexpr unsigned DT_BOTTOM = 0x0008;   // with DT_SINGLELINE
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x0200;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

// Lays n characters (n = -1: up to the terminating zero) out in the
// rectangle and draws them with TextOut's colours and background mode:
// - lines end at "\n" ("\r\n" counts as one break) unless DT_SINGLELINE;
// - with DT_WORDBREAK a line also breaks at the last blank before the text
//   would pass the rectangle's right edge (a word wider than the rectangle
//   keeps a line of its own); blanks at a break are dropped;
// - each line is placed left, centred or right; a single line is placed at
//   the top, in the middle or at the bottom;
// - "&" underlines the next character and "&&" writes one "&", unless
//   DT_NOPREFIX; DT_EXPANDTABS sets tab stops every 8 average character widths;
// - lines are tmHeight apart (plus tmExternalLeading with DT_EXTERNALLEADING);
// - drawing is clipped to the rectangle unless DT_NOCLIP.
// With DT_CALCRECT nothing is drawn: the rectangle's right edge becomes
// left + the widest line and its bottom top + the text height (with
// DT_WORDBREAK the lines are first broken to the rectangle's width).
// Returns the text height, 0 on failure.
int DrawText(HDC hdc, const char* text, int n, Rect* rect, unsigned format);

// Font family enumeration.
inline constexpr std::uint32_t RASTER_FONTTYPE = 0x0001;
inline constexpr std::uint32_t DEVICE_FONTTYPE = 0x0002;
inline constexpr std::uint32_t TRUETYPE_FONTTYPE = 0x0004;
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, std::uint32_t fontType,
                             LPARAM data);
// Calls 'proc' once per installed family (family == nullptr) or once for the
// named family, in alphabetical order, until it returns 0. Every face is an
// outline face (TRUETYPE_FONTTYPE); the metrics are those of a 16-pixel cell.
// Returns the last value 'proc' returned (0 when nothing was enumerated).
int EnumFontFamilies(HDC hdc, const char* family, FONTENUMPROC proc, LPARAM data);
// The names of the installed font families, sorted and without duplicates.
std::vector<std::string> installedFontFamilies();

}  // namespace desktop
