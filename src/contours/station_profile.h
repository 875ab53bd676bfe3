// The one-dimensional profile of a section line: ascending stations (the
// distance from the line's start) and, between each pair of consecutive
// stations, a list of straight elevation segments from the different site
// layers (terrain, features, paths, slopes).  The section computation builds
// one per layer, combines them with the coverage and envelope operations
// below and draws what is left.  Distances and elevations are compared with a
// tolerance of 1e-8.
#pragma once

#include <cstdint>
#include <vector>

// The layer a profile segment comes from.
enum class ProfileSource : std::int32_t {
    insideSite = 0,    // the interval lies inside the site boundary (elevation is a marker)
    featureLevel = 1,  // a house plot, plateau or road surface
    pathSurface = 2,   // a path surface; sourceIndex names the path
    cutSlope = 3,      // lower envelope of the cut slope faces and the site's top
    fillSlope = 4,     // upper envelope of the fill slope faces and the site's bottom
};

// A straight piece of elevation over one interval.
struct ProfileSegment {
    double zStart = 0.0;  // at the interval's first station
    double zEnd = 0.0;    // at the interval's second station
    ProfileSource source = ProfileSource::insideSite;
    std::int32_t sourceIndex = 0;
};

inline constexpr double kProfileTolerance = 1e-8;

class StationProfile {
public:
    using SegmentList = std::vector<ProfileSegment>;

    // Stations {0, length} with one empty interval.
    explicit StationProfile(double length);
    StationProfile(const StationProfile&) = default;
    StationProfile& operator=(const StationProfile&) = default;

    // Deep copy of other.
    void copy(const StationProfile& other) { *this = other; }

    int stationCount() const { return static_cast<int>(stations_.size()); }
    int intervalCount() const { return static_cast<int>(intervals_.size()); }
    double station(int i) const { return stations_[static_cast<std::size_t>(i)]; }
    const SegmentList& segments(int interval) const { return intervals_[static_cast<std::size_t>(interval)]; }
    // The segments of an interval, for callers that settle them in place.
    SegmentList& mutableSegments(int interval) { return intervals_[static_cast<std::size_t>(interval)]; }
    const std::vector<double>& stations() const { return stations_; }

    // Index of the station at t, inserting one when none lies within the
    // tolerance.  A t at or before the first station gives 0, one beyond the
    // last gives the station count; neither inserts anything.
    int splitAt(double t);
    // The straight segment from (t0, z0) to (t1, z1), clipped to the profile's
    // range; nothing when it is shorter than the tolerance.
    void addSegment(double t0, double z0, double t1, double z1, ProfileSource source, std::int32_t sourceIndex);
    // Adds every segment of other.
    void mergeFrom(const StationProfile& other);
    // Covered intervals become empty, empty ones get one segment at 0.
    void invertCoverage();
    // Keeps segments only where the mask has segments.
    void clipTo(const StationProfile& mask);
    // Adds other's segments exactly where this profile has none.
    void fillGapsFrom(const StationProfile& other);
    // Leaves one segment per interval, the highest (lowest), splitting the
    // intervals where two segments cross.
    void keepUpperEnvelope();
    void keepLowerEnvelope();
    // One pass of the upper envelope's crossing search: the intervals are
    // split where the top segments cross, no segment is removed.
    void splitAtTopCrossing();
    void setLevel(double z);
    void setSource(ProfileSource code);
    void setSourceIndex(std::int32_t index);
    // Orders every interval's segments by ascending source, stable.
    void sortBySource();

private:
    enum class Envelope { upper, lower };
    void keepEnvelope(Envelope side);
    void emptyIntervals(int from, int to);

    std::vector<double> stations_;
    std::vector<SegmentList> intervals_;
};
