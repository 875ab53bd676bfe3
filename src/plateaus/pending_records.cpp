#include "plateaus/pending_records.h"

// Placeholder: no slope faces are built.
void buildFeatureSlopeFaces(ItemHeader*, int) {}
