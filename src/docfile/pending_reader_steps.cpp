#include "docfile/pending_reader_steps.h"

// Placeholder until the post-load conversion of older files exists.
void fixupLegacyStyles() {}
