#include "terrain/direction_angle.h"

#include <cmath>

#include "platform/value_records.h"
#include "platform/periodic.h"
#include "platform/units_angle.h"

double normalizedVectorAngle(double& angle, double dx, double dy) {
    constexpr double kTwoPi = 2.0 * kPi;
    double t = safeAtan2(dy, dx);
    // Into [-1e-8, 2 pi - 1e-8): an angle within 1e-8 below a full turn counts
    // as 0.  An angle already in range is kept exactly as it is.
    if (t < -1e-8 || t > kTwoPi || std::fabs(t - kTwoPi) < 1e-8) wrapIntoPeriod(t, -1e-8, kTwoPi);
    angle = t;
    return t;
}
