/*
 * Samples the designed surface once at every node of the site's surface grid and then serves those
 * stored heights to the pond search. Building checks the grid's size and storage, keeps the site
 * outline in open and closed form, and fails as a whole if one node has no usable height. Later
 * calls read the stored nodes, except heightAt, which samples the surface afresh. LevelTraceClient
 * wraps such a height source, passes its grid questions on, and narrows the level count to a
 * single level while collecting the traced result.
 */
#include "contours/pond_height_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/feature_heights.h"
#include "records/feature_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "geometry/kernel/polygon_boolean.h"
#include "platform/alerts.h"
#include "platform/log_stream.h"
#include "terrain/surface_height.h"
#include "contours/jittered_point_test.h"
#include "plateaus/outline_level.h"
#include "database/engine_services.h"

namespace {

constexpr int kFindingPondsText = 6015;
constexpr int kProgressRange = 1000;

void logInvalidGrid(const char* reason) {
    LogStream& log = globalLogStream();
    log.putString("PondHeightGrid: no ponds: ");
    log.putString(reason);
    log.putChar('\n');
}

// Height of node (i, j) of the surface grid of a2 x b2 nodes, stored with a
// one-node border; 1e101 outside the grid.
double surfaceGridNode(const double* grid, std::int32_t a2, std::int32_t b2, std::int32_t i, std::int32_t j) {
    if (!grid || i < 0 || j < 0 || i >= a2 || j >= b2) return PondHeightGrid::kNoHeight;
    // The border shifts both indexes by one, and j runs fastest. In a grid of 3 x 4 nodes a row
    // holds 6 values, so node (0, 0) is at index 7 and node (2, 3) at index 22.
    return grid[static_cast<std::size_t>(i + 1) * static_cast<std::size_t>(b2 + 2) +
                static_cast<std::size_t>(j + 1)];
}

// The elevation of the first live path holding the point, in table order.
bool pathHeightAt(double x, double y, double& height) {
    const int paths = pathCount();
    for (int n = 0; n < paths; ++n) {
        const PathItem* path = pathRecordAt(n);
        if (!path || path->header.state <= 0 || !path->nodes) continue;
        if (pointInPolygonXY(x, y, path->nodes, path->nodeCount) == 0) continue;
        height = pathElevationAt(x, y, n);
        return true;
    }
    return false;
}

}  // namespace

// Sources are tried in a fixed order and the first that answers wins: an outline level, then a
// path, then the features applied over a base height. With node indexes that are not negative the
// base is read straight from the surface grid; otherwise it comes from the terrain at (x, y), or
// is 0 where the terrain gives none.
double sampleDesignedHeight(double x, double y, std::int32_t i, std::int32_t j) {
    Point3D p{x, y, 0.0};
    if (outlineLevelAtPoint(p) > 0) return p.z;
    double height = 0.0;
    if (pathHeightAt(x, y, height)) return height;
    double base = 0.0;
    if (i >= 0 && j >= 0) {
        std::int32_t a2 = 0, b2 = 0;
        const Handle grid = boundaryDerivedOutlineA(a2, b2);
        base = surfaceGridNode(handleData<double>(grid), a2, b2, i, j);
    } else if (!terrainHeightAt(x, y, base)) {
        base = 0.0;
    }
    return heightFromFeaturesAt(x, y, base, nullptr, nullptr, nullptr, nullptr, nullptr, false, false, nullptr);
}

bool pointInsideSiteOutline(double x, double y, const std::vector<Point3D>& ring) {
    // The jittered test of the contour computation: a node on the boundary
    // falls to one side by the jitter, as the traced outlines do.
    return pointInOutlineJittered(x, y, ring.data(), static_cast<int>(ring.size())) != 0;
}

// ------------------------------------------------------------------ PondHeightGrid

PondHeightGrid::PondHeightGrid(bool cancellable) : cancellable_(cancellable) {
    // A build can fail after part of the nodes were sampled, so the heights are dropped and their
    // memory given back.
    if (!build()) {
        heights_.clear();
        heights_.shrink_to_fit();
    }
}

bool PondHeightGrid::build() {
    std::int32_t a2 = 0, b2 = 0;
    const Handle grid = boundaryDerivedOutlineA(a2, b2);
    double zLow = 0.0, zHigh = 0.0;
    // A missing grid or site extent ends the build without a log line; the checks after it write
    // their reason.
    if (!grid || !siteExtentCorners(x0_, y0_, zLow, x1_, y1_, zHigh)) return false;
    const std::int64_t nodes = static_cast<std::int64_t>(a2) * b2;
    if (a2 < 2 || b2 < 2) {
        logInvalidGrid("the surface grid has fewer than 2 nodes along an axis");
        return false;
    }
    if (nodes > kMaxNodes) {
        logInvalidGrid("the surface grid has more than 1,000,000 nodes");
        return false;
    }
    // The heights are stored with their border, so 3 x 4 nodes need 5 x 6 = 30 values.
    // surfaceGridNode does not check the handle's size itself and relies on this test.
    const std::int64_t stored = static_cast<std::int64_t>(a2 + 2) * (b2 + 2);
    if (getHandleSize(grid) / static_cast<std::int64_t>(sizeof(double)) < stored) {
        logInvalidGrid("the surface grid holds fewer heights than its size");
        return false;
    }
    nx_ = a2;
    ny_ = b2;
    zmin_ = kNoHeight;
    zmax_ = -kNoHeight;
    // Nodes sit on both ends of the extent, so 5 nodes over a width of 100 are 25 apart. The check
    // for at least 2 nodes above keeps the divisor from being 0.
    dx_ = (x1_ - x0_) / (nx_ - 1);
    dy_ = (y1_ - y0_) / (ny_ - 1);

    std::int32_t boundaryCount = 0;
    const Handle boundary = boundaryNodes(boundaryCount);
    const Point3D* b = handleData<Point3D>(boundary);
    outline_.assign(b, b + std::max(boundaryCount, 0));
    // The boundary may or may not repeat its first point. Both forms are brought to an open ring
    // here, and the closed copy is made from it because the jittered test walks only the edges
    // between listed points.
    if (outline_.size() > 1 && outline_.front().x == outline_.back().x &&
        outline_.front().y == outline_.back().y)
        outline_.pop_back();
    closedOutline_ = outline_;
    if (!outline_.empty()) closedOutline_.push_back(outline_.front());

    heights_.assign(static_cast<std::size_t>(nodes), 0.0);
    for (std::int32_t j = 0; j < ny_; ++j) {
        for (std::int32_t i = 0; i < nx_; ++i) {
            const double h = sampleDesignedHeight(x0_ + i * dx_, y0_ + j * dy_, i, j);
            // A height that is not finite would break the sorted levels and
            // every comparison of the searches that follow.
            if (!std::isfinite(h) || std::fabs(h) >= kNoHeight) {
                logInvalidGrid("a node of the surface has no finite height");
                return false;
            }
            heights_[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_] = h;
            zmin_ = std::min(zmin_, h);
            zmax_ = std::max(zmax_, h);
        }
    }
    // Widens the range so that the reported low and high lie beyond the sampled heights. A flat
    // surface has a range of 0 and gets kMinMargin. findGridPonds bases its dry mark on this
    // widened low value.
    const double margin = std::max(kMarginShare * (zmax_ - zmin_), kMinMargin);
    zmin_ -= margin;
    zmax_ += margin;
    return true;
}

void PondHeightGrid::beginTrace() {
    if (!valid()) return;
    inputBarShowProgressText(kFindingPondsText);
    inputBarBeginProgress();
}

bool PondHeightGrid::reportProgress(double fraction) {
    if (!valid()) return true;
    const int position = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kProgressRange);
    // checkCancel stands first so that it runs, with the new position, in runs that cannot be
    // cancelled too; there its answer is ignored. A fraction of 0.25 becomes position 250.
    return !(checkCancel(kProgressRange, position) == kPollCancel && cancellable_);
}

void PondHeightGrid::endTrace() {
    if (!valid()) return;
    inputBarEndProgress();
    inputBarClearPrompt();
}

void PondHeightGrid::gridSize(std::int32_t& nx, std::int32_t& ny) {
    nx = valid() ? nx_ : 0;
    ny = valid() ? ny_ : 0;
}

bool PondHeightGrid::extents(Point3D& low, Point3D& high) {
    if (!valid()) return false;
    low = Point3D{x0_, y0_, zmin_};
    high = Point3D{x1_, y1_, zmax_};
    return true;
}

double PondHeightGrid::nodeHeight(std::int32_t i, std::int32_t j) const {
    if (!valid() || i < 0 || j < 0 || i >= nx_ || j >= ny_) return kNoHeight;
    return heights_[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_];
}

double PondHeightGrid::gridHeight(std::int32_t i, std::int32_t j) { return nodeHeight(i, j); }

double PondHeightGrid::heightAt(double x, double y) {
    if (!valid()) return 0.0;
    return sampleDesignedHeight(x, y);
}

std::int32_t PondHeightGrid::inRange(std::int32_t i, std::int32_t j) {
    // Rejects nodes off the grid before the outline test. That test draws two new jitter values
    // per call, so a node lying exactly on the outline may get a different answer when asked
    // again.
    if (nodeHeight(i, j) >= kNoHeight) return 0;
    return pointInsideSiteOutline(x0_ + i * dx_, y0_ + j * dy_, closedOutline_) ? 1 : 0;
}

// Hands out the open ring, without a repeated first point. With no outline it returns false and
// leaves the list as it was.
bool PondHeightGrid::boundaryPolygon(PointBuffer& list) {
    if (outline_.empty()) return false;
    list.clear();
    list.reserve(static_cast<std::int32_t>(outline_.size()));
    for (const Point3D& p : outline_) list.append(p);
    return true;
}

// ------------------------------------------------------------------ LevelTraceClient

LevelTraceClient::LevelTraceClient(GridHeightSource* inner, double level, double tolerance)
    : inner_(inner), level_(level), tolerance_(tolerance) {}

void LevelTraceClient::clearLevels() { levels_.clear(); }

bool LevelTraceClient::addLevel(const ContourLevel& level) { return levels_.appendLevel(level); }

std::int32_t LevelTraceClient::countLevels(double zLow, double zHigh) {
    // Counts the level itself plus one for each side where the range reaches beyond the tolerance.
    // For level 10 and tolerance 0.1, the range 8 to 12 gives 3 and 9.95 to 12 gives 2; a range
    // that only touches 10 gives 0.
    if (!(zLow < level_ && level_ < zHigh)) return 0;
    return 1 + (zLow < level_ - tolerance_ ? 1 : 0) + (zHigh > level_ + tolerance_ ? 1 : 0);
}

void LevelTraceClient::gridSize(std::int32_t& nx, std::int32_t& ny) {
    // Without an inner source the grid is reported as 0 x 0, and the other forwarding methods
    // answer false or 0 in the same way.
    nx = ny = 0;
    if (inner_) inner_->gridSize(nx, ny);
}

bool LevelTraceClient::extents(Point3D& low, Point3D& high) { return inner_ && inner_->extents(low, high); }

double LevelTraceClient::gridHeight(std::int32_t i, std::int32_t j) {
    return inner_ ? inner_->gridHeight(i, j) : 0.0;
}

double LevelTraceClient::heightAt(double x, double y) { return inner_ ? inner_->heightAt(x, y) : 0.0; }

std::int32_t LevelTraceClient::inRange(std::int32_t i, std::int32_t j) {
    return inner_ ? inner_->inRange(i, j) : 0;
}

bool LevelTraceClient::boundaryPolygon(PointBuffer& list) { return inner_ && inner_->boundaryPolygon(list); }

// Reads only the first collected level, so clearLevels has to come before a new trace or the
// earlier level is returned again.
void LevelTraceClient::takeLevels(ContourLevel& out) const { levels_.getLevel(0, out); }
