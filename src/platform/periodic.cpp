#include "platform/periodic.h"

#include <cmath>

bool wrapIntoPeriod(double& value, double low, double period) {
    if (!std::isfinite(value) || !std::isfinite(low) || !std::isfinite(period) || !(period > 0.0)) return false;
    // Both are reduced apart first: value - low itself may overflow. fmod is
    // exact, so the offset is exact up to the one subtraction.
    double offset = std::fmod(std::fmod(value, period) - std::fmod(low, period), period);
    if (offset < 0.0) offset += period;
    double v = low + offset;
    if (v >= low + period) v -= period;
    if (v < low) v = low;
    value = v;
    return true;
}
