// "Creating road...": the step of Build Surface that brings the objects the
// terrain is built from up to date with the lanes and crossings the user
// drew.  Road and path strips (kinds 22, 23) come from lane segments, flat
// plateaus (kind 25, flag 0x20000) from crossings and end plateaus (flag
// 0x40000) from lane ends at features; the ones that no longer match are
// deleted, new ones made, linked along their shared edges and inserted, all
// in one operation.
#pragma once

#include <cstdint>
#include <vector>

#include "records/feature_records.h"

class ElementList;

// True when "Creating road..." has something to do: a derived object is
// stale, or a live crossing or lane has no current object made from it.
bool needsRoadRebuild();

// Runs "Creating road...".  `deleted` tells whether stale objects were
// removed, `inserted` whether new ones were inserted (both may be null).
// Lanes marked as overlapping are left out with their crossings, after a
// message.  False when it stopped: a crossing that failed to build (a double
// beep, nothing changed), a list that could not take an object, a
// cancelled refresh or a refused insertion (the operation rolled back).
bool createRoads(bool* deleted, bool* inserted);

// True, after a double beep, when a live crossing failed to build.
bool roadObjectsHaveErrors();

// The item ids of the live lanes with a segment marked as overlapping: the
// road build leaves them out.
std::vector<std::int32_t> lanesWithOverlaps();

// Appends every stale road, path and derived plateau of the document with
// its table index; false when the list cannot grow.
bool collectStaleRoadObjects(ElementList& list);
// Adds, until the list stops growing, the plateaus the listed strips abut
// and the strips and derived plateaus named by the listed plateaus' edges;
// false when the list cannot grow.
bool addDependentRoadObjects(ElementList& list);

// Vertical slope faces on both sides of the end edges of a strip end that
// abuts a plateau.
void setRoadEndWalls(RoadItem& road);
