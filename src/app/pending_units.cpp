#include "app/pending_units.h"

// Placeholder: the document record does not carry the unit choices yet; the
// factory choices stand in.
UnitChoices currentDocumentUnitChoices() { return UnitChoices{}; }
