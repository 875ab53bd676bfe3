#pragma once
// Placeholder for the feature geometry set (the plan-view elements that
// shape the surface locally and hand their samples to the interpreters),
// which the site-feature interpreter uses before the set is built: a set
// that takes no element and delivers no sample.

#include <cstdint>

#include "geometry/records.h"
#include "platform/memory.h"

// One sample of an element: position, vector and flag bits.
struct SampleVertex {
    Point3D position{};
    Point3D vector{};
    std::int32_t flags = 0;
    std::int32_t spare = 0;
};

// Receives every sample of a walk with the caller's context; its result is
// ignored.
using SampleVertexCallback = bool (*)(SampleVertex vertex, void* context);

class FeatureGeometrySet {
public:
    // Placeholder: true (no element is ever added).
    bool isEmpty() const;
    // One band of the width along each pair of consecutive path points.
    // Placeholder: adds nothing.
    void addBandPath(Handle points, std::int32_t count, double width);
    // The outline samples of every element (those inside an overlapping
    // element left out) at the step. Placeholder: delivers nothing.
    void emitOutlineSamples(double step, SampleVertexCallback callback, void* context);
};
