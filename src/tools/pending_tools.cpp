#include "tools/pending_tools.h"

#include "platform/alerts.h"

// Placeholder: the settings tools do not exist yet.
void takeSettingsFromItem(Point2D) { beepTimes(1); }

// Placeholder: the settings tools do not exist yet.
void objectSettingsTool(Point2D) { beepTimes(1); }
