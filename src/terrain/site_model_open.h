// Opening and closing the site model, its coincidence tolerance, and the
// progress state that the model builders and the terrain-model writer step
// through.
//
// open3DModel empties and sizes the store (site_model.h) and the working
// lists of the face builders for the current document; close3DModel
// releases all of it.  Every caller closes the model before it opens it
// again; a second open of a model still open closes it first, so nothing
// leaks.
#pragma once

#include <cstdint>

#include "terrain/grid_cells.h"
#include "terrain/site_model.h"

// Most cells of the site's height grid the model is built over.
inline constexpr std::int64_t kMaxModelGridCells = 3000000;

// Empties and sizes the model; mode 2 also sets up the progress for the 3D
// export.  False (nothing opened, a message shown) when the site's height
// grid has more than kMaxModelGridCells cells.
bool open3DModel(int mode);
// Releases everything open3DModel made, but for the store's vertex and edge
// records, which the next open3DModel reuses and releaseModelRecords frees
// (when the document closes); returns 0.
int close3DModel(int unused = 0);
bool site3DModelOpen();
// Work space that a reader of the model keeps sized by it while it is open
// (a writer's numbering of its records) is released by `release` when the
// model closes.  Each function is called once per close however often it
// was added.
void releaseWithModel(void (*release)());

// Tolerance for a site extent: 1e-6 when a coordinate is 100,000 or more in
// absolute value, 1e-8 when all are below 1000, else 1e-7; 1e-8 without an
// extent.
double toleranceForExtent(bool haveExtent, double xmin, double ymin, double xmax, double ymax);
// Sets modelTolerance from the current document's site extent.
void setModelTolerance();

// The progress state shared by the model builders and the terrain-model
// writer: total, done, the two step sizes and a step counter.
struct ModelProgress {
    std::int32_t total = 0;
    std::int32_t done = 0;
    std::int32_t stepA = 1;
    std::int32_t stepB = 1;
    std::int32_t counter = 0;
};
ModelProgress& modelProgress();

// What the progress totals count.
struct ModelProgressCounts {
    std::int32_t nx = 0;  // nodes of the site's height grid along x and y
    std::int32_t ny = 0;
    std::int32_t paths = 0;
    std::int32_t contourLines = 0;
    std::int32_t points = 0;
    std::int32_t plateauRecords = 0;
    std::int32_t roads = 0;
};
// The progress after setup: mode 0 totals 1, or with countFeatures the
// cells, twice the paths and contour lines, the points, plateau records and
// roads and 1069; mode 2 the cells, twice the paths, the plateau records,
// roads and 6002; other modes keep `previous`'s total and done.  The steps
// are total / 140 and a quarter of that above 140, else 1.
ModelProgress modelProgressFor(int mode, bool countFeatures, const ModelProgressCounts& counts,
                               const ModelProgress& previous);
// Sets the progress from the current document; nothing without a height grid.
void setupModelProgress(int mode, bool countFeatures);
// One step of add3DHiddenLine: counts the step and polls for cancel at every
// stepA-th; false when the user cancelled.
bool modelProgressTick();
// One step of the model builders: done and the counter go up; the poll runs
// when done is a multiple of stepA or the counter one of stepB; false when
// the user cancelled.
bool modelProgressStep();

// Edge estimate for the current document: half the live contour nodes
// rounded down to a multiple of 100, at least 100.
std::int32_t estimateModelEdgeCount();
std::int32_t edgeEstimateForNodes(std::int64_t contourNodes);

// ------------------------------------------------------------------ builder lists

// The per-feature and per-row lists the model was opened with.
struct ModelFeatureLists {
    int paths = 0;
    int roads = 0;
    int plateauRecords = 0;
    int rows = 0;  // rows of cells: ny - 1 of the height grid, 0 without one
};
const ModelFeatureLists& modelFeatureLists();

IntList boundaryOutlineEdges();
IntList pathOutlineEdges(int i);
IntList roadOutlineEdges(int i);
IntList plateauOutlineEdges(int i);
IntList pathCellEdges(int i);
IntList roadCellEdges(int i);
IntList plateauCellEdges(int i);
IntList sideEdgeList(int row);
HandleList sideVertexList(int row);
IntList cellEdgeList();
IntList frontList();
IntList walkList();
IntList faceLoopList();
GridCell& cellEntries();
Point3D* cellCorners();
