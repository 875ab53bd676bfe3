/*
 * Builds a polyline point by point, storing with each point its running plan length, and searches
 * the segments for the positions nearest to a given point. Appending sets up the storage and the
 * total on first use, and the search relies on the stations stored then. Lengths and distances use
 * x and y alone.
 */
#include "plateaus/station_list.h"

#include <cmath>

#include "geometry/kernel/nearest_points.h"

namespace {

constexpr double kEps = kTolerance;
constexpr int32_t kFirstCapacity = 5;

// Empties a result list, giving it room for one growth step when it has none.
void emptyResults(DDynArray<StationRecord>& results) {
    results.setCount(0);
    if (results.delta() < 1) results.setDelta(StationList::kStep);
    if (results._limit < 1) results.resize(StationList::kStep);
}

}  // namespace

bool StationList::setCapacity(int32_t n) {
    if (n < 0 || n > kMaxArrayElements) return false;
    return records_.resize(n);
}

// A negative total marks a list that is not set up, even when it already has storage.
bool StationList::usable() const {
    return records_._data.data && records_._data.lockCount >= 0 && records_._limit > 0 && total_ >= 0.0;
}

bool StationList::append(const Point3D& point) {
    if (!usable()) {
        records_.setCount(0);
        if (!records_.resize(kFirstCapacity)) return false;
        total_ = 0.0;
    }
    StationRecord r{point.x, point.y, point.z, 0.0};
    const int32_t n = records_.count();
    if (n > 0) {
        const StationRecord& last = *records_.elementAt(n - 1);
        const double d = std::hypot(point.x - last.x, point.y - last.y);
        // Refusing such points keeps zero-length segments out of the list.
        if (d < kEps) return false;
        // Points (0,0) and then (3,4) get stations 0 and 5.
        r.station = total_ + d;
    }
    if (!records_.append(r)) return false;
    // Set only after the record is stored, so a failed append leaves the total as it was.
    total_ = r.station;
    return true;
}

double StationList::nearestStations(const Point3D& point, DDynArray<StationRecord>& results) const {
    if (!usable()) return kHugeValue;
    emptyResults(results);
    double best = kHugeValue;
    // With a single point no segment exists, so the result stays kHugeValue with an empty list.
    for (int32_t i = 0; i + 1 < records_.count(); ++i) {
        const StationRecord& a = *records_.elementAt(i);
        const StationRecord& b = *records_.elementAt(i + 1);
        Point2D f{point.x, point.y};
        const double d = nearestPointOnSegment(a.x, a.y, b.x, b.y, f);
        const StationRecord found{f.x, f.y, 0.0, a.station + std::hypot(f.x - a.x, f.y - a.y)};
        // Only a distance shorter by more than kEps discards earlier finds; a tie is added to them
        // instead.
        if (d < best - kEps) {
            best = d;
            results.setCount(0);
            results.append(found);
        } else if (std::fabs(d - best) < kEps &&
                   (std::fabs(f.x - a.x) >= kEps || std::fabs(f.y - a.y) >= kEps)) {
            // A nearest point at a vertex is listed once, from the segment
            // that ends there.
            results.append(found);
        }
    }
    return best;
}
