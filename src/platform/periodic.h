#pragma once
// Periodic values (angles by 360 degrees or 2 pi, curve parameters by their
// period) brought into one period by a single reduction. A loop that steps
// the value by whole periods never ends on a huge value (1e20 - 360 is 1e20)
// and runs long on a large one, and such values come from damaged records
// and typed input.

// Brings value into [low, low + period) by whole periods. Returns false and
// leaves value as it is when value or low is not finite, or when period is not
// finite and positive. Where low is so large that the period is below its
// rounding step, the result is the nearest value the rounding allows.
bool wrapIntoPeriod(double& value, double low, double period);
