/*
 * Samples terrain heights into three bordered grids of a boundary record and replaces boundary
 * records whose settings change. The grid fills share one route: resizeRegionGrid fixes the node
 * counts and block size, then sampleGrid writes the heights, row by row. The height range is reset
 * before the surface grid, widened by that grid and the 3D-view grid, and left alone by the third.
 * The settings dialogs work on a copy of the site boundary, which is inserted only after its
 * refill succeeds, so a cancel leaves the stored record as it was.
 */
#include "terrain/region_grids.h"
#include "database/item_index.h"

#include <cmath>
#include <cstdint>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/record_copies.h"
#include "database/site_boundary.h"
#include "terrain/build_progress.h"
#include "terrain/surface_height.h"
#include "terrain/surface_items.h"
#include "database/engine_services.h"

namespace {

constexpr int kPhase1Text = 6001;
constexpr int kPhase2Text = 6002;
// The largest block a Handle can hold, in doubles.
constexpr std::int64_t kMaxGridValues = (INT32_MAX - 64) / static_cast<std::int64_t>(sizeof(double));

// A point for which the terrain model gives no height counts as 0, so an inner node there enters
// the height range as 0 too.
double terrainHeightOrZero(double x, double y) {
    double h = 0.0;
    return terrainHeightAt(x, y, h) ? h : 0.0;
}

// The sampling of one grid: rows i from -1 to R along x, each polled for
// cancel through `poll` (which answers false on a cancel); inner nodes
// lower zmin and raise zmax when `range` is set. False when cancelled.
template <class Poll>
bool sampleGrid(Handle grid, std::int32_t nx, std::int32_t ny, const Point3D& low, const Point3D& high,
                BoundaryItem* range, Poll poll) {
    double* v = handleData<double>(grid);
    // Both counts must be at least 2 or this divides by zero; resizeRegionGrid guarantees that, so
    // it has to run first. With x from 0 to 100 and nx = 5 the step is 25, and the rows run from
    // -25 to 125 including the border.
    const double stepX = (high.x - low.x) / (nx - 1);
    const double stepY = (high.y - low.y) / (ny - 1);
    for (int i = -1; i <= nx; ++i) {
        const double x = low.x + stepX * i;
        for (int j = -1; j <= ny; ++j) {
            const double z = terrainHeightOrZero(x, low.y + stepY * j);
            // Rows are ny + 2 values apart: with ny = 3, node (-1, -1) is at index 0 and node (0,
            // 0) at 1 * 5 + 1 = 6.
            v[(i + 1) * (ny + 2) + (j + 1)] = z;
            if (!range || i < 0 || i >= nx || j < 0 || j >= ny) continue;
            // Two separate tests, not an else: the range may start inverted (1e101 and -1e101),
            // and then the first inner node has to set both ends.
            if (z < range->extentMin.z) range->extentMin.z = z;
            if (z > range->extentMax.z) range->extentMax.z = z;
        }
        // Polled after a full row, so a cancel leaves the later rows unwritten and the range
        // covering only part of the grid.
        if (!poll(i)) return false;
    }
    return true;
}

void fillWith(Handle& grid, std::int32_t& nx, std::int32_t& ny, double value) {
    if (!resizeRegionGrid(grid, nx, ny)) return;
    double* v = handleData<double>(grid);
    // The border nodes get the value as well. The int sum nx + 2 cannot overflow here, because
    // resizeRegionGrid has already limited the size.
    const std::int64_t n = static_cast<std::int64_t>(nx + 2) * (ny + 2);
    for (std::int64_t k = 0; k < n; ++k) v[k] = value;
}

void copyGrid(Handle& target, const Handle source) {
    // The target's block is released before the source is read, so the two must not be the same
    // block. The target ends up owning a block of its own.
    if (target) disposeHandle(target);
    const std::int32_t bytes = getHandleSize(source);
    target = newHandle(bytes);
    if (bytes > 0) std::copy_n(handleData<char>(source), bytes, handleData<char>(target));
}

// Progress of a fill over rows -1..R, with the cancel honoured only while
// the document's flag allows it.
bool rowProgress(int i, std::int32_t nx, const std::uint8_t* cancelAllowed) {
    // Row -1 reports 0 and row nx reports 1; with nx = 9, row 4 gives 5 / 10 = 0.5.
    const bool goOn = reportProgress((i + 1.0) / (nx + 1.0));
    // The flag is read through its pointer at the moment of a cancel, so a change during the fill
    // takes effect. Without a flag the fill cannot be cancelled.
    return goOn || !cancelAllowed || *cancelAllowed == 0;
}

void beginProgressText(int text) {
    inputBarClearPrompt();
    inputBarShowProgressText(text);
    inputBarBeginProgress();
}

void endProgressText() {
    inputBarEndProgress();
    inputBarClearPrompt();
}

}  // namespace

bool resizeRegionGrid(Handle& grid, std::int32_t& nodesAlongX, std::int32_t& nodesAlongY) {
    if (nodesAlongX < 2) nodesAlongX = 2;
    if (nodesAlongY < 2) nodesAlongY = 2;
    // Computed in 64 bits so that large counts cannot wrap before the limit is tested; once past
    // it, the byte count fits 32 bits. The raised counts reach the caller even when the size is
    // refused.
    const std::int64_t values = (static_cast<std::int64_t>(nodesAlongX) + 2) *
                                (static_cast<std::int64_t>(nodesAlongY) + 2);
    if (values > kMaxGridValues) return false;
    const auto bytes = static_cast<std::int32_t>(values * static_cast<std::int64_t>(sizeof(double)));
    if (!grid)
        grid = newHandle(bytes);
    else
        setHandleSize(grid, bytes);
    return true;
}

int getBoundaryItemIndex() {
    DocumentRecord* doc = currentDocument;
    // An index beyond the table is treated like no boundary, so callers may use any result of 0 or
    // more directly.
    if (!doc || doc->boundaryIndex < 0 || doc->boundaryIndex >= doc->boundaries.count) return -1;
    return doc->boundaryIndex;
}

double heightInSurfaceRegion(double x, double y, int region) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0.0;
    // The region only decides whether there is an answer; the height comes from the same terrain
    // model for every valid region.
    const int index = region == kSiteRegion ? getBoundaryItemIndex() : region;
    if (index < 0 || index >= doc->boundaries.count) return 0.0;
    return terrainHeightOrZero(x, y);
}

void updateBoundaryStamps() {
    if (BoundaryItem* b = documentBoundaryRecord())
        storeSurfaceCounts(*b, countSurfacePoints(), countSurfaceContours());
}

void fillThirdGrid(BoundaryItem* B) {
    if (!B || !resizeRegionGrid(B->gridCData, B->gridCColumns, B->gridCRows)) return;
    // The poll never refuses, so the result needs no check.
    sampleGrid(B->gridCData, B->gridCColumns, B->gridCRows, B->extentMin, B->extentMax, nullptr,
               [](int) { return true; });
}

int gridPhase2(BoundaryItem* B) {
    if (!B || !resizeRegionGrid(B->gridBData, B->gridBColumns, B->gridBRows)) return 2;
    DocumentRecord* doc = currentDocument;
    beginProgressText(kPhase2Text);
    const std::int32_t nx = B->gridBColumns;
    const std::uint8_t* allowed = doc ? &doc->viewGridCancel : nullptr;
    // Passing B as the range widens the existing zmin and zmax without resetting them, so heights
    // found by the surface grid stay covered.
    const bool done = sampleGrid(B->gridBData, nx, B->gridBRows, B->extentMin, B->extentMax, B,
                                 [&](int i) { return rowProgress(i, nx, allowed); });
    endProgressText();
    if (doc) doc->views3DRebuild = 1;
    return done ? 1 : 2;
}

int gridFillRegion(int& result, BoundaryItem* B, int index, int method) {
    result = 1;
    DocumentRecord* doc = currentDocument;
    if (!B || !doc) return 1;
    // An inverted range, so that any sampled height replaces both ends. B must be a separate
    // record from the source, whose own range is still needed below.
    B->extentMin.z = 1e101;
    B->extentMax.z = -1e101;
    const BoundaryItem* source = tableRecord<BoundaryItem>(doc->boundaries, index);
    if (method != 4 && source) storeSurfaceCounts(*B, surfacePointCount(*source), surfaceContourCount(*source));
    if (!resizeRegionGrid(B->gridAData, B->gridAColumns, B->gridARows)) {
        result = 2;
        return 1;
    }

    if (!source || source->extentMin.z == source->extentMax.z) {
        // A flat surface (or none) needs no sampling.
        const double v = source ? source->extentMin.z : 0.0;
        fillWith(B->gridAData, B->gridAColumns, B->gridARows, v);
        fillWith(B->gridBData, B->gridBColumns, B->gridBRows, v);
        fillWith(B->gridCData, B->gridCColumns, B->gridCRows, v);
        // Replaces the inverted range set at the start, since no sampling has filled it in.
        B->extentMin.z = B->extentMax.z = v;
        return 1;
    }

    beginProgressText(kPhase1Text);
    const std::int32_t nx = B->gridAColumns;
    const bool done = sampleGrid(B->gridAData, nx, B->gridARows, B->extentMin, B->extentMax, B,
                                 [&](int i) { return rowProgress(i, nx, &doc->surfaceCancel); });
    endProgressText();
    if (!done) {
        result = 2;
        return 1;
    }
    if (method == GridFill::CopyOtherGrids) {
        // Only the blocks are copied, not the node counts, so B must already hold the source's
        // counts for these two grids.
        copyGrid(B->gridBData, source->gridBData);
        copyGrid(B->gridCData, source->gridCData);
    } else if (method == GridFill::FillOtherGrids) {
        // The third grid is sampled only after the 3D-view grid is complete; a cancel there makes
        // the whole fill report 2.
        if (gridPhase2(B) == 1)
            fillThirdGrid(B);
        else
            result = 2;
    }
    return 1;
}

int recomputeSurfaceGrid(BoundaryItem* B, double from, double to) {
    DocumentRecord* doc = currentDocument;
    if (!B || !doc) return 2;
    B->extentMin.z = 1e101;
    B->extentMax.z = -1e101;
    if (!resizeRegionGrid(B->gridAData, B->gridAColumns, B->gridARows)) return 2;
    const std::int32_t nx = B->gridAColumns;
    const bool done = sampleGrid(B->gridAData, nx, B->gridARows, B->extentMin, B->extentMax, B, [&](int i) {
        // The bar moves one share per row, border rows included: from 0.2 to 0.7 with nx = 8, row
        // -1 reports 0.25 and row 8 reports 0.7.
        const bool goOn = reportProgress(from + (to - from) / (nx + 2.0) * (i + 2.0));
        return goOn || !doc->surfaceCancel;
    });
    // No bar is begun in this function; the current one is ended before gridPhase2 begins its own.
    endProgressText();
    if (!done) return 2;
    const int r = gridPhase2(B);
    if (r == 1) fillThirdGrid(B);
    return r;
}

// ---- the settings dialogs ----------------------------------------------------------------------

namespace {

// A copy of the site boundary (or a record from the kind-30 defaults); the
// caller releases it.
bool copySiteBoundary(BoundaryItem& copy) {
    const int index = getBoundaryItemIndex();
    if (index < 0) {
        // The copy is filled in this case too, so the caller can release it whatever the answer.
        initItemFromDefaults(Kind::SiteBoundary, &copy.header, false);
        return false;
    }
    copyItemRecord(&copy.header, &tableRecord<BoundaryItem>(currentDocument->boundaries, index)->header);
    return true;
}

// Inserts the copy as the new site boundary; false when that failed.
bool insertAsBoundary(BoundaryItem& copy, bool carryMarks) {
    assignItemId(&copy.header);
    long flag = 1;
    const long at = DBaseInsert(&copy.header, flag);
    // Failure shows either as a negative index or as the flag set to 2.
    if (at < 0 || flag == 2) return false;
    if (carryMarks) {
        if (BoundaryItem* stored = tableRecord<BoundaryItem>(currentDocument->boundaries, static_cast<int>(at)))
            stored->ext = copy.ext;
    }
    return true;
}

}  // namespace

namespace {

// The steps both settings dialogs share: the boundary copy gets the new size
// and its grids (`refill`, false on a cancel), replaces the boundary, and
// the size becomes the default for new boundaries.
template <class Refill>
int applyMeshLines(int meshLines, std::int32_t BoundaryItem::*columns, std::int32_t BoundaryItem::*rows,
                   bool carryMarks, Refill refill) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 2;
    BoundaryItem B;
    bool ok = true;
    // Without a site boundary there is nothing to refill, and only the default below changes.
    if (copySiteBoundary(B)) {
        // The member pointers select which grid's counts are set; they must be in place before
        // refill sizes the block from them.
        gridDimsForBox(meshLines, B.extentMin.x, B.extentMin.y, B.extentMax.x, B.extentMax.y, B.*columns,
                       B.*rows);
        ok = refill(B) && insertAsBoundary(B, carryMarks);
    }
    // The default keeps the requested line count in both words, not the counts worked out for this
    // box.
    if (ok) doc->defaultBoundary.*columns = doc->defaultBoundary.*rows = meshLines;
    freeBoundaryRecord(&B);
    return ok ? 1 : 2;
}

}  // namespace

int applySurfaceSettings(int meshLines) {
    return applyMeshLines(meshLines, &BoundaryItem::gridAColumns, &BoundaryItem::gridARows, true,
                          [](BoundaryItem& B) {
                              int result = 1;
                              // The return value is 1 on every path, so success has to be read
                              // from result. The index still names the old record, because the
                              // copy is inserted later.
                              gridFillRegion(result, &B, getBoundaryItemIndex(), GridFill::CopyOtherGrids);
                              return result == 1;
                          });
}

int apply3DViewSettings(int meshLines) {
    return applyMeshLines(meshLines, &BoundaryItem::gridBColumns, &BoundaryItem::gridBRows, false,
                          [](BoundaryItem& B) { return gridPhase2(&B) == 1; });
}

namespace {

bool differsFrom(const PropertyBlock& p, const RegionSettings& s) {
    return (s.apply[0] == 1 && std::fabs(p.penWidth - s.penWidth) > 1e-8) ||
           (s.apply[1] == 1 && p.layerId != s.layerId) || (s.apply[2] == 1 && p.colour != s.pen) ||
           (s.apply[3] == 1 && p.lineStyle != s.lineStyle) || (s.apply[4] == 1 && p.flags != s.flags);
}

}  // namespace

void updateSelectedRegions(const RegionSettings& s) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const std::int32_t serial = doc->currentSerial;
    const int n = doc->boundaries.count;
    // The first pass marks records with state -2 and the second inserts their copies. The count is
    // taken once beforehand, so the second pass does not run on to records added past it.
    for (int i = 0; i < n; ++i) {
        BoundaryItem* b = tableRecord<BoundaryItem>(doc->boundaries, i);
        if (!b || b->header.state != 2 || isLayerLocked(b->props.layerId) || !differsFrom(b->props, s))
            continue;
        stampRecordSerial(b->header, serial);
        drawItemHighlight(Kind::SiteBoundary, i);
        redrawItem(Kind::SiteBoundary, i, 0, 0.05);
        b->header.state = -2;
        noteItemTablesChanged();
    }
    for (int i = 0; i < n; ++i) {
        BoundaryItem* b = tableRecord<BoundaryItem>(doc->boundaries, i);
        // The serial keeps out records left in state -2 by an earlier operation.
        if (!b || b->header.state != -2 || b->header.serial != serial) continue;
        BoundaryItem copy;
        copyItemRecord(&copy.header, &b->header);
        copy.header.state = 2;
        if (s.apply[0] == 1) copy.props.penWidth = s.penWidth;
        if (s.apply[1] == 1) copy.props.layerId = s.layerId;
        if (s.apply[3] == 1) copy.props.lineStyle = s.lineStyle;
        if (s.apply[2] == 1) {
            copy.props.colour = s.pen;
            // Clears 0x40 and sets 0x80, keeping the other bits: 0x41 becomes 0x81.
            copy.props.flags = (copy.props.flags & ~0x40u) | 0x80u;
            doc->views3DRebuild = 1;
        }
        assignItemId(&copy.header);
        const long at = insertItem(&copy.header);
        freeBoundaryRecord(&copy);
        if (at < 0) continue;
        redrawItem(Kind::SiteBoundary, static_cast<int>(at), 1, 0.05);
        drawItemHighlight(Kind::SiteBoundary, static_cast<int>(at));
    }
}
