/*
 * Gives access to the current document's own tool state and keeps its button flags in step with
 * the input control.
 */
#include "tools/tool_input_state.h"

#include "database/document_record.h"
#include "tools/input_wcontrol.h"

// Points into the document record, so fetch it again after a call that may close or switch
// documents.
ToolInputState* currentToolInputState() { return currentDocument ? &currentDocument->toolState : nullptr; }

// The flag is stored even while no input control exists; only the button update is skipped.
void setOkEnabled(ToolInputState& s, bool on) {
    s.okEnabled = on ? 1 : 0;
    if (inputControl) on ? inputControl->enableOk() : inputControl->disableOk();
}

void setCancelEnabled(ToolInputState& s, bool on) {
    s.cancelEnabled = on ? 1 : 0;
    if (inputControl) on ? inputControl->enableCancel() : inputControl->disableCancel();
}
