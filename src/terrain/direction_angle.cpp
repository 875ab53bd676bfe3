#include "terrain/direction_angle.h"

#include <cmath>

#include "geometry/records.h"
#include "platform/units_angle.h"

double normalizedVectorAngle(double& angle, double dx, double dy) {
    constexpr double kTwoPi = 2.0 * kPi;
    double t = safeAtan2(dy, dx);
    while (t < -1e-8) t += kTwoPi;
    while (std::fabs(t - kTwoPi) < 1e-8 || t > kTwoPi) t -= kTwoPi;
    angle = t;
    return t;
}
