/*
 * Reads and resets the current document's tool state, and clears the way for placing an item on a
 * locked or hidden layer by asking the user first. The layer check works on a layer id alone and
 * does not look at the document.
 */
#include "database/tool_state.h"

#include "database/document_record.h"
#include "database/engine_services.h"
#include "database/layers.h"
#include "platform/alerts.h"

namespace {

// The Yes/No button set of the layer questions.
constexpr int kYesNoButtons = 1;

// The questions of the layer check, by layer state: locked and hidden,
// locked, hidden; the actual layer's text, then the preferred layer's.
struct LayerQuestion {
    int actualText;
    int preferredText;
};
constexpr LayerQuestion kLockedHidden{2130, 2136};
constexpr LayerQuestion kLocked{2128, 2135};
constexpr LayerQuestion kHidden{2126, 2134};

}  // namespace

int currentToolCode() { return currentDocument ? currentDocument->toolState.currentTool : 0; }

void resetToolInput() {
    if (!currentDocument) return;
    ToolInputState* s = &currentDocument->toolState;
    s->toolGroup = 0;
    s->currentTool = 0;
    s->rememberedTool = 0;
    s->rememberedGroup = 0;
    s->ctrlDown = 0;
    s->shiftDown = 0;
    s->step = kToolNotStarted;
    s->lockX = s->lockY = s->lockZ = s->lockR = s->lockA = 0;
    s->relativeMode = 0;
    s->polarRelativeMode = 0;
    s->rememberedPolarRelativeMode = s->polarRelativeMode;
    s->typingField = kNoTypingField;
    s->idle = 1;
    currentDocument->feedbackDrawFirst = 0;
    // A last index below the first makes the feedback range empty.
    currentDocument->feedbackDrawLast = -1;
    s->angleContinuation = 0;
    s->valueX = s->valueY = s->valueZ = s->valueR = s->valueA = 0.0;
    // Called last, when the fields above already hold their start values.
    inputBarResetButtons();
}

int checkLayerBeforePlacing(std::int32_t layerId, int preferred) {
    const bool locked = isLayerLocked(layerId);
    const bool hidden = !isLayerVisible(layerId);
    if (!locked && !hidden) return 1;
    // A layer that is locked but visible picks kLocked; with preferred nonzero the question is
    // then text 2135, otherwise 2128.
    const LayerQuestion& q = locked ? (hidden ? kLockedHidden : kLocked) : kHidden;
    if (alertQuestion(kYesNoButtons, preferred ? q.preferredText : q.actualText) != kAnswerYes) return 0;
    if (locked) setLayerLocked(false, layerId);
    // Reached only after a Yes; each flag is changed only if it stood in the way, and a layer that
    // was merely locked needs no redraw.
    if (hidden) {
        setLayerVisible(true, layerId);
        redrawItemsOnLayer(layerId);
    }
    return 1;
}
