#pragma once
// Placeholders for the tool functions that the dispatcher calls before the
// tools themselves exist. Each one beeps once when it is given a point (the
// click is refused) and otherwise does nothing; those that answer give 0.
// The code that builds each tool replaces its placeholder.
#include "records/item_records.h"
#include "platform/value_records.h"
#include "tools/tool_input_state.h"

// Placeholder: take the settings of the item at the point (907).
void takeSettingsFromItem(Point2D point);

// Placeholder: object settings of the item at the point (908).
void objectSettingsTool(Point2D point);
