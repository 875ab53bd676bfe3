#include "tools/pending_picking.h"

// PLACEHOLDER: the document's hidden-item option does not exist yet; every
// item counts as pickable.
bool isItemPickableByOption(const ItemHeader* /*record*/) { return true; }
