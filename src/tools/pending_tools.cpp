#include "tools/pending_tools.h"

#include "platform/alerts.h"

namespace {

// A placeholder tool refuses a click with one beep.
int refuse(ToolEvent event) {
    if (event == ToolEvent::Point) beepTimes(1);
    return 0;
}

}  // namespace

// Placeholder: the tool does not exist yet.
int plateauSlantsTool(ToolEvent event) { return refuse(event); }

// Placeholder: the settings tools do not exist yet.
void takeSettingsFromItem(Point2D) { beepTimes(1); }

// Placeholder: the settings tools do not exist yet.
void objectSettingsTool(Point2D) { beepTimes(1); }
