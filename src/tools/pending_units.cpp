#include "tools/pending_units.h"

// Placeholder: no document tool state exists yet.
bool currentDocumentToolFields(DocumentToolFields*) { return false; }

// Placeholder: no document tool state exists yet.
void setCurrentDocumentToolFields(const DocumentToolFields&) {}
