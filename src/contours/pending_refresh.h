#pragma once
// Placeholders for the pond, section and contour services that the feature
// refresh and the elevation shift call before the contour subsystem builds
// them.  Each does nothing and gives the neutral result stated with it; the
// contour subsystem replaces them.

#include "platform/memory.h"

struct ContourLine;

// Sets the pond object's interactive byte (progress shown and Esc honoured
// while ponds are computed).  Placeholder: does nothing.
void setPondsInteractive(bool interactive);

// The pond object's ponds-shown byte.  Placeholder: false (no ponds).
bool pondsShown();

// Clears the pond results and computes them again (no progress).
// Placeholder: does nothing.
void resetAndUpdatePonds();

// Computes the ponds again; false when it failed or was cancelled.
// Placeholder: true (nothing to compute).
bool recomputePonds();

// Recalculates every section.  Placeholder: does nothing.
void recalculateAllSections();

// Recalculates the sections in the state, erasing and redrawing them as
// asked.  Placeholder: does nothing.
void recalculateSectionsByState(int state, int redraw);

// Computes and draws the contour lines; 2 when cancelled, 1 done.
// Placeholder: 1.
int drawContours();

// Runs the contour finder over the surface; whether contour levels were
// found, with status 2 when it was cancelled (1 otherwise).
// Placeholder: false with status 1.
bool findContoursOrPonds(int& status, int mode);

// Runs the contour or pond finder; whether contours were found.
// Placeholder: false.
bool runContourOrPondFinder(int mode);

// True when the contour crosses the closed outline (pointCount Point3D in
// the Handle).  Placeholder: false (no crossing is found).
bool breakContoursAtItems(const ContourLine* contour, Handle outline, int pointCount);

// Adds dz to the elevations of the current pond result when it is complete.
// Placeholder: does nothing.
void shiftPondElevations(double dz);

// Adds dz to every value of the contour finder's elevation list.
// Placeholder: does nothing.
void shiftContourFinderLevels(double dz);
