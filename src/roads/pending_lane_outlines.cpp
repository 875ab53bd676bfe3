#include "roads/pending_lane_outlines.h"

// Stand-in: no lane meets an outline.
int laneAgainstOutline(const DBLane&, const Point3D*, std::int32_t, std::int32_t, DMemBlock& cutBuffer) {
    cutBuffer.free();
    return 0;
}
