// Covering the flat-topped and surface pieces of the site model with
// triangles: the terrain piece of a grid cell, the floor of the site and the
// tops of plateaus and house plots, each bounded by a closed outline of the
// model's own edges, possibly with holes.  The triangles are built over
// those edges, so they share edges with the walls and the neighbouring
// pieces.  Roads and paths are zipped into strips by road_faces.h.
#pragma once

#include "terrain/site_model.h"

// How triangulateOutline reports its progress.
inline constexpr int kOutlineNoProgress = 0;
inline constexpr int kOutlineProgressCounter = 1;  // one step of the model counter per triangle
inline constexpr int kOutlineProgressReserve = 2;  // 1000 units of the progress done count

// The results of the face builders.
inline constexpr int kFacesDone = 1;
inline constexpr int kFacesCancelled = 2;
// The outline has a corner whose coordinates are not numbers: no face is
// made.
inline constexpr int kFacesNotNumbers = 0;

// Faces of a feature's outline: kind 3 the floor of the site (faces down,
// with the progress reserve in modes 0 and 2), kinds 22 and 23 the strip of
// the road or path `index` (grouped by that index).  An empty outline and
// any other kind make nothing.  1 done, 2 cancelled, 0 for corners that are
// not numbers.
int buildOutlineFaces(int featureKind, int index, IntList outline, int group, int mode);

// Covers the outline (closed, its edges in any order) and its holes with
// triangles of the model.  The face body comes from the feature kind (3: the
// terrain, or the floor with `floor`; 22 road, 23 path, 25 plateau, else 6),
// overridden for a plateau face (faceKind 5) by the road or path sub-kind of
// plateau item `group`.  Four edges without holes are split by the diagonal
// that bends like the designed surface; more are covered by an advancing
// front over the outline, the holes and one bridge edge per hole.
// 1 done (an outline that does not close makes nothing, counted by
// unclosedLoopCount), 2 cancelled, 0 for corners that are not numbers.
int triangulateOutline(int featureKind, IntList outline, int holeCount, const IntList* holes, bool floor,
                       int progressKind, int faceKind, int group);

// How triangulateOutline looks up the edges of its front: through a grid
// of buckets over the outline's box (the default), or by scanning every
// edge.  Both give the same triangles; the scan is kept as the reference.
void setOutlineFrontScan(bool plainScan);
