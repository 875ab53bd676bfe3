#pragma once
// Placeholder for the input-point history that the tool palette's handler
// shifts after a cancelled construction, before the tools subsystem keeps
// one. The code that builds the history replaces it.

// Placeholder for the shift of the input point history after a cancelled
// construction. Does nothing (no history is kept yet).
void shiftInputPointHistory();
