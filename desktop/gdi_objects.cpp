// Drawing objects: handle checking, stock objects, pens, brushes, palettes,
// selection into device contexts and deletion.
#include <algorithm>
#include <cstring>

#include "desktop/gdi_internal.h"
#include "desktop/live_set.h"
#include "desktop/text_font.h"

namespace desktop {

namespace {

// Every GdiObject adds itself here when built and leaves when destroyed, and handle checks ask
// this set. Being a function-local static, it exists before the first object registers, even when
// that object is built during another file's static initialisation.
LiveSet<GdiObject>& liveObjects() {
    static LiveSet<GdiObject> set;
    return set;
}

Brush* makeBrush(int style, Color color, int hatch) {
    auto* b = new Brush;
    b->style = style;
    b->color = color;
    b->hatch = hatch;
    return b;
}

// Marks an object as shared for the life of the program: DeleteObject then reports success without
// freeing it, and SetPaletteEntries refuses to change it.
template <class T>
T* asStock(T* object) {
    object->stock = true;
    return object;
}

}  // namespace

Bitmap* defaultBitmap() {
    // One 1 x 1 monochrome bitmap is built on the first call and handed out on every later one.
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap;
        b->allocate(1, 1, 1, false, false);
        // The stock flag also exempts it from the one-context rule in SelectObject, so many memory
        // contexts can hold it at once.
        b->stock = true;
        return b;
    }();
    return bitmap;
}

namespace {

// Whether bit (x, y) of an 8 x 8 hatch cell is set.
bool hatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 0;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL:
        return x == y;
    // The set bits run from (7, 0) to (0, 7), the other diagonal of the cell.
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 0 || y == 0;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

}  // namespace

// Registration happens in the base constructor, so pens, brushes, fonts, bitmaps, regions and
// palettes are covered without code of their own.
GdiObject::GdiObject(int type) : type_(type) { liveObjects().insert(this); }
GdiObject::~GdiObject() { liveObjects().erase(this); }

// The set is asked first, so type() is read only through a pointer found there. Type 0 accepts an
// object of any kind.
bool isLiveObject(const GdiObject* object, int type) {
    if (!liveObjects().contains(object)) return false;
    return type == 0 || object->type() == type;
}

void noteSelected(GdiObject* object) {
    if (object) ++object->selectCount;
}

// May free the object: a count going from 1 to 0 with deletePending set deletes it here. Callers
// must therefore have dropped their own pointer to it first.
void noteDeselected(GdiObject* object) {
    if (!object) return;
    if (object->selectCount > 0) --object->selectCount;
    if (object->selectCount == 0 && object->deletePending) delete object;
}

// These 20 colours fill the stock palette and also serve DeviceContext::resolve when a context has
// no palette.
const std::vector<PALETTEENTRY>& defaultPaletteEntries() {
    static const std::vector<PALETTEENTRY> entries = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    return entries;
}

// The first call builds all the stock brushes, pens and the palette, whichever index is asked for,
// and later calls return the same pointers. An index not listed in the switch is passed on to
// stockFont.
HGDIOBJ GetStockObject(int index) {
    static Brush* white = asStock(makeBrush(BS_SOLID, rgb(255, 255, 255), 0));
    static Brush* ltgray = asStock(makeBrush(BS_SOLID, rgb(192, 192, 192), 0));
    static Brush* gray = asStock(makeBrush(BS_SOLID, rgb(128, 128, 128), 0));
    static Brush* dkgray = asStock(makeBrush(BS_SOLID, rgb(64, 64, 64), 0));
    static Brush* black = asStock(makeBrush(BS_SOLID, rgb(0, 0, 0), 0));
    static Brush* hollow = asStock(makeBrush(BS_NULL, 0, 0));
    static Pen* whitePen = asStock(new Pen(PS_SOLID, 0, rgb(255, 255, 255)));
    static Pen* blackPen = asStock(new Pen(PS_SOLID, 0, rgb(0, 0, 0)));
    static Pen* nullPen = asStock(new Pen(PS_NULL, 0, 0));
    static Palette* palette = [] {
        auto* p = new Palette;
        p->entries = defaultPaletteEntries();
        p->stock = true;
        return p;
    }();
    switch (index) {
    case WHITE_BRUSH:
        return white;
    case LTGRAY_BRUSH:
        return ltgray;
    case GRAY_BRUSH:
        return gray;
    case DKGRAY_BRUSH:
        return dkgray;
    case BLACK_BRUSH:
        return black;
    case NULL_BRUSH:
        return hollow;
    case WHITE_PEN:
        return whitePen;
    case BLACK_PEN:
        return blackPen;
    case NULL_PEN:
        return nullPen;
    case DEFAULT_PALETTE:
        return palette;
    default:
        return stockFont(index);
    }
}

// Returns 0 for a handle that is not live, which the general SelectObject below turns into
// nullptr.
int GetObjectType(HGDIOBJ object) { return isLiveObject(object) ? object->type() : 0; }

// ---------------------------------------------------------------------------
// Pens and brushes

HPEN CreatePen(int style, int width, Color color) {
    // Only the style bits are range-checked; the pen keeps the full value, and isNull() masks it
    // again.
    int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME) return nullptr;
    // A negative width is stored as 0, which isThin() counts as thin.
    return new Pen(style, width < 0 ? 0 : width, color);
}

HBRUSH CreateSolidBrush(Color color) { return makeBrush(BS_SOLID, color, 0); }

HBRUSH CreateHatchBrush(int hatch, Color color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    return makeBrush(BS_HATCHED, color, hatch);
}

// Copies the pixels into the brush, so the bitmap can be changed or deleted afterwards. A
// monochrome device bitmap keeps its raw 0 and 1, because their colours depend on the context
// painted into and are chosen later in paintOfBrush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = liveAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!bm || bm->width <= 0 || bm->height <= 0) return nullptr;
    auto* b = makeBrush(BS_PATTERN, 0, 0);
    b->patternWidth = bm->width;
    b->patternHeight = bm->height;
    b->monoPattern = bm->monochrome();
    b->pattern.resize(static_cast<std::size_t>(bm->width) * bm->height);
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x)
            b->pattern[static_cast<std::size_t>(y) * bm->width + x] = b->monoPattern ? bm->raw(x, y)
                                                                                     : bm->pixel(x, y);
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    // The style decides how lbHatch is read: a hatch number for BS_HATCHED, a bitmap handle for
    // BS_PATTERN.
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL:
        return makeBrush(BS_NULL, 0, 0);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default:
        return nullptr;
    }
}

Paint solidPaint(std::uint32_t pixel) {
    Paint p;
    p.kind = Paint::Kind::Solid;
    p.solid = pixel;
    return p;
}

// Turns a brush into pixels for one context, using that context's palette, colours and background
// mode as they are now. The result must be made again when any of these change. A null or BS_NULL
// brush returns the Paint as constructed, before dc is touched; other brushes need a valid dc.
Paint paintOfBrush(const DeviceContext* dc, const Brush* brush) {
    Paint p;
    if (!brush || brush->style == BS_NULL) return p;
    if (brush->style == BS_SOLID) return solidPaint(dc->resolve(brush->color));
    p.kind = Paint::Kind::Pattern;
    if (brush->style == BS_HATCHED) {
        p.width = p.height = 8;
        p.pixels.resize(64);
        p.painted.resize(64);
        std::uint32_t fg = dc->resolve(brush->color);
        std::uint32_t bg = dc->resolve(dc->bkColor);
        bool opaque = dc->bkMode == OPAQUE;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = hatchBit(brush->hatch, x, y);
                p.pixels[y * 8 + x] = on ? fg : bg;
                // Bits that are off are painted only in OPAQUE mode. In a transparent mode
                // HS_CROSS marks 15 of the 64 pixels: row 0 and column 0, sharing one corner.
                p.painted[y * 8 + x] = on || opaque;
            }
        return p;
    }
    p.width = brush->patternWidth;
    p.height = brush->patternHeight;
    p.pixels = brush->pattern;
    // Unlike hatches, patterns paint every pixel whatever the background mode.
    p.painted.assign(p.pixels.size(), 1);
    if (brush->monoPattern) {
        std::uint32_t fg = dc->resolve(dc->textColor);
        std::uint32_t bg = dc->resolve(dc->bkColor);
        // In a monochrome pattern 1 takes the background colour and 0 the text colour.
        for (std::uint32_t& v : p.pixels) v = v ? bg : fg;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const PALETTEENTRY* entries, int count) {
    if (!entries || count < 1 || count > 1024) return nullptr;
    auto* p = new Palette;
    p->entries.assign(entries, entries + count);
    return p;
}

HPALETTE CreatePaletteFromBytes(std::span<const unsigned char> bytes) {
    if (bytes.size() < 4) return nullptr;
    // The count is stored low byte first: bytes 0x10, 0x01 give 272. The first two bytes are not
    // examined.
    std::size_t count = bytes[2] | (static_cast<std::size_t>(bytes[3]) << 8);
    // For 256 entries at least 4 + 256 * 4 = 1028 bytes are needed, so the loop below stays inside
    // the span. Extra bytes at the end are ignored.
    if (count < 1 || count > 1024 || bytes.size() < 4 + count * 4) return nullptr;
    std::vector<PALETTEENTRY> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* e = bytes.data() + 4 + i * 4;
        entries[i] = {e[0], e[1], e[2], e[3]};
    }
    return CreatePalette(entries.data(), static_cast<int>(count));
}

unsigned GetPaletteEntries(HPALETTE h, unsigned start, unsigned count, PALETTEENTRY* out) {
    Palette* p = liveAs<Palette>(h, OBJ_PAL);
    if (!p) return 0;
    // Without an output buffer the call reports the palette's size, whatever start and count are.
    if (!out) return static_cast<unsigned>(p->entries.size());
    unsigned n = 0;
    // Stops at the end of the palette: with 16 entries, start 14 and count 5, two are copied and 2
    // is returned.
    for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
    return n;
}

unsigned SetPaletteEntries(HPALETTE h, unsigned start, unsigned count, const PALETTEENTRY* in) {
    Palette* p = liveAs<Palette>(h, OBJ_PAL);
    // The stock palette is shared by all its users, so it cannot be edited.
    if (!p || !in || p->stock) return 0;
    unsigned n = 0;
    // Overwrites existing entries only; the palette never grows here.
    for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = in[n];
    return n;
}

// Picks the entry with the smallest sum of squared channel differences. With black at 0 and white
// at 1, (200, 200, 200) is 120000 from black and 9075 from white, so the result is 1.
unsigned GetNearestPaletteIndex(HPALETTE h, Color color) {
    Palette* p = liveAs<Palette>(h, OBJ_PAL);
    if (!p || p->entries.empty()) return CLR_INVALID;
    unsigned best = 0;
    long bestDist = -1;
    for (std::size_t i = 0; i < p->entries.size(); ++i) {
        long dr = static_cast<long>(p->entries[i].peRed) - static_cast<long>(redOf(color));
        long dg = static_cast<long>(p->entries[i].peGreen) - static_cast<long>(greenOf(color));
        long db = static_cast<long>(p->entries[i].peBlue) - static_cast<long>(blueOf(color));
        long d = dr * dr + dg * dg + db * db;
        // A bestDist of -1 means nothing has been measured yet. The strict comparison lets the
        // lowest index win a tie.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<unsigned>(i);
        }
    }
    return best;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE h, bool /*forceBackground*/) {
    DeviceContext* dc = liveDC(hdc);
    Palette* p = liveAs<Palette>(h, OBJ_PAL);
    if (!dc || !p) return nullptr;
    // This is null when the context had no palette, so a null result does not by itself mean
    // failure.
    Palette* old = dc->palette;
    noteSelected(p);
    dc->palette = p;
    noteDeselected(old);
    return old;
}

// Changes nothing: it reports the number of entries in the selected palette, or GDI_ERROR when
// there is none.
unsigned RealizePalette(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !dc->palette) return GDI_ERROR;
    return static_cast<unsigned>(dc->palette->entries.size());
}

Color ResolveColor(HDC hdc, Color color) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return CLR_INVALID;
    return colorOfPixel(dc->resolve(color));
}

std::uint32_t DeviceContext::resolve(Color color) const {
    // A high byte of 0x01 marks a palette index in the low 16 bits. 0x01000003 means entry 3,
    // which is (128, 128, 0) in the default palette.
    if ((color >> 24) == 0x01) {
        unsigned index = color & 0xFFFFu;
        const std::vector<PALETTEENTRY>& entries = palette ? palette->entries : defaultPaletteEntries();
        // An index past the end falls back to entry 0.
        const PALETTEENTRY& e = index < entries.size() ? entries[index] : entries[0];
        return pixelOf(rgb(e.peRed, e.peGreen, e.peBlue));
    }
    // For any other high byte, only the low 24 bits count as the colour.
    return pixelOf(color & 0x00FFFFFFu);
}

// ---------------------------------------------------------------------------
// Selection and deletion

HPEN SelectObject(HDC hdc, HPEN h) {
    DeviceContext* dc = liveDC(hdc);
    Pen* p = liveAs<Pen>(h, OBJ_PEN);
    if (!dc || !p) return nullptr;
    Pen* old = dc->pen;
    noteSelected(p);
    dc->pen = p;
    // Comes last because it may delete the old pen; by now the context already points at the new
    // one. The brush, font and palette versions keep the same order.
    noteDeselected(old);
    return old;
}

HBRUSH SelectObject(HDC hdc, HBRUSH h) {
    DeviceContext* dc = liveDC(hdc);
    Brush* b = liveAs<Brush>(h, OBJ_BRUSH);
    if (!dc || !b) return nullptr;
    Brush* old = dc->brush;
    noteSelected(b);
    dc->brush = b;
    noteDeselected(old);
    return old;
}

HFONT SelectObject(HDC hdc, HFONT h) {
    DeviceContext* dc = liveDC(hdc);
    Font* f = liveFont(h);
    if (!dc || !f) return nullptr;
    Font* old = dc->font;
    noteSelected(f);
    dc->font = f;
    noteDeselected(old);
    return old;
}

HBITMAP SelectObject(HDC hdc, HBITMAP h) {
    DeviceContext* dc = liveDC(hdc);
    Bitmap* b = liveAs<Bitmap>(h, OBJ_BITMAP);
    // Only memory contexts take a bitmap.
    if (!dc || !b || dc->kind != DeviceContext::Kind::Memory) return nullptr;
    // A bitmap that is not stock can be in one context at a time, tracked by selectedInto.
    if (b->selectedInto && b->selectedInto != dc && !b->stock) return nullptr;
    Bitmap* old = dc->bitmap;
    // Selecting the current bitmap again leaves its count and owner as they are.
    if (old == b) return old;
    noteSelected(b);
    if (!b->stock) b->selectedInto = dc;
    dc->bitmap = b;
    if (old) {
        // The owner is cleared before noteDeselected, which may free the old bitmap.
        if (old->selectedInto == dc) old->selectedInto = nullptr;
        noteDeselected(old);
    }
    return old;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    switch (GetObjectType(object)) {
    case OBJ_PEN:
        return SelectObject(hdc, static_cast<HPEN>(object));
    case OBJ_BRUSH:
        return SelectObject(hdc, static_cast<HBRUSH>(object));
    case OBJ_FONT:
        return SelectObject(hdc, static_cast<HFONT>(object));
    case OBJ_BITMAP:
        return SelectObject(hdc, static_cast<HBITMAP>(object));
    case OBJ_REGION:
        // The region's pixels are copied as the clip and the region itself is not held, so there
        // is no previous object to return. Null therefore comes back on success too.
        SelectClipRgn(hdc, static_cast<HRGN>(object));
        return nullptr;
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, int type) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->pen;
    case OBJ_BRUSH:
        return dc->brush;
    case OBJ_FONT:
        return dc->font;
    case OBJ_BITMAP:
        return dc->bitmap;
    case OBJ_PAL:
        // A context without a palette reports the stock one, matching the colours that resolve()
        // uses for it.
        return dc->palette ? static_cast<GdiObject*>(dc->palette) : GetStockObject(DEFAULT_PALETTE);
    default:
        return nullptr;
    }
}

bool DeleteObject(HGDIOBJ object) {
    if (!isLiveObject(object)) return false;
    // Stock objects stay alive, yet the call counts as a success.
    if (object->stock) return true;
    if (object->selectCount > 0) {
        // Freed when the last device context lets go of it; the handle is
        // invalid from now on.
        object->deletePending = true;
        // Leaving the live set now makes a second DeleteObject on this handle return false, while
        // contexts that hold the pointer can go on drawing with it.
        liveObjects().erase(object);
        return true;
    }
    delete object;
    return true;
}

}  // namespace desktop
