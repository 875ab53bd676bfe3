/*
 * Stores a site boundary's outline, extent and grid sizes, and answers questions about the current
 * document's boundary. Most queries start from documentBoundary, which looks the record up again
 * on each call, so they give up quietly when there is none. Node changes do not update the extent
 * or the grid sizes: recomputeBoundaryExtent must run after them. The default boundary takes that
 * whole path, from item box to closed outline to grid sizes and widened extent.
 */
#include "database/site_boundary.h"

#include <algorithm>
#include <cmath>

#include "records/handle_arrays.h"
#include "database/window_selection.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_extents.h"
#include "terrain/region_grids.h"

// ------------------------------------------------------------------ record helpers

void initBoundaryRecord(BoundaryItem* b) {
    if (!b) return;
    b->nodeCount = 0;
    b->nodes = newHandle(0);
    b->edgeAngles = newHandle(0);
    b->edgeFlags = newHandle(0);
    b->gridAData = newHandle(0);
    b->gridBData = newHandle(0);
    b->gridCData = newHandle(0);
    // Minimum above maximum marks an extent that holds nothing yet. setSiteExtentXY later replaces
    // x and y only, so z keeps these values until something else sets it.
    b->extentMin = Point3D{1e101, 1e101, 1e101};
    b->extentMax = Point3D{-1e101, -1e101, -1e101};
}

void freeBoundaryRecord(BoundaryItem* b) {
    if (!b) return;
    disposeHandle(b->nodes);
    disposeHandle(b->edgeAngles);
    disposeHandle(b->edgeFlags);
    disposeHandle(b->gridAData);
    disposeHandle(b->gridBData);
    disposeHandle(b->gridCData);
    // With the count at zero the node, angle and flag accessors have no valid index left, so they
    // do not reach into the disposed Handles.
    b->nodeCount = 0;
}

void setBoundaryNode(BoundaryItem* b, const Point3D& node, int i) {
    if (!b || i < 0) return;
    if (i >= b->nodeCount) {
        // The three arrays share one nodeCount, so the count rises only after all of them have
        // grown. If one fails, the old count still holds for each array and the node is not
        // stored. Storing node 4 in an empty record gives five entries in each.
        if (!sizeHandleArray<Point3D>(b->nodes, i + 1) || !sizeHandleArray<double>(b->edgeAngles, i + 1) ||
            !sizeHandleArray<std::uint8_t>(b->edgeFlags, i + 1))
            return;
        b->nodeCount = i + 1;
    }
    if (Point3D* p = handleElement<Point3D>(b->nodes, i, b->nodeCount)) *p = node;
}

void getBoundaryNode(const BoundaryItem* b, Point3D& out, int i) {
    out = Point3D{};
    if (!b) return;
    if (const Point3D* p = handleElement<Point3D>(b->nodes, i, b->nodeCount)) out = *p;
}

void getBoundaryNodeAt(int N, Point3D& out, int j) {
    out = Point3D{};
    if (!currentDocument) return;
    getBoundaryNode(tableRecord<BoundaryItem>(currentDocument->boundaries, N), out, j);
}

void setBoundaryEdgeAngle(BoundaryItem* b, double angle, int i) {
    if (!b) return;
    if (double* a = handleElement<double>(b->edgeAngles, i, b->nodeCount)) *a = angle;
}

void getBoundaryEdgeAngle(const BoundaryItem* b, double& out, int i) {
    out = 0.0;
    if (!b) return;
    if (const double* a = handleElement<double>(b->edgeAngles, i, b->nodeCount)) out = *a;
}

void setBoundaryEdgeFlag(BoundaryItem* b, std::uint8_t flag, int i) {
    if (!b) return;
    if (std::uint8_t* f = handleElement<std::uint8_t>(b->edgeFlags, i, b->nodeCount)) *f = flag;
}

std::int32_t regionRecordTag(int N) {
    if (!currentDocument) return 0;
    const BoundaryItem* b = tableRecord<BoundaryItem>(currentDocument->boundaries, N);
    return b ? b->regionTag : 0;
}

void setSiteExtentXY(BoundaryItem* b, double minX, double minY, double maxX, double maxY) {
    if (!b) return;
    b->extentMin.x = minX;
    b->extentMin.y = minY;
    b->extentMax.x = maxX;
    b->extentMax.y = maxY;
}

bool siteExtentCornersOf(int N, Point3D& outMin, Point3D& outMax) {
    if (!currentDocument) return false;
    const BoundaryItem* b = tableRecord<BoundaryItem>(currentDocument->boundaries, N);
    if (!b) return false;
    outMin = b->extentMin;
    outMax = b->extentMax;
    return true;
}

// ------------------------------------------------------------------ queries

BoundaryItem* documentBoundary() {
    if (!currentDocument) return nullptr;
    // The index is asked for on every call instead of being kept, so a change of document or of
    // its boundary is picked up at once.
    return tableRecord<BoundaryItem>(currentDocument->boundaries, getBoundaryItemIndex());
}

bool siteExtent(double& minX, double& minY, double& maxX, double& maxY) {
    const BoundaryItem* b = documentBoundary();
    if (!b) return false;
    minX = b->extentMin.x;
    minY = b->extentMin.y;
    maxX = b->extentMax.x;
    maxY = b->extentMax.y;
    return true;
}

bool siteExtentCorners(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) {
    const BoundaryItem* b = documentBoundary();
    if (!b) return false;
    minX = b->extentMin.x;
    minY = b->extentMin.y;
    minZ = b->extentMin.z;
    maxX = b->extentMax.x;
    maxY = b->extentMax.y;
    maxZ = b->extentMax.z;
    return true;
}

bool siteExtentWithElevations(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                              double& maxElevation) {
    if (!siteExtent(minX, minY, maxX, maxY)) return false;
    // Reading currentDocument without a test is fine here, because siteExtent succeeds only when a
    // document exists.
    minElevation = currentDocument->minElevation;
    maxElevation = currentDocument->maxElevation;
    return true;
}

bool siteExtentWithElevationRange(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                                  double& maxElevation) {
    if (!siteExtent(minX, minY, maxX, maxY)) return false;
    // These are the model's own limits, separate fields from the minElevation and maxElevation
    // that siteExtentWithElevations reads, so the two queries can differ.
    minElevation = currentDocument->modelMinElevation;
    maxElevation = currentDocument->modelMaxElevation;
    return true;
}

bool siteExtentWithWindow(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                          double& maxElevation, double window[4]) {
    if (!siteExtentWithElevationRange(minX, minY, maxX, maxY, minElevation, maxElevation)) return false;
    for (int k = 0; k < 4; ++k) window[k] = currentDocument->worldWindow[k];
    return true;
}

bool siteExtentWithGrid(double& minX, double& minY, double& lowest, double& maxX, double& maxY,
                        double& highest) {
    // The outputs here run x, y, z for each corner, while the called query puts both elevations
    // last; the arguments are reordered to match.
    return siteExtentWithElevations(minX, minY, maxX, maxY, lowest, highest);
}

double defaultGridStep() {
    double minX, minY, maxX, maxY;
    // The finite test keeps an infinite width from becoming an infinite step. A width of 200 gives
    // 0.2 and a width of 30 gives 0.05. A still empty extent has a negative width and also ends at
    // 0.05.
    if (!siteExtent(minX, minY, maxX, maxY) || !std::isfinite(maxX - minX)) return 0.05;
    return std::max(0.05, 0.001 * (maxX - minX));
}

namespace {

// Node box over nodes 0 to nodeCount - 2 (the closing node is skipped); false
// when there is no such node.
bool nodeBox(const BoundaryItem& b, double& minX, double& minY, double& maxX, double& maxY) {
    minX = minY = 1e101;
    maxX = maxY = -1e101;
    bool any = false;
    // An outline with fewer than two nodes makes no pass and returns false. The default outline of
    // five nodes reads its four corners.
    for (int i = 0; i < b.nodeCount - 1; ++i) {
        const Point3D* p = handleElement<Point3D>(b.nodes, i, b.nodeCount);
        if (!p) break;
        minX = std::min(minX, p->x);
        minY = std::min(minY, p->y);
        maxX = std::max(maxX, p->x);
        maxY = std::max(maxY, p->y);
        any = true;
    }
    return any;
}

}  // namespace

bool siteExtentHalfMargin(double& out) {
    const BoundaryItem* b = documentBoundary();
    if (!b) return false;
    double minX, minY, maxX, maxY;
    if (!nodeBox(*b, minX, minY, maxX, maxY)) return false;
    // The left side can stand for all four because recomputeBoundaryExtent widens each side by the
    // same margin. Nodes starting at x = 0 with an extent starting at -0.5 give 0.25.
    out = 0.5 * (minX - b->extentMin.x);
    return true;
}

bool elevationStep(double& out) {
    double minX, minY, maxX, maxY, lo, hi;
    if (!siteExtentWithElevationRange(minX, minY, maxX, maxY, lo, hi)) return false;
    // A range of 80 gives 0.08; a flat model, with range 0, still gets 0.05, so the step cannot be
    // zero.
    out = std::max(0.001 * (hi - lo), 0.05);
    return true;
}

Handle boundaryNodes(std::int32_t& outCount) {
    const BoundaryItem* b = documentBoundary();
    if (!b) {
        outCount = 0;
        return nullptr;
    }
    outCount = b->nodeCount;
    // The record keeps ownership of this Handle, which freeBoundaryRecord disposes; callers must
    // not dispose it.
    return b->nodes;
}

bool pointInsideBoundary(double x, double y) {
    const BoundaryItem* b = documentBoundary();
    if (!b) return false;
    return pointInPolygonXY(x, y, b->nodes, b->nodeCount) > 0;
}

bool pointInsideBoundaryGrid(int i, int j) {
    const BoundaryItem* b = documentBoundary();
    if (!b || b->gridAColumns < 2 || b->gridARows < 2) return false;
    // Dividing by the count less one puts the first and last nodes exactly on the extent's edges,
    // which is why fewer than two nodes are refused above. With an extent from 0 to 100 and 11
    // columns the spacing is 10, so i = 3 tests x = 30. Neither i nor j is checked against the
    // counts.
    const double x = b->extentMin.x + (b->extentMax.x - b->extentMin.x) / (b->gridAColumns - 1) * i;
    const double y = b->extentMin.y + (b->extentMax.y - b->extentMin.y) / (b->gridARows - 1) * j;
    return pointInPolygonXY(x, y, b->nodes, b->nodeCount) > 0;
}

Handle boundaryDerivedOutlineA(std::int32_t& outColumns, std::int32_t& outRows) {
    const BoundaryItem* b = documentBoundary();
    outColumns = b ? b->gridAColumns : 0;
    outRows = b ? b->gridARows : 0;
    return b ? b->gridAData : nullptr;
}

Handle boundaryDerivedOutlineB(std::int32_t& outColumns, std::int32_t& outRows) {
    const BoundaryItem* b = documentBoundary();
    outColumns = b ? b->gridBColumns : 0;
    outRows = b ? b->gridBRows : 0;
    return b ? b->gridBData : nullptr;
}

Handle boundaryDerivedOutlineC(std::int32_t& outColumns, std::int32_t& outRows) {
    const BoundaryItem* b = documentBoundary();
    outColumns = b ? b->gridCColumns : 0;
    outRows = b ? b->gridCRows : 0;
    return b ? b->gridCData : nullptr;
}

Handle terrainHeightGrid(std::int32_t& outColumns, std::int32_t& outRows) {
    const Handle grid = boundaryDerivedOutlineB(outColumns, outRows);
    // The counts are widened to 64 bits before adding and multiplying so that large ones cannot
    // overflow. A grid of 3 by 4 nodes needs 5 * 6 = 30 values. The size check matters because
    // recomputeBoundaryExtent can change the counts without resizing the buffer.
    const std::int64_t values = (static_cast<std::int64_t>(outColumns) + 2) *
                                (static_cast<std::int64_t>(outRows) + 2);
    if (grid && outColumns >= 2 && outRows >= 2 &&
        getHandleSize(grid) / static_cast<std::int64_t>(sizeof(double)) >= values)
        return grid;
    // The counts were already filled in by the call above and must be cleared to match the null
    // result.
    outColumns = 0;
    outRows = 0;
    return nullptr;
}

// ------------------------------------------------------------------ creation

void gridDimsForBox(int n, double minX, double minY, double maxX, double maxY, std::int32_t& columns,
                    std::int32_t& rows) {
    columns = n;
    rows = n;
    const double w = maxX - minX;
    const double h = maxY - minY;
    const double longSide = std::max(w, h);
    // Leaves n on both sides and keeps the divisions below from meeting a zero size or count. The
    // negated comparison also catches a longest side that is not a number.
    if (!(longSide > 0.0) || n <= 0 || w == h) return;
    const double shortSide = std::min(w, h);
    // A box of 200 by 50 with n = 100 has cells of 2, so the short side gets 50 / 2 + 0.5 = 25.5,
    // cut to 25.
    double count = shortSide / (longSide / n) + 0.5;
    // Converting a double too large for the integer type is undefined, so such a value, or one
    // that is not a number, is replaced by n first.
    if (!(count < 2147483647.0)) count = n;
    std::int32_t shortCount = static_cast<std::int32_t>(count);
    if (shortCount < 2) shortCount = 2;
    if (w > h)
        rows = shortCount;
    else
        columns = shortCount;
}

void setGridDimsA(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY) {
    if (b) gridDimsForBox(n, minX, minY, maxX, maxY, b->gridAColumns, b->gridARows);
}

void setGridDimsB(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY) {
    if (b) gridDimsForBox(n, minX, minY, maxX, maxY, b->gridBColumns, b->gridBRows);
}

void setGridDimsC(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY) {
    if (b) gridDimsForBox(n, minX, minY, maxX, maxY, b->gridCColumns, b->gridCRows);
}

void recomputeBoundaryExtent(BoundaryItem* b) {
    if (!b) return;
    double minX, minY, maxX, maxY;
    if (!nodeBox(*b, minX, minY, maxX, maxY)) return;
    // The larger of the two present counts serves as n, so the resolution survives repeated calls
    // and moves to the other side when the box turns from wide to tall. Counts must be set
    // beforehand: a grid with both at zero stays at zero.
    setGridDimsA(b, std::max(b->gridAColumns, b->gridARows), minX, minY, maxX, maxY);
    setGridDimsB(b, std::max(b->gridBColumns, b->gridBRows), minX, minY, maxX, maxY);
    setGridDimsC(b, std::max(b->gridCColumns, b->gridCRows), minX, minY, maxX, maxY);
    const double w = maxX - minX;
    const double h = maxY - minY;
    // A grid without nodes gives no margin rather than a division by zero.
    double m = 0.0;
    // Uses the grid B counts just set, so this must follow setGridDimsB. A node box of 200 by 50
    // with 100 columns has cells of 2 and gets a margin of 0.1 on every side. A square box takes
    // the second branch, where both counts are equal anyway.
    if (w > h) {
        if (b->gridBColumns > 0) m = 0.05 * (w / b->gridBColumns);
    } else {
        if (b->gridBRows > 0) m = 0.05 * (h / b->gridBRows);
    }
    setSiteExtentXY(b, minX - m, minY - m, maxX + m, maxY + m);
}

void defaultBoundaryFromBox(BoundaryItem* b, bool hasBox, double minX, double minY, double maxX, double maxY) {
    if (!b) return;
    // The default boundary record's own item box is its stored extent.
    double dMinX = 0.0, dMinY = 0.0, dMaxX = 100.0, dMaxY = 100.0;
    if (currentDocument) {
        const BoundaryItem& d = currentDocument->defaultBoundary;
        dMinX = d.extentMin.x;
        dMinY = d.extentMin.y;
        dMaxX = d.extentMax.x;
        dMaxY = d.extentMax.y;
    }
    if (hasBox) {
        double w = maxX - minX;
        double h = maxY - minY;
        // One side with size is enough: items on a straight horizontal or vertical line come here
        // and are widened, and only a box that is practically a point goes to the other branch.
        if (w > 1e-8 || h > 1e-8) {
            // A box 2 wide and 100 tall becomes 10 wide about its own centre line.
            if (w < 0.1 * h) {
                const double cx = 0.5 * (minX + maxX);
                minX = cx - 0.05 * h;
                maxX = cx + 0.05 * h;
            } else if (h < 0.1 * w) {
                const double cy = 0.5 * (minY + maxY);
                minY = cy - 0.05 * w;
                maxY = cy + 0.05 * w;
            }
            // Measured again because one side may just have been widened. The 10 by 100 box gets
            // min(0.5, 5) = 0.5 on each side and ends as 11 by 101.
            w = maxX - minX;
            h = maxY - minY;
            const double m = std::min(0.05 * w, 0.05 * h);
            minX -= m;
            minY -= m;
            maxX += m;
            maxY += m;
        } else {
            const double hw = 0.5 * (dMaxX - dMinX);
            const double hh = 0.5 * (dMaxY - dMinY);
            minX -= hw;
            maxX += hw;
            minY -= hh;
            maxY += hh;
        }
    } else {
        minX = dMinX;
        minY = dMinY;
        maxX = dMaxX;
        maxY = dMaxY;
    }
    // The fifth corner repeats the first to close the outline; nodeBox leaves out the last node,
    // so all four corners still count.
    const Point3D outline[5] = {
        {minX, minY, 0.0}, {maxX, minY, 0.0}, {maxX, maxY, 0.0}, {minX, maxY, 0.0}, {minX, minY, 0.0}};
    // setBoundaryNode only ever grows the arrays, so b should arrive with no more than five nodes;
    // further ones would stay in the outline.
    for (int i = 0; i < 5; ++i) setBoundaryNode(b, outline[i], i);
    recomputeBoundaryExtent(b);
}

void createDefaultBoundary(BoundaryItem* b, const ItemHeader* extra) {
    if (!b) return;
    Point3D lo{1e101, 1e101, 1e101};
    Point3D hi{-1e101, -1e101, -1e101};
    bool hasBox = getItemsExtent(lo, hi, 2, 3, 0) >= 1;
    if (!hasBox) {
        // Starts again from an empty box, whatever the failed call left in the corners, so that
        // the merge with the extra item takes that item's box alone.
        lo = Point3D{1e101, 1e101, 1e101};
        hi = Point3D{-1e101, -1e101, -1e101};
    }
    if (extra) {
        Point3D eMin, eMax;
        GetItemBox(extra, eMin, eMax);
        // An inverted box means the item has no extent and is passed over. Equal corners are
        // accepted, so a single point counts as a box.
        if (eMin.x <= eMax.x && eMin.y <= eMax.y) {
            lo.x = std::min(lo.x, eMin.x);
            lo.y = std::min(lo.y, eMin.y);
            hi.x = std::max(hi.x, eMax.x);
            hi.y = std::max(hi.y, eMax.y);
            hasBox = true;
        }
    }
    defaultBoundaryFromBox(b, hasBox, lo.x, lo.y, hi.x, hi.y);
}

// Without a document the result is 0, which a caller cannot tell from a stored 0.
std::int32_t getSiteModelMode() { return currentDocument ? currentDocument->siteModelMode : 0; }

void setSiteModelMode(std::int32_t v) {
    if (currentDocument) currentDocument->siteModelMode = v;
}
