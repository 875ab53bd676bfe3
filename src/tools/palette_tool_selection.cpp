#include "tools/palette_tool_selection.h"

#include "database/feedback_items.h"
#include "tools/pending_tools.h"
#include "tools/tool_input.h"
#include "tools/tool_input_state.h"

namespace {

constexpr int kSectionTool = 801;
constexpr int kSectionGroup = 100;
constexpr int kSlantsTool = 8124;
constexpr int kSlantsGroup = 700;

void makeCurrent(int tool, int group) {
    ToolInputState* st = currentToolInputState();
    if (!st) return;
    st->currentTool = tool;
    st->toolGroup = group;
}

}  // namespace

void selectSectionTool() {
    makeCurrent(kSectionTool, kSectionGroup);
    setFeedbackItems(0);
}

void selectSlantsTool() {
    if (!currentToolInputState()) return;
    cancelTool(1);
    makeCurrent(kSlantsTool, kSlantsGroup);
    setFeedbackItems(0);
    plateauSlantsTool(ToolEvent::Move);
}
