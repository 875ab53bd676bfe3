// The steps the drafting tools share around their construction: the first
// prompt, the start and the end of a construction, the flags of a working
// record while it is shown as feedback, and a pick that found nothing.
//
// Every tool is a state machine on the current document's ToolInputState:
// step -1 shows the first prompt, step 0 waits for the first point, higher
// steps count the points taken, and the tool returns to -1 after it inserts,
// finishes or is cancelled.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "database/tool_input_state.h"

// Flags of a working record while it is shown as feedback: not pickable and
// drawn bold, never dashed; the two go before the record is inserted.
inline constexpr std::uint32_t kFeedbackShown = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackBold;

// The message of a pick that found no suitable item.
inline constexpr int kMessageNothingNear = 8005;

// Empties the feedback block.
void clearToolFeedback();

// A construction ends: no buttons, the first prompt at the next event.
void endConstruction(ToolInputState& s);

// The same, and the feedback goes.
void cancelConstruction(ToolInputState& s);

// Step -1: the first prompt (and a second line when secondPrompt is not 0);
// the tool waits for its first point with OK and Cancel disabled.
void showFirstPrompt(ToolInputState& s, int prompt, int secondPrompt = 0);

// Marks a working record's property block as shown feedback.
void markAsFeedback(PropertyBlock& props);

// A rubber-band line record from the point to itself, shown as feedback.
void openFeedbackLine(LineItem& line, Point2D from);

// Starts a construction after its first point: Cancel enabled, the points
// counted from 1, nothing selected any more.
void beginConstruction(ToolInputState& s);

// A pick that found nothing: the tool says so with the message and beeps once.
void refusePick(int message = kMessageNothingNear);

// What every drafting tool does first: a cancel ends the construction and
// shows the first prompt again, and a tool not started shows its first
// prompt and goes on only with a point. The
// state to go on with, or null when the event was handled here.
ToolInputState* openToolEvent(ToolEvent event, int prompt, int secondPrompt = 0);

// A tool that ran on top of another hands back to it: the remembered tool
// and group become current, not started and idle.
void returnToRememberedTool(ToolInputState& s);
