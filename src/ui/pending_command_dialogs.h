#pragma once
// Placeholders for the dialogs that menu commands open before the dialogs
// exist. Each beeps once (the command is not available yet) and does nothing
// else; those that answer give the cancelled result. The code that builds a
// dialog replaces its stand-in.

// Placeholder for runPlotSetupDialog(page): the plot setup dialog at page 0
// configuration, 1 communication, 2 pens, 3 options. Beeps.
void runPlotSetupDialog(int page);

// Placeholder for runPreferencesDialog(page): the preferences dialog at page
// 2000, 2005, 2020, 2030 or 2040, which edits the working copy. Beeps.
void runPreferencesDialog(int page);
