#include "ui/pending_preferences_steps.h"

// Placeholders: neither step exists yet; both do nothing.
void relabelContours() {}
void refreshFillAreaLabels() {}
