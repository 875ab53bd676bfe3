#include "tools/pending_element_refs.h"

// Placeholder: no object insertion yet.
int insertNewObject(VertexListItem*, ItemKind, double, int, const ItemHeader*, int) { return -1; }
// Placeholder: no overlap test yet.
bool polylineCrossesOthers(const VertexListItem*, int) { return false; }
// Placeholder: no edit buffers yet.
void copyChainProfiles(const VertexListItem*, const ItemHeader*, int) {}
