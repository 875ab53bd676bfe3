#include "contours/contour_drivers.h"

#include <algorithm>
#include <cmath>

#include "contours/contour_line_builder.h"
#include "contours/pending_contour_items.h"
#include "database/contour_breaks.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "terrain/region_grids.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "database/vertex_lists.h"
#include "geometry/spline_items.h"
#include "planview/view_transform.h"
#include "platform/alerts.h"
#include "tools/pending_chains.h"
#include "tools/pending_contour_changes.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr double kLevelTolerance = 1e-8;
constexpr double kSmallestExtent = 0.01;  // of the site diagonal
constexpr double kMaxLevels = 1000000.0;
constexpr int kCalculatingContoursText = 6004;
constexpr int kDrawingContoursText = 6009;
// Contours that the user entered as site features carry this flag and are
// surface input, never generated.

// The finder's polylines as read from the buffers, each checked against the
// points that are really there.
class PolylineList {
public:
    PolylineList(Handle points, std::int32_t pointCount, std::int32_t polylineCount, Handle levels,
                 Handle ends) {
        const std::int32_t storedPoints =
            points ? getHandleSize(points) / static_cast<std::int32_t>(sizeof(Point2D)) : 0;
        pointCount_ = std::min(std::max(pointCount, 0), storedPoints);
        const std::int32_t storedLevels =
            levels ? getHandleSize(levels) / static_cast<std::int32_t>(sizeof(double)) : 0;
        const std::int32_t storedEnds =
            ends ? getHandleSize(ends) / static_cast<std::int32_t>(sizeof(std::int32_t)) : 0;
        count_ = std::min({std::max(polylineCount, 0), storedLevels, storedEnds});
        points_ = pointCount_ > 0 ? handleData<Point2D>(points) : nullptr;
        levels_ = count_ > 0 ? handleData<double>(levels) : nullptr;
        ends_ = count_ > 0 ? handleData<std::int32_t>(ends) : nullptr;
    }
    std::int32_t count() const { return count_; }
    double level(std::int32_t k) const { return levels_[k]; }
    // The first and last point index of polyline k; false when they do not
    // lie in the points in that order.
    bool range(std::int32_t k, std::int32_t& first, std::int32_t& last) const {
        first = k == 0 ? 0 : endOf(k - 1) + 1;
        last = endOf(k);
        return first >= 0 && last >= first && last < pointCount_;
    }
    const Point2D& point(std::int32_t i) const { return points_[i]; }

private:
    std::int64_t endOfWide(std::int32_t k) const { return std::llabs(static_cast<std::int64_t>(ends_[k])); }
    std::int32_t endOf(std::int32_t k) const {
        const std::int64_t e = endOfWide(k);
        return e > pointCount_ ? pointCount_ : static_cast<std::int32_t>(e);
    }

    std::int32_t pointCount_ = 0;
    std::int32_t count_ = 0;
    const Point2D* points_ = nullptr;
    const double* levels_ = nullptr;
    const std::int32_t* ends_ = nullptr;
};

// The smoothing of one polyline: a spline through its points with smoothed
// tangents, rebuilt with fewer nodes within the terrain's tolerance.
class PolylineSmoother {
public:
    PolylineSmoother() {
        initItemFromDefaults(Kind::Spline, &traced_.header, false);
        initItemFromDefaults(Kind::Spline, &rebuilt_.header, false);
    }
    ~PolylineSmoother() {
        freeVertexList(&traced_);
        freeVertexList(&rebuilt_);
    }
    PolylineSmoother(const PolylineSmoother&) = delete;
    PolylineSmoother& operator=(const PolylineSmoother&) = delete;

    // The smoothed line of points first..last at z, or false when it is
    // dropped (no node left, or smaller than minExtent).
    bool smooth(const PolylineList& list, std::int32_t first, std::int32_t last, double z, double minExtent,
                ContourLine& out);

private:
    VertexListItem traced_;
    VertexListItem rebuilt_;
    ContourLineBuilder builder_;
};

bool PolylineSmoother::smooth(const PolylineList& list, std::int32_t first, std::int32_t last, double z,
                              double minExtent, ContourLine& out) {
    const std::int32_t n = last - first + 1;
    if (n < 2) return false;
    clearVertexList(&traced_);
    for (std::int32_t i = n - 2; i >= 0; --i) {
        const Point2D& a = list.point(first + i);
        const Point2D& b = list.point(first + i + 1);
        CurveNode node{};
        node.start = Point3D{a.x, a.y, z};
        node.end = Point3D{b.x, b.y, z};
        setCurveVertex(&traced_, &node, i);
    }
    removeZeroLengthNodes(traced_);
    updateSplineTangents(traced_, true);
    const double tolerance = terrainSplineStep(traced_);
    clearVertexList(&rebuilt_);
    buildSplineItem(traced_, rebuilt_, tolerance, nullptr);
    return builder_.build(rebuilt_, z, minExtent, out);
}

// Whether the range and interval give a countable number of levels.
bool levelRangeUsable(double minZ, double maxZ, double interval) {
    if (!(interval > 0.0) || !std::isfinite(interval) || !std::isfinite(minZ) || !std::isfinite(maxZ))
        return false;
    return std::fabs(maxZ - minZ) / interval <= kMaxLevels;
}

}  // namespace

void traceContoursAtLevel(ContourLevel& level, double z, double siteDiagonal, Handle points,
                          std::int32_t pointCount, std::int32_t polylineCount, Handle levels, Handle ends) {
    level.resetLinesToOne();
    const PolylineList list(points, pointCount, polylineCount, levels, ends);
    PolylineSmoother smoother;
    for (std::int32_t k = 0; k < list.count(); ++k) {
        const double lk = list.level(k);
        if (lk < z - kLevelTolerance) continue;
        if (lk > z + kLevelTolerance) break;  // the polylines are sorted by level
        std::int32_t first = 0, last = 0;
        if (!list.range(k, first, last)) continue;
        ContourLine line;
        if (smoother.smooth(list, first, last, z, kSmallestExtent * siteDiagonal, line)) level.appendLine(line);
    }
}

void calculateContours(Handle points, std::int32_t pointCount, std::int32_t polylineCount, Handle levels,
                       Handle ends) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    ContourLevel scratch;
    doc->contourSet.clear();

    double x0, y0, z0, x1, y1, z1;
    std::int32_t n1 = 0, n2 = 0;
    if (!siteExtentCorners(x0, y0, z0, x1, y1, z1) || !boundaryDerivedOutlineA(n1, n2)) return;
    const double interval = contourInterval();
    if (!levelRangeUsable(z0, z1, interval)) return;
    double first = 0.0;
    const int count = gridStepRange(z0, z1, interval, first);
    const double diagonal = std::hypot(x0 - x1, y0 - y1);

    scratch.resetToOneLine();
    inputBarClearPrompt();
    inputBarShowProgressText(kCalculatingContoursText);
    inputBarBeginProgress();
    for (int i = 0; i < count; ++i) {
        // The smoothing always runs to the end: cancel is honoured before
        // (by the finder) and after it (by the item building).
        (void)checkCancel(count, i);
        const double z = i * interval + first;
        scratch.setZ(z);
        traceContoursAtLevel(scratch, z, diagonal, points, pointCount, polylineCount, levels, ends);
        doc->contourSet.appendLevel(scratch);
    }
    inputBarEndProgress();
    inputBarClearPrompt();
    scratch.invalidate();
}

int drawContours() {
    deleteAllContours(true, false);

    double x0, y0, x1, y1, minZ, maxZ, cx0, cy0, cz0, cx1, cy1, cz1;
    std::int32_t n1 = 0, n2 = 0;
    if (!siteExtentWithElevations(x0, y0, x1, y1, minZ, maxZ) ||
        !siteExtentCorners(cx0, cy0, cz0, cx1, cy1, cz1) || !boundaryDerivedOutlineA(n1, n2)) {
        snapshotContourChanges();
        return DrawContoursResult::Done;
    }
    inputBarClearPrompt();
    inputBarShowProgressText(kDrawingContoursText);
    inputBarBeginProgress();
    const int built = computeContours(0);
    if (built) updateBoundaryStamps();
    inputBarEndProgress();
    inputBarClearPrompt();
    if (!built) return DrawContoursResult::Failed;
    snapshotContourChanges();
    return DrawContoursResult::Done;
}
