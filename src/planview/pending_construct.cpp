#include "planview/pending_construct.h"

// Placeholder: draws nothing until the plan view exists.
void invertGrip(double, double) {}
