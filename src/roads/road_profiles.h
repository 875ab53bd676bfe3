// The profile points of a lane segment: where its stretches outside
// crossings begin and end along the centre piece, in order of parameter.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"

struct ProfilePoint {
    Point3D centre;              // on the centre line
    Point3D left;                // on the left edge
    Point3D right;               // on the right edge
    std::int32_t crossing = -1;  // index in the crossing table that made it; -1 start, end or outline
    std::int32_t flags = 0;      // the side flags of that crossing side
    double parameter = 0.0;      // along the centre piece, 0 at its start and 1 at its end
};

template <>
struct ElementTraits<ProfilePoint> : DefaultElementTraits<ProfilePoint> {
    // The plan positions of the three points, the parameter (within 1e-8),
    // the crossing index and the flags equal.
    static bool sameKey(const ProfilePoint& a, const ProfilePoint& b);
};

// At most 9999 profile points in ascending order of parameter.
class ProfilePointList : public BoundedDynList<ProfilePoint> {
public:
    ProfilePointList() = default;
    // An empty list of capacity n (above 9998: 9999): an existing storage of
    // that capacity is kept as it is; otherwise the entries are dropped, the
    // step set (unless -1) and storage allocated (none for n = 0).  False
    // when the allocation fails.
    bool reserve(std::int32_t n, std::int32_t step);
    // Inserts the point after every entry whose parameter is not above its
    // own by more than 1e-8, growing by the step when full.  False without
    // storage or when the list cannot grow.
    bool insertSorted(const ProfilePoint& point);
    // Removes entry i and closes the gap; nothing for an index outside.
    void removeAt(std::int32_t i);
    // Bisection on the parameter for an equal entry; -1 when none.
    std::int32_t findSorted(const ProfilePoint& point) const;
    // (find, inherited: the first equal entry by a linear search.)
};

// A path stretch is tested in steps of about one unit, at most this many.
inline constexpr long kMaxPathSteps = 100000;

// The number of equal steps a path stretch of that length is tested in: the
// length rounded to whole units, at most kMaxPathSteps (below 2 the stretch
// is tested whole); -1 for a length that is not finite.
long pathStepCount(double length);
