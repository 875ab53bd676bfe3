/*
 * Stores straight elevation segments per interval of a line and combines such profiles by bringing
 * them to common stations. stations_ holds one entry more than intervals_, and splitAt keeps the
 * two in step, so that a stored segment spans exactly its interval. Merging and gap filling come
 * down to addSegment, clipping to emptyIntervals, and the envelope search alternates between
 * finding crossings and splitting at them. Inserting a station shifts the indices of later
 * intervals, so the methods either work in ascending order or collect their split points first.
 */
#include "contours/station_profile.h"

#include <algorithm>
#include <cmath>

namespace {

// Elevation at s on the line through (t0, z0) and (t1, z1). The two distances must differ. From
// (0, 0) to (10, 20), s = 4 gives (20 * 4 + 0 * 6) / 10 = 8.
double lerp(double z0, double z1, double t0, double t1, double s) {
    return (z1 * (s - t0) + z0 * (t1 - s)) / (t1 - t0);
}

// Index of the best segment by its first value, ties (within the tolerance)
// broken by its second value.  `better(a, b)` says a beats b by more than the
// tolerance; with strictTies the tie-break needs no margin.
template <class First, class Second, class Better>
std::size_t pickBest(const StationProfile::SegmentList& list, First first, Second second, Better better,
                     bool strictTies) {
    // The list must not be empty: index 0 is the answer when nothing beats it.
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const double f = first(list[i]), fb = first(list[best]);
        if (better(f, fb, kProfileTolerance)) {
            best = i;
        } else if (std::fabs(f - fb) < kProfileTolerance &&
                   better(second(list[i]), second(list[best]), strictTies ? 0.0 : kProfileTolerance)) {
            best = i;
        }
    }
    return best;
}

bool higher(double a, double b, double tol) { return a > b + tol; }
bool lower(double a, double b, double tol) { return a < b - tol; }
double startOf(const ProfileSegment& s) { return s.zStart; }
double endOf(const ProfileSegment& s) { return s.zEnd; }
double middleOf(const ProfileSegment& s) { return 0.5 * (s.zStart + s.zEnd); }

}  // namespace

StationProfile::StationProfile(double length) : stations_{0.0, length}, intervals_(1) {}

int StationProfile::splitAt(double t) {
    const int count = stationCount();
    // First station at or after t, so past the two range checks t lies between stations k - 1 and
    // k.
    const int k = static_cast<int>(std::lower_bound(stations_.begin(), stations_.end(), t) - stations_.begin());
    if (k == 0) return 0;
    if (k == count) return count;
    if (std::fabs(t - stations_[k - 1]) < kProfileTolerance) return k - 1;
    if (std::fabs(stations_[k] - t) < kProfileTolerance) return k;

    const double left = stations_[k - 1], right = stations_[k];
    stations_.insert(stations_.begin() + k, t);
    // Both halves start with the old interval's segments, and the loop below gives each pair a
    // common elevation at t. A segment from 0 to 20 over stations 0 and 10, split at 4, becomes 0
    // to 8 and 8 to 20.
    intervals_.insert(intervals_.begin() + k, intervals_[k - 1]);
    // Taken after the insertion, which can move the lists in memory.
    SegmentList& before = intervals_[k - 1];
    SegmentList& after = intervals_[k];
    for (std::size_t i = 0; i < before.size(); ++i) {
        const double z = lerp(before[i].zStart, before[i].zEnd, left, right, t);
        before[i].zEnd = z;
        after[i].zStart = z;
    }
    return k;
}

void StationProfile::addSegment(double t0, double z0, double t1, double z1, ProfileSource source,
                                std::int32_t sourceIndex) {
    const int i = splitAt(t0);
    // A distance beyond the last station answers the station count; the
    // segment still ends at the last station, never past the last interval.
    const int n = std::min(splitAt(t1), stationCount() - 1);
    // Also drops a segment that runs backwards (t1 < t0) or lies wholly outside the range.
    if (i >= n) return;
    for (int j = i; j < n; ++j) {
        // Interpolating between the original ends keeps the slope when the segment is clipped:
        // (-5, 0) to (5, 10) enters station 0 at elevation 5.
        intervals_[j].push_back(ProfileSegment{lerp(z0, z1, t0, t1, stations_[j]),
                                               lerp(z0, z1, t0, t1, stations_[j + 1]), source, sourceIndex});
    }
}

// Other's stations are inserted here as needed. It must be a separate profile, because addSegment
// grows the lists that this loop reads.
void StationProfile::mergeFrom(const StationProfile& other) {
    for (int j = 0; j < other.intervalCount(); ++j) {
        for (const ProfileSegment& s : other.intervals_[j]) {
            addSegment(other.stations_[j], s.zStart, other.stations_[j + 1], s.zEnd, s.source, s.sourceIndex);
        }
    }
}

// The old segments are lost, so a second call brings back the coverage but not the elevations.
void StationProfile::invertCoverage() {
    for (SegmentList& list : intervals_) {
        if (list.empty()) {
            list.push_back(ProfileSegment{});
        } else {
            list.clear();
        }
    }
}

// The clamp matters because splitAt can answer the station count, which is past the last interval.
void StationProfile::emptyIntervals(int from, int to) {
    for (int j = std::max(from, 0); j < std::min(to, intervalCount()); ++j) intervals_[j].clear();
}

void StationProfile::clipTo(const StationProfile& mask) {
    bool covered = false;
    // First interval of the current run of equal coverage. With a mask covering 2 to 4 of a line
    // from 0 to 10, the switch at 2 empties what lies before it, the switch at 4 moves s there,
    // and the final line empties the rest.
    int s = 0;
    for (int j = 0; j < mask.intervalCount(); ++j) {
        const bool now = !mask.intervals_[j].empty();
        if (now == covered) continue;
        const int k = splitAt(mask.stations_[j]);
        if (now) emptyIntervals(s, k);
        s = k;
        covered = now;
    }
    if (!covered) emptyIntervals(s, intervalCount());
}

void StationProfile::fillGapsFrom(const StationProfile& other) {
    // The inversion destroys segments, so it is done on a copy that serves as the mask.
    StationProfile gaps(*this);
    gaps.invertCoverage();
    StationProfile filler(other);
    filler.clipTo(gaps);
    mergeFrom(filler);
}

void StationProfile::keepUpperEnvelope() { keepEnvelope(Envelope::upper); }
void StationProfile::keepLowerEnvelope() { keepEnvelope(Envelope::lower); }

void StationProfile::keepEnvelope(Envelope side) {
    const auto better = side == Envelope::upper ? higher : lower;
    bool again = true;
    // Each pass reduces the intervals without an inner crossing to one segment and splits the
    // others, which the next pass looks at again.
    while (again) {
        std::vector<double> crossings;
        for (int j = 0; j < intervalCount(); ++j) {
            SegmentList& list = intervals_[j];
            if (list.size() < 2) continue;
            // a leads at the interval's start and b at its end. When they are the same segment, it
            // leads throughout.
            const std::size_t a = pickBest(list, startOf, endOf, better, false);
            const std::size_t b = pickBest(list, endOf, startOf, better, false);
            if (a != b) {
                const double sign = side == Envelope::upper ? 1.0 : -1.0;
                const double dS = sign * (list[a].zStart - list[b].zStart);
                const double dE = sign * (list[b].zEnd - list[a].zEnd);
                const double left = stations_[j], right = stations_[j + 1];
                // Weights the stations by the gaps at both ends. Over 0 to 10, a from 6 to 4 and b
                // from 0 to 10 give dS = 6 and dE = 6, hence t = 5. A zero sum would divide by
                // zero, so it counts as a crossing at the station.
                const double t = dS + dE > 0.0 ? (dS * right + dE * left) / (dS + dE) : left;
                if (t > left + kProfileTolerance && t < right - kProfileTolerance) {
                    crossings.push_back(t);
                    continue;
                }
                // A crossing at a station cannot split the interval: the two
                // segments meet there, so the one that wins at the middle is the
                // envelope over the whole interval.  Settling it here ends the
                // passes.
            }
            const std::size_t keep = a == b ? a : pickBest(list, middleOf, middleOf, better, false);
            // Copied first, because assign overwrites the element it would otherwise read from.
            const ProfileSegment kept = list[keep];
            list.assign(1, kept);
        }
        // Splitting waits until the loop is over, since it would shift the intervals and
        // invalidate the list reference.
        for (double t : crossings) splitAt(t);
        again = !crossings.empty();
    }
}

void StationProfile::splitAtTopCrossing() {
    std::vector<double> crossings;
    for (int j = 0; j < intervalCount(); ++j) {
        const SegmentList& list = intervals_[j];
        if (list.size() < 2) continue;
        const std::size_t a = pickBest(list, startOf, endOf, higher, true);
        const std::size_t b = pickBest(list, endOf, startOf, higher, true);
        if (a == b) continue;
        const double dS = list[a].zStart - list[b].zStart;
        const double dE = list[b].zEnd - list[a].zEnd;
        // Without a positive gap the two do not cross, and the division below would fail.
        if (dS + dE <= 0.0) continue;
        crossings.push_back((dS * stations_[j + 1] + dE * stations_[j]) / (dS + dE));
    }
    for (double t : crossings) splitAt(t);
}

void StationProfile::setLevel(double z) {
    for (SegmentList& list : intervals_)
        for (ProfileSegment& s : list) s.zStart = s.zEnd = z;
}

void StationProfile::setSource(ProfileSource code) {
    for (SegmentList& list : intervals_)
        for (ProfileSegment& s : list) s.source = code;
}

void StationProfile::setSourceIndex(std::int32_t index) {
    for (SegmentList& list : intervals_)
        for (ProfileSegment& s : list) s.sourceIndex = index;
}

void StationProfile::sortBySource() {
    for (SegmentList& list : intervals_) {
        std::stable_sort(list.begin(), list.end(), [](const ProfileSegment& x, const ProfileSegment& y) {
            return static_cast<int>(x.source) < static_cast<int>(y.source);
        });
    }
}
