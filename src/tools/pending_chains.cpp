#include "tools/pending_chains.h"

// Placeholder: no split yet; neutral result false.
bool splitDinamicSegment(double, const CurveNode&, CurveNode&, CurveNode&) { return false; }

// Placeholder: no arc sampling yet; neutral result false.
bool appendChainSegment(VertexListItem&, const Point2D&, double, double, double, double, double, double) {
    return false;
}
