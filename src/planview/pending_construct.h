#pragma once
// Placeholder for the plan view's grip marker that the curve-segment code
// calls.

// Marks (or, called again, unmarks) a world point as a selection grip.
// Placeholder: does nothing until the plan view exists.
void invertGrip(double x, double y);
