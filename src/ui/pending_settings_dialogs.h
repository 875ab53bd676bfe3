#pragma once
// Placeholders for the settings dialogs of the tool families, which a double
// click on a palette family opens before the dialogs exist. Each does
// nothing and returns 0 (cancelled); the code that builds a dialog replaces
// its stand-in.

// Placeholder: the plateau finish dialog 1013 over the document's two finish
// slants (1 OK, 2 Finish, 0 Cancel). Shows nothing and changes nothing;
// returns 0 (Cancel).
int runPlateauFinishDialog();
