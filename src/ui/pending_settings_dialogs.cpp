#include "ui/pending_settings_dialogs.h"

// Placeholders: none of these dialogs is built yet; each reports a cancel.
int runRoadSettingsDialog() { return 0; }
int runPathSettingsDialog() { return 0; }
int runBlockModelSettingsDialog() { return 0; }
// Placeholder: the plateau finish dialog reports a cancel.
int runPlateauFinishDialog() { return 0; }
