#pragma once
// Placeholder for a selection query of the drawing database that the copy of
// the plan view to the clipboard uses before the selection code exists; the
// selection code replaces it.

// Placeholder for selectedBoundaryCount: for kind 3 or 30 the number of
// selected site boundaries, else 0. Returns 0 (nothing selected).
int selectedBoundaryCount(int kind);
