#pragma once
// Internals of the drawing code: handle checking, device contexts, pixel
// surfaces, clipping and the pixel-level painting shared by the drawing,
// region, bitmap and text sources (the objects behind the handles are in
// gdi_objects.h). Not for use outside desktop/.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/pixmap.h"

typedef struct _cairo cairo_t;

namespace desktop {

class MetaFile;
struct PrinterState;

// ---------------------------------------------------------------------------
// Handle checking

// True for a live object of the type (0: any type).
bool isLiveObject(const GdiObject* object, int type = 0);
// Casts a handle to its object when it is live and of the type, else nullptr.
template <class T>
T* liveAs(const GdiObject* object, int type) {
    return isLiveObject(object, type) ? static_cast<T*>(const_cast<GdiObject*>(object)) : nullptr;
}
// Bookkeeping of selections: a deselected object that was deleted meanwhile is freed.
void noteSelected(GdiObject* object);
void noteDeselected(GdiObject* object);

// ---------------------------------------------------------------------------
// Device contexts

// A block of 32-bit 0x00RRGGBB pixels seen row by row; the pitch (in pixels)
// is negative for bottom-up storage.
struct Surface {
    std::uint32_t* origin = nullptr;  // row 0 (the top row)
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    std::uint32_t* row(int y) const { return origin + pitch * y; }
};

class DeviceContext {
public:
    // Metafile: a recording DC without pixels (see gdi_metafile.h).
    enum class Kind { Client, WholeWindow, Screen, Memory, Metafile };
    DeviceContext(Kind kind, HWND hwnd);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    Kind kind;
    HWND hwnd = nullptr;
    bool fromCreateDC = false;  // released by DeleteDC rather than ReleaseDC

    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;  // memory DCs only
    Palette* palette = nullptr;

    Point position;
    int dashIndex = 0;  // position in the dash pattern of thin lines
    int dashCount = 0;  // pixels done in the current dash element
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    Color bkColor = rgb(255, 255, 255);
    Color textColor = rgb(0, 0, 0);
    unsigned textAlign = 0;
    std::optional<RegionData> clip;   // device coordinates
    MetaFile* recording = nullptr;    // the metafile a Metafile DC records into
    Size referenceSize;               // device size a Metafile DC answers
    PrinterState* printer = nullptr;  // the page and job of a printer DC (printing.cpp)

    // Size of the drawing surface (0, 0 when it has none).
    Size surfaceSize() const;
    // 0x00RRGGBB of a colour value, PALETTEINDEX looked up in the palette.
    std::uint32_t resolve(Color color) const;
    // Whether the surface holds monochrome pixels (a monochrome bitmap).
    bool monochrome() const { return kind == Kind::Memory && bitmap && bitmap->monochrome(); }
};

bool isLiveDC(const DeviceContext* dc);
// Printer device contexts (printing.cpp): the facts GetDeviceCaps answers
// for a printer (false: not one it knows), and the release of the job and
// page when the device context is deleted.
bool printerDeviceCaps(const PrinterState* printer, int index, int& value);
void releasePrinterState(DeviceContext* dc);
DeviceContext* liveDC(HDC hdc);

// Access to a device context's pixels for one drawing call. For window DCs it
// tells the window system of the change when done; bitmaps with 1 or 8 bits
// per pixel are drawn through a 32-bit copy that is written back when done.
class DrawSession {
public:
    explicit DrawSession(DeviceContext* dc, bool forWriting = true);
    ~DrawSession();
    DrawSession(const DrawSession&) = delete;
    DrawSession& operator=(const DrawSession&) = delete;

    bool ok() const { return surface_.origin != nullptr && surface_.width > 0 && surface_.height > 0; }
    const Surface& surface() const { return surface_; }
    // The bounding box of the pixels drawing may change.
    const Rect& clipBox() const { return clipBox_; }
    // True when a complex region clips the drawing, beyond the clip box.
    bool clippedByRegion() const { return region_ != nullptr; }
    bool visible(int x, int y) const;
    // Calls fn(x0, x1) for each visible part of [x0, x1) on row y.
    template <class F>
    void forVisible(int y, int x0, int x1, F&& fn) const {
        if (y < clipBox_.top || y >= clipBox_.bottom) return;
        if (x0 < clipBox_.left) x0 = clipBox_.left;
        if (x1 > clipBox_.right) x1 = clipBox_.right;
        if (x0 >= x1) return;
        if (!region_) {
            fn(x0, x1);
            return;
        }
        const RegionData::Band* band = region_->bandAt(y);
        if (!band) return;
        for (std::size_t i = 0; i + 1 < band->spans.size(); i += 2) {
            int a = band->spans[i] > x0 ? band->spans[i] : x0;
            int b = band->spans[i + 1] < x1 ? band->spans[i + 1] : x1;
            if (a < b) fn(a, b);
        }
    }
    void markChanged() { changed_ = true; }

private:
    DeviceContext* dc_;
    bool forWriting_;
    bool changed_ = false;
    Surface surface_;
    std::vector<std::uint32_t> scratch_;  // 32-bit copy of a 1- or 8-bit bitmap
    Rect clipBox_;
    const RegionData* region_ = nullptr;  // null: the clip box is the whole area
};

// ---------------------------------------------------------------------------
// Metafile recording (gdi_metafile.cpp)

enum class MetaOp {
    MoveTo,
    LineTo,
    Polyline,
    Polygon,
    Rectangle,
    Ellipse,
    Arc,
    Pie,
    SetPixel,
    FillRect,
    FrameRect,
    InvertRect,
    PatBlt,
    TextOut  // DrawText is kept as the text outputs of its runs
};
// Stores a drawing call of a recording DC together with the DC's drawing
// state; does nothing for other device contexts. 'brush' is the brush
// argument of FillRect and FrameRect.
void recordMetaCall(DeviceContext* dc, MetaOp op, const int* args, int argCount, const char* text = nullptr,
                    int textLength = 0, const Brush* brush = nullptr);
// The metafile DC's recording is dropped when the DC is deleted.
void dropMetaRecording(DeviceContext* dc);

// ---------------------------------------------------------------------------
// Pixel operations

// The 16 binary mix modes (R2_*) of pen and destination.
inline std::uint32_t mixRop2(int mode, std::uint32_t pen, std::uint32_t dst) {
    unsigned t = static_cast<unsigned>(mode - 1) & 15u;
    std::uint32_t r = 0;
    if (t & 1u) r |= ~pen & ~dst;
    if (t & 2u) r |= ~pen & dst;
    if (t & 4u) r |= pen & ~dst;
    if (t & 8u) r |= pen & dst;
    return r & 0x00FFFFFFu;
}
// A ternary raster operation (the truth table in bits 16-23 of rop) of
// pattern, source and destination.
inline std::uint32_t mixRop3(std::uint32_t rop, std::uint32_t pat, std::uint32_t src, std::uint32_t dst) {
    unsigned t = (rop >> 16) & 0xFFu;
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(t & (1u << i))) continue;
        std::uint32_t term = ((i & 4u) ? pat : ~pat) & ((i & 2u) ? src : ~src) & ((i & 1u) ? dst : ~dst);
        r |= term;
    }
    return r & 0x00FFFFFFu;
}

// What a brush paints: nothing, one colour, or a repeated pattern whose
// cells may be left unpainted (transparent gaps of a hatch brush).
struct Paint {
    enum class Kind { None, Solid, Pattern } kind = Kind::None;
    std::uint32_t solid = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> painted;  // 1 where the pattern paints
    // The pixel at device (x, y); false when the brush leaves it alone.
    bool at(int x, int y, std::uint32_t& out) const {
        if (kind == Kind::Solid) {
            out = solid;
            return true;
        }
        if (kind == Kind::None) return false;
        int px = x % width;
        int py = y % height;
        if (px < 0) px += width;
        if (py < 0) py += height;
        std::size_t i = static_cast<std::size_t>(py) * width + px;
        out = pixels[i];
        return painted[i] != 0;
    }
};
Paint paintOfBrush(const DeviceContext* dc, const Brush* brush);
Paint solidPaint(std::uint32_t pixel);

// Paints [x0, x1) of row y (already clipped) with the paint through a mix mode.
void paintSpan(const Surface& s, int y, int x0, int x1, const Paint& paint, int rop2);
// Paints the visible parts of [x0, x1) of row y.
void fillClippedSpan(const DrawSession& session, int y, int x0, int x1, const Paint& paint, int rop2);

// Renders what 'draw' puts on a Cairo context (device coordinates, antialias
// off, opaque source) into a coverage mask of the box, and calls
// span(y, x0, x1) for every run of covered pixels inside the session's clip
// box. The box is cut to the clip box first.
void rasterize(const DrawSession& session, Rect box, const std::function<void(cairo_t*)>& draw,
               const std::function<void(int y, int x0, int x1)>& span);

// The colour of the default palette entry (the 20 static colours).
const std::vector<PALETTEENTRY>& defaultPaletteEntries();

// The 1 x 1 monochrome stock bitmap a new memory device context holds.
Bitmap* defaultBitmap();

// The font selected into new device contexts (a stock font).
Font* defaultFont();

}  // namespace desktop
