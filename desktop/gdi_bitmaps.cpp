// Bitmaps (monochrome and colour device bitmaps, DIB sections, bitmap files)
// and the blits between device contexts: BitBlt, StretchBlt, PatBlt, ScrollDC.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/gdi_internal.h"

namespace desktop {

namespace {

// Pixels travel through this code as 0x00RRGGBB words, whatever depth a bitmap stores. The
// creators validate sizes, let Bitmap::allocate set up storage, then fill it, usually through
// store, which maps a colour to the stored format as pixel maps it back. BitBlt, StretchBlt and
// PatBlt all end in stretchBlit. That function and ScrollDC first copy the source into a
// SourceBlock with readSource and only then open a writing DrawSession on the destination, so
// overlapping areas of one surface come out right. After writing they call markChanged, without
// which the session would not pass the result on.
constexpr int kMaxBitmapSide = 32768;
// The side limit alone is not enough: 32768 x 32768 at 32 bits would need 4 GiB. A 16384 x 16384
// bitmap at 32 bits takes exactly this limit and is accepted.
constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

// Assembles the value byte by byte, so the address needs no alignment and the host's byte order
// does not matter. The caller must have checked that four bytes are there.
std::uint32_t readLE32(const unsigned char* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t readLE16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t quadPixel(const RGBQUAD& q) {
    return (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
}

// Whether the raster operation reads the source / the pattern.
bool usesSource(std::uint32_t rop) { return ((((rop >> 16) >> 2) ^ (rop >> 16)) & 0x33u) != 0; }
// Bits 16-23 of the code are a truth table in which the pattern selects the high or low four bits.
// Equal halves mean the pattern has no effect: SRCCOPY's 0xCC gives 0xC ^ 0xC = 0, PATCOPY's 0xF0
// gives 0xF. usesSource compares pairs of bits two apart in the same way.
bool usesPattern(std::uint32_t rop) { return ((((rop >> 16) >> 4) ^ (rop >> 16)) & 0x0Fu) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Bitmap storage

bool Bitmap::allocate(int w, int h, int bpp, bool isDib, bool isBottomUp) {
    // Checked before any size is computed, so the products below work on small positive numbers.
    if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    std::size_t rowBytes;
    // DIB rows are padded to 4 bytes and monochrome device rows to 2. Ten pixels at 1 bit take 4
    // bytes in a DIB and 2 in a device bitmap; five pixels at 24 bits take 16 bytes in a DIB.
    if (isDib)
        rowBytes = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    else if (bpp == 1)
        rowBytes = ((static_cast<std::size_t>(w) + 15) / 16) * 2;
    else
        rowBytes = static_cast<std::size_t>(w) * ((bpp + 7) / 8);
    if (rowBytes * h > kMaxBitmapBytes) return false;
    // Filling a vector with zeros wrote every page of a large bitmap, most
    // of which a template or an off-screen buffer never draws on.
    auto* words = static_cast<std::uint32_t*>(std::calloc((rowBytes * h + 3) / 4, sizeof(std::uint32_t)));
    if (!words) return false;
    // No member is changed before this point, so a false return leaves the bitmap as it was.
    storage.reset(words);
    width = w;
    height = h;
    bitsPerPixel = bpp;
    dib = isDib;
    bottomUp = isBottomUp;
    // Stays positive for bottom-up bitmaps too; the direction is kept in bottomUp, and DrawSession
    // negates the pitch from it.
    stride = static_cast<int>(rowBytes);
    table.clear();
    // Index 0 is black and 1 is white. A DIB of 8 bits or fewer starts with an empty table, which
    // its creator must fill before colours can be looked up or stored.
    if (bpp == 1 && !isDib) table = {0x000000u, 0xFFFFFFu};
    return true;
}

// Returns the table index for 1 and 8 bits and the colour itself for deeper formats. The
// coordinates are not checked.
std::uint32_t Bitmap::raw(int x, int y) const {
    const std::uint8_t* r = row(y);
    switch (bitsPerPixel) {
    case 1:
        // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5.
        return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 8:
        return r[x];
    case 24:
        return (static_cast<std::uint32_t>(r[3 * x + 2]) << 16) | (r[3 * x + 1] << 8) | r[3 * x];
    default: {
        std::uint32_t v;
        std::memcpy(&v, r + 4 * x, 4);
        // The fourth byte carries no colour and is masked off, so that equal colours compare
        // equal.
        return v & 0x00FFFFFFu;
    }
    }
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    std::uint32_t v = raw(x, y);
    // A table may be shorter than the depth allows, for instance 16 entries at 8 bits; an index
    // past its end reads as black.
    if (bitsPerPixel <= 8) return v < table.size() ? table[v] : 0;
    return v;
}

// Searches the table for the smallest squared distance over red, green and blue. With the black
// and white table, 0x808080 is 49152 from black and 48387 from white and gives 1, while 0x7F7F7F
// gives 0. An empty table gives 0.
std::uint8_t Bitmap::nearestIndex(std::uint32_t p) const {
    std::uint8_t best = 0;
    long bestDist = -1;
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) {
        long dr = static_cast<long>((table[i] >> 16) & 0xFF) - static_cast<long>((p >> 16) & 0xFF);
        long dg = static_cast<long>((table[i] >> 8) & 0xFF) - static_cast<long>((p >> 8) & 0xFF);
        long db = static_cast<long>(table[i] & 0xFF) - static_cast<long>(p & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near or duplicate entries;
        // the negative start value lets the first entry in.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// Takes a colour, not an index, even for 1 and 8 bits, where the nearest table entry is stored.
// Passing a value from raw would therefore go wrong on those depths; pixel gives the matching
// form.
void Bitmap::store(int x, int y, std::uint32_t p) {
    std::uint8_t* r = row(y);
    switch (bitsPerPixel) {
    case 1: {
        std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
        // The bit records which entry was nearest, so in a DIB whose table is reversed a set bit
        // can mean black.
        if (nearestIndex(p))
            r[x >> 3] |= mask;
        else
            r[x >> 3] &= static_cast<std::uint8_t>(~mask);
        break;
    }
    case 8:
        r[x] = nearestIndex(p);
        break;
    case 24:
        r[3 * x] = p & 0xFF;
        r[3 * x + 1] = (p >> 8) & 0xFF;
        r[3 * x + 2] = (p >> 16) & 0xFF;
        break;
    default: {
        std::uint32_t v = p & 0x00FFFFFFu;
        std::memcpy(r + 4 * x, &v, 4);
    }
    }
}

// ---------------------------------------------------------------------------
// Creating bitmaps

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel, const void* bits) {
    // Other depths are refused here; 8 and 24 bits are available through CreateDIBSection.
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    auto* b = new Bitmap;
    if (!b->allocate(width, height, static_cast<int>(bitsPerPixel), false, false)) {
        delete b;
        return nullptr;
    }
    // The caller's rows must have the stride chosen by allocate, top row first: a monochrome
    // bitmap 10 wide is read as 2 bytes per row.
    if (bits) std::memcpy(b->bits(), bits, static_cast<std::size_t>(b->stride) * height);
    // Sessions hand out 32-bit rows directly, and readSource compares whole words with the
    // background colour, so a leftover top byte would make equal colours differ.
    if (bitsPerPixel == 32)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) b->store(x, y, b->raw(x, y));  // clears the unused top byte
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return nullptr;
    // The result has 1 or 32 bits, even when GetDeviceCaps reports another depth for the screen.
    return CreateBitmap(width, height, 1, dc->monochrome() ? 1 : 32, nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, unsigned usage, void** bits, void*, std::uint32_t) {
    // Cleared before any check, so a failing call leaves the caller with null and not an old
    // pointer.
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biHeight == 0) return nullptr;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return nullptr;
    DeviceContext* dc = liveDC(hdc);
    // Palette indices can only be resolved through a device context. With DIB_RGB_COLORS the
    // handle is not needed and may be null.
    if (usage == DIB_PAL_COLORS && !dc) return nullptr;
    // Widened before negating, because the lowest 32-bit height has no positive counterpart in 32
    // bits. The limit is then tested before the value is narrowed to int.
    long long absHeight = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (absHeight > kMaxBitmapSide) return nullptr;
    auto* b = new Bitmap;
    if (!b->allocate(h.biWidth, static_cast<int>(absHeight), bpp, true, h.biHeight > 0)) {
        delete b;
        return nullptr;
    }
    if (bpp <= 8) {
        std::size_t n = h.biClrUsed ? h.biClrUsed : (std::size_t{1} << bpp);
        // Caps a declared count at what the depth can index: 300 at 8 bits becomes 256, and at 1
        // bit it becomes 2. Zero was already taken as the full table. The caller's structure must
        // hold this many entries.
        n = std::min<std::size_t>({n, std::size_t{1} << bpp, 256});
        b->table.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (usage == DIB_RGB_COLORS) {
                b->table[i] = quadPixel(info->bmiColors[i]);
            } else {
                std::uint16_t index;
                // In this mode the colour area holds packed 16-bit indices, hence the step of 2
                // bytes and not of an RGBQUAD. They are turned into colours now, so the table
                // keeps no link to the palette.
                std::memcpy(&index, reinterpret_cast<const unsigned char*>(info->bmiColors) + 2 * i, 2);
                b->table[i] = dc->resolve(PALETTEINDEX(index));
            }
        }
    }
    // The pointer leads into the bitmap's own storage, so it must not be used after the bitmap is
    // gone. With a positive height the first row in memory is the bottom one.
    if (bits) *bits = b->bits();
    return b;
}

// Accepts a whole bitmap file or just its header, table and pixels in one block. The result is a
// top-down device bitmap, not a DIB: 1 bit stays 1 bit and other depths become 32. Anything
// inconsistent gives null.
HBITMAP CreateBitmapFromBmp(std::span<const unsigned char> bytes) {
    const unsigned char* p = bytes.data();
    std::size_t size = bytes.size();
    std::size_t info = 0;
    std::size_t bitsOffset = 0;
    bool file = size >= 14 && p[0] == 'B' && p[1] == 'M';
    if (file) {
        info = 14;
        // A file states where its pixels start; without the 14-byte file header the position is
        // worked out after the table has been measured.
        bitsOffset = readLE32(p + 10);
    }
    if (size < info + 40) return nullptr;
    std::uint32_t headerSize = readLE32(p + info);
    // Written as a subtraction, which cannot wrap because size was just found to be at least info
    // + 40.
    if (headerSize < 40 || headerSize > size - info) return nullptr;
    std::int32_t width = static_cast<std::int32_t>(readLE32(p + info + 4));
    std::int32_t height = static_cast<std::int32_t>(readLE32(p + info + 8));
    std::uint16_t planes = readLE16(p + info + 12);
    std::uint16_t bpp = readLE16(p + info + 14);
    std::uint32_t compression = readLE32(p + info + 16);
    std::uint32_t used = readLE32(p + info + 32);
    if (planes != 1 || compression != BI_RGB || width <= 0 || width > kMaxBitmapSide || height == 0 ||
        height < -kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    std::size_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    // A count above 2 to the depth is still allowed up to 256, since the entries take up room
    // before the pixels.
    if (colours > 256) return nullptr;
    // The table is found by the header's own size, so longer headers are skipped over correctly.
    std::size_t tableAt = info + headerSize;
    if (tableAt + colours * 4 > size) return nullptr;
    std::vector<std::uint32_t> table(colours);
    for (std::size_t i = 0; i < colours; ++i) {
        const unsigned char* q = p + tableAt + 4 * i;
        table[i] = (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
    }
    if (!file) bitsOffset = tableAt + colours * 4;
    int rows = height < 0 ? -height : height;
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    // Checks the whole pixel area once, so the loops below need no bounds tests. The offset is
    // compared first to keep the subtraction from wrapping.
    if (bitsOffset > size || stride * rows > size - bitsOffset) return nullptr;
    // Monochrome pixels are set by the brightness of their table colour, not by their bit, so a
    // reversed table comes out right: the channels of 0x808080 sum to 384 and give 1, those of
    // 0x7F7F7F sum to 381 and give 0.
    bool mono = bpp == 1;
    auto* b = new Bitmap;
    if (!b->allocate(width, rows, mono ? 1 : 32, false, false)) {
        delete b;
        return nullptr;
    }
    for (int y = 0; y < rows; ++y) {
        // A positive height means the bottom row comes first: with 4 rows, y = 0 reads stored row
        // 3.
        const unsigned char* r = p + bitsOffset +
                                 stride * static_cast<std::size_t>(height > 0 ? rows - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v;
            switch (bpp) {
            case 1:
                v = (r[x >> 3] >> (7 - (x & 7))) & 1u;
                break;
            case 4:
                // The left pixel of each pair is in the high four bits.
                v = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
                break;
            case 8:
                v = r[x];
                break;
            case 24:
                v = (static_cast<std::uint32_t>(r[3 * x + 2]) << 16) | (r[3 * x + 1] << 8) | r[3 * x];
                break;
            default:
                v = (static_cast<std::uint32_t>(r[4 * x + 2]) << 16) | (r[4 * x + 1] << 8) | r[4 * x];
                break;
            }
            if (bpp <= 8) v = v < table.size() ? table[v] : 0;
            // A monochrome bitmap keeps 1 where the file's colour is light.
            b->store(x, y,
                     mono ? (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) >= 384 ? 0xFFFFFFu : 0u) : v);
        }
    }
    return b;
}

int GetObject(HBITMAP bitmap, int size, BITMAP* out) {
    Bitmap* b = liveAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    out->bmType = 0;
    out->bmWidth = b->width;
    out->bmHeight = b->height;
    out->bmWidthBytes = b->stride;
    out->bmPlanes = 1;
    out->bmBitsPixel = static_cast<std::uint16_t>(b->bitsPerPixel);
    // Only a DIB section exposes its pixels; for a device bitmap the field is null.
    out->bmBits = b->dib ? b->bits() : nullptr;
    return static_cast<int>(sizeof(BITMAP));
}

Size GetBitmapSize(HBITMAP bitmap) {
    Bitmap* b = liveAs<Bitmap>(bitmap, OBJ_BITMAP);
    return b ? Size{b->width, b->height} : Size{};
}

// ---------------------------------------------------------------------------
// Blits

namespace {

// A copy of the source pixels of a rectangle, as the destination sees them.
struct SourceBlock {
    Rect area;                          // in source coordinates, inside the source surface
    std::vector<std::uint32_t> pixels;  // area.width() x area.height()
    // Must be asked before at, which does no bounds check of its own.
    bool has(int x, int y) const { return area.contains({x, y}); }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y - area.top) * area.width() + (x - area.left)];
    }
};

// Cuts the wanted rectangle to the source surface and copies what is left, converting between
// monochrome and colour. The source's clip region is not applied. A rectangle wholly outside
// succeeds with no pixels.
bool readSource(DeviceContext* src, DeviceContext* dst, Rect want, SourceBlock& out) {
    Size size = src->surfaceSize();
    want.left = std::max(want.left, 0);
    want.top = std::max(want.top, 0);
    want.right = std::min(want.right, size.cx);
    want.bottom = std::min(want.bottom, size.cy);
    out.area = want;
    if (want.empty()) return true;
    out.pixels.resize(static_cast<std::size_t>(want.width()) * want.height());
    bool monoSource = src->monochrome();
    bool monoDest = dst->monochrome();
    // The two directions use different contexts: monochrome to colour takes the destination's text
    // and background colours, while colour to monochrome turns pixels equal to the source's
    // background white and others black.
    std::uint32_t text = dst->resolve(dst->textColor);
    std::uint32_t back = dst->resolve(dst->bkColor);
    std::uint32_t srcBack = src->resolve(src->bkColor);
    // Opened for reading, so closing it neither writes pixels back nor reports a window change.
    DrawSession session(src, false);
    if (!session.ok()) return false;
    const Surface& s = session.surface();
    std::size_t i = 0;
    for (int y = want.top; y < want.bottom; ++y)
        for (int x = want.left; x < want.right; ++x) {
            std::uint32_t v = s.row(y)[x];
            if (monoSource && !monoDest)
                v = v ? back : text;  // 1 (white) bits take the background colour
            else if (!monoSource && monoDest)
                v = v == srcBack ? 0xFFFFFFu : 0u;
            out.pixels[i++] = v;
        }
    return true;
}

// Maps each visible destination pixel back to one source pixel, or to a block of them when
// shrinking in a merging mode, and combines it with brush and destination by the raster operation.
bool stretchBlit(HDC hdc, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh,
                 std::uint32_t rop) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    bool needSource = usesSource(rop);
    // The source handle is ignored when the operation does not read it, so PatBlt can pass null.
    DeviceContext* src = needSource ? liveDC(hsrc) : nullptr;
    if (needSource && !src) return false;
    if (w == 0 || h == 0 || (needSource && (sw == 0 || sh == 0))) return true;
    // Only differing signs mirror the image; two negative widths cancel out. The rectangles below
    // are put in order: x = 10 with w = -4 covers columns 6 to 9.
    bool flipX = (w < 0) != (sw < 0);
    bool flipY = (h < 0) != (sh < 0);
    Rect d{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    Rect sr{std::min(sx, sx + sw), std::min(sy, sy + sh), std::max(sx, sx + sw), std::max(sy, sy + sh)};
    SourceBlock block;
    // Has to come before the destination session is opened, so that the copy holds the pixels as
    // they were before this blit.
    if (needSource && !readSource(src, dc, sr, block)) return false;
    Paint pattern;
    bool needPattern = usesPattern(rop);
    if (needPattern) pattern = paintOfBrush(dc, dc->brush);

    DrawSession s(dc);
    if (!s.ok()) return true;
    long long W = d.width(), H = d.height(), SW = sr.width(), SH = sr.height();
    // Merging applies only when an axis shrinks; the other stretch modes take a single sample.
    bool merge = needSource && (SW > W || SH > H) &&
                 (dc->stretchMode == BLACKONWHITE || dc->stretchMode == WHITEONBLACK);
    // AND lets black survive among the merged pixels, OR lets white survive.
    bool andMerge = dc->stretchMode == BLACKONWHITE;
    // Samples at the centre of the destination pixel. Shrinking 4 to 2 picks source 1 and 3, or 2
    // and 0 when flipped; stretching 2 to 4 picks 0, 0, 1, 1.
    auto srcIndex = [](long long i, long long n, long long sn, bool flip) {
        long long j = ((2 * i + 1) * sn) / (2 * n);
        return flip ? sn - 1 - j : j;
    };
    const Surface& surf = s.surface();
    int y0 = std::max(d.top, s.clipBox().top), y1 = std::min(d.bottom, s.clipBox().bottom);
    for (int py = y0; py < y1; ++py) {
        // Counted from the rectangle's top, not from the clipped y0, so clipping does not shift
        // the image.
        long long iy = py - d.top;
        long long jy = srcIndex(iy, H, SH, flipY);
        long long jy0 = jy, jy1 = jy + 1;
        if (merge && SH > H) {
            // Neighbouring rows share their boundary, so no source row is lost: 5 rows into 2 give
            // 0-1 and 2-4. Flipping mirrors the range, and the first row then takes 3-4.
            long long a = (iy * SH) / H, b = std::max(a + 1, ((iy + 1) * SH) / H);
            jy0 = flipY ? SH - b : a;
            jy1 = flipY ? SH - a : b;
        }
        std::uint32_t* row = surf.row(py);
        s.forVisible(py, d.left, d.right, [&](int a, int b) {
            for (int px = a; px < b; ++px) {
                std::uint32_t sv = 0, pv = 0;
                if (needSource) {
                    long long ix = px - d.left;
                    long long jx = srcIndex(ix, W, SW, flipX);
                    long long jx0 = jx, jx1 = jx + 1;
                    if (merge && SW > W) {
                        long long m = (ix * SW) / W, n = std::max(m + 1, ((ix + 1) * SW) / W);
                        jx0 = flipX ? SW - n : m;
                        jx1 = flipX ? SW - m : n;
                    }
                    bool any = false;
                    std::uint32_t acc = andMerge ? 0x00FFFFFFu : 0u;
                    for (long long qy = jy0; qy < jy1; ++qy)
                        for (long long qx = jx0; qx < jx1; ++qx) {
                            int cx = sr.left + static_cast<int>(qx), cy = sr.top + static_cast<int>(qy);
                            if (!block.has(cx, cy)) continue;
                            std::uint32_t v = block.at(cx, cy);
                            acc = andMerge ? (acc & v) : (acc | v);
                            any = true;
                            if (!merge) sv = v;
                        }
                    // The destination pixel stays as it is when none of its source pixels exist,
                    // whatever the operation.
                    if (!any) continue;  // source pixel outside its surface
                    if (merge) sv = acc;
                }
                // Where the brush yields no pixel, the destination is left alone.
                if (needPattern && !pattern.at(px, py, pv)) continue;
                row[px] = rop == SRCCOPY ? sv : mixRop3(rop, pv, sv, row[px]);
            }
        });
    }
    // The session's destructor does nothing without this: a bitmap not of 32 bits would lose the
    // drawing held in the scratch copy, and a window would not be told of new pixels.
    s.markChanged();
    return true;
}

}  // namespace

// The source gets the same signed size, so a negative width or height does not mirror and pixels
// map one to one.
bool BitBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, std::uint32_t rop) {
    return stretchBlit(hdc, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool StretchBlt(HDC hdc, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, std::uint32_t rop) {
    return stretchBlit(hdc, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop);
}

bool PatBlt(HDC hdc, int x, int y, int width, int height, std::uint32_t rop) {
    // There is no source context here, so operations that read one are refused before anything is
    // recorded.
    if (usesSource(rop)) return false;
    // Recorded before drawing, as a metafile context has no surface and stretchBlit then returns
    // true without painting.
    if (DeviceContext* dc = liveDC(hdc); dc && dc->recording) {
        int a[5] = {x, y, width, height, static_cast<int>(rop)};
        recordMetaCall(dc, MetaOp::PatBlt, a, 5);
    }
    return stretchBlit(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

bool ScrollDC(HDC hdc, int dx, int dy, const Rect* scroll, const Rect* clip, HRGN update, Rect* updateRect) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    Size size = dc->surfaceSize();
    RegionData surface = RegionData::rect(0, 0, size.cx, size.cy);
    RegionData area = scroll ? RegionData::combine(surface,
                                                   RegionData::rect(scroll->left, scroll->top, scroll->right,
                                                                    scroll->bottom),
                                                   RGN_AND)
                             : surface;
    RegionData limit =
        clip ? RegionData::combine(surface, RegionData::rect(clip->left, clip->top, clip->right, clip->bottom),
                                   RGN_AND)
             : surface;
    // Pixels move only from inside both the scroll and the clip rectangle, each cut to the
    // surface, and land only inside the clip.
    RegionData source = RegionData::combine(area, limit, RGN_AND);
    RegionData moved = source;
    moved.offset(dx, dy);
    RegionData covered = RegionData::combine(moved, limit, RGN_AND);
    // What the move vacates: for rows 0-49 scrolled by dy = -10, rows 0-39 are covered and 40-49
    // are left over. Those pixels are not erased here; the caller repaints them.
    RegionData uncovered = RegionData::combine(source, covered, RGN_DIFF);

    Rect from = source.box();
    // When everything is moved out of the limit nothing is copied, and the whole source area is
    // reported as uncovered.
    if (!from.empty() && !covered.empty()) {
        SourceBlock block;
        // Same device context: no colour conversion.
        if (!readSource(dc, dc, from, block)) return false;
        // Opened after the copy was taken, so rows can be written top to bottom for any direction
        // of scroll. The context's clip region limits the writing but does not enter the uncovered
        // area.
        DrawSession s(dc);
        if (s.ok()) {
            const Surface& surf = s.surface();
            for (const RegionData::Band& band : covered.bands)
                for (int y = band.top; y < band.bottom; ++y)
                    for (std::size_t i = 0; i + 1 < band.spans.size(); i += 2)
                        s.forVisible(y, band.spans[i], band.spans[i + 1], [&](int a, int b) {
                            for (int x = a; x < b; ++x)
                                if (block.has(x - dx, y - dy)) surf.row(y)[x] = block.at(x - dx, y - dy);
                        });
            s.markChanged();
        }
    }
    // Replaces the region's former contents instead of adding to them; a handle that is not a live
    // region is skipped.
    if (Region* r = liveAs<Region>(update, OBJ_REGION)) r->data = uncovered;
    if (updateRect) *updateRect = uncovered.box();
    return true;
}

}  // namespace desktop
