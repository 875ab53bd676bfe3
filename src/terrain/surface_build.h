#pragma once
// The surface build: a driver copies (or creates) the site boundary, starts
// an operation, puts its interpreters into a chain and runs two phases.
// Phase 1 runs the interpreters in order, merges their constraint chains
// into the terrain model and triangulates (progress text 6001, the first
// 80 % of the bar, shared equally by the interpreters); phase 2 samples the
// new surface into the boundary's height grids and stores the boundary
// again (the last 20 %, text 6002). A cancel (Esc) or a failure undoes the
// whole operation; Edit > Undo afterwards restores the previous surface.

#include "terrain/interpreter.h"

class TerrainModel;
class TinRecord;

// Build Surface: the full surface from the document's 3D points and contour
// lines. result := 1, or 2 when the build failed or was cancelled; returns
// 1 when a surface was built, 0 otherwise (also when there was nothing to
// build). A survey of over 1000 points is thinned before it is
// triangulated; thinPoints false takes every point in (what the benchmarks
// use to time the network over all of them).
int buildSurfaceFromFeatures(int& result, bool thinPoints = true);
// Convert Site Features to Surface: the features of the kinds the
// document's conversion options enable become part of the surface, in one
// undoable operation. Nothing happens without a site boundary or a live
// feature of an enabled kind (0); otherwise the build's result (1 built, 2
// cancelled or failed, everything then rolled back).
int buildSurfaceFromSiteFeatures();
// Whether the 3D points or contour lines changed since the last build.
bool surfaceHasPendingChanges();
// The local rebuild of the surface-editing tools: action 0 or 6 adds the
// ridge line's bands, 1 a circle per spot, 5 the affect-range polygon to the
// document's feature geometry set; action 0 only previews them, 1, 5 and 6
// rebuild the surface there; action 3 discards every pending edit. After a
// rebuild that was not cancelled (and after action 5 always) the spots and
// the set are emptied. 2 when the rebuild was cancelled, else 1.
int buildSurfaceByAction(int action);
// Rebuilds the surface around the elements of the document's feature
// geometry set (a site boundary is made around them when there is none).
// 2 only when the grid fill of a new boundary was cancelled, else 1.
int buildSurfaceFromPoints(int flag);
// The document's elevation range from the site boundary's height range,
// the plateaus, the end heights of the roads and, for the full range, the
// house plots' base levels.
void recomputeElevationRange();

// The phase-1 engine over the chain (a walk of it is left under way for
// phase 2, which it runs); 1 built, 2 cancelled or failed, or the value an
// interpreter's finish or phase 2 gave. Every change carries the document's
// current operation serial; a failure takes them all back.
int buildSurfacePhase1(TerrainModel* model, InterpreterChain& chain);
// Phase 2: samples the surface into the chain owner's grids and inserts the
// owner as the site boundary. 0 when no walk of the chain is under way.
int buildSurfacePhase2(InterpreterChain& chain, TerrainModel* model, TinRecord* network, double from,
                       double to);
