#include "ui/pending_settings_dialogs.h"

// Placeholders: none of these dialogs is built yet; each reports a cancel.
int runBoundarySettingsDialog() { return 0; }
int runSectionSettingsDialog() { return 0; }
int run3DPointSettingsDialog() { return 0; }
int runContourSettingsDialog() { return 0; }
int runScanLabelDialog() { return 0; }
int runHousePlotSettingsDialog() { return 0; }
int runRoadSettingsDialog() { return 0; }
int runPathSettingsDialog() { return 0; }
int runHotspotSettingsDialog() { return 0; }
int runBlockModelSettingsDialog() { return 0; }
int runFillSettingsDialog() { return 0; }
