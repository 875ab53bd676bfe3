#include "app/pending_serials.h"

// Placeholder: the document record does not keep its change state yet.
void setDocumentChangeState(int) {}

// Placeholder: no autosave controller counts operations yet.
void autosaveCountOperation() {}
