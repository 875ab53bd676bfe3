#include "docfile/pending_reader_steps.h"

// Placeholder until the post-load conversion of older files exists.
void fixupLegacyStyles() {}

// Placeholder until the elevation shift of the items exists.
void shiftDocumentElevations(double) {}
