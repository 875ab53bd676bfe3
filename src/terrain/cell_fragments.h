// Cutting one cell of the site boundary's height grid into pieces: the
// terrain inside the site and each feature's share of the cell, as vertices
// and edges of the site model.  The earth balance collects the cell's
// entries (collectCellEntries into cellEntries(), corners into
// cellCorners()) and then calls buildCellFaces; cell_closing.h closes the
// pieces into loops.
//
// A piece is walked with the feature on its right: along the feature's
// outline while the outline runs inside the cell, then clockwise along the
// cell border (C0 -> C1 -> C2 -> C3) while the border runs inside the
// feature.  Vertices at one plan position are shared with the cell's own
// vertices, the left neighbour (sideVertexList of the row) and the cell
// below.
#pragma once

#include <utility>

#include "platform/value_records.h"
#include "terrain/site_model.h"

// Border codes of a point of the current cell: a corner gives the codes of
// its two sides (C0 (3, 0), C1 (0, 1), C2 (1, 2), C3 (2, 3)), a point on
// side k gives (k, k), any other point (4, 4).
std::pair<int, int> classifyCellPoint(const Point3D& p);

// Whether two points lie on one side of the current cell.
bool onCommonCellSide(const Point3D& a, const Point3D& b);

// Whether a cell that the site boundary neither crosses nor enters (corners
// in polygon order) lies in the site.
bool clearCellInSite(const Point3D corners[4]);
// A cell of the volume run that takes no pieces (clearCellCorners): it
// makes no vertices or edges, so it leaves its neighbours nothing to share.
void skipClearCell(int row);

// The first vertex of the list at (x, y) within modelTolerance in plan; 0.
Site3DHandle findVertexAtXY(HandleList list, double x, double y);
// The vertex at (x, y) among the cell's vertices, the left neighbour's
// side vertices of `row` and the vertices of the cell below; 0 when none.
Site3DHandle findSharedVertex(double x, double y, int row);
// The first edge between the two vertices (either direction) in the list.
Site3DHandle findEdgeBetween(IntList list, Site3DHandle a, Site3DHandle b);

// Replaces the terrain edge of cellEdgeList on which the vertex lies (ends
// excluded) by two edges through it, taking the halves that this cell or its
// neighbours of `row` made already; the halves keep the along-boundary flag
// and the hidden status.  A vertex at an edge's end stops the search.
void splitEdgesAtVertex(Site3DHandle v, int row);

// Moves every edge of cellEdgeList whose plan midpoint lies inside the
// feature into frontList (and the site-boundary edges among them also into
// boundaryOutlineEdges).  In a model run the site-boundary edges under a
// road or path also close its outline where the site cuts it (into its
// outline list), split where the terrain passes through its top.
void separateFeatureEdges(int kind, int index, int row, bool model);

// The outline of plateau record `index` whose area holds the plan point;
// -1 when none does.
int recordOutlineAt(int index, const Point3D& p);

// The piece or pieces of one feature in the current cell: kind 3 the site
// boundary (edges into cellEdgeList), 8 a plateau-table record, 22 a road,
// 23 a path (edges into `featureList`).  In the model runs (mode 0 or 2) a
// plateau record's or road's outline is also split where the terrain passes
// through the top of its wall.  True when it made a vertex.
bool buildCellPiece(int kind, int index, int row, IntList featureList, int mode = 1);

// The pieces of the site boundary, of every plateau-table record of no
// item, of the live roads and, in modes 0 and 2, of the live paths; then the
// cell's terrain edges go to the line list.
void buildCellFaces(int row, int mode);

// In a volume run, after resetCellLists and in place of collectCellEntries:
// whether cell (column, row) lies wholly inside one plateau record of no
// item or one road and inside the site, with no other feature's plan box
// reaching it, no site boundary segment or node near its box and no outline
// of the feature near the closed cell.  Such a cell gives the terrain no
// piece (the feature takes the whole square and adds its volume from its
// outline), so it is skipped: like a clear cell it leaves its neighbours no
// vertices or edges to share.  None of the square's vertices and edges
// would have bounded a neighbour's terrain piece or a feature's outline, so
// the volume stays the same.  Sets cellCorners() to the cell's plan corners.
bool skipCellInsideFeature(int column, int row);

// Appends every edge of cellEdgeList to the model's line list.
void appendCellEdgesToLineList();

// The cell's vertices, begun empty for each cell; the vertices of the
// previous cell of the walk stay as the cell below.
void startCellVertices();
void releaseCellVertices();
