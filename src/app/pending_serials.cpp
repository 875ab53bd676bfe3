#include "app/pending_serials.h"

// Placeholder: there is no autosave controller yet.
void autosaveCountOperation() {}
