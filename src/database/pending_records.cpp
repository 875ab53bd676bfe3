#include "database/pending_records.h"

// Placeholder: nothing is drawn.
void drawItemHighlight(ItemKind, int) {}

// Placeholder: nothing is drawn.
void redrawItem(ItemKind, int, int, double) {}
