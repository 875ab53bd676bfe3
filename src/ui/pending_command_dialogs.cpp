#include "ui/pending_command_dialogs.h"

#include "platform/alerts.h"

// Placeholders: none of these dialogs exists yet; each beeps instead of
// opening and changes nothing.
void runPlotSetupDialog(int) { beepTimes(1); }
void loadPreferencesWorkingCopy() {}
void runPreferencesDialog(int) { beepTimes(1); }
void applyPreferences() {}
bool runPlotDialog() {
    beepTimes(1);
    return false;
}
void runPlanViewSettingsDialog() { beepTimes(1); }
void run3DDisplayDialog() { beepTimes(1); }
void runSurfaceSettingsDialog() { beepTimes(1); }
void runGridSettingsDialog() { beepTimes(1); }
void runLayersDialog() { beepTimes(1); }
void dispatchToolOptions() { beepTimes(1); }
void runTextEditDialog() { beepTimes(1); }
