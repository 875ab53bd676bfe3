#pragma once
// Placeholders for the document's change state and the autosave operation
// counter that the database's operation serials touch before the document
// frame and the autosave controller keep them.  Each does nothing; the code
// that builds the frame's document state and the autosave controller
// replaces them.

// Placeholder for setting the current document's change state (1 modified,
// 2 modified and autosaved, 3 clean).  Does nothing.
void setDocumentChangeState(int state);

// Placeholder for the AutosaveController's operation counter: counts one
// operation when the controller counts operations (its mode 2) and the
// counter is running.  Does nothing.
void autosaveCountOperation();
