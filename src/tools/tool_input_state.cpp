#include "tools/tool_input_state.h"

#include "database/document_record.h"

ToolInputState* currentToolInputState() { return currentDocument ? &currentDocument->toolState : nullptr; }
