#include "tools/pending_input_bar_routing.h"

// Placeholder: the input bar has no typed values to combine yet.
void inputBarResolveTypedPoint() {}

// Placeholder: the input bar has no 3D read-out buttons yet.
void inputBarRelease3DButtons() {}

// Placeholder: the input bar has no OK and Cancel buttons yet.
void inputBarShowOkCancel() {}

// Placeholder: the input bar has no fields to type into yet.
void inputBarSelectField(int) {}
