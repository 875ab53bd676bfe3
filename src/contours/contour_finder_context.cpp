/*
 * Adapts the current document to a contour tracer: it supplies levels, grid heights and known
 * points, and takes finished levels back into the document's contour set. The document is picked
 * up once at construction, and most calls that use it do nothing or return a default when there is
 * none. Known points are read through a cursor, so resetKnownPoints must come before the
 * nextKnownPoint loop.
 */
#include "contours/contour_finder_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "contours/contour_finder.h"
#include "database/operation_serials.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"

namespace {

constexpr int kFindingContoursText = 6011;
constexpr int kProgressRange = 1000;

}  // namespace

ContourFinderContext::ContourFinderContext() : doc_(currentDocument) {}

void ContourFinderContext::beginTrace() {
    inputBarShowProgressText(kFindingContoursText);
    inputBarBeginProgress();
}

// A fraction of 0.25 is shown as 250 of 1000, and values outside 0 to 1 are clamped. False means
// stop, which needs both a cancel from the user and a document that allows it.
bool ContourFinderContext::reportProgress(double& fraction) {
    const double at = std::clamp(fraction, 0.0, 1.0) * kProgressRange;
    const bool cancel = checkCancel(kProgressRange, static_cast<int>(std::trunc(at))) == kPollCancel;
    return !(cancel && doc_ && doc_->contourFindCancelAllowed);
}

void ContourFinderContext::endTrace() {
    inputBarEndProgress();
    inputBarClearPrompt();
}

void ContourFinderContext::clearLevels() {
    if (!doc_) return;
    // Must run before the clear, while the set still holds the levels to keep.
    keepContourLevelsForUndo(*doc_);
    doc_->contourSet.clear();
}

bool ContourFinderContext::addLevel(const ContourLevel& level) {
    if (doc_) doc_->contourSet.appendLevel(level);
    return true;
}

double ContourFinderContext::interval() { return contourInterval(); }

// Rounds the lowest height up to a multiple of the interval: low 3.1 with interval 2 gives 4.
// Without extents or a positive interval it gives 0.
double ContourFinderContext::firstLevel() {
    Point3D low, high;
    const double step = interval();
    if (!extents(low, high) || !(step > 0.0)) return 0.0;
    return std::ceil(low.z / step) * step;
}

std::int32_t ContourFinderContext::countLevels(double zLow, double zHigh) {
    const double step = interval();
    if (!(step > 0.0) || !std::isfinite(step)) return 0;
    const double first = std::ceil(zLow / step) * step;
    const double last = std::floor(zHigh / step) * step;
    // Low 4.2 and high 5.8 with interval 2 give first 6 and last 4, so no level fits. The negated
    // test also catches NaN heights.
    if (!(last >= first)) return 0;
    // A count beyond what an int holds is reported as the largest one: the
    // tracer refuses it either way.
    const double n = std::floor((last - first) / step) + 1.0;
    return n >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(n);
}

// The points are collected on the first call only; later calls just rewind, so terrain changes
// after that are not seen by this context.
void ContourFinderContext::resetKnownPoints() {
    if (!listFilled_ && doc_ && doc_->terrain) doc_->terrain->collectContourPoints(knownPoints_);
    listFilled_ = true;
    position_ = 0;
}

bool ContourFinderContext::nextKnownPoint(std::uint8_t& hasDirection, std::uint8_t& isFixed, Point3D& point,
                                          Point2D& direction) {
    if (position_ < 0 || position_ >= static_cast<std::int32_t>(knownPoints_.size())) return false;
    const ContourPointRecord& r = knownPoints_[static_cast<std::size_t>(position_++)];
    hasDirection = r.hasDirection != 0 ? 1 : 0;
    isFixed = r.fixed != 0 ? 1 : 0;
    point = r.point;
    direction = Point2D{r.value[0], r.value[1]};
    return true;
}

void ContourFinderContext::gridSize(std::int32_t& nx, std::int32_t& ny) {
    nx = ny = 0;
    boundaryDerivedOutlineA(nx, ny);
}

bool ContourFinderContext::extents(Point3D& low, Point3D& high) {
    return siteExtentCorners(low.x, low.y, low.z, high.x, high.y, high.z);
}

double ContourFinderContext::gridHeight(std::int32_t i, std::int32_t j) {
    std::int32_t a2 = 0, b2 = 0;
    Handle grid = boundaryDerivedOutlineA(a2, b2);
    const std::int64_t index = gridNodeIndex(i, j, b2);
    // Indices are zero-based and exclude the frame. The byte check keeps a grid smaller than its
    // stated size from being read past its end; NaN marks no height.
    if (!grid || i < 0 || j < 0 || i >= a2 || j >= b2 ||
        (index + 1) * static_cast<std::int64_t>(sizeof(double)) > getHandleSize(grid))
        return std::numeric_limits<double>::quiet_NaN();
    return handleData<double>(grid)[index];
}

double ContourFinderContext::heightAt(double x, double y) {
    return doc_ && doc_->terrain ? doc_->terrain->heightAt(x, y) : 0.0;
}

std::int32_t ContourFinderContext::inRange(std::int32_t i, std::int32_t j) {
    std::int32_t a2 = 0, b2 = 0;
    boundaryDerivedOutlineA(a2, b2);
    return i >= 0 && i < a2 && j >= 0 && j < b2 ? 1 : 0;
}
