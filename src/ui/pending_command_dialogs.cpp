#include "ui/pending_command_dialogs.h"

#include "platform/alerts.h"

// Placeholders: none of these dialogs exists yet; each beeps instead of
// opening and changes nothing.
void runPlotSetupDialog(int) { beepTimes(1); }
void runPreferencesDialog(int) { beepTimes(1); }
