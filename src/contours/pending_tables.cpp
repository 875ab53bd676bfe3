#include "contours/pending_tables.h"

// Placeholder until the pond search exists: no holder.
PondResults* newPondResults() { return nullptr; }

// Placeholder until the pond search exists: nothing to free.
void deletePondResults(PondResults*) {}
