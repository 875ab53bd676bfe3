#pragma once
// Text layout: the rotated text box (DBox), the font record (DFont), the line
// breaker (DLineBreaker) and the measuring functions on the drawing device.
//
// DBox and DFont are stored byte for byte in the text record of the document
// file; their in-memory layouts are the file layouts (checked below).
#include <cstddef>
#include <cstdint>
#include <functional>

#include "desktop/types.h"
#include "platform/value_records.h"
#include "platform/memory.h"

struct LineItem;
struct VertexListItem;

// ---------------------------------------------------------------------------
// The drawing device that text is measured and drawn on.

// What text layout and drawing need of the current output: the device
// context, the device scale (device units per metre; x for box widths and
// heights, y for font heights), the screen factor of on-screen fonts, the
// print state and the world-to-device mapping (truncating).
struct TextDevice {
    desktop::HDC dc = nullptr;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double screenFactor = 1.0;
    bool printing = false;
    int printerDpi = 0;
    std::function<desktop::Point(double x, double y)> worldToDevice;
    std::function<desktop::Color(int colourIndex)> paletteColour;
    int paperColourIndex = 0;  // the colour index 0 stands for
};

// The current output: the plan view's drawing device and scale, or the
// active print layout while printing.
TextDevice currentTextDevice();

// Text metrics record: height, ascent, descent, external leading (device units).
struct TextMetricsRecord {
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t externalLeading = 0;
};

// Line metrics record: line height, ascent, descent, line gap.
struct LineMetrics {
    double lineHeight = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    double lineGap = 0.0;
};

// Width in device units of the n characters from text + start; -1 when the
// text is null or the device cannot measure.
int measureTextWidth(desktop::HDC dc, const char* text, int start, int n);
int measureTextWidth(const char* text, int start, int n);
// Width of one character (a byte); -1 on failure.
int measureCharWidth(desktop::HDC dc, int c);
int measureCharWidth(int c);
// The metrics of the selected font; false when they cannot be read.
bool getTextMetricsRecord(desktop::HDC dc, TextMetricsRecord* record);
bool getTextMetricsRecord(TextMetricsRecord* record);

// Line height = box height / (n + 0.1 (n - 1)), gap = 0.1 line height,
// ascent in the proportion of the font's ascent to its height. A line count
// below 1 counts as 1; a font height of 0 or less gives ascent 0.
void computeLineMetrics(LineMetrics* out, const TextMetricsRecord& metrics, double boxHeight, int n);

// ---------------------------------------------------------------------------
// DFont

inline constexpr std::uint32_t kFontBold = 1;
inline constexpr std::uint32_t kFontItalic = 2;
inline constexpr std::uint32_t kFontUnderline = 4;
inline constexpr std::uint32_t kFontStrikeOut = 128;
inline constexpr std::uint32_t kFontPaperSize = 0x100;  // height in points on paper

struct DFont {
    double height = 1.0;         // metres, or points with kFontPaperSize
    std::int32_t alignment = 0;  // horizontal: 0 left, 1 right, 2 centre
    std::int32_t reserved = 1;
    char face[32] = {};
    std::uint32_t style = 0;
    std::uint8_t reserved2[4] = {};

    // Height 1.0, left, face = string 20010, style 0.
    DFont();
    // Height at least 0.03 and a face name.
    bool isValid() const;
    // The text alignment flags of the horizontal alignment (2066 right, 2070
    // centre, 2064 otherwise).
    unsigned textAlignFlags() const;
};
static_assert(sizeof(DFont) == 56);

// Font alignment of an imported alignment code: 1 and 4 centre (2), 2 right
// (1), anything else left (0).
int mapTextAlignment(int code);

// ---------------------------------------------------------------------------
// DBox

inline constexpr int kKeepAlignment = 0xffff;

struct DBox {
    double x = 0.0;  // reference point (metres)
    double y = 0.0;
    double width = 0.0;            // along the baseline
    double height = 0.0;           // across the baseline
    double angle = 0.0;            // baseline direction in radians, 0 to 2 pi
    Point2D corner[4];             // top-left, top-right, bottom-left, bottom-right
    std::int32_t alignment = 512;  // 256 x vertical + horizontal
    std::uint8_t valid = 0;
    std::uint8_t reserved[3] = {};

    DBox() = default;

    void setReference(double x, double y, double width, double height, int alignment);
    void setReferenceKeep(double x, double y, double width, double height, int alignment) {
        setReference(x, y, width, height, alignment);
    }
    void setAngle(double radians);
    void setAngleDegrees(double degrees);
    void invalidate() { valid = 0; }
    // Makes sizes non-negative and places the corners when both sizes exceed
    // 1e-8 and the alignment is known; returns the valid flag.
    bool validate();
    void calcCorners();
    // Outline order (top-left, top-right, bottom-right, bottom-left).
    void setFromCorners(const Point2D& p0, const Point2D& p1, const Point2D& p2, const Point2D& p3,
                        int alignment);
    void setFromPolyline(const VertexListItem& polyline);
    void toPolyline(VertexListItem& polyline) const;
    // Keeps the corners and moves the reference point to the point the
    // alignment names.
    void setAlignment(int alignment);
    // Device rectangle of the box: the bounding box of the corners (whole
    // outline) or the box size around the reference point. False for an
    // invalid box or an edge beyond +-16300.
    bool calcRect(desktop::Rect* rect, bool wholeOutline) const;
    bool calcRect(const TextDevice& device, desktop::Rect* rect, bool wholeOutline) const;
    void mirror(const LineItem& axis, const Point2D& normal);
    void rotate(const Point2D& centre, double radians);
    // Turns the box by half turns so that the text is never upside down
    // relative to the direction (degrees).
    bool normBox(double directionDegrees);
    bool containsPoint(double px, double py) const;
    // Smallest distance to the reference point and the corners; the nearest
    // of them is written back into point. 1e101 for an invalid box.
    double distanceTo(Point2D& point) const;

private:
    // Rebuilds the box about new centre with the new angle (radians),
    // keeping its size and alignment.
    void rebuildAbout(const Point2D& centre, double newAngle);
};
static_assert(sizeof(DBox) == 112);
static_assert(offsetof(DBox, corner) == 40);
static_assert(offsetof(DBox, alignment) == 104);
static_assert(offsetof(DBox, valid) == 108);

// ---------------------------------------------------------------------------
// DLineBreaker

struct TextLine {
    std::int32_t start = 0;   // character index into the text
    std::int32_t length = 0;  // characters
    std::int32_t width = 0;   // device units
};
static_assert(sizeof(TextLine) == 12);

// {byte size, count} of a list of line records handed to assignLines.
struct LineLimit {
    std::int32_t byteSize = 0;
    std::int32_t count = 0;
};

class DLineBreaker {
public:
    DMemBlock block;
    std::int32_t count = 0;

    DLineBreaker();
    DLineBreaker(const DLineBreaker& other);
    DLineBreaker& operator=(const DLineBreaker& other);
    ~DLineBreaker();

    void clear();
    void free();
    TextLine* lockLines();
    void unlockLines() { block.unlock(); }
    void setLineCount(int n);
    void setLine(const TextLine& line, int index);
    void assignLines(LineLimit& limit, const TextLine* lines);
    // The line at the index (a zero line outside the list).
    TextLine line(int index) const;
    // Widest line; -1 without lines or block.
    int maxLineWidth() const;
    // Breaks the text into lines no wider than maxWidth device units (-1: no
    // limit, lines end at newlines only). False when nothing could be laid
    // out, when the text ends right after a newline or on a measuring error.
    bool breakString(const char* text, int maxWidth);
    bool breakString(desktop::HDC dc, const char* text, int maxWidth);

private:
    void append(const TextLine& line);
};
