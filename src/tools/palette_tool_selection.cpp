#include "tools/palette_tool_selection.h"

#include <vector>

#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/plateau_records.h"
#include "tools/plateau_slants_tool.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"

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

// The table indexes of the selected plateaus.
std::vector<int> selectedPlateaus() {
    std::vector<int> out;
    for (int i = 0; i < plateauCount(); ++i)
        if (const PlateauItem* p = plateauRecordAt(i); p && p->header.state == StateSelected) out.push_back(i);
    return out;
}

// Those of the plateaus that lost their selection get it back, with their
// highlight.
void reselectPlateaus(const std::vector<int>& plateaus) {
    bool changed = false;
    for (int i : plateaus) {
        PlateauItem* p = plateauRecordAt(i);
        if (!p || p->header.state != StateNormal) continue;
        p->header.state = StateSelected;
        drawItemHighlight(&p->header);
        changed = true;
    }
    if (changed) noteItemStatesChanged();
}

}  // namespace

void selectSectionTool() {
    makeCurrent(kSectionTool, kSectionGroup);
    setFeedbackItems(0);
}

void selectSlantsTool() {
    if (!currentToolInputState()) return;
    // The slants tool works on the selected plateaus, which the end of the
    // interrupted tool must leave selected (the selection tool drops the
    // selection when it is cancelled).
    const std::vector<int> plateaus = selectedPlateaus();
    cancelTool(1);
    if (!currentToolInputState()) return;
    reselectPlateaus(plateaus);
    makeCurrent(kSlantsTool, kSlantsGroup);
    // The tool starts with its settings dialog at its first event.
    currentToolInputState()->step = kToolNotStarted;
    setFeedbackItems(0);
    plateauSlantsTool(ToolEvent::Move);
}
