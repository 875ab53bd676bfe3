#include "view3d/fragment_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "view3d/render_state.h"
#include "view3d/shaded_renderer.h"
#include "view3d/view_buffers.h"

namespace {

constexpr std::uint8_t kEmptyPixelByte = 125;

BandBuffers& band() { return renderState.band; }

// Feature tops of the first pass are opaque: nothing behind them counts.
bool isOpaqueTop(std::int32_t featureRef) {
    return featureIndexOf(featureRef) < renderState.features.firstOwnFeature;
}

// A depth in the int32 range the buffers keep; an undefined one (a vertex
// beyond the double range) lies behind everything.
std::int32_t clampDepth(double depth) {
    if (std::isnan(depth)) return kMaxPixelDepth;
    return static_cast<std::int32_t>(
        std::clamp(depth, -static_cast<double>(kMaxPixelDepth), static_cast<double>(kMaxPixelDepth)));
}

// A value interpolated linearly over the projected triangle:
// value(x, y) = at0 + dx (x - x0) + dy (y - y0).
struct PlaneGradient {
    double at0 = 0.0, dx = 0.0, dy = 0.0;
    double at(double x, double y, const PixelPoint& p0) const {
        return at0 + dx * (x - p0.x) + dy * (y - p0.y);
    }
};

PlaneGradient gradientOf(const PixelPoint p[3], double a0, double a1, double a2) {
    PlaneGradient g;
    g.at0 = a0;
    double x1 = p[1].x - p[0].x, y1 = p[1].y - p[0].y;
    double x2 = p[2].x - p[0].x, y2 = p[2].y - p[0].y;
    double det = x1 * y2 - x2 * y1;
    if (det == 0.0) return g;
    double d1 = a1 - a0, d2 = a2 - a0;
    g.dx = (d1 * y2 - d2 * y1) / det;
    g.dy = (x1 * d2 - x2 * d1) / det;
    return g;
}

// Relative error bound of a difference of two rounded products (3 + 16 eps)
// eps with eps = 2^-53.
constexpr double kOrientationErrorBound = 3.3306690738754716e-16;

// The sign of (b - a) x (p - a): positive when p lies left of the line from
// a to b in a y-up frame. The 2 x 2 determinant is formed with Kahan's fused
// multiply-add scheme, whose relative error stays within two roundings, so
// its sign is exact whenever the coordinate differences are.
int orientation(const PixelPoint& a, const PixelPoint& b, double px, double py) {
    const double ax = b.x - a.x, ay = b.y - a.y;
    const double bx = px - a.x, by = py - a.y;
    // Far from zero the plain products already give the sign (the bound of
    // their rounding error for exact differences).
    const double left = ax * by, right = ay * bx;
    const double plain = left - right;
    if (std::fabs(plain) > kOrientationErrorBound * (std::fabs(left) + std::fabs(right)))
        return plain > 0.0 ? 1 : -1;
    const double w = right;
    const double e = std::fma(-ay, bx, w);
    const double f = std::fma(ax, by, -w);
    const double d = f + e;
    return (d > 0.0) - (d < 0.0);
}

// One edge of a triangle whose corners run so that the inside lies on the
// positive side of every edge. A pixel centre on the edge belongs to the
// triangle only on a top edge (horizontal, the inside below it) or a left
// edge: of two triangles sharing an edge exactly one takes it.
struct TriangleEdge {
    PixelPoint from, to;
    // The edge as evaluated: its endpoints in one fixed order whatever the
    // triangle's, so that two neighbours round their shared edge alike.
    PixelPoint first, second;
    int sense = 1;
    bool takesCentresOnIt = false;

    TriangleEdge(const PixelPoint& a, const PixelPoint& b) : from(a), to(b) {
        const bool ordered = a.y < b.y || (a.y == b.y && a.x < b.x);
        first = ordered ? a : b;
        second = ordered ? b : a;
        sense = ordered ? 1 : -1;
        // Pixel rows grow downwards: a left edge runs up the screen, a top
        // edge to the right.
        takesCentresOnIt = b.y < a.y || (b.y == a.y && b.x > a.x);
    }
    bool isHorizontal() const { return from.y == to.y; }
    // Whether the pixel centre (x, y) lies on the triangle's side of the edge.
    bool admits(double x, double y) const {
        const int side = sense * orientation(first, second, x, y);
        return side > 0 || (side == 0 && takesCentresOnIt);
    }
    // A first guess of the column where the edge crosses row y.
    double crossingAt(double y) const {
        const double x = from.x + (y - from.y) * (to.x - from.x) / (to.y - from.y);
        return std::isnan(x) ? 0.0 : x;
    }
};

// The first column in [0, width) whose centre the edge admits on row y
// (width when none), for an edge that admits the columns right of it.
int firstAdmitted(const TriangleEdge& e, double y, int width) {
    int x = static_cast<int>(std::clamp(std::ceil(e.crossingAt(y)), 0.0, static_cast<double>(width)));
    if (x < width && !e.admits(x, y)) {
        while (x < width && !e.admits(x, y)) ++x;
    } else {
        while (x > 0 && e.admits(x - 1, y)) --x;
    }
    return x;
}

// The last column in [0, width) whose centre the edge admits on row y (-1
// when none), for an edge that admits the columns left of it.
int lastAdmitted(const TriangleEdge& e, double y, int width) {
    int x = static_cast<int>(std::clamp(std::floor(e.crossingAt(y)), -1.0, static_cast<double>(width - 1)));
    if (x >= 0 && !e.admits(x, y)) {
        while (x >= 0 && !e.admits(x, y)) --x;
    } else {
        while (x < width - 1 && e.admits(x + 1, y)) ++x;
    }
    return x;
}

bool isFinitePixel(const PixelPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.depth);
}

// The projected triangle, sorted by pixel y, largest first; false when it
// lies wholly outside the raster rows or beside the image, or a corner
// could not be projected.
bool placeTriangle(SurfaceVertex v[3]) {
    for (int k = 0; k < 3; ++k)
        if (!isFinitePixel(v[k].p)) return false;
    // Three bubble passes; equal heights keep their order.
    if (v[0].p.y < v[1].p.y) std::swap(v[0], v[1]);
    if (v[1].p.y < v[2].p.y) std::swap(v[1], v[2]);
    if (v[0].p.y < v[1].p.y) std::swap(v[0], v[1]);
    const RenderState& s = renderState;
    if (std::floor(v[0].p.y) < s.rasterTop || std::ceil(v[2].p.y) > s.rasterEnd) return false;
    const double width = s.viewWidth;
    if (std::floor(v[0].p.x) >= width && std::floor(v[1].p.x) >= width && std::floor(v[2].p.x) >= width)
        return false;
    if (std::ceil(v[0].p.x) < 0.0 && std::ceil(v[1].p.x) < 0.0 && std::ceil(v[2].p.x) < 0.0) return false;
    return true;
}

// A projected triangle ready for scanning: its sorted pixel corners and the
// gradients of depth, light factor and world z over them.
struct TriangleScan {
    PixelPoint p[3];
    PlaneGradient depth, light, height;
};

bool setUpTriangle(SurfaceVertex v[3], TriangleScan& t) {
    if (!placeTriangle(v)) return false;
    for (int k = 0; k < 3; ++k) t.p[k] = v[k].p;
    t.depth = gradientOf(t.p, v[0].p.depth, v[1].p.depth, v[2].p.depth);
    t.light = gradientOf(t.p, v[0].light, v[1].light, v[2].light);
    t.height = gradientOf(t.p, v[0].z, v[1].z, v[2].z);
    return true;
}

bool setUpTriangle(const Point3D vertices[3], const double lightFactors[3], TriangleScan& t) {
    SurfaceVertex v[3];
    for (int k = 0; k < 3; ++k) v[k] = {projectToPixel(vertices[k]), lightFactors[k], vertices[k].z};
    return setUpTriangle(v, t);
}

// Calls span(row, first, last) for every row of the sorted projected
// triangle within the raster rows, with its pixel span clamped to the image:
// the pixel centres (column, row) of the half-open triangle. A centre on an
// edge belongs to it only on a top or a left edge, so triangles that share
// an edge cover every centre along it once; a triangle without area covers
// nothing.
template <typename SpanFn>
void scanTriangle(const PixelPoint p[3], SpanFn&& span) {
    const RenderState& s = renderState;
    const int turn = orientation(p[0], p[1], p[2].x, p[2].y);
    if (turn == 0) return;
    // Corners in the order that puts the inside on the positive side.
    const PixelPoint& b = turn > 0 ? p[1] : p[2];
    const PixelPoint& c = turn > 0 ? p[2] : p[1];
    const TriangleEdge edges[3] = {{p[0], b}, {b, c}, {c, p[0]}};
    const double firstRow = std::max(std::ceil(p[2].y), static_cast<double>(s.rasterTop));
    const double lastRow = std::min(std::floor(p[0].y), static_cast<double>(s.rasterEnd - 1));
    const int width = s.viewWidth;
    for (double y = firstRow; y <= lastRow; y += 1.0) {
        int first = 0, last = width - 1;
        for (const TriangleEdge& e : edges) {
            if (e.isHorizontal()) {
                if (!e.admits(e.from.x, y)) last = -1;
            } else if (e.to.y < e.from.y) {
                first = std::max(first, firstAdmitted(e, y, width));
            } else {
                last = std::min(last, lastAdmitted(e, y, width));
            }
        }
        if (first <= last) span(static_cast<int>(y), first, last);
    }
}

int pixelIndexOf(int column, int imageRow) {
    return column + (imageRow - renderState.rasterTop) * band().width;
}

// A new fragment at the head of an empty list, or over the head when nearer.
void zInsertFragment(int pixel, std::int32_t depth, int intensity, std::int32_t featureRef) {
    std::int32_t& head = band().heads()[pixel];
    FragmentStore& store = band().store;
    if (head < 0) {
        head = store.allocate();
    } else if (std::abs(depth) >= std::abs(store.at(head).depth)) {
        return;
    }
    store.at(head) = Fragment{depth, static_cast<std::int16_t>(intensity), 0, featureRef, -1};
}

}  // namespace

std::int32_t FragmentStore::allocate() {
    if (fragmentCount >= segmentCount * kFragmentsPerSegment) {
        if (segmentCount >= tableSize - 1) {
            std::int32_t grown = tableSize < kSegmentTableStart ? kSegmentTableStart
                                                                : tableSize + kSegmentTableGrowth;
            if (!segmentTable) segmentTable = newHandle(0);
            setHandleSize(segmentTable, grown * static_cast<std::int32_t>(sizeof(Handle)));
            tableSize = grown;
        }
        handleData<Handle>(segmentTable)[segmentCount] = newHandle(kFragmentsPerSegment *
                                                                   static_cast<std::int32_t>(sizeof(Fragment)));
        ++segmentCount;
    }
    return fragmentCount++;
}

void allocBandBuffers(int width, int rows) {
    freeBandBuffers();
    BandBuffers& b = band();
    const std::int32_t pixels = width * rows;
    b.width = width;
    b.rows = rows;
    b.pixelRecords = newHandle(pixels * static_cast<std::int32_t>(sizeof(PixelRecord)));
    std::memset(b.pixelRecords->data, kEmptyPixelByte, static_cast<std::size_t>(pixels) * sizeof(PixelRecord));
    resetFeatureTable();
    b.store = FragmentStore{};
    b.store.segmentTable = newHandle(kSegmentTableStart * static_cast<std::int32_t>(sizeof(Handle)));
    b.store.tableSize = kSegmentTableStart;
    b.fragmentHeads = newHandle(pixels * static_cast<std::int32_t>(sizeof(std::int32_t)));
    std::fill_n(b.heads(), pixels, -1);
    b.surfaceGroup = 1;
}

void freeBandBuffers() {
    freeFeatureTable();
    BandBuffers& b = band();
    Handle* segments = handleData<Handle>(b.store.segmentTable);
    for (std::int32_t i = 0; i < b.store.segmentCount; ++i) disposeHandle(segments[i]);
    disposeHandle(b.store.segmentTable);
    b.store = FragmentStore{};
    disposeHandle(b.fragmentHeads);
    disposeHandle(b.pixelRecords);
    b.width = 0;
    b.rows = 0;
}

int lightIntensity(double d) {
    if (!(d >= 0.0)) return 0;
    if (d > 1.0) return kShadeRampEntries - 1;
    return std::min(static_cast<int>(kShadeRampEntries * d), kShadeRampEntries - 1);
}

void rasterizeTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                       FragmentMode mode, int sign) {
    TriangleScan t;
    if (!setUpTriangle(vertices, lightFactors, t)) return;
    const PlaneGradient& depth = t.depth;
    const PlaneGradient& factor = t.light;
    scanTriangle(t.p, [&](int row, int first, int last) {
        double z = depth.at(first, row, t.p[0]);
        double d = factor.at(first, row, t.p[0]);
        int pixel = pixelIndexOf(first, row);
        for (int x = first; x <= last; ++x, ++pixel, z += depth.dx, d += factor.dx) {
            std::int32_t signedDepth = z < 1.0 ? sign : sign * clampDepth(z + 0.5);
            switch (mode) {
            case FragmentMode::ZInsert:
                zInsertFragment(pixel, signedDepth, lightIntensity(d), featureRef);
                break;
            case FragmentMode::LayeredInsert:
                insertFragment(pixel, signedDepth, lightIntensity(d), featureRef);
                break;
            case FragmentMode::Erase:
                removeFeatureFragment(pixel, featureRef);
                break;
            }
        }
    });
}

void rasterizeSurfaceTriangle(const Point3D vertices[3], const double lightFactors[3], std::int32_t featureRef,
                              int group, SurfaceMode mode) {
    SurfaceVertex corners[3];
    for (int k = 0; k < 3; ++k) corners[k] = {projectToPixel(vertices[k]), lightFactors[k], vertices[k].z};
    rasterizeSurfaceTriangle(corners, featureRef, group, mode);
}

void rasterizeSurfaceTriangle(const SurfaceVertex corners[3], std::int32_t featureRef, int group,
                              SurfaceMode mode) {
    SurfaceVertex v[3] = {corners[0], corners[1], corners[2]};
    TriangleScan t;
    if (!setUpTriangle(v, t)) return;
    const PlaneGradient& depth = t.depth;
    const PlaneGradient& factor = t.light;
    const PlaneGradient& height = t.height;
    const PixelPoint* p = t.p;
    const std::uint8_t* ramp = featureRampEntry(featureIndexOf(featureRef), 0);
    RenderState& s = renderState;
    PixelRecord* records = band().pixels();
    scanTriangle(p, [&](int row, int first, int last) {
        const bool inBand = row >= s.bandTop && row < s.bandBottom && s.shadedTarget;
        double w = depth.at(first, row, p[0]);
        double d = factor.at(first, row, p[0]);
        double z = height.at(first, row, p[0]);
        int pixel = pixelIndexOf(first, row);
        for (int x = first; x <= last; ++x, ++pixel, w += depth.dx, d += factor.dx, z += height.dx) {
            std::int32_t pixelDepth = clampDepth(w + 0.5);
            PixelRecord& record = records[pixel];
            if (pixelDepth >= record.depth) continue;
            bool accepted = mode == SurfaceMode::PlainZ;
            if (mode != SurfaceMode::PlainZ) {
                bool outside = insideVolumeCount(pixel, pixelDepth, group);
                accepted = mode == SurfaceMode::OutsideVolumes && outside;
            }
            if (!accepted) continue;
            record.depth = pixelDepth;
            record.elevation = clampDepth(100.0 * z);
            record.featureRef = featureRef;
            if (inBand) putTargetRgb(s.shadedTarget, s.shadedMask, x, row, ramp + 3 * lightIntensity(d));
        }
    });
}

void eraseFeatureInTriangle(const Point3D vertices[3], int feature) {
    const double noLight[3] = {0.0, 0.0, 0.0};
    TriangleScan t;
    if (!setUpTriangle(vertices, noLight, t)) return;
    const PixelPoint* p = t.p;
    std::int32_t* heads = band().heads();
    FragmentStore& store = band().store;
    scanTriangle(p, [&](int row, int first, int last) {
        int pixel = pixelIndexOf(first, row);
        for (int x = first; x <= last; ++x, ++pixel) {
            if (heads[pixel] >= 0 && featureIndexOf(store.at(heads[pixel]).featureRef) == feature)
                heads[pixel] = -1;
        }
    });
}

void insertFragment(int pixel, std::int32_t depth, int intensity, std::int32_t featureRef) {
    BandBuffers& b = band();
    FragmentStore& store = b.store;
    const std::int32_t added = store.allocate();
    store.at(added) = Fragment{depth, static_cast<std::int16_t>(intensity), 0, featureRef, -1};
    // The stencil feature opens the pixel for the volumes that follow; any
    // other feature's fragment stays out of a pixel it did not open.
    if (featureIndexOf(featureRef) == renderState.features.firstOwnFeature) {
        b.pixels()[pixel].elevation = kStencilElevation;
    } else if (b.pixels()[pixel].elevation != kStencilElevation) {
        return;
    }

    const std::int32_t absolute = std::abs(depth);
    std::int32_t* link = &b.heads()[pixel];
    while (*link >= 0) {
        const Fragment& existing = store.at(*link);
        const std::int32_t existingAbsolute = std::abs(existing.depth);
        const bool opaque = isOpaqueTop(existing.featureRef);
        bool insertHere;
        if (existingAbsolute < absolute) {
            if (opaque) return;  // hidden behind an opaque top
            insertHere = false;
        } else if (existingAbsolute > absolute) {
            insertHere = true;
        } else if (existing.depth >= depth) {
            if (opaque) return;
            insertHere = true;
        } else {
            // At the same depth the face of larger signed depth goes in
            // front of an opaque top and behind any other face.
            insertHere = opaque;
        }
        if (insertHere) break;
        link = &store.at(*link).next;
    }
    store.at(added).next = *link;
    *link = added;
}

void removeFeatureFragment(int pixel, std::int32_t featureRef) {
    FragmentStore& store = band().store;
    std::int32_t* link = &band().heads()[pixel];
    while (*link >= 0) {
        Fragment& f = store.at(*link);
        if (f.featureRef == featureRef) {
            *link = f.next;
            return;
        }
        link = &f.next;
    }
}

bool insideVolumeCount(int pixel, std::int32_t depth, int group) {
    FragmentStore& store = band().store;
    const std::uint16_t groupBits = static_cast<std::uint16_t>(group) & FragmentFlag::GroupMask;
    int count = 1;
    for (std::int32_t f = band().heads()[pixel]; f >= 0;) {
        Fragment& fragment = store.at(f);
        if (std::abs(fragment.depth) < depth) {
            if (isOpaqueTop(fragment.featureRef)) return false;
            count += fragment.depth < 0 ? 1 : -1;
        } else if (fragment.flags & FragmentFlag::ExitFromOutside) {
            if (fragment.flags & FragmentFlag::ListEnd) break;
            if ((fragment.flags & FragmentFlag::GroupMask) == groupBits) {
                fragment.flags ^= FragmentFlag::Crossed;
            } else if (fragment.flags & FragmentFlag::Crossed) {
                // A surface of an earlier group crossed this exit: nothing
                // behind it can show.
                fragment.next = -1;
                fragment.flags |= FragmentFlag::ListEnd;
                break;
            } else {
                fragment.flags = static_cast<std::uint16_t>((fragment.flags & ~FragmentFlag::GroupMask) |
                                                            groupBits | FragmentFlag::Crossed);
            }
        }
        f = fragment.next;
    }
    return count == 0;
}

void markVolumeExits() {
    BandBuffers& b = band();
    const std::int32_t pixels = b.width * b.rows;
    const std::int32_t* heads = b.heads();
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        int count = 1;
        for (std::int32_t f = heads[pixel]; f >= 0;) {
            Fragment& fragment = b.store.at(f);
            if (isOpaqueTop(fragment.featureRef)) break;
            if (fragment.depth < 0) {
                ++count;
            } else {
                if (count == 1) fragment.flags |= FragmentFlag::ExitFromOutside;
                --count;
            }
            f = fragment.next;
        }
    }
}

void trimCrossedLists() {
    BandBuffers& b = band();
    const std::int32_t pixels = b.width * b.rows;
    const std::int32_t* heads = b.heads();
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        for (std::int32_t f = heads[pixel]; f >= 0;) {
            Fragment& fragment = b.store.at(f);
            if (fragment.flags & FragmentFlag::ExitFromOutside) {
                if (fragment.flags & FragmentFlag::ListEnd) break;
                if (fragment.flags & FragmentFlag::Crossed) {
                    fragment.next = -1;
                    fragment.flags |= FragmentFlag::ListEnd;
                    break;
                }
            }
            f = fragment.next;
        }
    }
}
