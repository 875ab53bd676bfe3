#include "contours/pending_refresh.h"

// Placeholder: no sections yet.
void recalculateAllSections() {}

// Placeholder: no sections yet.
void recalculateSectionsByState(int, int) {}

// Placeholder: no sections yet.
void recomputeAllSectionDrawings() {}
