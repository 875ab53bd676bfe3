#include "tools/pending_units.h"

// Placeholder: no document tool state exists yet.
bool currentDocumentToolFields(DocumentToolFields*) { return false; }

// Placeholder: no document tool state exists yet.
void setCurrentDocumentToolFields(const DocumentToolFields&) {}

// Placeholder: the input bar has no child controls yet.
int inputBarChildValue(InputWControl*, int) { return 0; }

// Placeholder: the input bar has no child controls yet.
void setInputBarChildValue(InputWControl*, int, int) {}

// Placeholder: the input bar has no angle field yet.
void inputBarLeaveAngleField(InputWControl*) {}
