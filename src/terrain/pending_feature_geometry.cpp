#include "terrain/pending_feature_geometry.h"

// Placeholder: the set never holds an element.
bool FeatureGeometrySet::isEmpty() const { return true; }
// Placeholder: nothing is added.
void FeatureGeometrySet::addBandPath(Handle, std::int32_t, double) {}
// Placeholder: no sample is delivered.
void FeatureGeometrySet::emitOutlineSamples(double, SampleVertexCallback, void*) {}
