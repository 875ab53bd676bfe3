/*
 * Walks a range of a contour's pieces and gives points along them at the contour's elevation. Two
 * cubic samplers run one usable piece apart: active yields the samples, pending already holds the
 * following piece, so hasNext can be answered even on the last sample of a piece. evaluateRange
 * loads either of them, start fills both, and next promotes pending when active runs out. The
 * order of calls is setContourItem, applyParams, start, evaluate for the first sample, then next,
 * which evaluates by itself.
 */
#include "contours/contour_sampler.h"

#include <cmath>

#include "records/contour_line.h"
#include "platform/log_stream.h"

namespace {
constexpr double kTol = 1e-8;
constexpr std::uint32_t kFeatureContourFlag = 0x20000;
}  // namespace

bool SampleFlags::set(std::int32_t& flags, std::int32_t bit, bool on) {
    if (bit != AtPieceEnd && bit != FeatureContour) return false;
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
    return (flags & bit) != 0;
}

bool ContourSampler::setContourItem(const ItemHeader* record) {
    if (!record || record->kind != Kind::ContourLine) return false;
    contour = reinterpret_cast<const ContourLine*>(record);
    return true;
}

// Completes the node range for the attached contour: unset means every
// piece; a set range must lie within the pieces.
bool ContourSampler::applyParams() {
    if (!contour) return false;
    if (params.count >= 1) {
        traceMessage("ContourSampler::setInternalSampleParams: sampling by count is not supported");
        return false;
    }
    // Only a fully unset range is completed; with one end still -1 the check below fails. A
    // contour without pieces gets 0 .. -1, which evaluateRange ends at once.
    if (params.firstNode == -1 && params.lastNode == -1) {
        params.firstNode = 0;
        params.lastNode = contour->pieceCount - 1;
        return true;
    }
    return params.firstNode >= 0 && params.firstNode <= params.lastNode &&
           params.lastNode < contour->pieceCount;
}

bool ContourSampler::paramsValid() const { return contour && acceptableSampleParams(params); }

void ContourSampler::evaluateRange(CubicSegmentSampler& filter, int32_t& index) {
    if (!paramsValid()) {
        filter.resetAll();
        index = -1;
        return;
    }
    for (;;) {
        ++index;
        if (index > params.lastNode || index >= contour->pieceCount) {
            filter.resetAll();
            index = -1;
            return;
        }
        const ContourPiece* piece = contour->pieces.elementAt(index);
        if (!piece) continue;
        const Point3D p0{piece->start.x, piece->start.y, 0.0};
        const Point3D p1{piece->end.x, piece->end.y, 0.0};
        const Point3D chord{p1.x - p0.x, p1.y - p0.y, 0.0};
        // For a straight piece both tangents equal the chord, which turns the Hermite cubic into
        // p0 + s * chord.
        const Point3D t0 = contour->smooth ? Point3D{piece->startTangent.x, piece->startTangent.y, 0.0} : chord;
        const Point3D t1 = contour->smooth ? Point3D{piece->endTangent.x, piece->endTangent.y, 0.0} : chord;
        const Point3D segment[4] = {p0, t0, p1, t1};
        SampleParams p = params;
        // A joint is reported once, as the end of the earlier piece: for nodes 2 to 4 only piece 2
        // may give its start, and piece 4 alone follows the caller's includeEnd.
        p.includeStart = index == params.firstNode && params.includeStart;
        p.includeEnd = index == params.lastNode ? params.includeEnd : true;
        p.firstNode = p.lastNode = -1;
        filter.resetAll();
        if (filter.setSegment(segment) && filter.setParams(p)) return;
    }
}

bool ContourSampler::start() {
    // evaluateRange steps before it looks, so the walk starts one node early.
    activeNode = params.firstNode - 1;
    evaluateRange(active, activeNode);
    pendingNode = activeNode;
    if (activeNode >= 0) evaluateRange(pending, pendingNode);
    hasNext = activeNode >= 0;
    return hasNext;
}

bool ContourSampler::evaluate() {
    if (activeNode < 0) return false;
    current = active.current;
    current.z = contour->level;
    hasNext = active.hasNext || pendingNode >= 0;
    return true;
}

bool ContourSampler::next() {
    if (activeNode < 0) return false;
    if (active.hasNext) {
        active.next();
    } else if (pendingNode >= 0) {
        // The prepared piece becomes the walked one; the following one is
        // prepared in its place.
        active = pending;
        // activeNode must take the old pendingNode before evaluateRange moves it on.
        activeNode = pendingNode;
        evaluateRange(pending, pendingNode);
    } else {
        hasNext = false;
        return false;
    }
    return evaluate();
}

bool ContourSampler::reportFlags(int32_t& flags) {
    SampleFlags::set(flags, SampleFlags::AtPieceEnd,
                     std::fabs(active.t) < kTol || std::fabs(active.t - 1.0) < kTol);
    SampleFlags::set(flags, SampleFlags::FeatureContour,
                     contour && (contour->props.flags & kFeatureContourFlag) != 0);
    return true;
}
