// Pairing the site features of an element set with each other and with the
// document, the classification of each pair, and the consistency check of
// the cuts of lane segments.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "contours/contour_math.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "platform/alerts.h"
#include "plateaus/level_polyline.h"
#include "roads/element_sets.h"
#include "roads/lane_box_index.h"
#include "roads/lane_queries.h"
#include "roads/lane_outline_cuts.h"

namespace {

// Property flags of plateaus built by the road code.
constexpr std::uint32_t kCrossingPlateau = 0x20000;
constexpr std::uint32_t kRoadPlateau = 0x40000;

// The site-feature tables a new element is paired with, in this order.
constexpr ItemKind kPairedKinds[] = {Kind::SiteBoundary, Kind::BlockModel, Kind::HousePlot,
                                     Kind::Plateau,      Kind::Lane,       Kind::Crossing};

std::uint32_t plateauFlags(const ItemHeader* r) { return reinterpret_cast<const PlateauItem*>(r)->props.flags; }

// The relation code of the outlines of two features (2, disjoint, when one
// has no outline).
int outlineRelation(const ItemHeader* a, const ItemHeader* b) {
    const Point3D* pa = nullptr;
    const Point3D* pb = nullptr;
    std::int32_t na = 0, nb = 0;
    if (!featureOutline(a, pa, na) || !featureOutline(b, pb, nb) || na < 1 || nb < 1) return 2;
    return classifyPointRings(pa, na, pb, nb);
}

// An outline that encloses nothing or holds a non-finite point: such a
// feature is not set against others at all (it neither cuts nor is cut).
bool degenerateOutline(const ItemHeader* r) {
    FeatureOutlineRef ref;
    if (!featureOutlineOf(r, ref)) return false;
    if (!ref.nodes || ref.count < 4) return true;
    const Point3D* p = handleData<Point3D>(ref.nodes);
    for (std::int32_t i = 0; i < ref.count; ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return true;
    return false;
}

int mark(PairHalf& h) {
    h.flags |= PairFlag::ToCut;
    return 1;
}

// A plateau or house plot against the site boundary: inside it coexists,
// across or outside it is cut, around the boundary or on it is a conflict.
int cutAtBoundary(const ItemHeader* boundary, const ItemHeader* feature, PairHalf& featureHalf) {
    const int r = outlineRelation(boundary, feature);
    if (r == 2 || r == 5 || r == 6 || r == 7) return mark(featureHalf);
    return (r == 4 || r == 8) ? 0 : 2;
}


}  // namespace

const ItemHeader* pairHalfRecord(const ElementList& set, const PairHalf& h) {
    if (h.flags & PairFlag::InSet) {
        const ElementRef* e = set.at(h.index);
        return e ? e->held() : nullptr;
    }
    return itemRecordPtr(h.kind, h.index);
}

bool hasDatabaseItem(const ElementList& set, std::int32_t kind, std::int32_t index) {
    for (int i = 0; i < set.count(); ++i) {
        const ElementRef* e = set.at(i);
        if (e->index() == index && e->kind() == kind) return true;
    }
    return false;
}

bool lanesOverlap(const DBLane& a, const DBLane& b) {
    const int na = a.segments.usedCount();
    const int nb = b.segments.usedCount();
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            const DBLaneSegment& sa = *a.segments.elementAt(i);
            const DBLaneSegment& sb = *b.segments.elementAt(j);
            // The box test first: most pairs of a network lie apart.
            if (segmentBoxesOverlap(sa.bounds, sb.bounds) == BoxContact::Apart) continue;
            if (segmentsIntersect(sa, sb)) return true;
        }
    return false;
}

int classifyElementPair(const ItemHeader* a, PairHalf& halfA, const ItemHeader* b, PairHalf& halfB) {
    if (!a || !b || degenerateOutline(a) || degenerateOutline(b)) return 0;
    // X walks from A to B; Y is the other one.
    bool xIsA = true;
    if (a->kind == Kind::Plateau) {
        if (b->kind == Kind::Plateau) {
            const int r = outlineRelation(a, b);
            PairHalf* dominant = nullptr;
            if (plateauFlags(a) & kRoadPlateau)
                dominant = &halfA;
            else if (plateauFlags(b) & kRoadPlateau)
                dominant = &halfB;
            else if (plateauFlags(a) & kCrossingPlateau)
                dominant = &halfA;
            else if (plateauFlags(b) & kCrossingPlateau)
                dominant = &halfB;
            if (r != 2 && r != 6) {
                if (!dominant || r == 1) return 2;
                return mark(*dominant);
            }
            // Apart: on with X = A, which ends with 0 below.
        } else {
            xIsA = false;
        }
    }
    for (int step = 0; step < 2; ++step) {
        const ItemHeader* x = xIsA ? a : b;
        const ItemHeader* y = xIsA ? b : a;
        PairHalf& hx = xIsA ? halfA : halfB;
        PairHalf& hy = xIsA ? halfB : halfA;
        switch (x->kind) {
        case Kind::SiteBoundary:
            if (y->kind == Kind::Plateau) return cutAtBoundary(x, y, hy);
            break;
        case Kind::BlockModel:
            break;
        case Kind::HousePlot:
            if (y->kind == Kind::SiteBoundary) return cutAtBoundary(y, x, hx);
            break;
        case Kind::Lane: {
            const auto& lane = *reinterpret_cast<const DBLane*>(x);
            switch (y->kind) {
            case Kind::Plateau:
                if (plateauFlags(y) & (kCrossingPlateau | kRoadPlateau)) return 0;
                [[fallthrough]];
            case Kind::BlockModel:
            case Kind::HousePlot:
            case Kind::SiteBoundary: {
                const Point3D* points = nullptr;
                std::int32_t count = 0;
                if (!featureOutline(y, points, count)) return 0;
                const int r = laneAgainstOutline(lane, points, count, y->kind, hx.cutBuffer);
                if (r == 1) mark(hx);
                return r;
            }
            case Kind::Lane:
                return lanesOverlap(lane, *reinterpret_cast<const DBLane*>(y)) ? 2 : 0;
            default:
                return 0;
            }
        }
        default:
            return 0;
        }
        // X becomes B (once: from B there is no further hand-over).
        if (!xIsA) return 0;
        xIsA = false;
    }
    return 0;
}

void undoAttachedDimensions(const ItemHeader* record) {
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) return;
    const std::int32_t serial = doc->currentSerial;
    int count = 0;
    kindRecordHeader(Kind::Dimension, 0, count);
    for (int i = 0; i < count; ++i) {
        ItemHeader* d = kindRecordHeader(Kind::Dimension, i, count);
        if (!d || d->ownerKind != record->kind || d->linkId != record->linkId || d->serial != serial) continue;
        if (d->state > 0) {
            deleteItem(Kind::Dimension, i, true);
        } else if (d->state == -1 || d->state == -2) {
            d->state = -d->state;
            redrawItem(Kind::Dimension, i, 1, 0.05);
        }
    }
}

namespace {

// Drops element i with what is attached to it after a conflict.
bool refuseElement(ElementList& set, PairList& pairs, int i, bool quiet) {
    ElementRef* e = set.at(i);
    const ItemHeader* h = e->held();
    if (h) {
        if (!quiet) undoAttachedDimensions(h);
        if (h->linkId > 0) set.dropConnected(h->kind, h->linkId);
    }
    e->release();
    pairs.empty();
    if (!quiet) beepTimes(2);
    return false;
}

// Appends the pair, classifies it and keeps it only when one is to be cut;
// false on a conflict.
bool pairWith(ElementList& set, PairList& pairs, int i, const ItemHeader* partner, PairHalf partnerHalf,
              bool quiet) {
    const ItemHeader* h = set.at(i)->held();
    PairHalf self;
    self.kind = h->kind;
    self.index = i;
    self.flags = PairFlag::InSet;
    const std::int32_t at = pairs.appendPair(self, partnerHalf);
    if (at < 0) return true;
    PairEntry* entry = pairs.at(at);
    const int r = classifyElementPair(h, entry->halves[0], partner, entry->halves[1]);
    if (r == 1) return true;
    pairs.cutBack(at);
    if (r == 2) return refuseElement(set, pairs, i, quiet);
    return true;
}

}  // namespace

namespace {

// The plan box of a lane (its bounds) or of a feature outline; false for
// other kinds and for a lane without a valid box.
bool recordBox(const ItemHeader* r, double box[4]) {
    if (r->kind == Kind::Lane) {
        const auto* lane = reinterpret_cast<const DBLane*>(r);
        for (int k = 0; k < 4; ++k) box[k] = lane->bounds[k];
        return box[0] <= box[2] && box[1] <= box[3];
    }
    const Point3D* p = nullptr;
    std::int32_t n = 0;
    if (!featureOutline(r, p, n) || n < 1) return false;
    outlineBox(p, n, box);
    return true;
}

}  // namespace

bool findElementPairs(ElementList& set, PairList& pairs, bool quiet) {
    // Only the paired kinds can meet (every other pair coexists), so the
    // drafting items of a large set are passed over instead of paired.
    const auto paired = [](const ItemHeader* h) {
        return std::find(std::begin(kPairedKinds), std::end(kPairedKinds), h->kind) != std::end(kPairedKinds);
    };
    std::vector<std::int32_t> nearLanes;
    for (int i = 0; i < set.count(); ++i) {
        ItemHeader* h = set.at(i)->held();
        if (!h || h->state < 0 || !paired(h)) continue;
        // Apart from the site boundary, features whose boxes lie apart always
        // coexist: the document's features are set against this one only
        // where the boxes meet.
        if (h->kind == Kind::Lane) reinterpret_cast<DBLane*>(h)->calcBounds();
        double box[4];
        const bool boxed = h->kind != Kind::SiteBoundary && recordBox(h, box);
        for (int j = i + 1; j < set.count(); ++j) {
            const ItemHeader* other = set.at(j)->held();
            // A deletion travelling in the set has no outline to meet.
            if (!other || other->state < 0 || !paired(other)) continue;
            PairHalf half;
            half.kind = other->kind;
            half.index = j;
            half.flags = PairFlag::InSet;
            if (!pairWith(set, pairs, i, other, half, quiet)) return false;
        }
        for (ItemKind kind : kPairedKinds) {
            int count = 0;
            const DBLane* lanes = kind == Kind::Lane ? documentLanes(count) : nullptr;
            if (kind != Kind::Lane) kindRecordHeader(kind, 0, count);
            // The stored lanes and crossings come from their box indexes
            // where the element has a box: a network of thousands of lanes
            // is not read whole for every new lane.
            const bool nearOnly = (lanes || kind == Kind::Crossing) && boxed;
            if (nearOnly && lanes) lanesNear(box, nearLanes);
            if (nearOnly && !lanes) crossingsNear(box, nearLanes);
            const int n = nearOnly ? static_cast<int>(nearLanes.size()) : count;
            for (int j = 0; j < n; ++j) {
                const int k = nearOnly ? nearLanes[static_cast<std::size_t>(j)] : j;
                const ItemHeader* stored = lanes ? &lanes[k].header : kindRecordHeader(kind, k, count);
                if (!stored || stored->state <= 0 || hasDatabaseItem(set, kind, k)) continue;
                double storedBox[4];
                if (boxed && kind != Kind::SiteBoundary && recordBox(stored, storedBox) &&
                    segmentBoxesOverlap(box, storedBox) == BoxContact::Apart)
                    continue;
                PairHalf half;
                half.kind = kind;
                half.index = k;
                half.flags = PairFlag::Stored;
                if (!pairWith(set, pairs, i, stored, half, quiet)) return false;
            }
        }
    }
    return true;
}

namespace {

// Whether two cut intervals of one segment leave stretches that cannot
// both be kept.
bool intervalsContradict(const LaneCutInterval& p, const LaneCutInterval& q) {
    constexpr double e = 1e-8;
    return (p.cut[0] + e < q.cut[0] && p.cut[1] + e < q.cut[1] && q.cut[0] - e <= p.cut[1] &&
            p.end[1] <= q.end[0] + e) ||
           (q.cut[0] + e < p.cut[0] && q.cut[1] + e < p.cut[1] && p.cut[0] - e <= q.cut[1] &&
            q.end[1] - e <= p.end[0]);
}

}  // namespace

LaneCutCheck checkLaneCuts(ElementList& set, PairList& pairs, bool quiet) {
    LaneCutIntervalList intervals;
    for (int k = 0; k < pairs.count(); ++k) {
        for (const PairHalf& h : pairs.at(k)->halves) {
            if (h.kind != Kind::Lane || !(h.flags & PairFlag::ToCut)) continue;
            const auto* lane = reinterpret_cast<const DBLane*>(pairHalfRecord(set, h));
            if (!lane) continue;
            for (int c = 0; c < laneCutCount(h.cutBuffer); ++c) {
                const LaneCut* cut = laneCutAt(h.cutBuffer, c);
                if (cut->segment < 0 || cut->segment >= lane->segments.usedCount()) continue;
                const DBLaneSegment* s = lane->segments.elementAt(cut->segment);
                LaneCutInterval v;
                v.fromList = (h.flags & PairFlag::Stored) ? 0 : 1;
                v.element = h.index;
                v.segment = cut->segment;
                for (int j = 0; j < 2; ++j) {
                    v.cut[j] = parameterOf(s->centreLine, cut->cutPoints[j]);
                    v.end[j] = parameterOf(s->centreLine, cut->intervalEnds[j]);
                }
                intervals.append(v);
            }
        }
    }
    const int n = intervals.count();
    for (int i = 0; i < n; ++i) {
        const LaneCutInterval& p = *intervals.at(i);
        for (int j = i + 1; j < n; ++j) {
            const LaneCutInterval& q = *intervals.at(j);
            if (p.element != q.element || p.segment != q.segment || p.fromList != q.fromList) continue;
            if (!intervalsContradict(p, q)) continue;
            // A stored lane cannot be dropped: the set can never settle.
            LaneCutCheck result = LaneCutCheck::Stuck;
            if (p.fromList == 1) {
                if (ElementRef* e = set.at(p.element)) e->release();
                result = LaneCutCheck::Released;
            }
            pairs.empty();
            if (!quiet) beepTimes(2);
            return result;
        }
    }
    return LaneCutCheck::Consistent;
}
