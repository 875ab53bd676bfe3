#include "view3d/horizon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "desktop/gdi.h"

PreviewHorizon previewHorizon;
DeviceSegmentSink deviceSegmentSink = nullptr;

namespace {

// Device coordinates are brought within +-2^28 before the walk: the products
// of the clipping and the heights of the walk then stay far inside 64 bits and
// every height fits the int32 horizons. Real views are a few thousand pixels
// wide; only a broken projection (an undefined scale maps to the int limits)
// comes near the bound.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 28;

// Spare horizon entries past the last column.
constexpr std::int32_t kSpareColumns = 10;

std::int64_t clampCoordinate(int v) { return std::clamp<std::int64_t>(v, -kCoordinateLimit, kCoordinateLimit); }

bool withinDeviceLimit(desktop::Point p) {
    return p.x >= -kDeviceLimit && p.x <= kDeviceLimit && p.y >= -kDeviceLimit && p.y <= kDeviceLimit;
}

// The segments drawn so far that join end to start, not yet handed to the
// device: one polyline is one record of the view's metafile, where separate
// segments would take a move and a line each.
std::vector<desktop::Point>& pendingChain() {
    static std::vector<desktop::Point> chain;
    return chain;
}

enum class HorizonSide { Upper, Lower };

std::vector<std::int32_t>& horizonOf(HorizonSide side) {
    return side == HorizonSide::Upper ? previewHorizon.upperHorizon : previewHorizon.lowerHorizon;
}

// A point of the segment in column x is hidden behind the horizon value h
// when it lies strictly below the upper horizon or strictly above the lower
// one; a point on a horizon shows.
bool hiddenBehind(HorizonSide side, double h, double y) { return side == HorizonSide::Upper ? h < y : y < h; }

desktop::Point devicePoint(std::int64_t x, std::int64_t y) {
    return {static_cast<int>(x), static_cast<int>(y)};
}

// The segment once ordered left to right and clipped to the columns, with the
// columns its walk visits: first .. end - 1.
struct ColumnSegment {
    std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::int64_t first = 0, end = 0;

    // Height in column x, integer form (division truncating toward zero).
    std::int64_t heightAt(std::int64_t x) const { return Y0 + ((X0 - x) * (Y0 - Y1)) / (X1 - X0); }
    // Height in column x, real form; a horizon takes it truncated.
    double exactHeightAt(std::int64_t x) const {
        return (static_cast<double>(X0 - x) / static_cast<double>(X1 - X0)) * static_cast<double>(Y0 - Y1) +
               static_cast<double>(Y0);
    }
    desktop::Point start() const { return devicePoint(X0, Y0); }
    desktop::Point finish() const { return devicePoint(X1, Y1); }
    // Where the segment crosses the horizon segment from column xa at height
    // ya to column xb at height yb (horizonCrossing).
    desktop::Point crossing(double xa, double ya, double xb, double yb, bool shift,
                            bool fallbackToStart) const {
        return horizonCrossing(xa, ya, xb, yb, static_cast<std::int32_t>(X0), static_cast<std::int32_t>(Y0),
                               static_cast<std::int32_t>(X1), static_cast<std::int32_t>(Y1), shift,
                               fallbackToStart);
    }
};

// Clips an ordered segment (X0 <= X1) that reaches into the columns 0 .. W - 1
// to them, in integer arithmetic.
void clipToColumns(ColumnSegment& s, std::int64_t W) {
    if (s.X0 < 0 && s.X1 >= W) {
        s.Y0 = s.Y0 + ((s.Y0 - s.Y1) * s.X0) / (s.X1 - s.X0);
        s.X0 = 0;
        s.Y1 = s.Y0 + ((s.Y0 - s.Y1) * (1 - W)) / s.X1;
        s.X1 = W - 1;
    } else if (s.X0 < 0) {
        s.Y0 = s.Y0 + ((s.Y0 - s.Y1) * s.X0) / (s.X1 - s.X0);
        s.X0 = 0;
    } else if (s.X1 >= W) {
        s.Y1 = s.Y0 + ((s.X0 - W + 1) * (s.Y0 - s.Y1)) / (s.X1 - s.X0);
        s.X1 = W - 1;
    }
}

// A segment inside one column: drawn where it lies above the upper or below
// the lower horizon; the horizons stay as they are.
void drawWithinColumn(const ColumnSegment& s) {
    const std::int64_t x = s.X0;
    const std::int64_t U = previewHorizon.upperHorizon[static_cast<std::size_t>(x)];
    const std::int64_t L = previewHorizon.lowerHorizon[static_cast<std::size_t>(x)];
    const std::int64_t Y0 = s.Y0, Y1 = s.Y1;
    if (Y0 > U && Y1 <= U) drawDeviceSegment(devicePoint(x, U), devicePoint(x, Y1));
    if (Y0 <= U && Y1 <= U) drawDeviceSegment(devicePoint(x, Y0), devicePoint(x, Y1));
    if (Y0 <= U && Y1 > U) drawDeviceSegment(devicePoint(x, Y0), devicePoint(x, U));
    if (Y0 >= L && Y1 >= L) {
        drawDeviceSegment(devicePoint(x, Y0), devicePoint(x, Y1));
        return;
    }
    if (Y0 >= L && Y1 < L) {
        drawDeviceSegment(devicePoint(x, Y0), devicePoint(x, L));
        return;
    }
    if (Y0 < L && Y1 >= L) drawDeviceSegment(devicePoint(x, L), devicePoint(x, Y1));
}

// Walks the columns against one horizon with the integer heights: a visible
// column moves the horizon to the segment, and every stretch of visible
// columns is drawn from where it starts to the first hidden column after it
// (or to the segment's end). True when anything was drawn.
bool drawVisibleRuns(const ColumnSegment& s, HorizonSide side, bool startVisible) {
    std::vector<std::int32_t>& h = horizonOf(side);
    bool inRun = startVisible;
    bool drew = false;
    desktop::Point runStart = s.start();
    for (std::int64_t x = s.first; x < s.end; ++x) {
        const std::int64_t y = s.heightAt(x);
        std::int32_t& hx = h[static_cast<std::size_t>(x)];
        if (hiddenBehind(side, static_cast<double>(hx), static_cast<double>(y))) {
            if (inRun) {
                drawDeviceSegment(runStart, devicePoint(x, y));
                drew = true;
                inRun = false;
            }
        } else {
            hx = static_cast<std::int32_t>(y);
            if (!inRun) {
                runStart = devicePoint(x, y);
                inRun = true;
            }
        }
    }
    if (inRun) {
        drawDeviceSegment(runStart, s.finish());
        drew = true;
    }
    return drew;
}

// The segment starts on the visible side of the horizon: the columns are
// taken over up to the first one where the segment passes behind it, and the
// segment is drawn from its start to where it crosses the horizon there.
void drawFromStartToHorizon(const ColumnSegment& s, HorizonSide side, bool shift) {
    std::vector<std::int32_t>& h = horizonOf(side);
    std::int32_t before = h[static_cast<std::size_t>(s.X0)];  // the horizon left of the stop, unchanged
    std::int64_t x = s.first;
    for (; x < s.end; ++x) {
        const double y = s.exactHeightAt(x);
        std::int32_t& hx = h[static_cast<std::size_t>(x)];
        if (hiddenBehind(side, hx, y)) break;
        before = hx;
        hx = static_cast<std::int32_t>(y);
    }
    const desktop::Point crossing = s.crossing(static_cast<double>(x - 1), before, static_cast<double>(x),
                                               h[static_cast<std::size_t>(x)], shift, true);
    drawDeviceSegment(s.start(), crossing);
}

// The segment ends on the visible side of the horizon: it is drawn from where
// it first comes out from behind the horizon to its end, and the visible
// columns before the end take it over.
void drawFromHorizonToEnd(const ColumnSegment& s, HorizonSide side, bool shift, bool includeLastColumn) {
    std::vector<std::int32_t>& h = horizonOf(side);
    bool found = false;
    desktop::Point from;
    const std::int64_t last = s.X1 + (includeLastColumn ? 1 : 0);
    for (std::int64_t x = s.X0 + 1; x <= last; ++x) {
        const double y = s.exactHeightAt(x);
        std::int32_t& hx = h[static_cast<std::size_t>(x)];
        if (hiddenBehind(side, hx, y)) continue;
        if (!found) {
            from = s.crossing(static_cast<double>(x - 1), h[static_cast<std::size_t>(x - 1)],
                              static_cast<double>(x), hx, shift, false);
            found = true;
        }
        if (x < s.X1) hx = static_cast<std::int32_t>(y);
    }
    if (found) drawDeviceSegment(from, s.finish());
}

// Neither end is on the visible side of both horizons at once: each end that
// lies on the visible side of a horizon draws its stretch up to the crossing
// with it. When both ends lie between the horizons, the segment can still
// show in the middle, where the horizons dip.
void drawAcrossHorizons(const ColumnSegment& s, bool shift, bool includeLastColumn) {
    const std::vector<std::int32_t>& U = previewHorizon.upperHorizon;
    const std::vector<std::int32_t>& L = previewHorizon.lowerHorizon;
    const auto X0 = static_cast<std::size_t>(s.X0);
    const auto X1 = static_cast<std::size_t>(s.X1);
    bool drawn = false;
    if (s.Y0 <= U[X0]) {
        drawFromStartToHorizon(s, HorizonSide::Upper, shift);
        drawn = true;
    }
    if (s.Y1 <= U[X1]) {
        drawFromHorizonToEnd(s, HorizonSide::Upper, shift, includeLastColumn);
        drawn = true;
    }
    if (L[X0] <= s.Y0) {
        drawFromStartToHorizon(s, HorizonSide::Lower, shift);
        drawn = true;
    }
    if (L[X1] <= s.Y1) {
        drawFromHorizonToEnd(s, HorizonSide::Lower, shift, includeLastColumn);
        drawn = true;
    }
    if (drawn) return;
    if (!drawVisibleRuns(s, HorizonSide::Upper, false)) drawVisibleRuns(s, HorizonSide::Lower, false);
}

// Rounds to the nearest integer: truncation toward zero, plus one when the
// dropped fraction is at least one half (a negative value is truncated).
std::int32_t roundCrossing(double v) {
    const double t = std::trunc(v);
    return static_cast<std::int32_t>(t) + (v - t >= 0.5 ? 1 : 0);
}

bool between(double v, double a, double b) {
    constexpr double kTolerance = 1e-6;
    return v >= std::min(a, b) - kTolerance && v <= std::max(a, b) + kTolerance;
}

}  // namespace

void createHorizons(std::int32_t columnCount) {
    pendingChain().clear();
    previewHorizon.columnCount = std::max<std::int32_t>(columnCount, 0);
    previewHorizon.nextColumn = 0;
    const auto size = static_cast<std::size_t>(previewHorizon.columnCount) + kSpareColumns;
    previewHorizon.upperHorizon.assign(size, 0);
    previewHorizon.lowerHorizon.assign(size, 0);
}

void releaseHorizons() {
    previewHorizon.columnCount = 0;
    previewHorizon.nextColumn = 0;
    std::vector<std::int32_t>().swap(previewHorizon.upperHorizon);
    std::vector<std::int32_t>().swap(previewHorizon.lowerHorizon);
}

void drawDeviceSegment(desktop::Point from, desktop::Point to) {
    if (deviceSegmentSink) {
        deviceSegmentSink(from, to);
        return;
    }
    if (!currentDrawingDC) return;
    // A segment with an end beyond the device limits goes through the line
    // primitive's clipping.
    if (!withinDeviceLimit(from) || !withinDeviceLimit(to)) {
        flushDeviceSegments();
        drawDeviceLine(from.x, from.y, to.x, to.y);
        return;
    }
    std::vector<desktop::Point>& chain = pendingChain();
    if (chain.empty() || !(chain.back() == from)) {
        flushDeviceSegments();
        chain.push_back(from);
    }
    chain.push_back(to);
}

void flushDeviceSegments() {
    std::vector<desktop::Point>& chain = pendingChain();
    if (chain.size() >= 2 && currentDrawingDC)
        desktop::Polyline(currentDrawingDC, chain.data(), static_cast<int>(chain.size()));
    chain.clear();
}

desktop::Point projectToDevice(const Point3D& p) {
    const Point2D v = projectView3D(p.x, p.y, p.z);
    return worldToDevice(v.x, v.y);
}

void drawHiddenLine3D(const Point3D& p, const Point3D& q, bool shiftCrossing, bool includeLastColumn,
                      bool skipFirstColumn) {
    drawHiddenDeviceLine(projectToDevice(p), projectToDevice(q), shiftCrossing, includeLastColumn,
                         skipFirstColumn);
}

void drawHiddenDeviceLine(desktop::Point p, desktop::Point q, bool shiftCrossing, bool includeLastColumn,
                          bool skipFirstColumn) {
    const std::int64_t W = previewHorizon.columnCount;
    if (W <= 0 || previewHorizon.upperHorizon.size() < static_cast<std::size_t>(W) + kSpareColumns) return;
    ColumnSegment s{clampCoordinate(p.x), clampCoordinate(p.y), clampCoordinate(q.x), clampCoordinate(q.y)};
    if ((s.X0 < 0 && s.X1 < 0) || (s.X0 >= W && s.X1 >= W)) return;
    if (s.X0 > s.X1) {
        std::swap(s.X0, s.X1);
        std::swap(s.Y0, s.Y1);
    }
    clipToColumns(s, W);
    if (s.X0 == s.X1) {
        drawWithinColumn(s);
        return;
    }
    s.first = s.X0 + (skipFirstColumn ? 1 : 0);
    s.end = s.X1 + (includeLastColumn ? 1 : 0);

    const std::vector<std::int32_t>& U = previewHorizon.upperHorizon;
    const std::vector<std::int32_t>& L = previewHorizon.lowerHorizon;
    const auto X0 = static_cast<std::size_t>(s.X0);
    const auto X1 = static_cast<std::size_t>(s.X1);
    if (U[X0] >= s.Y0 && U[X1] >= s.Y1)
        drawVisibleRuns(s, HorizonSide::Upper, true);
    else if (L[X0] <= s.Y0 && L[X1] <= s.Y1)
        drawVisibleRuns(s, HorizonSide::Lower, true);
    else
        drawAcrossHorizons(s, shiftCrossing, includeLastColumn);
}

desktop::Point horizonCrossing(double xa, double ya, double xb, double yb, std::int32_t X0, std::int32_t Y0,
                               std::int32_t X1, std::int32_t Y1, bool shift, bool fallbackToStart) {
    constexpr double kShift = 0.9;
    constexpr double kParallel = 1e-8;
    const desktop::Point fallback = fallbackToStart ? desktop::Point{X0, Y0} : desktop::Point{X1, Y1};
    if (shift) xa += kShift;
    const double dX = static_cast<double>(X1) - X0;
    const double dY = static_cast<double>(Y1) - Y0;
    const bool vertical = std::fabs(dX) < kParallel;
    const double c = (yb - ya) / (xb - xa);
    double x, y;
    if (!vertical) {
        const double v = dY / dX;
        if (std::fabs(v - c) < kParallel) return fallback;
        x = std::fabs(xb - xa) < kParallel ? xa : (ya + X0 * v - xa * c - Y0) / (v - c);
        y = Y0 + dY * (x - X0) / dX;
    } else {
        x = X0;
        y = ya + c * (X0 - xa);
    }
    if (shift) xa -= kShift;
    if (!std::isfinite(x) || !std::isfinite(y) || !between(x, xa, xb) || !between(x, X0, X1) ||
        !between(y, Y0, Y1))
        return fallback;
    return {roundCrossing(x), roundCrossing(y)};
}
