#include "ui/pending_settings_dialogs.h"

// Placeholder: the plateau finish dialog reports a cancel.
int runPlateauFinishDialog() { return 0; }
