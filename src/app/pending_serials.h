#pragma once
// Placeholder for the autosave controller's operation counter that the
// database's operation serials touch before the autosave controller exists;
// the code that builds the controller replaces it.

// Placeholder for the AutosaveController's operation counter: counts one
// operation when the controller counts operations (its mode 2) and the
// counter is running.  Does nothing.
void autosaveCountOperation();
