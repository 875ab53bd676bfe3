#include "app/pending_app.h"

// Placeholder: no tool palette or input window yet.
void createFramePalettes() {}

// Placeholder: the preferences keep their built-in values.
void loadStartupPreferences() {}

// Placeholder: nothing is stored.
void storeShutdownPreferences() {}
