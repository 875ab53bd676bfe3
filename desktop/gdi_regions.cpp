// Regions: sets of pixels kept as horizontal bands of spans, their set
// algebra, and the region calls of the drawing interface.
#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/gdi_internal.h"

namespace desktop {

namespace {

// Polygon regions are built row by row; rows beyond this range are dropped so
// that absurd coordinates cannot make the build run without bound.
constexpr int kPolygonRowLimit = 1 << 17;

// Tests x against spans using a cursor that only moves forward, so one cursor must be used with
// one list and rising x values. With {2, 5, 8, 10} and x = 5, the cursor passes the first span,
// whose end is exclusive, and the answer is false.
bool inSpans(const std::vector<int>& spans, std::size_t& i, int x) {
    while (i + 1 < spans.size() && spans[i + 1] <= x) i += 2;
    return i + 1 < spans.size() && spans[i] <= x && x < spans[i + 1];
}

// Decides one piece from its membership in the two sources; a mode not listed keeps whatever is in
// the first.
bool keep(bool inA, bool inB, int mode) {
    switch (mode) {
    case RGN_AND:
        return inA && inB;
    case RGN_OR:
        return inA || inB;
    case RGN_XOR:
        return inA != inB;
    case RGN_DIFF:
        return inA && !inB;
    default:
        return inA;
    }
}

// Cuts the row at every edge of either list. Between two neighbouring cuts membership cannot
// change, so testing the left end settles the whole piece. {0, 10} less {4, 6} is cut at 0, 4, 6,
// 10 and gives {0, 4, 6, 10}.
std::vector<int> combineSpans(const std::vector<int>& a, const std::vector<int>& b, int mode) {
    std::vector<int> xs;
    xs.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(xs));
    // Edges shared by both lists would otherwise make pieces of zero width.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<int> out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        int x0 = xs[k], x1 = xs[k + 1];
        if (!keep(inSpans(a, ia, x0), inSpans(b, ib, x0), mode)) continue;
        // Joins pieces that touch, so that spans stay separated by gaps. {0, 10} or {4, 6} yields
        // three kept pieces that end up as {0, 10}.
        if (!out.empty() && out.back() == x0)
            out.back() = x1;
        else {
            out.push_back(x0);
            out.push_back(x1);
        }
    }
    return out;
}

// Appends a band, merging it into the previous one when they touch and hold
// the same spans.
void appendBand(RegionData& r, int top, int bottom, std::vector<int>&& spans) {
    // Skipping empty rows here keeps the rule that no band has an empty span list, which box()
    // depends on when it reads front() and back().
    if (spans.empty() || top >= bottom) return;
    // Only the last band is compared, so bands must be appended from top to bottom.
    if (!r.bands.empty() && r.bands.back().bottom == top && r.bands.back().spans == spans) {
        r.bands.back().bottom = bottom;
        return;
    }
    r.bands.push_back({top, bottom, std::move(spans)});
}

Region* liveRegion(HRGN h) { return liveAs<Region>(h, OBJ_REGION); }

}  // namespace

bool operator==(const RegionData::Band& a, const RegionData::Band& b) {
    return a.top == b.top && a.bottom == b.bottom && a.spans == b.spans;
}
// Comparing bands is enough to compare pixel sets, because the banded form is unique: rows 0 to 2
// and 2 to 4 with equal spans are always held as one band 0 to 4.
bool operator==(const RegionData& a, const RegionData& b) { return a.bands == b.bands; }

// Corners may come in either order. A rectangle without width or height gives the empty region,
// not a band of no size.
RegionData RegionData::rect(int left, int top, int right, int bottom) {
    RegionData r;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < right && top < bottom) r.bands.push_back({top, bottom, {left, right}});
    return r;
}

Rect RegionData::box() const {
    if (bands.empty()) return {};
    Rect b{std::numeric_limits<int>::max(), bands.front().top, std::numeric_limits<int>::min(),
           bands.back().bottom};
    // Spans are sorted, so the first and last numbers of a band are its extremes; top and bottom
    // come from the first and last bands.
    for (const Band& band : bands) {
        b.left = std::min(b.left, band.spans.front());
        b.right = std::max(b.right, band.spans.back());
    }
    return b;
}

int RegionData::kind() const {
    if (bands.empty()) return NULLREGION;
    // Two numbers make one span, so this is a single rectangle.
    if (bands.size() == 1 && bands.front().spans.size() == 2) return SIMPLEREGION;
    return COMPLEXREGION;
}

// Binary search for the first band that ends below y, followed by a check that y is not in the gap
// above it. With bands 0 to 5 and 10 to 20, row 5 finds the second band, and since 5 < 10 the
// result is nullptr.
const RegionData::Band* RegionData::bandAt(int y) const {
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int v, const Band& b) { return v < b.bottom; });
    if (it == bands.end() || y < it->top) return nullptr;
    return &*it;
}

bool RegionData::contains(int x, int y) const {
    const Band* b = bandAt(y);
    if (!b) return false;
    for (std::size_t i = 0; i + 1 < b->spans.size(); i += 2)
        if (x >= b->spans[i] && x < b->spans[i + 1]) return true;
    return false;
}

// Moving every edge by the same amount keeps order and gaps, so the bands need no rebuilding. The
// sums must fit in an int.
void RegionData::offset(int dx, int dy) {
    for (Band& b : bands) {
        b.top += dy;
        b.bottom += dy;
        for (int& x : b.spans) x += dx;
    }
}

// Cuts the plane into strips at every band edge of both regions. Each strip lies wholly inside or
// outside any band, so looking up its top row is enough. Rows 0 to 10 with rows 4 to 6 give strips
// 0 to 4, 4 to 6 and 6 to 10. The result is a new object, so callers may assign it over either
// source.
RegionData RegionData::combine(const RegionData& a, const RegionData& b, int mode) {
    if (mode == RGN_COPY) return a;
    std::vector<int> ys;
    for (const Band& band : a.bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RegionData out;
    static const std::vector<int> none;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        const Band* ba = a.bandAt(ys[k]);
        const Band* bb = b.bandAt(ys[k]);
        // Rows found in neither region stay empty in every mode.
        if (!ba && !bb) continue;
        // appendBand rejoins strips whose results turn out equal, restoring the unique form that
        // comparison needs.
        appendBand(out, ys[k], ys[k + 1], combineSpans(ba ? ba->spans : none, bb ? bb->spans : none, mode));
    }
    return out;
}

// ---------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new Region;
    r->data = RegionData::rect(left, top, right, bottom);
    return r;
}

HRGN CreateRectRgnIndirect(const Rect* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const Point* points, int count, int fillMode) {
    if (!points || count < 0) return nullptr;
    if (fillMode != ALTERNATE && fillMode != WINDING) return nullptr;
    auto* region = new Region;
    // Too few points to enclose an area: the result is a valid, empty region, while bad arguments
    // give nullptr.
    if (count < 3) return region;
    long long minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min<long long>(minY, points[i].y);
        maxY = std::max<long long>(maxY, points[i].y);
    }
    minY = std::max<long long>(minY, -kPolygonRowLimit);
    maxY = std::min<long long>(maxY, kPolygonRowLimit);
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (long long y = minY; y < maxY; ++y) {
        // Each row is sampled through its pixel centres.
        double yc = static_cast<double>(y) + 0.5;
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const Point& p = points[i];
            // The remainder wraps the last point back to the first, closing the polygon.
            const Point& q = points[(i + 1) % count];
            // Horizontal edges cross no sample line and would divide by zero below.
            if (p.y == q.y) continue;
            double y0 = p.y, y1 = q.y;
            // The lower end is included and the upper excluded, so two edges meeting at a vertex
            // are not both counted there.
            if (yc < std::min(y0, y1) || yc >= std::max(y0, y1)) continue;
            double x = p.x + (yc - y0) * (static_cast<double>(q.x) - p.x) / (y1 - y0);
            // The direction is 1 for an edge going to larger y and -1 for the reverse; only the
            // WINDING fill uses it.
            xs.push_back({x, q.y > p.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        std::vector<int> spans;
        // Rounds both ends the same way, so neighbouring shapes sharing an edge neither overlap
        // nor leave a gap. From 1.2 to 4.6 gives a = 1 and b = 5, the pixels 1 to 4 with centres
        // 1.5 to 4.5.
        auto addSpan = [&](double xa, double xb) {
            // Pixels whose centres lie in [xa, xb).
            long long a = static_cast<long long>(std::ceil(xa - 0.5));
            long long b = static_cast<long long>(std::ceil(xb - 0.5));
            a = std::clamp<long long>(a, INT32_MIN / 2, INT32_MAX / 2);
            b = std::clamp<long long>(b, INT32_MIN / 2, INT32_MAX / 2);
            if (a >= b) return;
            // Crossings arrive from left to right, so a new span can only touch or overlap the
            // last one. Merging them keeps spans disjoint with gaps between.
            if (!spans.empty() && spans.back() >= a)
                spans.back() = std::max<int>(spans.back(), static_cast<int>(b));
            else {
                spans.push_back(static_cast<int>(a));
                spans.push_back(static_cast<int>(b));
            }
        };
        if (fillMode == ALTERNATE) {
            // Crossings pair up as entry and exit, so the area between the second and third stays
            // outside.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) addSpan(xs[i].x, xs[i + 1].x);
        } else {
            int winding = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].dir;
                // The stretch after a crossing is filled while the running sum is not zero. For a
                // square inside another drawn in the same direction the sums are 1, 2, 1, 0 and
                // the inside is filled, where ALTERNATE leaves a hole.
                if (winding != 0) addSpan(xs[i].x, xs[i + 1].x);
            }
        }
        // Equal rows collapse into one band, so a polygon drawn as a rectangle compares equal to
        // the same CreateRectRgn region.
        appendBand(region->data, static_cast<int>(y), static_cast<int>(y) + 1, std::move(spans));
    }
    return region;
}

bool SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
    Region* r = liveRegion(h);
    if (!r) return false;
    r->data = RegionData::rect(left, top, right, bottom);
    return true;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
    Region* d = liveRegion(destination);
    Region* a = liveRegion(source1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    // The second source is not looked at for RGN_COPY and may be null.
    if (mode == RGN_COPY) {
        d->data = a->data;
        return d->data.kind();
    }
    Region* b = liveRegion(source2);
    if (!b) return RGN_ERROR;
    // The destination may also be one of the sources, since the result is complete before it is
    // assigned.
    d->data = RegionData::combine(a->data, b->data, mode);
    return d->data.kind();
}

int OffsetRgn(HRGN h, int dx, int dy) {
    Region* r = liveRegion(h);
    if (!r) return RGN_ERROR;
    r->data.offset(dx, dy);
    return r->data.kind();
}

int GetRgnBox(HRGN h, Rect* box) {
    Region* r = liveRegion(h);
    if (!r || !box) return RGN_ERROR;
    *box = r->data.box();
    return r->data.kind();
}

bool PtInRegion(HRGN h, int x, int y) {
    Region* r = liveRegion(h);
    return r && r->data.contains(x, y);
}

bool RectInRegion(HRGN h, const Rect* rect) {
    Region* r = liveRegion(h);
    if (!r || !rect) return false;
    RegionData probe = RegionData::rect(rect->left, rect->top, rect->right, rect->bottom);
    // True when at least one pixel is shared. A rectangle starting at x = 10 does not meet a
    // region that ends at 10, and an empty rectangle meets nothing.
    return !RegionData::combine(r->data, probe, RGN_AND).empty();
}

bool EqualRgn(HRGN a, HRGN b) {
    Region* ra = liveRegion(a);
    Region* rb = liveRegion(b);
    // Two handles that are not live do not count as equal.
    return ra && rb && ra->data == rb->data;
}

// ---------------------------------------------------------------------------
// Painting regions

namespace {

// Takes region data instead of a handle so that FrameRgn can paint a computed region without
// creating an object for it.
bool paintRegion(HDC hdc, const RegionData& region, const Paint& paint, int rop2) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return false;
    DrawSession session(dc);
    if (!session.ok()) return false;
    for (const RegionData::Band& band : region.bands) {
        // Limiting rows to the clip box saves walking through those that cannot show; the spans
        // are handed on at full width.
        int y0 = std::max(band.top, session.clipBox().top);
        int y1 = std::min(band.bottom, session.clipBox().bottom);
        for (int y = y0; y < y1; ++y)
            for (std::size_t i = 0; i + 1 < band.spans.size(); i += 2)
                fillClippedSpan(session, y, band.spans[i], band.spans[i + 1], paint, rop2);
    }
    session.markChanged();
    return true;
}

}  // namespace

bool FillRgn(HDC hdc, HRGN h, HBRUSH brush) {
    Region* r = liveRegion(h);
    DeviceContext* dc = liveDC(hdc);
    Brush* b = liveAs<Brush>(brush, OBJ_BRUSH);
    if (!r || !dc || !b) return false;
    return paintRegion(hdc, r->data, paintOfBrush(dc, b), R2_COPYPEN);
}

bool InvertRgn(HDC hdc, HRGN h) {
    Region* r = liveRegion(h);
    if (!r) return false;
    // R2_NOT inverts what is already there and ignores the paint, so its pixel value does not
    // matter.
    return paintRegion(hdc, r->data, solidPaint(0), R2_NOT);
}

bool FrameRgn(HDC hdc, HRGN h, HBRUSH brush, int width, int height) {
    Region* r = liveRegion(h);
    DeviceContext* dc = liveDC(hdc);
    Brush* b = liveAs<Brush>(brush, OBJ_BRUSH);
    if (!r || !dc || !b || width < 0 || height < 0) return false;
    // The frame is the region less the region shrunk by the frame size: the
    // intersection of the region moved by every offset of the frame size.
    RegionData inner = r->data;
    // Shifting a region spanning 0 to 10 by 2 each way gives -2 to 8 and 2 to 12, which leaves 2
    // to 8 as the inside and 0 to 2 and 8 to 10 as the frame. A width of 0 removes nothing, so no
    // frame appears at the sides.
    for (int dx : {-width, width}) {
        RegionData moved = r->data;
        moved.offset(dx, 0);
        inner = RegionData::combine(inner, moved, RGN_AND);
    }
    for (int dy : {-height, height}) {
        RegionData moved = r->data;
        moved.offset(0, dy);
        inner = RegionData::combine(inner, moved, RGN_AND);
    }
    RegionData frame = RegionData::combine(r->data, inner, RGN_DIFF);
    return paintRegion(hdc, frame, paintOfBrush(dc, b), R2_COPYPEN);
}

// ---------------------------------------------------------------------------
// Clipping

int SelectClipRgn(HDC hdc, HRGN h) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return RGN_ERROR;
    // A null handle removes the clip. A handle that is not a live region is an error and leaves
    // the old clip in place.
    if (!h) {
        dc->clip.reset();
    } else {
        Region* r = liveRegion(h);
        if (!r) return RGN_ERROR;
        // The data is copied, so later changes to the region or its deletion do not affect the
        // context.
        dc->clip = r->data;
    }
    Rect box;
    // The result describes the clip as cut to the surface, not the region that was passed in.
    return GetClipBox(hdc, &box);
}

// Returns -1 for a bad handle, 0 when there is no clip, leaving the region untouched, and 1 after
// overwriting the region with a copy of the clip.
int GetClipRgn(HDC hdc, HRGN h) {
    DeviceContext* dc = liveDC(hdc);
    Region* r = liveRegion(h);
    if (!dc || !r) return -1;
    if (!dc->clip) return 0;
    r->data = *dc->clip;
    return 1;
}

int GetClipBox(HDC hdc, Rect* box) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc || !box) return RGN_ERROR;
    Size size = dc->surfaceSize();
    RegionData area = RegionData::rect(0, 0, size.cx, size.cy);
    // The stored clip may reach past the surface; this cuts it for the answer only and leaves
    // dc->clip as it is.
    if (dc->clip) area = RegionData::combine(area, *dc->clip, RGN_AND);
    *box = area.box();
    return area.kind();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return RGN_ERROR;
    RegionData r = RegionData::rect(left, top, right, bottom);
    if (dc->clip) {
        dc->clip = RegionData::combine(*dc->clip, r, RGN_AND);
    } else if (dc->kind == DeviceContext::Kind::Metafile) {
        // A recording has no pixels to bound it: the target it is played
        // into bounds it then.
        dc->clip = r;
    } else {
        Size size = dc->surfaceSize();
        // No clip means the whole surface, so that is what the rectangle is intersected with.
        dc->clip = RegionData::combine(RegionData::rect(0, 0, size.cx, size.cy), r, RGN_AND);
    }
    return dc->clip->kind();
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = liveDC(hdc);
    if (!dc) return RGN_ERROR;
    RegionData r = RegionData::rect(left, top, right, bottom);
    // Subtraction needs something to subtract from, so a missing clip is first made explicit as
    // the full surface.
    if (!dc->clip) {
        Size size = dc->surfaceSize();
        dc->clip = RegionData::rect(0, 0, size.cx, size.cy);
    }
    // Taking (10, 10) to (20, 20) out of a 100 x 100 surface leaves three bands, the middle one
    // with two spans, and the call returns COMPLEXREGION.
    dc->clip = RegionData::combine(*dc->clip, r, RGN_DIFF);
    return dc->clip->kind();
}

}  // namespace desktop
