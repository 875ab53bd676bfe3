#include "view3d/pending_point_list_helpers.h"

// Placeholder: no point is dropped.
int removeCollinearPoints(Handle, int n, Handle) { return n; }
