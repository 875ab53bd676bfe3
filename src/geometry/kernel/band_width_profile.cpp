/*
 * Builds a symmetric half-width profile with compute and reads it by distance from the band's
 * middle, so one falling line serves both ends.
 */
#include "geometry/kernel/band_width_profile.h"

#include <algorithm>
#include <cmath>

namespace {
// Below this a length, width or taper is taken as nothing.
constexpr double kTinyLength = 4e-8;
constexpr double kStationTolerance = 1e-8;
}  // namespace

void BandWidthProfile::compute(double bandLength, double w) {
    clear();
    const double half = bandLength / 2.0;
    m = std::min(half, w);
    t = std::min(w, 0.4 * bandLength);
    length = bandLength;
    // Negated so that a NaN length or width also stops here, with the remaining fields still 0.
    if (!(m > kTinyLength && length > kTinyLength && t > kTinyLength && 2.0 * t <= length)) return;
    middleWidth = m;
    h = half;
    taperStart = h - t;
    slope = -m / t;
    intercept = -slope * h;
}

bool BandWidthProfile::isUsable() const {
    return m > kTinyLength && length > kTinyLength && t > kTinyLength && 2.0 * t <= length &&
           middleWidth > 0.0 && h > 0.0 && taperStart > 0.0 && slope < 0.0 && intercept > 0.0;
}

double bandHalfWidthAt(const BandWidthProfile& profile, double station) {
    double x = std::fabs(station - profile.h);
    if (x > profile.h && x - profile.h < kStationTolerance) x = profile.h;
    if (x <= profile.taperStart) return profile.middleWidth;
    // With L = 10 and w = 2, station 1 gives x = 4, past taperStart 3, hence -4 + 5 = 1.
    return profile.slope * x + profile.intercept;
}
