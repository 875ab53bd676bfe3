#include "terrain/contour_band.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "contours/contour_sampler.h"
#include "database/contour_line_ops.h"
#include "database/item_drawing.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_picking.h"
#include "geometry/segment_pair_intersection.h"

namespace {

constexpr double kEps = kTolerance;
// The parameter step of the drawn stretch.
constexpr double kDrawStep = 0.05;
// Polygon point lists stop growing here.
constexpr size_t kMaxStretchPoints = 1000000;

bool samePlanPoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps;
}

// Puts the sampler on the first sample of pieces firstNode .. lastNode
// ((-1, -1): every piece) at the step, the last piece's end included; false
// when it cannot start.
bool startSampler(ContourSampler& sampler, const ContourLine& contour, int32_t firstNode, int32_t lastNode,
                  bool includeStart, double step) {
    if (!sampler.setContourItem(&contour.header)) return false;
    SampleParams params;
    params.includeStart = includeStart;
    params.includeEnd = true;
    params.step = step;
    params.count = -1;
    params.firstNode = firstNode;
    params.lastNode = lastNode;
    return sampler.setParams(params);
}

// Samples pieces firstNode .. lastNode of the contour in one pass and hands
// each point to visit; false when the sampler cannot start, stops early or
// visit refuses a point.
template <class Visit>
bool samplePass(const ContourLine& contour, int32_t firstNode, int32_t lastNode, bool includeStart, double step,
                Visit& visit) {
    ContourSampler sampler;
    if (!startSampler(sampler, contour, firstNode, lastNode, includeStart, step)) return false;
    if (!visit(sampler.current)) return false;
    while (sampler.hasNext) {
        if (!sampler.next() || !visit(sampler.current)) return false;
    }
    return true;
}

// True when (first, end) names a stretch of a contour of n pieces.
bool validRange(int32_t n, int32_t first, int32_t end) {
    return first >= 0 && first <= n && end >= 0 && end <= n;
}

// Samples the stretch first .. end - 1 of the contour: one pass when
// first < end; otherwise, on a closed contour only, pieces first .. n - 1
// and then 0 .. end - 1 without repeating the shared node (an end of 0
// makes piece 0 the last of the second pass). False for an invalid range, an
// open contour that would wrap, or a pass that fails.
template <class Visit>
bool sampleStretch(const ContourLine& contour, int32_t first, int32_t end, double step, Visit visit) {
    const int32_t n = contour.pieceCount;
    if (!validRange(n, first, end)) return false;
    if (first < end) return samplePass(contour, first, end - 1, true, step, visit);
    if (!isCurveListClosed(contour)) return false;
    const int32_t from = first == n ? 0 : first;
    if (!samplePass(contour, from, n - 1, true, step, visit)) return false;
    return samplePass(contour, 0, end == 0 ? 0 : end - 1, false, step, visit);
}

// The stretch's points, or false when it cannot be sampled.
bool stretchPoints(const ContourLine& contour, int32_t first, int32_t end, double step,
                   std::vector<Point3D>& out) {
    out.clear();
    return sampleStretch(contour, first, end, step, [&](const Point3D& p) {
        if (out.size() >= kMaxStretchPoints) return false;
        out.push_back(p);
        return true;
    });
}

// True when the connectors first-to-first and last-to-last cross at exactly
// one point lying on both: the two stretches then run in opposite
// directions.
bool connectorsCross(const std::vector<Point3D>& u, const std::vector<Point3D>& e) {
    SegmentCrossing crossing;
    crossing.first.kind = kSegmentLine;
    crossing.first.start = u.front();
    crossing.first.end = e.front();
    crossing.second.kind = kSegmentLine;
    crossing.second.start = u.back();
    crossing.second.end = e.back();
    return intersectItems(crossing) == 1 && (crossing.points[0].first.flags & kContactOnSegment) &&
           (crossing.points[0].second.flags & kContactOnSegment);
}

}  // namespace

// ---- bands --------------------------------------------------------------------------------------

bool StationedPolyline::contains(double x, double y) const {
    if (points.total() < 0.0 || points.count() < 1 || !profile.isUsable()) return false;
    DDynArray<StationRecord> feet;
    const double d = points.nearestStations(Point3D{x, y, 0.0}, feet);
    if (!(d <= profile.m + kEps) || feet._count == 0) return false;
    for (int32_t i = 0; i < feet._count; ++i)
        if (d < bandHalfWidthAt(profile, feet.elementAt(i)->station) - kEps) return true;
    return false;
}

void ContourBandElement::buildBand(StationedPolyline& band, const ContourLine& contour, int32_t first,
                                   int32_t end, double w, double step) {
    band.reset();
    // A point within 1e-8 of the previous one fails the pass.
    const bool sampled = sampleStretch(contour, first, end, step,
                                       [&](const Point3D& p) { return band.points.append(p); });
    if (!sampled) {
        band.reset();
        return;
    }
    band.profile.compute(band.points.total(), w);
    if (!band.profile.isUsable()) band.reset();
}

// ---- the element --------------------------------------------------------------------------------

ContourBandElement::ContourBandElement() { resetContourLine(&editedStretch); }

void ContourBandElement::init(const ContourLine& unedited, const ContourLine& edited,
                              const ContourChange& change, double w, double step) {
    buildBand(uneditedBand, unedited, change.firstUnedited, change.endUnedited, w, step);
    buildBand(editedBand, edited, change.firstEdited, change.endEdited, w, step);
    buildPolygon(unedited, edited, change, step);
    copyEditedStretch(edited, change.firstEdited, change.endEdited);
}

void ContourBandElement::buildPolygon(const ContourLine& unedited, const ContourLine& edited,
                                      const ContourChange& change, double step) {
    disposeHandle(polygon);
    polygonCount = 0;
    if (change.kind & ContourChangeKind::OneSideOnly) return;
    std::vector<Point3D> u, e;
    if (!stretchPoints(unedited, change.firstUnedited, change.endUnedited, step, u) ||
        !stretchPoints(edited, change.firstEdited, change.endEdited, step, e) || u.empty() || e.empty())
        return;

    std::vector<Point3D> ring;
    if (change.kind & (ContourChangeKind::BetweenSharedNodes | ContourChangeKind::AtContourEnds)) {
        // The unedited stretch forward, the edited one back; a shared end
        // point appears once.
        const bool sameFirst = samePlanPoint(u.front(), e.front());
        const bool sameLast = samePlanPoint(u.back(), e.back());
        ring.assign(u.begin(), sameLast ? u.end() - 1 : u.end());
        ring.insert(ring.end(), e.rbegin(), sameFirst ? e.rend() - 1 : e.rend());
    } else if (change.kind & ContourChangeKind::WholeContours) {
        ring = u;
        if (connectorsCross(u, e))
            ring.insert(ring.end(), e.begin(), e.end());
        else
            ring.insert(ring.end(), e.rbegin(), e.rend());
    } else {
        return;
    }
    if (ring.empty()) return;
    ring.push_back(ring.front());
    const int64_t bytes = static_cast<int64_t>(ring.size()) * static_cast<int64_t>(sizeof(Point3D));
    if (bytes > INT32_MAX) return;
    polygon = newHandle(static_cast<int32_t>(bytes));
    if (!polygon) return;
    std::memcpy(polygon->data, ring.data(), static_cast<size_t>(bytes));
    polygonCount = static_cast<int32_t>(ring.size());
}

void ContourBandElement::copyEditedStretch(const ContourLine& edited, int32_t first, int32_t end) {
    clearContourPieces(&editedStretch);
    const int32_t n = edited.pieceCount;
    if (!validRange(n, first, end) || n < 1) return;
    if (end < first && !isCurveListClosed(edited)) return;
    if (first == end || (first == 0 && end == n)) {
        assignContourLine(&editedStretch, edited);
    } else {
        copyContourScalars(&editedStretch, edited);
        editedStretch.pieceCount = 0;
        // Pieces first, first + 1, ... after n - 1 comes 0, up to and
        // including end - 1 (piece 0 when end is 0).
        const int32_t last = end == 0 ? 0 : end - 1;
        int32_t i = first == n ? 0 : first;
        for (int32_t copied = 0; copied < n; ++copied) {
            ContourPiece piece;
            getContourPiece(&edited, i, piece);
            const bool stored = setContourPiece(&editedStretch, copied, piece);
            freeContourPieceVertices(&piece);
            if (!stored) {
                clearContourPieces(&editedStretch);
                return;
            }
            editedStretch.pieceCount = copied + 1;
            if (i == last) break;
            i = (i + 1) % n;
        }
    }
    contourBoundingBox(&editedStretch);
}

void ContourBandElement::reset() {
    release();
    resetContourLine(&editedStretch);
}

void ContourBandElement::release() {
    uneditedBand.reset();
    editedBand.reset();
    disposeHandle(polygon);
    polygonCount = 0;
    freeContourLine(&editedStretch);
}

bool ContourBandElement::contains(double x, double y, double) const {
    if (polygonCount > 3 && pointInPolygon(Point2D{x, y}, polygon, polygonCount) == 2) return true;
    return uneditedBand.contains(x, y) || editedBand.contains(x, y);
}

int ContourBandElement::emitPrimary(double step, SampleVertexList& list) {
    if (editedStretch.pieces._limit < 1 || !editedStretch.pieces._data.data) return -1;
    if (!list.hasStorage() && !list.setSize(5, 5)) return -1;
    ContourSampler sampler;
    if (!startSampler(sampler, editedStretch, -1, -1, true, step)) return -1;

    SampleVertex v;
    v.flags = SampleBit::ChainMember | SampleBit::Direction | SampleBit::ChainStart;
    for (bool first = true;; first = false) {
        if (!first) {
            if (!sampler.next()) return -1;
            v.clearFlags(SampleBit::ChainStart | SampleBit::ChainEnd | SampleBit::PlaceMask);
        }
        const bool last = !sampler.hasNext;
        v.position = sampler.current;
        v.position.z = editedStretch.level;
        Point3D tangent;
        sampler.unitTangent(tangent);
        v.vector = Point3D{tangent.x, tangent.y, kHugeValue};
        // A single sample is only the chain's start.
        if (!(first && last)) {
            int32_t pieceFlags = 0;
            sampler.reportFlags(pieceFlags);
            if (pieceFlags & SampleFlags::AtPieceEnd) v.setFlags(0, SampleBit::OnNode);
            if (last) v.setFlags(0, SampleBit::ChainEnd);
        }
        if (!list.append(v)) return -1;
        if (last) break;
    }
    return list._count;
}

void ContourBandElement::drawMarker(PropertyBlock props, int mode) {
    const PropertyBlock own = editedStretch.props;
    editedStretch.props = props;
    redrawItem(&editedStretch.header, mode, kDrawStep);
    editedStretch.props = own;
}

void ContourBandElement::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    minX = editedStretch.box[0];
    minY = editedStretch.box[1];
    maxX = editedStretch.box[2];
    maxY = editedStretch.box[3];
}
