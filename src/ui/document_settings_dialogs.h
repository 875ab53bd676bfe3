#pragma once
// The dialogs of document-wide settings: the drawing grid (1116), the choice
// of site-feature kinds that Convert Site Features to Surface turns into
// surface features (1200), the plan view's contours (464), the 3D views
// (461) and the surface (460).
#include "ui/dialog_manager.h"

// Options > Grid...: the grid's settings in world coordinates; OK stores
// them in the document's grid. Nothing without a document.
void runGridSettingsDialog();
int gridSettingsProc(int dialog, DialogEvent* event);

// Edit > Convert Site Features to Surface: opens only when the site boundary
// exists, the terrain-model layer is shown and some feature kind can be
// converted (otherwise it beeps). True when OK was pressed with at least one
// kind checked; the four choices are stored in the document either way.
bool runConvertFeaturesDialog();
int convertFeaturesProc(int dialog, DialogEvent* event);

// Options > Plan View...: contour step, label interval, whether the labels
// show and how the contours are calculated. A new step or calculation finds
// and draws the contours again as one operation, which Esc rolls back with
// the old step and calculation; a new interval alone labels the contours
// again, or beeps and is taken back while the labels are hidden. Nothing
// without a document.
void runPlanViewSettingsDialog();
int planViewSettingsProc(int dialog, DialogEvent* event);

// Options > 3D View...: surface colour, the site features the 3D views show,
// the mesh lines along the long side and the rotation's angle steps. A new
// colour, a new count or a new switch of a kind the document holds makes the
// 3D view render again; a new count fills the boundary's 3D grid again as one
// operation, which Esc rolls back. Nothing without a document.
void run3DDisplayDialog();
int display3DProc(int dialog, DialogEvent* event);

// Options > Surface...: the mesh lines of the surface grid and the range a
// surface modification affects. OK clears the auto-build flag. A new count
// fills the surface grid again as one operation, which Esc rolls back with
// the count and the build stamp; without a boundary it becomes the default.
// Nothing without a document.
void runSurfaceSettingsDialog();
int surfaceSettingsProc(int dialog, DialogEvent* event);
