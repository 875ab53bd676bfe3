#pragma once
// Placeholder for the editing operation that moves the selection, which the
// scan-label tool calls to change a plateau's or house plot's level before
// the editing code provides it.

// Result of moveSelection when the move failed (the caller rolls the
// operation back).
constexpr int kMoveSelectionFailed = 2;

// Placeholder for moveSelection: moves the selected items by (dx, dy, dz).
// Refuses every move: gives kMoveSelectionFailed and moves nothing.
int moveSelection(double dx, double dy, double dz);
