// The bounded list of key points (characteristic points of curve pieces with
// the distance the list operations fill), which the curve segments and the
// road network measure and pick from.
#pragma once

#include <cstdint>

#include "platform/containers.h"

// One entry of a key-point list: a point, a distance the list operations
// fill and a code.
struct PointDistEntry {
    double x = 0.0;
    double y = 0.0;
    double d = 0.0;
    std::int32_t code = 0;
    std::int32_t padding = 0;
};
static_assert(sizeof(PointDistEntry) == 32);

using PointDistList = BoundedDynList<PointDistEntry>;
