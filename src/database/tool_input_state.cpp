/*
 * Gives access to the current document's tool state, keeps its short history of input points, and
 * copies six tool fields out to a plain record and back.
 */
#include "database/tool_input_state.h"

#include "database/document_record.h"

ToolInputState* currentToolInputState() { return currentDocument ? &currentDocument->toolState : nullptr; }

void recordInputPoint(ToolInputState& s, Point2D point) {
    s.inputPointHistory[0] = point;
    // Taking a point again overwrites slot 0, so the count only rises from 0 to 1 and a longer
    // history keeps its length.
    if (s.historyCount < 1) s.historyCount = 1;
}

void shiftInputPoints(ToolInputState& s) {
    if (s.historyCount <= 0) return;
    // Runs from the oldest slot down so that each point is read before it is overwritten: A, B
    // becomes A, A, B and the count goes from 2 to 3.
    for (int i = kInputPointHistorySize - 1; i > 0; --i) s.inputPointHistory[i] = s.inputPointHistory[i - 1];
    if (s.historyCount < kInputPointHistorySize) ++s.historyCount;
}

bool currentDocumentToolFields(DocumentToolFields* out) {
    const ToolInputState* s = currentToolInputState();
    if (!s || !out) return false;
    out->previousTool = s->toolGroup;
    out->currentTool = s->currentTool;
    out->toolStep = s->step;
    out->idleFlag = s->idle;
    out->angleEntryFlag = s->angleContinuation;
    out->typingField = s->typingField;
    return true;
}

void setCurrentDocumentToolFields(const DocumentToolFields& fields) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    s->toolGroup = fields.previousTool;
    s->currentTool = fields.currentTool;
    s->step = fields.toolStep;
    s->idle = fields.idleFlag;
    s->angleContinuation = fields.angleEntryFlag;
    s->typingField = fields.typingField;
}
