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
