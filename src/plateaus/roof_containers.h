#pragma once
// The containers of the block-model roof build: the ring of slope sides, the
// working copy of the side planes and the list of shared edges. They are the
// platform's container templates with these element types; a slope side owns
// its region, which its container releases, copies deeply and clears.

#include <cstdint>

#include "geometry/kernel/point_array_set.h"
#include "platform/containers.h"

// One inclined roof plane a*x + b*y + c*z + d = 0.
struct RoofPlane {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

// One side of the roof: its region in plan, its plane, its slope angle and
// the outline edge it was built from (-1 in a cleared side).
struct SlopeSide {
    PointArraySet region;
    RoofPlane plane;
    double angle = 0.0;
    int32_t sideIndex = -1;

    SlopeSide() = default;
    // Deep copies of the region.
    SlopeSide(const SlopeSide& other) = default;
    SlopeSide& operator=(const SlopeSide& other) = default;
    // Releases the region; plane and angle 0, side index -1.
    void clear();
};

// One edge of each of two faces that lie on a common line and overlap: side
// index, polygon, ring, vertex and next vertex, for the first face and then
// for the second.
struct SharedEdge {
    int32_t first[5] = {0, 0, 0, 0, 0};
    int32_t second[5] = {0, 0, 0, 0, 0};
};

template <>
struct ElementTraits<SlopeSide> : DefaultElementTraits<SlopeSide> {
    static void release(SlopeSide* p) { p->clear(); }
};

// The ring of sides with the plan bounds of all side regions (empty bounds:
// minima 1e101, maxima -1e101).
class SideRing : public DSegDynArray<SlopeSide> {
public:
    static constexpr int32_t kSetUp = 16;  // limit, growth step and segment size of the roof code

    double minX = kHugeValue, minY = kHugeValue, maxX = -kHugeValue, maxY = -kHugeValue;

    SideRing() = default;
    // Takes the source's limit, growth step and segment size, a deep copy of
    // every side and the count; the bounds stay as they are.
    SideRing& operator=(const SideRing& source);
    SideRing(const SideRing&) = delete;

    // The set-up the roof code uses: limit 16, growth step 16, segment size 16.
    bool setUp() { return setLimit(kSetUp, kSetUp, kSetUp); }

    // The steps of the sloped-surface build (roof_build.cpp): the whole
    // build, the sides clipped to the footprint, the bounds of all regions
    // (grown by 5 % on each side), the dominance of two sides, the split of
    // a region or of the bounds by a plan line nx x + ny y + d = 0, and the
    // three clean-up steps.
    bool build(class SlopeSurfaceBuilder& builder);
    void initSides(SlopeSurfaceBuilder& builder);
    void computeBounds();
    bool slopeDominance(const SlopeSurfaceBuilder& builder, int32_t a, int32_t b);
    void splitRegionByLine(const PointArraySet& region, const double line[3], PointArraySet& positive,
                           PointArraySet& negative) const;
    void splitBoundsByLine(const double line[3], PointArraySet& positive, PointArraySet& negative) const;
    bool boundsEdgePoint(const double line[3], int k, Point3D& out) const;
    void mergeCoplanarSides();
    void removeCollinearVertices();
    void liftToPlanes();
    SlopeSide& side(int32_t i) { return *elementAt(i); }
    const SlopeSide& side(int32_t i) const { return *elementAt(i); }
};

class PlaneArray : public DSegDynArray<RoofPlane> {
public:
    bool setUp() { return setLimit(SideRing::kSetUp, SideRing::kSetUp, SideRing::kSetUp); }
};

class SharedEdgeList : public DDynArray<SharedEdge> {
public:
    static constexpr int32_t kSetUp = 10;
    bool setUp() {
        setDelta(kSetUp);
        return resize(kSetUp);
    }
};
