#pragma once
// A polyline whose points carry their station: the running plan length from
// the first point. For a point it finds the nearest positions on the
// polyline together with their stations.

#include "platform/containers.h"

// A point with its station; nearest-station results use it with z 0.
struct StationRecord {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double station = 0.0;
};

class StationList {
public:
    static constexpr int32_t kStep = 5;

    StationList() { records_.setDelta(kStep); }

    // Appends the point; the first gets station 0, a later one the running
    // length. False for a point within 1e-8 of the last one in plan (total
    // unchanged) or when the list cannot grow.
    bool append(const Point3D& point);
    // The smallest plan distance from the point to the polyline, with one
    // result per nearest position in segment order (a nearest vertex once);
    // 1e101 and no results when the list has no segment storage.
    double nearestStations(const Point3D& point, DDynArray<StationRecord>& results) const;

    int32_t count() const { return records_.count(); }
    const StationRecord& at(int32_t i) const { return *records_.elementAt(i); }
    // Plan length; negative until the list has storage.
    double total() const { return total_; }
    // Sets the capacity (at most 1,000,000; 0 frees the storage).
    bool setCapacity(int32_t n);
    // Frees the points; the list is unset again (negative total).
    void clear() {
        records_.release();
        records_.setCount(0);
        total_ = -1.0;
    }

private:
    bool usable() const;
    DDynArray<StationRecord> records_;
    double total_ = -1.0;
};
