#pragma once
// Placeholders for the dialogs that menu commands open before the dialogs
// exist. Each beeps once (the command is not available yet) and does nothing
// else; those that answer give the cancelled result. The code that builds a
// dialog replaces its stand-in.

// Placeholder for runPlotDialog: the Plot dialog; true when confirmed, with
// the plot layout stored in the preferences block. Confirms at once with the
// layout the dialog opens with: the paper and margins of the plot settings,
// the drawing's size, 1 : 1000, offsets 0, orientation 1; the stored
// destination is kept.
bool runPlotDialog();
