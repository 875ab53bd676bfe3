#include "editing/pending_menu.h"

// Placeholder: nothing is written into the block.
void clearOrCopySelection(int, int) {}
