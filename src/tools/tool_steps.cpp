#include "tools/tool_steps.h"

#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/selection.h"
#include "platform/alerts.h"
#include "tools/input_wcontrol.h"

void clearToolFeedback() { setFeedbackItemArray(0, nullptr); }

void endConstruction(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
}

void cancelConstruction(ToolInputState& s) {
    endConstruction(s);
    clearToolFeedback();
}

namespace {

// The tool's first prompt on the prompt line, and the second line's with it.
void showFirstPromptLines(int prompt, int secondPrompt) {
    PromptOut(prompt, 0, 0);
    if (secondPrompt) PromptOut(secondPrompt, 1, 0);
}

}  // namespace

void showFirstPrompt(ToolInputState& s, int prompt, int secondPrompt) {
    showFirstPromptLines(prompt, secondPrompt);
    s.step = 0;
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
}

void markAsFeedback(PropertyBlock& props) {
    props.flags = (props.flags & ~ItemFlag::FeedbackDashed) | kFeedbackShown;
}

void openFeedbackLine(LineItem& line, Point2D from) {
    initItemFromDefaults(Kind::Line, &line.header, false);
    markAsFeedback(line.props);
    line.start = {from.x, from.y, 0.0};
    line.end = line.start;
}

void beginConstruction(ToolInputState& s) {
    setCancelEnabled(s, true);
    s.step = 1;
    s.idle = 0;
    deselectAll();
}

void refusePick(int message) {
    PromptOut(message, 0, 0);
    beepTimes(1);
}

ToolInputState* openToolEvent(ToolEvent event, int prompt, int secondPrompt) {
    ToolInputState* s = currentToolInputState();
    if (!s) return nullptr;
    if (event == ToolEvent::Cancel) {
        cancelConstruction(*s);
        // The prompt line asks for what the tool wants now, not for the
        // step the user left: Esc with the mouse still shows the first
        // prompt at once.
        showFirstPromptLines(prompt, secondPrompt);
        return nullptr;
    }
    if (s->step == kToolNotStarted) {
        showFirstPrompt(*s, prompt, secondPrompt);
        if (event != ToolEvent::Point) return nullptr;
    }
    return s;
}

void returnToRememberedTool(ToolInputState& s) {
    s.currentTool = s.rememberedTool;
    s.toolGroup = s.rememberedGroup;
    s.step = kToolNotStarted;
    s.idle = 1;
}
