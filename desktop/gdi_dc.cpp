// Device contexts and the drawing of lines and shapes on them.
#include <cairo.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "desktop/gdi_internal.h"
#include "desktop/live_set.h"
#include "desktop/text_font.h"
#include "desktop/window_surface.h"

namespace desktop {

namespace {

constexpr double kPi = 3.14159265358979323846;

LiveSet<DeviceContext>& liveDCs() {
    static LiveSet<DeviceContext> set;
    return set;
}

Pixmap* pixmapOf(const DeviceContext* dc) {
    switch (dc->kind) {
    case DeviceContext::Kind::Client:
        return windowClientPixmap(dc->hwnd);
    case DeviceContext::Kind::WholeWindow:
        return windowFramePixmap(dc->hwnd);
    case DeviceContext::Kind::Screen:
        return screenPixmap();
    case DeviceContext::Kind::Memory:
        return nullptr;
    case DeviceContext::Kind::Metafile:
        return nullptr;
    }
    return nullptr;
}

// Records a drawing call on a metafile DC, with its integer arguments and,
// for FillRect and FrameRect, the brush argument; other DCs record nothing.
void recordCall(DeviceContext* dc, MetaOp op, std::initializer_list<int> args, const Brush* brush = nullptr) {
    if (dc->recording) recordMetaCall(dc, op, args.begin(), static_cast<int>(args.size()), nullptr, 0, brush);
}

// The same for a call that takes a list of points.
void recordCall(DeviceContext* dc, MetaOp op, const Point* points, int count) {
    if (dc->recording) recordMetaCall(dc, op, &points[0].x, 2 * count);
}

// Dash patterns of thin pens: on and off lengths in pixels, starting with on.
const std::vector<int>* dashPattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

void advanceDash(DeviceContext* dc, const std::vector<int>& pattern, long long pixels) {
    long long total = 0;
    for (int v : pattern) total += v;
    pixels %= total;
    while (pixels > 0) {
        int room = pattern[dc->dashIndex] - dc->dashCount;
        if (pixels < room) {
            dc->dashCount += static_cast<int>(pixels);
            return;
        }
        pixels -= room;
        dc->dashCount = 0;
        dc->dashIndex = (dc->dashIndex + 1) % static_cast<int>(pattern.size());
    }
}

// A one-pixel line from a to b without b, in the pen's colour and dash style
// through the mix mode.
void thinLine(DeviceContext* dc, DrawSession& s, Point a, Point b) {
    const Pen* pen = dc->pen;
    long long dx = static_cast<long long>(b.x) - a.x;
    long long dy = static_cast<long long>(b.y) - a.y;
    long long n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;
    const std::vector<int>* pattern = dashPattern(pen->style);
    if (pattern && dc->dashIndex >= static_cast<int>(pattern->size())) dc->dashIndex = dc->dashCount = 0;
    std::uint32_t on = dc->resolve(pen->color);
    std::uint32_t off = dc->resolve(dc->bkColor);
    bool opaque = dc->bkMode == OPAQUE;

    // Steps i = 0 .. n - 1; only those near the clip box are visited.
    const Rect& box = s.clipBox();
    double lo = 0, hi = static_cast<double>(n - 1);
    auto limit = [&](long long start, long long d, int minV, int maxV) {
        if (d == 0) {
            if (start < minV - 1 || start > maxV + 1) hi = -1;
            return;
        }
        double t0 = (static_cast<double>(minV - 2) - start) * n / d;
        double t1 = (static_cast<double>(maxV + 2) - start) * n / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    };
    limit(a.x, dx, box.left, box.right);
    limit(a.y, dy, box.top, box.bottom);
    long long first = static_cast<long long>(std::ceil(lo));
    long long last = static_cast<long long>(std::floor(hi));
    if (first > last) {
        if (pattern) advanceDash(dc, *pattern, n);
        return;
    }
    if (pattern) advanceDash(dc, *pattern, first);
    const Surface& surf = s.surface();
    long long twoN = 2 * n;
    for (long long i = first; i <= last; ++i) {
        // Rounds i * d / n to the nearest pixel, halves away from the start.
        auto offset = [&](long long d) {
            long long q;
            if (n < (1LL << 30)) {
                q = (2 * i * std::llabs(d) + n) / twoN;
            } else {
                // Lines across the whole coordinate range need a wider product.
                __int128 num = static_cast<__int128>(2) * i * std::llabs(d) + n;
                q = static_cast<long long>(num / twoN);
            }
            return d < 0 ? -q : q;
        };
        int x = static_cast<int>(a.x + offset(dx));
        int y = static_cast<int>(a.y + offset(dy));
        bool dashOn = true;
        if (pattern) {
            dashOn = (dc->dashIndex % 2) == 0;
            if (++dc->dashCount >= (*pattern)[dc->dashIndex]) {
                dc->dashCount = 0;
                dc->dashIndex = (dc->dashIndex + 1) % static_cast<int>(pattern->size());
            }
        }
        if (!dashOn && !opaque) continue;
        if (!s.visible(x, y)) continue;
        std::uint32_t& px = surf.row(y)[x];
        px = mixRop2(dc->rop2, dashOn ? on : off, px);
    }
    if (pattern && last < n - 1) advanceDash(dc, *pattern, n - 1 - last);
    s.markChanged();
}

Rect boundsOf(const Point* points, int count, int margin) {
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    auto grow = [](int v, long long d) {
        return static_cast<int>(std::clamp<long long>(v + d, INT32_MIN / 2, INT32_MAX / 2));
    };
    return {grow(r.left, -margin), grow(r.top, -margin), grow(r.right, margin + 1), grow(r.bottom, margin + 1)};
}

// The coverage canvas that masks are drawn on, kept between drawings
// together with its Cairo surface and context (making them is the costly
// part of a short stroke).  It holds a byte per pixel (Cairo fills 8-bit
// masks far faster than 1-bit ones); with antialiasing off a byte is 0 or
// 255, and a pixel counts as covered from 128 up, as it would in a 1-bit
// mask.  Rows are read sixteen pixels at a time.  The canvas grows to
// the largest mask asked for; a mask is drawn in its rectangle (at the
// canvas's top left or at its device place), through a clip to it where the
// drawing may reach beyond it.  Between drawings every byte is clear:
// reading a mask clears what it read.
class MaskCanvas {
public:
    ~MaskCanvas() { release(); }

    // The largest canvas in pixels (bytes); masks beyond it are banded.
    static constexpr long long MaxPixels = 4 << 20;

    // A context ready for a mask in the rectangle 'area' of the canvas
    // (at most MaxPixels up to its right and bottom unless its width alone
    // is larger), with device coordinates equal to the canvas's; null when
    // Cairo cannot make the canvas.  A canvas that must grow takes at least
    // the room given (the clip box, so that one drawing surface grows it
    // once).  A drawing that may reach beyond the mask is clipped to it;
    // 'edges' says that the drawing needs cutting to the room alone (a clip
    // box from the canvas's top left): then Cairo draws on a view of just
    // the room where it can, whose edges cut it with no clip.  A drawing
    // sets the state it uses (line width, ends and joins, fill rule, font):
    // only the matrix, the clip and the path are reset between drawings.
    cairo_t* begin(const Rect& area, bool clipped, Size room, bool edges) {
        const int w = area.right, h = area.bottom;
        if (!fits(w, h)) {
            // The room is taken while it stays within the canvas's limit.
            if (!allowed(room.cx, room.cy)) room = {};
            if (!grow(std::max({w, room.cx, bufferWidth_}), std::max({h, room.cy, bufferHeight_})))
                return nullptr;
        }
        if (edges && room.cx <= bufferWidth_ && room.cy <= bufferHeight_) {
            if ((room.cx != width_ || room.cy != height_) && !view(room.cx, room.cy)) return nullptr;
            clipped = false;
        } else if ((w > width_ || h > height_) && !view(bufferWidth_, bufferHeight_)) {
            return nullptr;
        }
        cairo_identity_matrix(cr_);
        clipped_ = clipped;
        if (clipped) {
            cairo_rectangle(cr_, area.left, area.top, area.width(), area.height());
            cairo_clip(cr_);
        }
        return cr_;
    }
    // Whether a canvas of w x h pixels stays within the limit.
    static bool allowed(long long w, long long h) { return w * h <= MaxPixels; }
    void end() {
        if (clipped_) cairo_reset_clip(cr_);
        cairo_new_path(cr_);
        cairo_surface_flush(surface_);
    }
    std::uint64_t* row(int y) { return words_.data() + static_cast<std::size_t>(y) * rowWords_; }

private:
    bool fits(int w, int h) const { return !words_.empty() && w <= bufferWidth_ && h <= bufferHeight_; }
    bool grow(int w, int h) {
        release();
        const int rowWords = (w + 15) / 16 * 2;  // whole chunks of sixteen pixels
        words_.assign(static_cast<std::size_t>(rowWords) * h, 0u);
        rowWords_ = rowWords;
        bufferWidth_ = w;
        bufferHeight_ = h;
        return view(w, h);
    }
    // Cairo's view of the top left w x h pixels of the canvas.
    bool view(int w, int h) {
        releaseView();
        surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words_.data()),
                                                       CAIRO_FORMAT_A8, w, h, rowWords_ * 8);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            release();
            return false;
        }
        cr_ = cairo_create(surface_);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        width_ = w;
        height_ = h;
        return true;
    }
    void releaseView() {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        cr_ = nullptr;
        surface_ = nullptr;
        width_ = height_ = 0;
    }
    void release() {
        releaseView();
        words_.clear();
        bufferWidth_ = bufferHeight_ = rowWords_ = 0;
    }

    std::vector<std::uint64_t> words_;
    int bufferWidth_ = 0, bufferHeight_ = 0, rowWords_ = 0;
    cairo_surface_t* surface_ = nullptr;  // the view
    cairo_t* cr_ = nullptr;
    int width_ = 0, height_ = 0;
    bool clipped_ = false;
};

// The sixteen pixels of a mask chunk (two words) as bits 0-15: pixel i of
// the chunk, in memory order, is bit i; a byte counts from 128 up.
inline unsigned coveredPixels(const std::uint64_t* chunk) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk))));
#else
    // The top bit of each byte gathered by one multiplication per word.
    const auto gather = [](std::uint64_t word) {
        const std::uint64_t tops = (word & 0x8080808080808080ull) >> 7;
        return static_cast<unsigned>((tops * 0x0102040810204080ull) >> 56);
    };
    return gather(chunk[0]) | (gather(chunk[1]) << 8);
#endif
}

// Moves chunk k (and its pointer) past empty chunks four at a time (a
// cache line); false when that reaches chunk 'last'.
inline bool skipEmptyChunks(std::uint64_t*& chunk, int& k, int last) {
    while (k + 4 <= last &&
           (chunk[0] | chunk[1] | chunk[2] | chunk[3] | chunk[4] | chunk[5] | chunk[6] | chunk[7]) == 0) {
        k += 4;
        chunk += 8;
    }
    return k < last;
}

// Calls span(x0, x1) for every run of covered pixels of a mask row among
// pixels x0 .. x1 - 1 (x1 at most the mask's width w), sixteen pixels at a
// time: empty or wholly covered chunks are passed over, the runs inside a
// chunk are found by counting trailing zeros.  The chunks read are cleared.
template <class Span>
void takeRuns(std::uint64_t* row, int x0, int x1, int w, Span&& span) {
    const int first = x0 / 16, last = (x1 + 15) / 16;
    int runStart = -1;
    for (int k = first; k < last; ++k) {
        std::uint64_t* chunk = row + 2 * k;
        if (runStart < 0) {
            // Outside a run, empty stretches are passed over.
            if (!skipEmptyChunks(chunk, k, last)) break;
            if ((chunk[0] | chunk[1]) == 0) continue;
        }
        const unsigned v = coveredPixels(chunk);
        chunk[0] = chunk[1] = 0;
        if (v == 0xFFFFu && runStart >= 0) continue;
        const int base = k * 16;
        int pos = 0;
        for (;;) {
            if (runStart < 0) {
                const unsigned on = v & (0xFFFFu << pos) & 0xFFFFu;
                if (!on) break;
                pos = __builtin_ctz(on);
                runStart = base + pos;
            } else {
                const unsigned off = ~v & (0xFFFFu << pos) & 0xFFFFu;
                if (!off) break;
                pos = __builtin_ctz(off);
                span(runStart, base + pos);
                runStart = -1;
            }
        }
    }
    if (runStart >= 0) span(runStart, std::min(last * 16, w));
}

// Runs of one colour copied straight into a surface's rows (already cut to
// the clip box, no clip region): a mask read for it is copied chunk by
// chunk, each covered pixel stored on its own (stores only: reading the
// surface's pixels back to blend them would wait on memory).
struct SolidCopy {
    const Surface& surface;
    std::uint32_t pixel;
    void operator()(int y, int x0, int x1) const { std::fill(surface.row(y) + x0, surface.row(y) + x1, pixel); }
};

// Copies the covered pixels of the chunks of mask row 'row' among pixels
// x0 .. x1 - 1 into 'dst' (the surface row from the mask's column 0) and
// clears the chunks.
inline void copyChunks(std::uint64_t* row, int x0, int x1, std::uint32_t* dst, std::uint32_t pixel) {
    const int first = x0 / 16, last = (x1 + 15) / 16;
    for (int k = first; k < last; ++k) {
        std::uint64_t* chunk = row + 2 * k;
        if (!skipEmptyChunks(chunk, k, last)) break;
        if ((chunk[0] | chunk[1]) == 0) continue;
        unsigned v = coveredPixels(chunk);
        chunk[0] = chunk[1] = 0;
        std::uint32_t* out = dst + 16 * k;
        for (; v; v &= v - 1) out[__builtin_ctz(v)] = pixel;
    }
}

// The columns of row y where a mask may hold pixels: the whole row.
void wholeRows(int, int&, int&) {}

// Renders what 'draw' puts on a Cairo context (device coordinates) into a
// coverage mask of the box cut to the clip box, and calls span(y, x0, x1) for
// every run of covered pixels.  window(y, x0, x1) may narrow the columns
// [x0, x1) of device row y that can hold pixels; every pixel drawn must lie
// in them, or it stays on the canvas.  'holdsDrawing' says that nothing is
// drawn outside the box: then only a box cut by the clip box needs a clip.
template <class Draw, class Window, class Span>
void rasterizeMask(const Rect& clip, Rect box, bool holdsDrawing, Draw&& draw, Window&& window, Span&& span) {
    const Rect whole = box;
    box.left = std::max(box.left, clip.left);
    box.top = std::max(box.top, clip.top);
    box.right = std::min(box.right, clip.right);
    box.bottom = std::min(box.bottom, clip.bottom);
    if (box.empty()) return;
    static thread_local MaskCanvas canvas;
    const int w = box.width(), h = box.height();
    // A mask larger than the canvas may grow to is drawn and read in bands
    // of rows, each clipped to its band.
    const int bandRows = static_cast<int>(std::clamp<long long>(MaskCanvas::MaxPixels / w, 1, h));
    const bool cut = box.left != whole.left || box.top != whole.top || box.right != whole.right ||
                     box.bottom != whole.bottom;
    const bool clipped = cut || !holdsDrawing || bandRows < h;
    // A mask read whole lies on the canvas at its device place when the
    // canvas can take the clip box that way: the drawing then needs no
    // translation.  Otherwise the box's top left is the canvas's.
    const bool atDevice = bandRows == h && clip.left >= 0 && clip.top >= 0 &&
                          MaskCanvas::allowed(clip.right, clip.bottom);
    // A drawing within the box, cut only by a clip box from the device's
    // top left, is cut by the canvas's own edges.
    const bool cutByClipOnly = atDevice && holdsDrawing && clip.left == 0 && clip.top == 0;
    for (int top = 0; top < h; top += bandRows) {
        const int rows = std::min(bandRows, h - top);
        const Point origin = atDevice ? Point{0, 0} : Point{box.left, box.top + top};
        const Rect area{box.left - origin.x, box.top + top - origin.y, box.right - origin.x,
                        box.top + top + rows - origin.y};
        const Size room = atDevice ? Size{clip.right, clip.bottom} : Size{clip.width(), clip.height()};
        cairo_t* cr = canvas.begin(area, clipped, room, cutByClipOnly);
        if (!cr) return;
        if (!atDevice) cairo_translate(cr, -origin.x, -origin.y);
        draw(cr);
        canvas.end();
        for (int y = area.top; y < area.bottom; ++y) {
            const int deviceY = origin.y + y;
            int x0 = box.left, x1 = box.right;
            window(deviceY, x0, x1);
            x0 = std::max(x0, box.left) - origin.x;
            x1 = std::min(x1, box.right) - origin.x;
            if (x0 >= x1) continue;
            if constexpr (std::is_same_v<std::decay_t<Span>, SolidCopy>) {
                copyChunks(canvas.row(y), x0, x1, span.surface.row(deviceY) + origin.x, span.pixel);
            } else {
                takeRuns(canvas.row(y), x0, x1, area.right,
                         [&](int a, int b) { span(deviceY, origin.x + a, origin.x + b); });
            }
        }
    }
}

// The columns a stroke of one segment can cover in each row: within half
// the pen's width (and a margin) of the segment's part near the row.
class SegmentReach {
public:
    SegmentReach(Point a, Point b, int width) {
        const double reach = width / 2.0 + 1.0;
        if (a.y > b.y) std::swap(a, b);
        ax_ = a.x;
        ay_ = a.y;
        level_ = a.y == b.y;
        if (!level_) slope_ = (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
        slopeReach_ = reach * std::fabs(slope_);
        reach_ = reach;
        xMin_ = std::min(a.x, b.x);
        xMax_ = std::max(a.x, b.x);
        yLow_ = a.y - reach;
        yHigh_ = b.y + reach;
    }
    [[gnu::always_inline]] void operator()(int y, int& x0, int& x1) const {
        if (y < yLow_ || y > yHigh_) {
            x0 = x1;
            return;
        }
        // A level segment lies wholly near its row; another one near the
        // row only between where it crosses the row's edges (moved by the
        // reach).
        double lo = xMin_, hi = xMax_;
        if (!level_) {
            const double centre = ax_ + (y - ay_) * slope_;
            lo = std::max(lo, centre - slopeReach_);
            hi = std::min(hi, centre + slopeReach_);
        }
        // Cut to the row's columns before converting (a segment may reach
        // far beyond the int range of the mask).
        lo = std::max(lo - reach_, static_cast<double>(x0));
        hi = std::min(hi + reach_, static_cast<double>(x1));
        x0 = static_cast<int>(lo) - 1;
        x1 = static_cast<int>(hi) + 2;
    }

private:
    bool level_ = false;
    double ax_ = 0, ay_ = 0, slope_ = 0, slopeReach_ = 0, reach_ = 0;
    double xMin_ = 0, xMax_ = 0, yLow_ = 0, yHigh_ = 0;
};

// Quotient and remainder of a / b rounded towards minus infinity (b > 0).
struct FloorDivision {
    long long quo, rem;
};
inline FloorDivision floorDivide(long long a, long long b) {
    FloorDivision r{a / b, a % b};
    if (r.rem < 0) {
        --r.quo;
        r.rem += b;
    }
    return r;
}

// The two sides of the stroke of one wide segment, placed as Cairo places
// them: in 1/256 pixel, the ends at the pixel centres moved across by half
// the width along the unit normal, rounded to the nearest 1/256.  In a row
// away from the segment's ends only these two lines cross the stroke; each
// side is crossed just above the row's centre (its x rounded down) and a
// pixel is covered when its centre lies from the left crossing up to, not
// including, the right one: the scan converter's rule, so the pixels are
// Cairo's own.  Rows are walked downwards one at a time.
class SegmentSides {
public:
    SegmentSides(Point a, Point b, int width) {
        const long long ax = a.x * 256LL + 128, ay = a.y * 256LL + 128;
        const long long bx = b.x * 256LL + 128, by = b.y * 256LL + 128;
        double sx = (bx - ax) / 256.0, sy = (by - ay) / 256.0;
        if (sx == 0) {
            sy = sy > 0 ? 1.0 : -1.0;
        } else if (sy == 0) {
            sx = sx > 0 ? 1.0 : -1.0;
        } else {
            const double length = std::hypot(sx, sy);
            sx /= length;
            sy /= length;
        }
        const double half = width / 2.0;
        const long long ox = fixedFromDouble(-sy * half), oy = fixedFromDouble(sx * half);
        first_ = Side(ax + ox, ay + oy, bx + ox, by + oy);
        second_ = Side(ax - ox, ay - oy, bx - ox, by - oy);
    }
    // Starts the walk at row y.
    void start(int y) {
        first_.start(y);
        second_.start(y);
    }
    // The covered columns [x0, x1) of the current row; then steps to the next.
    void next(long long& x0, long long& x1) {
        const long long p = first_.next(), q = second_.next();
        x0 = std::min(p, q);
        x1 = std::max(p, q);
    }

private:
    // Rounds to the nearest 1/256, halves to even, as Cairo converts doubles.
    static long long fixedFromDouble(double v) { return static_cast<long long>(std::nearbyint(v * 256.0)); }

    class Side {
    public:
        Side() = default;
        Side(long long x1, long long y1, long long x2, long long y2) {
            if (y1 > y2) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            x_ = x1;
            y_ = y1;
            dx_ = x2 - x1;
            dy_ = y2 - y1;
            step_ = floorDivide(dx_ * 256, dy_);
        }
        void start(int row) {
            at_ = floorDivide((row * 256LL + 127 - y_) * dx_, dy_);
            at_.quo += x_;
        }
        // The first column whose centre is not left of the crossing.
        long long next() {
            const long long column = floorDivide(at_.quo + 127, 256).quo;
            at_.quo += step_.quo;
            at_.rem += step_.rem;
            if (at_.rem >= dy_) {
                ++at_.quo;
                at_.rem -= dy_;
            }
            return column;
        }

    private:
        long long x_ = 0, y_ = 0, dx_ = 0, dy_ = 1;
        FloorDivision step_{0, 0}, at_{0, 0};
    };

    Side first_, second_;
};

// Strokes one wide segment whose ends lie many rows apart: the rows near
// either end, where the round ends are, come from a mask drawn by Cairo (cut
// to those rows), the rows between are filled straight from the stroke's two
// sides.  Each pixel is painted once.  False, drawing nothing, for a segment
// with too few rows between its ends, or with ends too far out or a pen too
// wide for the fixed-point sides.
template <class Draw, class Span>
bool strokeSegment(const DrawSession& s, Point a, Point b, int w, const Rect& box, Draw&& draw, Span&& span) {
    // Within these bounds the sides' products stay well inside 64 bits.
    constexpr int kFar = 1 << 21, kWidest = 1 << 16;
    if (w > kWidest) return false;
    for (const Point& p : {a, b})
        if (p.x < -kFar || p.x > kFar || p.y < -kFar || p.y > kFar) return false;
    // Rows within w / 2 + 2 of an end may meet its round end.
    const int endRows = w / 2 + 2;
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    const int firstSide = top + endRows, lastSide = bottom - endRows;
    if (lastSide - firstSide < 4) return false;
    const SegmentReach reach(a, b, w);
    const Rect& clip = s.clipBox();
    // The end rows: above the first side row and below the last one.
    for (const Rect band :
         {Rect{box.left, box.top, box.right, firstSide}, Rect{box.left, lastSide + 1, box.right, box.bottom}})
        rasterizeMask(clip, band, false, draw, reach, span);
    const int y0 = std::max(firstSide, clip.top), y1 = std::min(lastSide + 1, clip.bottom);
    if (y0 >= y1) return true;
    SegmentSides sides(a, b, w);
    sides.start(y0);
    for (int y = y0; y < y1; ++y) {
        long long x0, x1;
        sides.next(x0, x1);
        x0 = std::max<long long>(x0, clip.left);
        x1 = std::min<long long>(x1, clip.right);
        if (x0 < x1) span(y, static_cast<int>(x0), static_cast<int>(x1));
    }
    return true;
}

// Strokes the path through the pixel centres of the points with a pen of
// width w, round ends and joins.
void strokePath(cairo_t* cr, const Point* points, int count, bool closed, int w) {
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
}

// The pixels of short wide segments, kept per pen width and offset from the
// first end to the second as runs relative to the first end: a stroke moved
// by whole pixels covers the same pixels moved (Cairo works in fixed point
// there), so each shape is drawn by Cairo once and then copied.  The kept
// runs are bounded; past the bound the store starts again empty.
class SegmentShapes {
public:
    static constexpr int Reach = 48;     // both offsets within -Reach .. Reach
    static constexpr int MaxWidth = 16;  // widest pen kept
    struct Run {
        std::int16_t y, x0, x1;  // row and columns [x0, x1) from the first end
    };

    // The runs of a segment of pen width w from (0, 0) to (dx, dy); 'draw'
    // strokes a segment between two points on a Cairo context.
    template <class Draw>
    std::pair<const Run*, const Run*> shape(int w, int dx, int dy, Draw&& draw) {
        if (runCount_ > MaxRuns) clear();
        Table& table = tables_[w];
        if (table.slots.empty()) table.slots.resize(Side * Side);
        Slot& slot = table.slots[static_cast<std::size_t>((dy + Reach) * Side + dx + Reach)];
        if (!slot.built) build(table, slot, w, {dx, dy}, draw);
        const Run* first = table.runs.data() + slot.first;
        return {first, first + slot.count};
    }

private:
    static constexpr int Side = 2 * Reach + 1;
    static constexpr std::size_t MaxRuns = 1u << 20;
    struct Slot {
        std::uint32_t first = 0, count = 0;
        bool built = false;
    };
    struct Table {
        std::vector<Slot> slots;
        std::vector<Run> runs;
    };

    template <class Draw>
    void build(Table& table, Slot& slot, int w, Point end, Draw&& draw) {
        // The first end lies far enough inside an unclipped area for the
        // whole stroke (an area off the canvas's corner, so the canvas
        // keeps its view).
        const int margin = Reach + w + 1;
        const Point a{margin, margin}, b{margin + end.x, margin + end.y};
        const Point points[2] = {a, b};
        const Rect area{1, 1, 2 * margin + 1, 2 * margin + 1};
        slot.first = static_cast<std::uint32_t>(table.runs.size());
        rasterizeMask(
            area, boundsOf(points, 2, w / 2 + 1), true, [&](cairo_t* cr) { draw(cr, a, b); }, wholeRows,
            [&](int y, int x0, int x1) {
                table.runs.push_back({static_cast<std::int16_t>(y - a.y), static_cast<std::int16_t>(x0 - a.x),
                                      static_cast<std::int16_t>(x1 - a.x)});
            });
        slot.count = static_cast<std::uint32_t>(table.runs.size() - slot.first);
        slot.built = true;
        runCount_ += slot.count;
    }
    void clear() {
        for (Table& t : tables_) t = Table{};
        runCount_ = 0;
    }

    Table tables_[MaxWidth + 1];
    std::size_t runCount_ = 0;
};

// Strokes a short wide segment from its kept shape, cut to the clip box.
// False, drawing nothing, for a segment too long or a pen too wide to keep.
template <class Span>
bool strokeShortSegment(const Rect& clip, Point a, Point b, int w, Span&& span) {
    const long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
    if (w > SegmentShapes::MaxWidth || std::llabs(dx) > SegmentShapes::Reach ||
        std::llabs(dy) > SegmentShapes::Reach)
        return false;
    static thread_local SegmentShapes shapes;
    const auto [first, last] = shapes.shape(w, static_cast<int>(dx), static_cast<int>(dy),
                                            [w](cairo_t* cr, Point from, Point to) {
                                                const Point ends[2] = {from, to};
                                                strokePath(cr, ends, 2, false, w);
                                            });
    for (const SegmentShapes::Run* run = first; run != last; ++run) {
        const long long y = static_cast<long long>(a.y) + run->y;
        if (y < clip.top || y >= clip.bottom) continue;
        const long long x0 = std::max<long long>(static_cast<long long>(a.x) + run->x0, clip.left);
        const long long x1 = std::min<long long>(static_cast<long long>(a.x) + run->x1, clip.right);
        if (x0 < x1) span(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    }
    return true;
}

// Strokes a path of pixel centres with a wide pen (round ends and joins)
// into one mask.  A single segment comes from its kept shape when short,
// from its two sides and its two ends when its ends lie many rows apart;
// another one whose mask is wider than a few words is read only near the
// segment, so a long one across the view costs its length, not its box.  A
// solid pen copied onto a surface without a clip region goes straight into
// the surface's rows.
void wideStroke(DeviceContext* dc, DrawSession& s, const Point* points, int count, bool closed) {
    const int w = dc->pen->width;
    const Paint paint = solidPaint(dc->resolve(dc->pen->color));
    const int rop = dc->rop2;
    auto draw = [&](cairo_t* cr) { strokePath(cr, points, count, closed, w); };
    // Every covered pixel centre lies within w / 2 of the path.
    const Rect box = boundsOf(points, count, w / 2 + 1);
    auto stroke = [&](auto&& span) {
        if (count == 2 && !closed) {
            if (strokeShortSegment(s.clipBox(), points[0], points[1], w, span)) return;
            if (strokeSegment(s, points[0], points[1], w, box, draw, span)) return;
            if (box.width() > 64) {
                rasterizeMask(s.clipBox(), box, true, draw, SegmentReach(points[0], points[1], w), span);
                return;
            }
        }
        rasterizeMask(s.clipBox(), box, true, draw, wholeRows, span);
    };
    if (rop == R2_COPYPEN && !s.clippedByRegion()) {
        // The mask lies within the clip box: its runs need no clipping.
        stroke(SolidCopy{s.surface(), paint.solid});
    } else {
        stroke([&](int y, int x0, int x1) { fillClippedSpan(s, y, x0, x1, paint, rop); });
    }
    s.markChanged();
}

// Draws the outline through the points with the current pen; closed joins
// the last point to the first.
void outline(DeviceContext* dc, DrawSession& s, const Point* points, int count, bool closed) {
    if (!dc->pen || dc->pen->isNull() || count < 1) return;
    if (!dc->pen->isThin()) {
        wideStroke(dc, s, points, count, closed);
        return;
    }
    for (int i = 0; i + 1 < count; ++i) thinLine(dc, s, points[i], points[i + 1]);
    if (closed && count > 1) thinLine(dc, s, points[count - 1], points[0]);
}

// Fills a polygon given by a path builder with the current brush.
void fillShape(DeviceContext* dc, DrawSession& s, Rect box, const std::function<void(cairo_t*)>& path,
               bool winding) {
    if (!dc->brush || dc->brush->style == BS_NULL) return;
    Paint paint = paintOfBrush(dc, dc->brush);
    int rop = dc->rop2;
    rasterize(
        s, box,
        [&](cairo_t* cr) {
            cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            path(cr);
            cairo_fill(cr);
        },
        [&](int y, int x0, int x1) { fillClippedSpan(s, y, x0, x1, paint, rop); });
    s.markChanged();
}

// The pixel points of an elliptical arc in the box from angle a0 to a1
// (radians, counter-clockwise on the screen), consecutive duplicates dropped.
std::vector<Point> arcPoints(int left, int top, int right, int bottom, double a0, double a1) {
    double cx = (left + right - 1) / 2.0;
    double cy = (top + bottom - 1) / 2.0;
    double rx = (right - left - 1) / 2.0;
    double ry = (bottom - top - 1) / 2.0;
    double sweep = a1 - a0;
    auto pointAt = [&](double a) {
        return Point{static_cast<int>(std::lround(cx + rx * std::cos(a))),
                     static_cast<int>(std::lround(cy - ry * std::sin(a)))};
    };
    std::vector<Point> pts;
    auto add = [&](Point p) {
        if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
    };
    if (sweep >= 2 * kPi - 1e-12 && a0 == 0) {
        // A whole ellipse: one quarter mirrored, so the outline is symmetric.
        int steps = static_cast<int>(std::clamp(std::ceil(kPi * std::max(rx, ry)), 4.0, 20000.0));
        std::vector<Point> quarter;
        for (int i = 0; i <= steps; ++i) quarter.push_back(pointAt(kPi / 2 * i / steps));
        int mx = left + right - 1, my = top + bottom - 1;
        for (const Point& p : quarter) add(p);
        for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add({mx - it->x, it->y});
        for (const Point& p : quarter) add({mx - p.x, my - p.y});
        for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add({it->x, my - it->y});
        return pts;
    }
    double perimeter = std::abs(sweep) * std::max(rx, ry);
    int steps = static_cast<int>(std::clamp(std::ceil(perimeter / 1.5), 8.0, 20000.0));
    for (int i = 0; i <= steps; ++i) add(pointAt(a0 + sweep * i / steps));
    return pts;
}

void normalizeBox(int& left, int& top, int& right, int& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Angles of the rays from the box centre through the two points and the
// sweep between them, counter-clockwise on the screen.
void arcAngles(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, double& a0,
               double& a1) {
    // The same centre and radii as the outline's pixels (arcPoints), the
    // ellipse scaled to a circle so the rays meet the outline where a classic
    // device puts the arc's ends.
    double cx = (left + right - 1) / 2.0;
    double cy = (top + bottom - 1) / 2.0;
    double rx = std::max((right - left - 1) / 2.0, 0.5);
    double ry = std::max((bottom - top - 1) / 2.0, 0.5);
    a0 = std::atan2((cy - ys) / ry, (xs - cx) / rx);
    a1 = std::atan2((cy - ye) / ry, (xe - cx) / rx);
    if (a1 <= a0) a1 += 2 * kPi;
}

}  // namespace

// ---------------------------------------------------------------------------
// Device contexts

DeviceContext::DeviceContext(Kind k, HWND h) : kind(k), hwnd(h) {
    liveDCs().insert(this);
    pen = static_cast<Pen*>(GetStockObject(BLACK_PEN));
    brush = static_cast<Brush*>(GetStockObject(WHITE_BRUSH));
    font = defaultFont();
    noteSelected(pen);
    noteSelected(brush);
    noteSelected(font);
    if (kind == Kind::Memory) {
        bitmap = defaultBitmap();
        noteSelected(bitmap);
    }
}

DeviceContext::~DeviceContext() {
    if (printer) releasePrinterState(this);
    liveDCs().erase(this);
    if (recording) dropMetaRecording(this);
    noteDeselected(pen);
    noteDeselected(brush);
    noteDeselected(font);
    noteDeselected(palette);
    if (bitmap) {
        if (bitmap->selectedInto == this) bitmap->selectedInto = nullptr;
        noteDeselected(bitmap);
    }
}

Size DeviceContext::surfaceSize() const {
    if (kind == Kind::Memory) return bitmap ? Size{bitmap->width, bitmap->height} : Size{};
    if (kind == Kind::Metafile) return referenceSize;
    Pixmap* pm = pixmapOf(this);
    return pm ? Size{pm->width(), pm->height()} : Size{};
}

bool isLiveDC(const DeviceContext* dc) { return liveDCs().contains(dc); }
DeviceContext* liveDC(HDC hdc) { return isLiveDC(hdc) ? hdc : nullptr; }

HDC GetDC(HWND hwnd) {
    if (!hwnd) return new DeviceContext(DeviceContext::Kind::Screen, nullptr);
    if (!windowClientPixmap(hwnd)) return nullptr;
    return new DeviceContext(DeviceContext::Kind::Client, hwnd);
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) return new DeviceContext(DeviceContext::Kind::Screen, nullptr);
    if (!windowFramePixmap(hwnd)) return nullptr;
    return new DeviceContext(DeviceContext::Kind::WholeWindow, hwnd);
}

int ReleaseDC(HWND, HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || dc->kind == DeviceContext::Kind::Memory || dc->kind == DeviceContext::Kind::Metafile ||
        dc->fromCreateDC)
        return 0;
    delete dc;
    return 1;
}

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
    if (!driver) return nullptr;
    std::string name(driver);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "DISPLAY") return nullptr;
    auto* dc = new DeviceContext(DeviceContext::Kind::Screen, nullptr);
    dc->fromCreateDC = true;
    return dc;
}

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !liveDC(hdc)) return nullptr;
    auto* dc = new DeviceContext(DeviceContext::Kind::Memory, nullptr);
    dc->fromCreateDC = true;
    return dc;
}

bool DeleteDC(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    delete dc;
    return true;
}

HWND WindowFromDC(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->hwnd : nullptr;
}

namespace {
int screenBitsPerPixel = 32;
}

void SetScreenBitsPerPixel(int bits) {
    if (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32) screenBitsPerPixel = bits;
}

int GetDeviceCaps(HDC hdc, int index) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return 0;
    if (int value = 0; dc->printer && printerDeviceCaps(dc->printer, index, value)) return value;
    Size size = dc->surfaceSize();
    switch (index) {
    case HORZRES:
        return size.cx;
    case VERTRES:
        return size.cy;
    case HORZSIZE:
        return static_cast<int>(std::lround(size.cx * 25.4 / 96.0));
    case VERTSIZE:
        return static_cast<int>(std::lround(size.cy * 25.4 / 96.0));
    case BITSPIXEL:
        return dc->monochrome() ? 1 : screenBitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return dc->monochrome() ? 2 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Drawing sessions

DrawSession::DrawSession(DeviceContext* dc, bool forWriting) : dc_(dc), forWriting_(forWriting) {
    if (!dc) return;
    if (dc->kind == DeviceContext::Kind::Memory) {
        Bitmap* b = dc->bitmap;
        if (!b || b->width <= 0 || b->height <= 0) return;
        if (b->bitsPerPixel == 32) {
            surface_.origin = reinterpret_cast<std::uint32_t*>(b->row(0));
            surface_.pitch = (b->bottomUp ? -b->stride : b->stride) / 4;
        } else {
            scratch_.resize(static_cast<std::size_t>(b->width) * b->height);
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x)
                    scratch_[static_cast<std::size_t>(y) * b->width + x] = b->pixel(x, y);
            surface_.origin = scratch_.data();
            surface_.pitch = b->width;
        }
        surface_.width = b->width;
        surface_.height = b->height;
    } else {
        Pixmap* pm = pixmapOf(dc);  // none for a recording DC
        if (!pm) return;
        surface_.origin = pm->data();
        surface_.pitch = pm->width();
        surface_.width = pm->width();
        surface_.height = pm->height();
    }
    clipBox_ = {0, 0, surface_.width, surface_.height};
    if (dc->clip) {
        Rect b = dc->clip->box();
        clipBox_.left = std::max(clipBox_.left, b.left);
        clipBox_.top = std::max(clipBox_.top, b.top);
        clipBox_.right = std::min(clipBox_.right, b.right);
        clipBox_.bottom = std::min(clipBox_.bottom, b.bottom);
        if (clipBox_.empty()) clipBox_ = {};
        if (dc->clip->kind() == COMPLEXREGION) region_ = &*dc->clip;
    }
}

DrawSession::~DrawSession() {
    if (!dc_ || !forWriting_ || !changed_ || !ok()) return;
    if (dc_->kind == DeviceContext::Kind::Memory) {
        Bitmap* b = dc_->bitmap;
        if (!scratch_.empty() && b) {
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x) {
                    std::uint32_t v = scratch_[static_cast<std::size_t>(y) * b->width + x];
                    if (v != b->pixel(x, y)) b->store(x, y, v);
                }
        }
    } else if (dc_->hwnd) {
        windowPixelsChanged(dc_->hwnd);
    }
}

bool DrawSession::visible(int x, int y) const {
    if (!clipBox_.contains({x, y})) return false;
    return !region_ || region_->contains(x, y);
}

// ---------------------------------------------------------------------------
// Pixel painting

void paintSpan(const Surface& s, int y, int x0, int x1, const Paint& paint, int rop2) {
    std::uint32_t* row = s.row(y);
    if (paint.kind == Paint::Kind::None) return;
    if (paint.kind == Paint::Kind::Solid) {
        if (rop2 == R2_COPYPEN) {
            std::fill(row + x0, row + x1, paint.solid);
        } else {
            for (int x = x0; x < x1; ++x) row[x] = mixRop2(rop2, paint.solid, row[x]);
        }
        return;
    }
    std::uint32_t v;
    for (int x = x0; x < x1; ++x)
        if (paint.at(x, y, v)) row[x] = mixRop2(rop2, v, row[x]);
}

void fillClippedSpan(const DrawSession& session, int y, int x0, int x1, const Paint& paint, int rop2) {
    session.forVisible(y, x0, x1, [&](int a, int b) { paintSpan(session.surface(), y, a, b, paint, rop2); });
}

void rasterize(const DrawSession& session, Rect box, const std::function<void(cairo_t*)>& draw,
               const std::function<void(int, int, int)>& span) {
    rasterizeMask(session.clipBox(), box, false, draw, wholeRows, span);
}

// ---------------------------------------------------------------------------
// Modes

int SetROP2(HDC hdc, int mode) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->rop2;
    dc->rop2 = mode;
    return old;
}
int GetROP2(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->rop2 : 0;
}
int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->bkMode : 0;
}
Color SetBkColor(HDC hdc, Color color) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return CLR_INVALID;
    Color old = dc->bkColor;
    dc->bkColor = color;
    return old;
}
Color GetBkColor(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}
Color SetTextColor(HDC hdc, Color color) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return CLR_INVALID;
    Color old = dc->textColor;
    dc->textColor = color;
    return old;
}
Color GetTextColor(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}
int SetPolyFillMode(HDC hdc, int mode) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int old = dc->polyFillMode;
    dc->polyFillMode = mode;
    return old;
}
int GetPolyFillMode(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->polyFillMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}
int GetStretchBltMode(HDC hdc) {
    DeviceContext* dc = liveDC(hdc);
    return dc ? dc->stretchMode : 0;
}

// ---------------------------------------------------------------------------
// Lines and shapes

bool MoveToEx(HDC hdc, int x, int y, Point* previous) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::MoveTo, {x, y});
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    dc->dashIndex = dc->dashCount = 0;
    return true;
}

bool GetCurrentPositionEx(HDC hdc, Point* position) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !position) return false;
    *position = dc->position;
    return true;
}

bool LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::LineTo, {x, y});
    Point from = dc->position;
    dc->position = {x, y};
    if (!dc->pen || dc->pen->isNull()) return true;
    DrawSession s(dc);
    if (!s.ok()) return true;
    Point pts[2] = {from, {x, y}};
    outline(dc, s, pts, 2, false);
    return true;
}

bool Polyline(HDC hdc, const Point* points, int count) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !points || count < 2) return false;
    recordCall(dc, MetaOp::Polyline, points, count);
    DrawSession s(dc);
    if (!s.ok()) return true;
    Point savedPos = dc->position;
    dc->dashIndex = dc->dashCount = 0;
    outline(dc, s, points, count, false);
    dc->position = savedPos;
    return true;
}

bool Polygon(HDC hdc, const Point* points, int count) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !points || count < 2) return false;
    recordCall(dc, MetaOp::Polygon, points, count);
    DrawSession s(dc);
    if (!s.ok()) return true;
    fillShape(
        dc, s, boundsOf(points, count, 1),
        [&](cairo_t* cr) {
            cairo_move_to(cr, points[0].x, points[0].y);
            for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x, points[i].y);
            cairo_close_path(cr);
        },
        dc->polyFillMode == WINDING);
    dc->dashIndex = dc->dashCount = 0;
    outline(dc, s, points, count, true);
    return true;
}

bool Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::Rectangle, {left, top, right, bottom});
    normalizeBox(left, top, right, bottom);
    DrawSession s(dc);
    if (!s.ok()) return true;
    bool pen = dc->pen && !dc->pen->isNull();
    if (dc->brush && dc->brush->style != BS_NULL) {
        Paint paint = paintOfBrush(dc, dc->brush);
        int x0 = left + (pen ? 1 : 0), x1 = right - 1;
        int y0 = top + (pen ? 1 : 0), y1 = bottom - 1;
        y0 = std::max(y0, s.clipBox().top);
        y1 = std::min(y1, s.clipBox().bottom);
        for (int y = y0; y < y1; ++y) fillClippedSpan(s, y, x0, x1, paint, dc->rop2);
        s.markChanged();
    }
    if (pen && right - left >= 1 && bottom - top >= 1) {
        Point pts[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        dc->dashIndex = dc->dashCount = 0;
        if (right - left == 1 || bottom - top == 1) {
            // A rectangle one pixel thin: one line over its whole length.
            thinLine(dc, s, pts[0],
                     {pts[2].x + (right - left == 1 ? 0 : 1), pts[2].y + (right - left == 1 ? 1 : 0)});
        } else {
            outline(dc, s, pts, 4, true);
        }
    }
    return true;
}

bool Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::Ellipse, {left, top, right, bottom});
    normalizeBox(left, top, right, bottom);
    DrawSession s(dc);
    if (!s.ok()) return true;
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    if (rx > 0 && ry > 0) {
        fillShape(
            dc, s, {left - 1, top - 1, right + 1, bottom + 1},
            [&](cairo_t* cr) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
                cairo_restore(cr);
            },
            false);
    }
    if (dc->pen && !dc->pen->isNull()) {
        dc->dashIndex = dc->dashCount = 0;
        std::vector<Point> pts = arcPoints(left, top, right, bottom, 0, 2 * kPi);
        if (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
        outline(dc, s, pts.data(), static_cast<int>(pts.size()), true);
    }
    return true;
}

bool Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::Arc, {left, top, right, bottom, xs, ys, xe, ye});
    normalizeBox(left, top, right, bottom);
    if (!dc->pen || dc->pen->isNull()) return true;
    DrawSession s(dc);
    if (!s.ok()) return true;
    double a0, a1;
    arcAngles(left, top, right, bottom, xs, ys, xe, ye, a0, a1);
    std::vector<Point> pts = arcPoints(left, top, right, bottom, a0, a1);
    dc->dashIndex = dc->dashCount = 0;
    if (pts.size() == 1) pts.push_back({pts[0].x + 1, pts[0].y});
    outline(dc, s, pts.data(), static_cast<int>(pts.size()), false);
    return true;
}

bool Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    recordCall(dc, MetaOp::Pie, {left, top, right, bottom, xs, ys, xe, ye});
    normalizeBox(left, top, right, bottom);
    DrawSession s(dc);
    if (!s.ok()) return true;
    double a0, a1;
    arcAngles(left, top, right, bottom, xs, ys, xe, ye, a0, a1);
    std::vector<Point> pts = arcPoints(left, top, right, bottom, a0, a1);
    Point centre{static_cast<int>(std::lround((left + right - 1) / 2.0)),
                 static_cast<int>(std::lround((top + bottom - 1) / 2.0))};
    pts.insert(pts.begin(), centre);
    fillShape(
        dc, s, boundsOf(pts.data(), static_cast<int>(pts.size()), 1),
        [&](cairo_t* cr) {
            cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
            for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
            cairo_close_path(cr);
        },
        false);
    dc->dashIndex = dc->dashCount = 0;
    outline(dc, s, pts.data(), static_cast<int>(pts.size()), true);
    return true;
}

Color SetPixel(HDC hdc, int x, int y, Color color) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return CLR_INVALID;
    recordCall(dc, MetaOp::SetPixel, {x, y, static_cast<int>(colorOfPixel(dc->resolve(color)))});
    DrawSession s(dc);
    if (!s.ok() || !s.visible(x, y)) return CLR_INVALID;
    std::uint32_t v = dc->resolve(color);
    s.surface().row(y)[x] = v;
    s.markChanged();
    if (dc->monochrome()) return colorOfPixel(dc->bitmap->table[dc->bitmap->nearestIndex(v)]);
    return colorOfPixel(v);
}

bool SetPixelV(HDC hdc, int x, int y, Color color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

Color GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return CLR_INVALID;
    DrawSession s(dc, false);
    if (!s.ok() || !s.visible(x, y)) return CLR_INVALID;
    return colorOfPixel(s.surface().row(y)[x]);
}

int FillRect(HDC hdc, const Rect* rect, HBRUSH brush) {
    DeviceContext* dc = liveDC(hdc);
    Brush* b = liveAs<Brush>(brush, OBJ_BRUSH);
    if (!dc || !rect || !b) return 0;
    recordCall(dc, MetaOp::FillRect, {rect->left, rect->top, rect->right, rect->bottom}, b);
    DrawSession s(dc);
    if (!s.ok()) return 1;
    Paint paint = paintOfBrush(dc, b);
    int y0 = std::max(rect->top, s.clipBox().top), y1 = std::min(rect->bottom, s.clipBox().bottom);
    for (int y = y0; y < y1; ++y) fillClippedSpan(s, y, rect->left, rect->right, paint, R2_COPYPEN);
    s.markChanged();
    return 1;
}

int FrameRect(HDC hdc, const Rect* rect, HBRUSH brush) {
    DeviceContext* dc = liveDC(hdc);
    Brush* b = liveAs<Brush>(brush, OBJ_BRUSH);
    if (!dc || !rect || !b) return 0;
    recordCall(dc, MetaOp::FrameRect, {rect->left, rect->top, rect->right, rect->bottom}, b);
    if (rect->empty()) return 1;
    DrawSession s(dc);
    if (!s.ok()) return 1;
    Paint paint = paintOfBrush(dc, b);
    const Rect& r = *rect;
    fillClippedSpan(s, r.top, r.left, r.right, paint, R2_COPYPEN);
    if (r.bottom - 1 > r.top) fillClippedSpan(s, r.bottom - 1, r.left, r.right, paint, R2_COPYPEN);
    for (int y = std::max(r.top + 1, s.clipBox().top); y < std::min(r.bottom - 1, s.clipBox().bottom); ++y) {
        fillClippedSpan(s, y, r.left, r.left + 1, paint, R2_COPYPEN);
        if (r.right - 1 > r.left) fillClippedSpan(s, y, r.right - 1, r.right, paint, R2_COPYPEN);
    }
    s.markChanged();
    return 1;
}

bool InvertRect(HDC hdc, const Rect* rect) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !rect) return false;
    recordCall(dc, MetaOp::InvertRect, {rect->left, rect->top, rect->right, rect->bottom});
    DrawSession s(dc);
    if (!s.ok()) return true;
    Paint paint = solidPaint(0);
    int y0 = std::max(rect->top, s.clipBox().top), y1 = std::min(rect->bottom, s.clipBox().bottom);
    for (int y = y0; y < y1; ++y) fillClippedSpan(s, y, rect->left, rect->right, paint, R2_NOT);
    s.markChanged();
    return true;
}

}  // namespace desktop
