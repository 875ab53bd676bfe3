#include "tools/pending_contour_changes.h"

// Placeholder: the changed-contour list is not kept yet.
void snapshotContourChanges() {}
