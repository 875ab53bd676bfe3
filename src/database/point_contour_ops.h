// Operations over whole groups of 3D points and contour lines: counting and
// reading the generated points, changing a point's elevation, cleaning up
// generated points that no longer fit the surface, the labels of contours,
// and the two marker points of a document (the origin marker and the local
// zero-level marker).
#pragma once

#include "platform/memory.h"

struct ContourLine;
struct BoundaryItem;

// Live points with a generated sub-kind bit (0x10000 or 0x20000).
int countGeneratedPoints();
// Live contours with a bit of 0x50000 whose smooth byte is set.
int countSmoothContours();
// Live input contours (bit 0x20000).
int countInputContours();

// -1 for an index outside the point table; 0 when the point is not live or
// not generated; else its position and 1.
int getGeneratedPoint(int index, double out[3]);

// Appends (x, y) of every live generated point at elevation z (within 1e-8)
// to a list of Point2D in the Handle; the list grows by 10 entries whenever
// it is full after an append.
void collectGeneratedPointsAtLevel(double z, Handle list, int& count);

// Position of the first live zero-level marker; false when there is none.
bool getZeroLevelMarker(double out[3]);

// Gives the first live marked point at (x, y) the elevation z: when z
// differs, in a new operation the point is replaced by a placed point (sub-
// kind 0x40000, default colour) at z.  True whenever a point was found.
bool setPointElevationAt(double x, double y, double z);

// Gives the first live, visible contour through (x, y) the level z: when
// the level differs, in a new operation the contour loses its labels and is
// replaced by an input contour (bit 0x20000, pen width 2) at z whose pieces
// keep only their end break vertices.  True whenever a contour was hit.
bool setContourElevationAt(double x, double y, double z);

// Deletes, with erasing, every live generated point inside the boundary's
// box whose elevation is more than 0.25 off the terrain surface.
void deleteStrayGeneratedPoints(const BoundaryItem* boundary);

// Turns every live generated point into a placed point (sub-kind 0x40000,
// the default point colour); how many were converted.
int convertGeneratedPoints();

// Breaks the contour at the text boxes of its live labels.
void breakContourAtLabels(ContourLine* contour);
// Removes the contour's label breaks and breaks it at its live labels
// again; its other breaks stay.
void renewContourLabelBreaks(ContourLine* contour);

// Hides or shows the labels of every contour, breaking the contour at its
// labels again or removing the breaks.
void setContourLabelsShown(bool hide);

// Inserts the document's origin marker (a point at the world origin, layer
// 111, colour 1, sub-kind 0x100000) as a new operation; its index.
int insertOriginMarker();

// Deletes the live zero-level markers as Edit > Clear deletes a selection:
// 1 done (also when there was no marker: nothing changes, the operation
// serial included), 2 failed.
int deleteZeroLevelMarkers();
