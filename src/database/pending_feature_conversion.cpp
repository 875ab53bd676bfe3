#include "database/pending_feature_conversion.h"

// Placeholder: nothing is deleted.
void removeConvertedFeatures() {}
