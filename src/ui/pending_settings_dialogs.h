#pragma once
// Placeholders for the settings dialogs of the tool families, which a double
// click on a palette family opens before the dialogs exist. Each does
// nothing and returns 0 (cancelled); the code that builds a dialog replaces
// its stand-in.

// Placeholder: the settings of dialog 1000. Shows nothing; returns 0.
int runBoundarySettingsDialog();
// Placeholder: the settings of dialog 1002. Shows nothing; returns 0.
int runSectionSettingsDialog();
// Placeholder: the settings of dialog 1006. Shows nothing; returns 0.
int run3DPointSettingsDialog();
// Placeholder: the settings of dialog 1010. Shows nothing; returns 0.
int runContourSettingsDialog();
// Placeholder: the settings of dialog 1004. Shows nothing; returns 0.
int runScanLabelDialog();
// Placeholder: the settings of dialog 1014. Shows nothing; returns 0.
int runHousePlotSettingsDialog();
// Placeholder: the settings of dialog 1016. Shows nothing; returns 0.
int runRoadSettingsDialog();
// Placeholder: the settings of dialog 1018. Shows nothing; returns 0.
int runPathSettingsDialog();
// Placeholder: the settings of dialog 1020. Shows nothing; returns 0.
int runHotspotSettingsDialog();
// Placeholder: the settings of dialog 1022. Shows nothing; returns 0.
int runBlockModelSettingsDialog();
// Placeholder: the settings of dialog 1112. Shows nothing; returns 0.
int runFillSettingsDialog();
