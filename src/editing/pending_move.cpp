#include "editing/pending_move.h"

// Placeholder: nothing is moved; the move is reported as failed.
int moveSelection(double, double, double) { return kMoveSelectionFailed; }
