#include "terrain/pending_local_edits.h"

// Placeholder: no change is found.
bool CE_Interpreter::prepare() { return false; }
// Placeholder: the smallest tolerance.
double CE_Interpreter::tolerance() { return 1e-6; }
// Placeholder: nothing is superseded.
bool CE_Interpreter::supersedes(ConstraintVertex&) { return false; }
// Placeholder: nothing is emitted.
int CE_Interpreter::interpret(double, ConstraintSet&, double, double) { return 1; }
// Placeholder: nothing to retire.
int CE_Interpreter::finish(double, double) { return 1; }
