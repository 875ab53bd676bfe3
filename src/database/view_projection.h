#pragma once
// The orientation of the 3D views: the document's projection code picks a
// base orientation, and its spin, tilt and azimuth turn it; together they
// give the document's 3 x 3 view matrix (DocumentRecord::viewMatrix), through
// which every 3D drawing projects a world point.  From the matrix follow the
// projected box of the site, its projected centre and the pans that keep the
// site in place on the screen while the view turns.
//
// All functions work on the current document and do nothing without one.
#include "platform/value_records.h"

struct DocumentRecord;

// The limits the arrow keys keep the angles within (degrees).
inline constexpr double kMinViewTilt = -9.0;
inline constexpr double kMaxViewTilt = 81.0;
inline constexpr double kViewAzimuthTurn = 360.0;

// Fills `matrix` with the base orientation of a projection code (rows:
// projected x, projected y, depth). Codes outside 1 to 15 give code 4's.
void baseViewMatrix(int projectionCode, double matrix[3][3]);

// Computes the view matrix of a code and three angles in degrees: the base
// matrix times the turn about x by the spin, about y by tilt + 9 and about z
// by azimuth + 81, in that order. A non-finite angle leaves the matrix as it
// was and gives false.
bool composeViewMatrix(int projectionCode, double spin, double tilt, double azimuth, double matrix[3][3]);

// Rebuilds the current document's viewMatrix from its projectionCode, spin,
// tilt and azimuth; with recomputeExtents it then calls
// computeViewExtents(false).
void setupViewProjection(bool recomputeExtents);

// Recomputes viewBox and the projected site centre from the site boundary's
// nodes at the lowest and highest elevation. With resetCentre the centre is
// stored in viewCentre and the pans of view kinds 3 to 6 become zero;
// otherwise those pans are set so that the new centre lands where viewCentre
// lies. Without a site boundary nothing changes.
void computeViewExtents(bool resetCentre);

// What one arrow key does to the angles of a 3D view.
enum class ViewTurn { Left, Right, Up, Down };

// Turns the current document's view by one key press: left and right lower
// and raise azimuth by azimuthStep (then brought once back within +-360),
// up and down lower and raise tilt by tiltStep (clamped to -9 .. 81; up at
// exactly -9 and down at exactly 81 do nothing). Returns false when the
// angles did not change (no document, or at a limit). The caller sets up the
// projection and redraws.
bool turnView(ViewTurn turn);
