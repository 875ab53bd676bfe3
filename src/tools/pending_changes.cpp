#include "tools/pending_changes.h"

// Placeholder: the changed-point list is not kept yet.
void recordPointChange(const PointItem*) {}

// Placeholder: the changed-contour list is not kept yet.
void recordContourChange(const ContourLine*) {}
