#pragma once
// The cutting of a plateau by another plateau and of a plateau or house plot
// by the site boundary. Each function classifies the feature's outline A (its
// node list without the closing node) against outline B and, when their
// boundaries cross, appends the pieces as new feature records to a record
// block: the parts of the plateau outside the other plateau, or the parts of
// the feature inside the boundary.
//
// Every piece copies the feature's header, property block and settings; its
// lists are its own (the node list of the piece, per-node angle, flag and
// link lists sized to it, and for a plateau the slope faces carried over edge
// by edge). The caller owns the appended records and frees their buffers.
//
// Results: relations 1, 3 and 7 (A within B) give false and no pieces;
// 2, 4, 6 and 8 give true and no pieces; 5 (the boundaries cross) gives true
// and the pieces.

#include "records/feature_records.h"
#include "geometry/kernel/point_lists.h"
#include "platform/memory.h"

// The output: a Handle of records (made when null) and their count.
bool PlatAndPlatIsect(Handle& out, int& count, const PlateauItem& plateau, const PointArray& outline);
bool BorderAndPlatIsect(Handle& out, int& count, const PlateauItem& plateau, const PointArray& boundary);
bool BorderAndHoleIsect(Handle& out, int& count, const HousePlotItem& housePlot, const PointArray& boundary);

// The node list of a piece ring: closed, normalised (leftmost vertex first,
// counterclockwise), repeated points dropped, and of three collinear points
// in a row the middle one dropped. The Handle is resized to the node count.
void pieceToNodeList(Handle nodes, int& nodeCount, const PointArray& ring);

// Gives every edge of the piece the slope faces of the source edge it lies
// on; the edges of a run along a cut get faces whose angles step evenly from
// the kept edge before the run to the kept edge after it (each side apart).
void transferSlopeFaces(PlateauItem& piece, const PlateauItem& source);
