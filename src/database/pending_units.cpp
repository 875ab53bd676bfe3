#include "database/pending_units.h"

// Placeholder: there is no highlight block to change yet.
void setFeedbackItems(int, ...) {}
