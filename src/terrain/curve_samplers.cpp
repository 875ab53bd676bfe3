/*
 * Turns a cubic Hermite piece into samples evenly spaced in its parameter, and supplies the reset
 * members of the sampler that walks a contour with two such pieces. A piece goes in through
 * setSegment; setParams then plans the walk, rewriting count or step to match the plan, and lands
 * on the first sample, from which next advances while hasNext holds. The walk's state is the
 * parameter t, its increment dt and the index counted against total. Resetting a cubic sampler
 * also drops its piece, so the piece must be set again before new parameters are accepted.
 */
#include "terrain/curve_samplers.h"

#include <cmath>

namespace {
constexpr double kStepInUse = 2e-8;
constexpr double kChordStep = 0.05;
constexpr int32_t kMaxIntervals = 100000000;  // a plan beyond this is refused

double cubic(const double c[4], double u) { return ((c[0] * u + c[1]) * u + c[2]) * u + c[3]; }
}  // namespace

bool acceptableSampleParams(const SampleParams& p) {
    const bool stepInUse = p.step > kStepInUse;
    const bool countInUse = p.count > 0;
    if (stepInUse && countInUse) return true;
    if (stepInUse == countInUse) return false;
    const bool rangeUnset = p.firstNode == -1 && p.lastNode == -1;
    const bool rangeOrdered = p.firstNode >= 0 && p.firstNode <= p.lastNode;
    return rangeUnset || rangeOrdered;
}

int CurveSampler::resetAll() {
    resetParams();
    return -1;
}

void CurveSampler::resetParams() {
    params = SampleParams{};
    current = Point3D{};
    hasNext = false;
}

bool CurveSampler::setParams(const SampleParams& p) {
    if (!acceptableSampleParams(p)) return false;
    params = p;
    if (applyParams() && isValid()) return true;
    params = SampleParams{};
    return false;
}

// More than a check: start and evaluate put a cubic sampler back on its first sample, so a call in
// mid-walk restarts the walk.
bool CurveSampler::isValid() { return paramsValid() && start() && evaluate(); }

// ---------------------------------------------------------------- cubic piece

bool CubicSegmentSampler::setSegment(const Point3D* piece) {
    if (!piece) return false;
    const Point3D& p0 = piece[0];
    const Point3D& t0 = piece[1];
    const Point3D& p1 = piece[2];
    const Point3D& t1 = piece[3];
    // The coefficients, highest power first, give value s0 and slope d0 at u = 0 and s1 and d1 at
    // u = 1. The inputs 0, 1, 1, 1 give {0, 0, 1, 0}, the straight line u.
    auto toPower = [](double c[4], double s0, double d0, double s1, double d1) {
        c[3] = s0;
        c[2] = d0;
        c[0] = d0 + d1 - 2.0 * (s1 - s0);
        c[1] = (s1 - s0) - d0 - c[0];
    };
    toPower(ax, p0.x, t0.x, p1.x, t1.x);
    toPower(ay, p0.y, t0.y, p1.y, t1.y);
    hasSegment = true;
    return true;
}

Point2D CubicSegmentSampler::at(double u) const { return Point2D{cubic(ax, u), cubic(ay, u)}; }

double CubicSegmentSampler::lengthEstimate() const {
    // The chords cover 0.125 to 0.175, 0.3 to 0.35 and so on to 0.825 to 0.875, with equal gaps of
    // 0.125 between them and at both ends.
    const double s = (1.0 + kChordStep) / 6.0;
    double sum = 0.0;
    for (int k = 1; k <= 5; ++k) {
        const Point2D a = at(k * s - kChordStep), b = at(k * s);
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum / 5.0;
}

bool CubicSegmentSampler::applyParams() {
    const double e = hasSegment ? lengthEstimate() : 0.0;
    if (!(e > 0.0)) return false;
    SampleParams& p = params;
    const int32_t ends = (p.includeStart ? 1 : 0) + (p.includeEnd ? 1 : 0);
    // Raises the count to cover the requested ends. With both ends and no count it becomes 2, the
    // fallback when the step is too coarse for even one interval.
    if (ends > 0 && (p.count < 1 || p.count < ends)) p.count = ends;
    int64_t n = 0;
    bool stepUsable = false;
    if (p.step > kStepInUse) {
        const double intervals = std::round(e / (p.step * kChordStep));
        stepUsable = intervals >= 1.0 && intervals <= kMaxIntervals;
        if (stepUsable) n = static_cast<int64_t>(intervals);
    }
    bool countUsable = false;
    int64_t k = 0;
    double countDt = 1.0, countStep = 20.0 * e;
    if (p.count > 0) {
        countUsable = true;
        // Samples to intervals: 6 samples with both ends make 5 intervals, and so do 4 samples
        // with neither end.
        k = static_cast<int64_t>(p.count) - (p.includeStart ? 1 : 0) + (p.includeEnd ? 0 : 1);
        if (k >= 1) {
            countDt = 1.0 / static_cast<double>(k);
            countStep = e / (static_cast<double>(k) * kChordStep);
        }
    }
    // With both plans usable, the one with more intervals wins.
    const bool useStep = stepUsable && (!countUsable || k < n);
    // With e = 0.5, step 2 and both ends, n is 5, so count becomes 6 and dt 0.2. On a tie the
    // count plan stands and the step is rewritten instead.
    if (useStep) {
        p.count = static_cast<int32_t>(n + (p.includeStart ? 1 : 0) - (p.includeEnd ? 0 : 1));
        total = p.count;
        dt = 1.0 / static_cast<double>(n);
        return true;
    }
    if (!countUsable) return false;
    p.step = countStep;
    total = p.count;
    dt = countDt;
    return true;
}

bool CubicSegmentSampler::start() {
    index = 0;
    t = params.includeStart ? 0.0 : dt;
    return true;
}

bool CubicSegmentSampler::evaluate() {
    const Point2D q = at(t);
    current.x = q.x;
    current.y = q.y;
    // Exactly one evaluate belongs to each start or next; an extra call would count a sample twice
    // and end the walk early.
    ++index;
    hasNext = index < total;
    return true;
}

bool CubicSegmentSampler::next() {
    if (!hasNext) return false;
    t += dt;
    // The summed dt can round to just above 1, which would put the last sample past the end point.
    if (t > 1.0) t = 1.0;
    return evaluate();
}

Point3D CubicSegmentSampler::unitTangent(Point3D& out) {
    const double dx = (3.0 * ax[0] * t + 2.0 * ax[1]) * t + ax[2];
    const double dy = (3.0 * ay[0] * t + 2.0 * ay[1]) * t + ay[2];
    const double len = std::hypot(dx, dy);
    out = len > 1e-8 ? Point3D{dx / len, dy / len, 0.0} : Point3D{};
    return out;
}

int CubicSegmentSampler::tangent(Point3D& out) {
    unitTangent(out);
    return 0;
}

int CubicSegmentSampler::resetAll() {
    // The qualified call matters: this class's own resetParams calls resetAll, so an unqualified
    // one would recurse without end.
    CurveSampler::resetParams();
    for (int i = 0; i < 4; ++i) ax[i] = ay[i] = 0.0;
    hasSegment = false;
    t = dt = 0.0;
    total = index = 0;
    return -1;
}

// ---------------------------------------------------------------- contour

void ContourSampler::forgetContour() {
    contour = nullptr;
    activeNode = pendingNode = -1;
}

int ContourSampler::resetAll() {
    CurveSampler::resetParams();
    active.resetAll();
    const int r = pending.resetAll();
    forgetContour();
    return r;
}

int ContourSampler::resetAllAgain() {
    CurveSampler::resetParams();
    active.resetAllAgain();
    const int r = pending.resetAllAgain();
    forgetContour();
    return r;
}

void ContourSampler::resetParams() {
    CurveSampler::resetParams();
    active.resetParams();
    pending.resetParams();
    forgetContour();
}
