// The planar slope faces of plateaus and roads on the contour cell grid:
// every face becomes a slot of convex pieces with their face contours, each
// piece is entered into the cells it covers, where it buries (slant-down) or
// cuts (slant-up) the terrain contours and the faces of other features, and
// every cell finally hands its pieces to the contours that share it as
// candidates for the exact tests.
#pragma once

#include <vector>

#include "contours/contour_cell_grid.h"
#include "records/feature_records.h"

// Counts the slots the live plateaus and roads need and makes them empty.
void prepareFaceSlots(ContourRun& run);
// Fills the slots and enters their pieces into the cells, in four passes
// (plateaus then roads, slant-down then slant-up faces), one progress step
// per live feature per pass.  False when cancelled.
bool registerSlopeFaces(ContourRun& run);
// Takes the face (plan plane a x + b y + c z + d = 0) into the next free slot,
// splits it and enters its pieces.  A vertical face (|c| < 1e-8) covers no
// plan area and takes no slot; neither does a face without points.  The
// slot's index, or -1.
int addSlopeFace(ContourRun& run, int kind, int item, int faceIndex, int side, const SlopeFace& face);
// Adds one outline (closed) to the slot: one piece when it is convex
// (strict left turns throughout), else one piece per triangle.
void addFaceOutline(ContourRun& run, int slot, const std::vector<Point3D>& outline);
// True when every turn of the closed outline is a strict left turn.
bool isConvexOutline(const std::vector<Point3D>& outline);
// Hides the cell's contour entries at or above z (direction +1) or at or
// below it (-1).
void hideCellContours(ContourRun& run, ContourGridCell& cell, double z, int direction);
// The candidate lists of every cell's contour pieces and face contours,
// one progress step per grid row, each list sorted by (slot, piece) and
// holding each pair once.  False when cancelled.
bool collectAllCandidates(ContourRun& run);
