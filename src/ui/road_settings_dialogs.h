#pragma once
// The settings dialogs of roads (1016), paths (1018) and 3D block models
// (1022): widths, bend radii, slopes along the centre line, side slants,
// colours, wall height, roof type and roof pitch.
//
// Like the other settings dialogs they work on the selected items of their
// kind (showing what the items share, changing only what the user changed,
// as one undoable operation) or, with none selected, on the document's
// defaults for new items. Slopes are typed in percent and stored as angles.
// A value out of its range is put right with a beep and the dialog stays
// open; a value that breaks a rule between two fields (a minimum slope above
// the maximum, a bend radius too tight for the width) is put right with a
// beep and taken.
#include "ui/dialog_manager.h"

// Road Settings: the road defaults, the document's road slants and bend
// radii, or the selected roads. Returns the item that closed the dialog (0
// when it could not open).
int runRoadSettingsDialog();
int roadSettingsProc(int dialog, DialogEvent* event);

// Path Settings: the path defaults and the document's path bend radius, or
// the selected paths; a bend radius below twice the width is raised to it
// and keeps the dialog open.
int runPathSettingsDialog();
int pathSettingsProc(int dialog, DialogEvent* event);

// Block Model Settings: wall and roof colour, roof type, wall height (in the
// document's length unit, 1 mm to 200 m) and roof pitch (0.01 to 89 degrees),
// of the selected block models or of new ones.
int runBlockModelSettingsDialog();
int blockModelSettingsProc(int dialog, DialogEvent* event);
