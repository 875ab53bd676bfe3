#pragma once
// The settings dialogs of the drafting items: freehand lines (1100), lines
// (1102), polylines (1104), arcs and circles (1105, and 1106 with the
// preferred radius), splines (1108), texts (1110) and dimensions (1114).
//
// Each works in one of two modes, chosen when it opens. With items of its
// kind selected it shows what they share, leaves the rest blank and on OK
// changes only what the user changed, as one undoable operation. With none
// selected it shows and edits the document's default record of the kind.
// The mode label at the top right says which ("Default" or "Selected : n").
#include "ui/dialog_manager.h"

// The launchers: the dialog run inside the dialog-decimals bracket, then the
// changes applied to the selection unless the dialog was cancelled or only
// the defaults changed. Each returns the item that closed the dialog (0 when
// it could not open).
int runFreehandSettingsDialog();
int runLineSettingsDialog();
int runPolylineSettingsDialog();
int runCircleSettingsDialog();
int runArcRadiusSettingsDialog();
int runSplineSettingsDialog();
int runTextSettingsDialog();
int runDimensionSettingsDialog();

// The dialog procedures.
int freehandSettingsProc(int dialog, DialogEvent* event);
int lineSettingsProc(int dialog, DialogEvent* event);
int polylineSettingsProc(int dialog, DialogEvent* event);
int circleSettingsProc(int dialog, DialogEvent* event);
int arcRadiusSettingsProc(int dialog, DialogEvent* event);
int splineSettingsProc(int dialog, DialogEvent* event);
int textSettingsProc(int dialog, DialogEvent* event);
int dimensionSettingsProc(int dialog, DialogEvent* event);
