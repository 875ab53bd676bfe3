#pragma once
// The settings dialog of roads (1016): width, bend radii, slopes along the
// centre line, side slants and colour.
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
