#pragma once
// The objects behind the drawing handles (HPEN, HBRUSH, HFONT, HBITMAP,
// HRGN, HPALETTE), so that every handle converts to HGDIOBJ. Their members
// belong to the drawing code: use the calls of desktop/gdi.h and
// desktop/text.h, never the members.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/text.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace desktop {

class DeviceContext;
struct FaceInfo;

class GdiObject {
public:
    explicit GdiObject(int type);
    virtual ~GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    int type() const { return type_; }
    bool stock = false;          // never deleted
    int selectCount = 0;         // device contexts it is selected into
    bool deletePending = false;  // deleted while selected: freed when deselected

private:
    int type_;
};


class Pen : public GdiObject {
public:
    Pen(int style, int width, Color color) : GdiObject(OBJ_PEN), style(style), width(width), color(color) {}
    int style;
    int width;
    Color color;
    bool isNull() const { return (style & PS_STYLE_MASK) == PS_NULL; }
    bool isThin() const { return width <= 1; }
};

class Brush : public GdiObject {
public:
    Brush() : GdiObject(OBJ_BRUSH) {}
    int style = BS_SOLID;
    Color color = 0;
    int hatch = 0;
    // Pattern brushes: the pattern's pixels, row by row. A monochrome pattern
    // holds 0 and 1 (painted in the text and background colours); a colour
    // pattern holds 0x00RRGGBB pixels.
    int patternWidth = 0;
    int patternHeight = 0;
    bool monoPattern = false;
    std::vector<std::uint32_t> pattern;
};

class Palette : public GdiObject {
public:
    Palette() : GdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

// A set of pixels as horizontal bands, top to bottom, each holding sorted,
// disjoint, non-touching spans [x0, x1). Bands do not overlap, have no
// empty span lists, and two touching bands never hold the same spans.
struct RegionData {
    struct Band {
        int top = 0;
        int bottom = 0;
        std::vector<int> spans;  // x0, x1, x0, x1, ...
    };
    std::vector<Band> bands;

    static RegionData rect(int left, int top, int right, int bottom);
    bool empty() const { return bands.empty(); }
    Rect box() const;
    int kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool contains(int x, int y) const;
    const Band* bandAt(int y) const;  // the band holding row y, or nullptr
    void offset(int dx, int dy);
    static RegionData combine(const RegionData& a, const RegionData& b, int mode);
    friend bool operator==(const RegionData&, const RegionData&);
};
bool operator==(const RegionData::Band& a, const RegionData::Band& b);

class Region : public GdiObject {
public:
    Region() : GdiObject(OBJ_REGION) {}
    RegionData data;
};

// A bitmap: its pixels in their stored format (rows padded to 32 bits for a
// DIB, to 16 bits for a monochrome device bitmap) and, for 1- and 8-bit
// pixels, the colour table as 0x00RRGGBB pixels.
class Bitmap : public GdiObject {
public:
    Bitmap() : GdiObject(OBJ_BITMAP) {}
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1, 8, 24 or 32
    bool dib = false;       // a DIB section (bits handed out, colour table used)
    bool bottomUp = false;  // rows stored bottom row first
    int stride = 0;         // bytes per stored row
    // 4-byte aligned pixel memory, zeroed by calloc: a large bitmap's pages
    // come zeroed from the system and are touched only where drawn.
    struct FreeStorage {
        void operator()(std::uint32_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<std::uint32_t[], FreeStorage> storage;
    std::vector<std::uint32_t> table;  // colour table of 1- and 8-bit bitmaps
    DeviceContext* selectedInto = nullptr;

    bool monochrome() const { return bitsPerPixel == 1 && !dib; }
    std::uint8_t* bits() { return reinterpret_cast<std::uint8_t*>(storage.get()); }
    const std::uint8_t* bits() const { return reinterpret_cast<const std::uint8_t*>(storage.get()); }
    // Row y counted from the top.
    std::uint8_t* row(int y) {
        return bits() + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
    }
    const std::uint8_t* row(int y) const {
        return bits() + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
    }
    // The raw value of a pixel: a table index (1, 8 bits) or 0x00RRGGBB.
    std::uint32_t raw(int x, int y) const;
    // The colour of a pixel as 0x00RRGGBB.
    std::uint32_t pixel(int x, int y) const;
    // Stores the table entry nearest to the colour (1, 8 bits) or the colour.
    void store(int x, int y, std::uint32_t pixel);
    std::uint8_t nearestIndex(std::uint32_t pixel) const;

    // Allocates zeroed storage for the size and depth; false when too large.
    bool allocate(int w, int h, int bpp, bool isDib, bool isBottomUp);
};

class Font : public GdiObject {
public:
    explicit Font(const LOGFONT& lf) : GdiObject(OBJ_FONT), logFont(lf) {}
    LOGFONT logFont;

    // Looks the face up and computes the sizes on first use; false when no
    // face is installed at all.
    bool resolve();
    const FaceInfo* face = nullptr;
    double ppemX = 0;  // pixels per em along the baseline (with the width stretch)
    double ppemY = 0;  // pixels per em across it
    TEXTMETRIC metrics;
    int widths[256] = {};  // whole-pixel advance of each character
    double angle = 0;      // baseline direction in radians, counter-clockwise

    int textWidth(const unsigned char* text, int n) const {
        int w = 0;
        for (int i = 0; i < n; ++i) w += widths[text[i]];
        return w;
    }
    cairo_font_face_t* cairoFace() const;

private:
    bool resolved_ = false;
};

}  // namespace desktop
