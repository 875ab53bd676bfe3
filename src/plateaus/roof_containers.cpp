/*
 * Empties a slope side and copies a ring of sides element by element, each with its region.
 */
#include "plateaus/roof_containers.h"

void SlopeSide::clear() {
    region.release();
    plane = RoofPlane{};
    angle = 0.0;
    sideIndex = -1;
}

SideRing& SideRing::operator=(const SideRing& source) {
    if (&source == this) return *this;
    if (!setLimit(source._limit, source._delta, source._segmSize > 0 ? source._segmSize : -1)) return *this;
    // Runs to the limit, not the count, so sides held beyond the count are copied too.
    for (int32_t i = 0; i < source._limit; ++i) {
        const SlopeSide* from = source.elementAt(i);
        SlopeSide* to = elementAt(i);
        if (from && to) *to = *from;
    }
    _count = source._count;
    _delta = source._delta;
    return *this;
}
