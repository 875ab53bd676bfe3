// The stored items a pairing marks for cutting join the set together with
// their companions, and the marked elements are replaced by their pieces.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contours/contour_math.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/point_lists.h"
#include "plateaus/level_polyline.h"
#include "plateaus/outline_intersections.h"
#include "roads/element_sets.h"
#include "roads/lane_box_index.h"
#include "roads/lane_outline_cuts.h"
#include "roads/plateau_edge_links.h"
#include "terrain/terrain_elevation.h"
#include "geometry/curve_segments.h"
#include "roads/lane_queries.h"

namespace {

constexpr std::uint32_t kCrossingPlateau = 0x20000;
constexpr std::uint32_t kRoadPlateau = 0x40000;
// A hatch that carries a label.
constexpr std::uint32_t kLabelledHatch = 0x100000;

// Squares both ends of every segment again and forgets that they were cut
// at an outline, so that the lane is cut anew.
void clearLaneEndCuts(DBLane& lane) {
    for (int s = 0; s < lane.segments.usedCount(); ++s) {
        DBLaneSegment* segment = lane.segments.elementAt(s);
        segment->restoreEdgeEnds(3);
        segment->props.flags &= ~(LaneSegmentFlag::StartCut | LaneSegmentFlag::EndCut);
    }
}

bool featureOutlineHandle(const ItemHeader* r, Handle& nodes, std::int32_t& count) {
    FeatureOutlineRef ref;
    if (!featureOutlineOf(r, ref) || !ref.nodes) return false;
    nodes = ref.nodes;
    count = ref.count;
    return true;
}

// The first of the three end points of a segment end that lies on the
// outline.
bool endOnOutline(const DBLaneSegment& s, bool atEnd, Handle nodes, std::int32_t count) {
    const CurveSegment* curves[] = {&s.centreLine, &s.leftSide, &s.rightSide};
    for (const CurveSegment* c : curves) {
        const Point3D& p = atEnd ? c->end : c->start;
        if (pointInPolygon({p.x, p.y}, nodes, count) == 1) return true;
    }
    return false;
}

// Stored lanes whose segment ends rest on the outline of a feature the set
// changes join the set with those ends squared again.
void addLanesTouchingOutlines(ElementList& set) {
    // The outlines of the stored features the set replaces.
    std::vector<std::pair<Handle, std::int32_t>> outlines;
    for (int e = 0; e < set.count(); ++e) {
        const ElementRef* element = set.at(e);
        if (element->index() < 0) continue;
        const ItemHeader* feature = itemRecordPtr(element->kind(), element->index());
        if (!feature) continue;
        const ItemKind k = feature->kind;
        if (k != Kind::BlockModel && k != Kind::Plateau && k != Kind::HousePlot && k != Kind::SiteBoundary)
            continue;
        if (k == Kind::Plateau &&
            (reinterpret_cast<const PlateauItem*>(feature)->props.flags & (kCrossingPlateau | kRoadPlateau)))
            continue;
        Handle nodes = nullptr;
        std::int32_t n = 0;
        if (featureOutlineHandle(feature, nodes, n)) outlines.emplace_back(nodes, n);
    }
    if (outlines.empty()) return;
    // Only lanes whose box meets an outline's box can end on it.
    std::vector<std::int32_t> candidates;
    std::vector<std::int32_t> found;
    for (const auto& [nodes, n] : outlines) {
        // A little wider: an end counts as on the outline within a tolerance.
        constexpr double kMargin = 1e-6;
        if (n < 1) continue;
        double box[4];
        outlineBox(handleData<Point3D>(nodes), n, box);
        const double wider[4] = {box[0] - kMargin, box[1] - kMargin, box[2] + kMargin, box[3] + kMargin};
        lanesNear(wider, found);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    int count = 0;
    for (const std::int32_t i : candidates) {
        const auto* stored = reinterpret_cast<const DBLane*>(kindRecordHeader(Kind::Lane, i, count));
        if (!stored || stored->header.state <= 0 || hasDatabaseItem(set, Kind::Lane, i)) continue;
        // The ends to square: bit 1 the start, 2 the end, per segment.
        std::vector<int> ends(static_cast<std::size_t>(stored->segments.usedCount()), 0);
        bool changed = false;
        for (int s = 0; s < stored->segments.usedCount(); ++s) {
            const DBLaneSegment& segment = *stored->segments.elementAt(s);
            for (const auto& [nodes, n] : outlines) {
                if (endOnOutline(segment, false, nodes, n)) ends[static_cast<std::size_t>(s)] |= 1;
                if (endOnOutline(segment, true, nodes, n)) ends[static_cast<std::size_t>(s)] |= 2;
            }
            changed = changed || ends[static_cast<std::size_t>(s)] != 0;
        }
        if (!changed) continue;
        DBLane copy(*stored);
        for (int s = 0; s < copy.segments.usedCount(); ++s) {
            DBLaneSegment& segment = *copy.segments.elementAt(s);
            const int e = ends[static_cast<std::size_t>(s)];
            if (e & 1) {
                segment.restoreEdgeEnds(1);
                segment.props.flags &= ~LaneSegmentFlag::StartCut;
            }
            if (e & 2) {
                segment.restoreEdgeEnds(2);
                segment.props.flags &= ~LaneSegmentFlag::EndCut;
            }
            segment.releaseLinks();
        }
        copy.calcBounds();
        set.appendRecord(&copy.header, i);
    }
}

// The item ids of the set's records of the kind.
std::unordered_set<std::int32_t> itemIdsInSet(const ElementList& set, ItemKind kind) {
    std::unordered_set<std::int32_t> ids;
    for (int i = 0; i < set.count(); ++i)
        if (const ItemHeader* h = set.at(i)->held(); h && h->kind == kind) ids.insert(h->itemId);
    return ids;
}

// Every live item of the kind with the link id of a label in the set that
// the set lacks joins it; `deletedLabels` takes only labels being deleted.
// The labels are taken in the set's order and the items of each in table
// order, through one walk of the table that finds the items of every
// label's link id, and the set's ids in a hash set: a set of thousands of
// contours with their labels costs in proportion to the set and the table,
// not their product.
template <class Adjust>
void addLabelledItems(ElementList& set, ItemKind kind, bool deletedLabels, Adjust&& adjust) {
    std::vector<std::int32_t> labelLinks;
    for (int t = 0; t < set.count(); ++t) {
        const ItemHeader* text = set.at(t)->held();
        if (!text || text->kind != Kind::Text || text->ownerKind != kind) continue;
        if (deletedLabels && text->state >= 0) continue;
        labelLinks.push_back(text->linkId);
    }
    if (labelLinks.empty()) return;
    lockKindTable(kind);
    std::unordered_map<std::int32_t, std::vector<int>> itemsByLink;
    for (const std::int32_t link : labelLinks) itemsByLink.emplace(link, std::vector<int>());
    int count = 0;
    kindRecordHeader(kind, 0, count);
    for (int i = 0; i < count; ++i) {
        const ItemHeader* item = kindRecordHeader(kind, i, count);
        if (!item || item->state <= 0) continue;
        if (const auto found = itemsByLink.find(item->linkId); found != itemsByLink.end())
            found->second.push_back(i);
    }
    std::unordered_set<std::int32_t> inSet = itemIdsInSet(set, kind);
    for (const std::int32_t link : labelLinks) {
        for (const int i : itemsByLink[link]) {
            const ItemHeader* item = kindRecordHeader(kind, i, count);
            if (!item || inSet.count(item->itemId) != 0) continue;
            if (!set.appendRecord(item, i)) continue;
            inSet.insert(item->itemId);
            adjust(set.at(set.count() - 1)->held());
        }
    }
    unlockKindTable(kind);
}

void addCompanionItems(ElementList& set) {
    addLanesTouchingOutlines(set);
    addLabelledItems(set, Kind::ContourLine, false, [](ItemHeader*) {});
    addLabelledItems(set, Kind::Hatch, true, [](ItemHeader* hatch) {
        if (PropertyBlock* props = getItemPropPtr(hatch)) props->flags &= ~kLabelledHatch;
    });
}

}  // namespace

void pullMarkedItems(ElementList& set, PairList& pairs) {
    for (int k = 0; k < pairs.count(); ++k) {
        for (int side = 0; side < 2; ++side) {
            const PairHalf h = pairs.at(k)->halves[side];
            if (!(h.flags & PairFlag::Stored) || !(h.flags & PairFlag::ToCut)) continue;
            ElementRef loaded;
            if (!loaded.loadFromDatabase(h.kind, h.index)) continue;
            if (h.kind == Kind::Lane) clearLaneEndCuts(*reinterpret_cast<DBLane*>(loaded.held()));
            if (!set.appendRecord(loaded.held(), h.index)) continue;
            const std::int32_t position = set.count() - 1;
            const ItemHeader* pulled = set.at(position)->held();
            if (pulled->linkId > 0) set.collectConnected(pulled->kind, pulled->linkId);
            for (int m = 0; m < pairs.count(); ++m) {
                for (PairHalf& g : pairs.at(m)->halves) {
                    if ((g.flags & PairFlag::Stored) && g.kind == h.kind && g.index == h.index) {
                        g.index = position;
                        g.flags = (g.flags & ~PairFlag::Stored) | PairFlag::InSet;
                        break;
                    }
                }
            }
        }
    }
    addCompanionItems(set);
}

namespace {

// The outline of a feature without its closing point.
void openOutline(const ItemHeader* r, PointArray& ring) {
    ring.init();
    Handle nodes = nullptr;
    std::int32_t n = 0;
    if (!featureOutlineHandle(r, nodes, n)) return;
    const Point3D* p = handleData<Point3D>(nodes);
    for (std::int32_t i = 0; i + 1 < n; ++i) ring.append(p[i]);
}

int relationOf(const ItemHeader* a, const ItemHeader* b) {
    Handle na = nullptr, nb = nullptr;
    std::int32_t ca = 0, cb = 0;
    if (!featureOutlineHandle(a, na, ca) || !featureOutlineHandle(b, nb, cb)) return 2;
    return classifyPointRings(handleData<Point3D>(na), ca, handleData<Point3D>(nb), cb);
}

// Appends the feature records of a piece block to the result; every piece
// after the first gets a new id; `link` lets each piece take over edge links.
template <class Record, class Link>
void appendPieces(Handle block, int count, ElementList& result, void (*freeRecord)(Record*), Link&& link) {
    for (int i = 0; i < count; ++i) {
        Record& piece = handleData<Record>(block)[i];
        if (i > 0) assignItemId(&piece.header);
        link(piece);
        result.appendRecord(&piece.header, -1);
        freeRecord(&piece);
    }
    disposeHandle(block);
}

// Cuts E (marked) by its partner P into `result`; nothing appended leaves E
// as it is.
bool samePlan(const Point2D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= 1e-8 && std::fabs(a.y - b.y) <= 1e-8;
}

bool samePlan(const Point3D& a, const Point3D& b) { return samePlan(Point2D{a.x, a.y}, b); }

// True when the two segments meet end to end (in either direction).
bool segmentsJoin(const DBLaneSegment& a, const DBLaneSegment& b) {
    const CurveSegment& p = a.centreLine;
    const CurveSegment& q = b.centreLine;
    return samePlan(p.end, q.start) || samePlan(p.start, q.start) || samePlan(p.end, q.end) ||
           samePlan(p.start, q.end);
}

// Rebuilds a side line from its staying end to the point of it nearest to
// the side point; the moved end's elevation follows the centre line's new
// end in proportion to how far along the old side it lies.
bool reshapeSideAtCut(CurveSegment& side, int j, const Point2D& sidePoint, double newEndZ) {
    Point2D onSide = sidePoint;
    double d = 0.0;
    if (!nearestPoint(side, sidePoint, onSide, d, false)) return false;
    const double t = parameterOf(side, onSide);
    const Point3D stay = j == 0 ? side.end : side.start;
    const double fromStay = j == 0 ? 1.0 - t : t;
    const Point3D moved{onSide.x, onSide.y, stay.z + fromStay * (newEndZ - stay.z)};
    CurveSegment rebuilt;
    if (!makeCurveSegment(rebuilt, stay, moved, side, j == 1)) return false;
    side = rebuilt;
    return true;
}

// Cuts the start (j 0) or the end (j 1) of the segment back to the cut
// point; false when nothing of the segment would remain.
bool cutSegmentAt(DBLaneSegment& s, int j, const Point2D& cut, const Point2D& left, const Point2D& right,
                  double elevation) {
    s.props.flags |= j == 0 ? LaneSegmentFlag::StartCut : LaneSegmentFlag::EndCut;
    CurveSegment& centre = s.centreLine;
    const Point3D stay = j == 0 ? centre.end : centre.start;
    if (samePlan(cut, stay)) return false;
    const Point3D moving = j == 0 ? centre.start : centre.end;
    const Point3D newEnd = samePlan(cut, moving) ? moving : Point3D{cut.x, cut.y, elevation};
    CurveSegment rebuilt;
    if (!makeCurveSegment(rebuilt, stay, newEnd, centre, j == 1)) return false;
    centre = rebuilt;
    reshapeSideAtCut(s.leftSide, j, left, newEnd.z);
    reshapeSideAtCut(s.rightSide, j, right, newEnd.z);
    return true;
}

// Empties a segment list (a reset to the same capacity keeps the count).
void clearSegments(SegmentList& segments) {
    segments.reset(5, 5);
    segments.setCount(0);
}

bool emptySegment(const DBLaneSegment& s) {
    return (s.halfWidths[0] + s.halfWidths[1] + s.halfWidths[2] + s.halfWidths[3]) / 2 == 0.0;
}

// The pieces of the lane left by its cuts, into the result: segments cut
// away entirely split the lane; a lane with nothing left is one deleted
// copy; every piece after the first is a new lane.
void cutLane(const DBLane& lane, const PairHalf& half, double planElevation, bool applies,
             ElementList& result) {
    DBLane working(lane);
    clearSegments(working.segments);
    const std::int32_t n = lane.segments.usedCount();
    std::int32_t next = 0;
    std::int32_t previous = -1;
    for (std::int32_t c = 0; c < laneCutCount(half.cutBuffer); ++c) {
        const LaneCut& cut = *laneCutAt(half.cutBuffer, c);
        if (cut.segment < 0 || cut.segment >= n) continue;
        for (; next < cut.segment; ++next) working.appendSegment(*lane.segments.elementAt(next));
        next = cut.segment + 1;
        DBLaneSegment copy = *lane.segments.elementAt(cut.segment);
        // Every piece of a segment cut more than once has an id of its own.
        if (previous == cut.segment) {
            // Segment records need not carry their kind; the id is drawn
            // from the segments' counter.
            ItemHeader id = copy.header;
            id.kind = Kind::LaneSegment;
            assignItemId(&id);
            copy.header.itemId = id.itemId;
        }
        previous = cut.segment;
        for (int j = 0; j < 2; ++j) {
            if (!(j == 0 ? cut.startCut : cut.endCut)) continue;
            Point3D at{cut.cutPoints[j].x, cut.cutPoints[j].y, 0.0};
            if (applies && !(copy.props.flags & LaneSegmentFlag::Path))
                at.z = planElevation;
            else
                surfaceElevationAt(at, 1, 0, nullptr);
            if (!cutSegmentAt(copy, j, cut.cutPoints[j], cut.sidePoints[j][0], cut.sidePoints[j][1], at.z)) {
                copy.clear();
                break;
            }
        }
        working.appendSegment(copy);
    }
    for (; next < n; ++next) working.appendSegment(*lane.segments.elementAt(next));

    DBLane piece(lane);
    clearSegments(piece.segments);
    const std::int32_t count = working.segments.usedCount();
    bool previousEmpty = true;
    int emitted = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const DBLaneSegment& segment = *working.segments.elementAt(k);
        const bool empty = emptySegment(segment);
        if (!empty) piece.appendSegment(segment);
        const bool goOn = (previousEmpty || !empty) && k + 1 < count &&
                          segmentsJoin(segment, *working.segments.elementAt(k + 1));
        previousEmpty = empty;
        if (goOn) continue;
        if (emitted++ > 0) assignItemId(&piece.header);
        const ItemState state = piece.header.state;
        if (piece.segments.usedCount() == 0) piece.header.state = -1;
        result.appendRecord(&piece.header, -1);
        piece.header.state = state;
        clearSegments(piece.segments);
    }
}

void cutElementByPartner(const ItemHeader* e, const PairHalf& eHalf, const ItemHeader* p, ElementList& result) {
    if (e->kind == Kind::Lane) {
        // Roads rest on the plateau's level or the house plot's base.
        double elevation = 0.0;
        const bool applies = p->kind == Kind::Plateau || p->kind == Kind::HousePlot;
        if (p->kind == Kind::Plateau) elevation = reinterpret_cast<const PlateauItem*>(p)->level;
        if (p->kind == Kind::HousePlot) elevation = reinterpret_cast<const HousePlotItem*>(p)->baseLevel;
        cutLane(*reinterpret_cast<const DBLane*>(e), eHalf, elevation, applies, result);
        return;
    }
    if (e->kind == Kind::Plateau && p->kind == Kind::Plateau) {
        // E is the road or crossing plateau: it loses what lies under P.
        ElementRef copy;
        copy.assign(e, -1);
        auto* plateau = reinterpret_cast<PlateauItem*>(copy.held());
        const int r = relationOf(e, p);
        if (r == 3 || r == 4 || r == 7 || r == 8) {
            plateau->header.state = -1;
            result.appendRecord(&plateau->header, -1);
        }
        PointArray ring;
        openOutline(p, ring);
        Handle block = nullptr;
        int count = 0;
        PlatAndPlatIsect(block, count, *plateau, ring);
        ring.release();
        // The partner's copy takes the links only to give them to the pieces:
        // a stored partner is not changed here.
        ElementRef partner;
        partner.assign(p, -1);
        auto* other = reinterpret_cast<PlateauItem*>(partner.held());
        appendPieces<PlateauItem>(block, count, result, freePlateauRecord,
                                  [&](PlateauItem& piece) { linkPlateauPair(piece, *other); });
        return;
    }
    const bool plateauAtBoundary = e->kind == Kind::Plateau && p->kind == Kind::SiteBoundary;
    const bool plotAtBoundary = e->kind == Kind::HousePlot && p->kind == Kind::SiteBoundary;
    if (!plateauAtBoundary && !plotAtBoundary) return;
    ElementRef copy;
    copy.assign(e, -1);
    ItemHeader* feature = copy.held();
    const int r = relationOf(p, e);
    if (r == 2 || r == 3 || r == 4 || r == 6) {
        feature->state = -feature->state;
        result.appendRecord(feature, -1);
    }
    PointArray ring;
    openOutline(p, ring);
    Handle block = nullptr;
    int count = 0;
    if (plateauAtBoundary) {
        const auto* plateau = reinterpret_cast<const PlateauItem*>(feature);
        BorderAndPlatIsect(block, count, *plateau, ring);
        appendPieces<PlateauItem>(block, count, result, freePlateauRecord,
                                  [&](PlateauItem& piece) { copyPlateauEdgeLinks(*plateau, piece); });
    } else {
        BorderAndHoleIsect(block, count, *reinterpret_cast<const HousePlotItem*>(feature), ring);
        appendPieces<HousePlotItem>(block, count, result, freeHousePlotRecord, [](HousePlotItem&) {});
    }
    ring.release();
}

void emptyList(ElementList& list) {
    list.setSize(5, 5);
    list.setCount(0);
}


// Cuts every element of the working list by one partner into `pieces`.
void cutElementsBy(ElementList& working, ElementList& pieces, const ItemHeader* partner,
                   PairHalf& partnerHalf) {
    for (int i = 0; i < working.count(); ++i) {
        const ItemHeader* e = working.at(i)->held();
        if (!e) continue;
        PairHalf self;
        self.kind = e->kind;
        self.index = i;
        self.flags = PairFlag::InSet;
        PairHalf other{partnerHalf.kind, partnerHalf.index, partnerHalf.flags, {}};
        classifyElementPair(e, self, partner, other);
        const int before = pieces.count();
        if (self.flags & PairFlag::ToCut) cutElementByPartner(e, self, partner, pieces);
        self.cutBuffer.free();
        other.cutBuffer.free();
        if (pieces.count() == before) pieces.appendRecord(e, -1);
    }
}

}  // namespace

void cutMarkedElements(PairList& pairs, ElementList& set) {
    ElementList working(5, 5);
    ElementList pieces(5, 5);
    for (int k = 0; k < pairs.count(); ++k) {
        emptyList(working);
        for (int side = 0; side < 2; ++side) {
            const PairHalf h = pairs.at(k)->halves[side];
            if (!(h.flags & PairFlag::ToCut)) continue;
            const ItemHeader* record = pairHalfRecord(set, h);
            if (!record) continue;
            for (int m = k; m < pairs.count(); ++m) {
                PairEntry* entry = pairs.at(m);
                for (int gs = 0; gs < 2; ++gs) {
                    PairHalf& g = entry->halves[gs];
                    if (g.kind != h.kind || g.index != h.index || !(g.flags & PairFlag::ToCut)) continue;
                    if ((g.flags & PairFlag::InSet) != (h.flags & PairFlag::InSet)) continue;
                    g.flags = (g.flags & ~PairFlag::ToCut) | PairFlag::CutDone;
                    if (working.count() == 0) working.appendRecord(record, -1);
                    emptyList(pieces);
                    PairHalf& partnerHalf = entry->halves[1 - gs];
                    cutElementsBy(working, pieces, pairHalfRecord(set, partnerHalf), partnerHalf);
                    emptyList(working);
                    for (int i = 0; i < pieces.count(); ++i) {
                        ItemHeader* piece = pieces.at(i)->held();
                        if (!piece) continue;
                        piece->ownerKind = 0;
                        piece->linkId = 0;
                        working.appendRecord(piece, -1);
                    }
                }
            }
            if (working.count() == 0) continue;
            ElementRef* element = set.at(h.index);
            if (!element || !element->held()) continue;
            const ItemHeader* original = element->held();
            if (working.count() == 1 && working.at(0)->held() && working.at(0)->held()->state < 0 &&
                original->linkId > 0)
                set.markConnectedDeleted(original->kind, original->linkId);
            set.relinkFeatureDimensions(*element, working);
            const std::int32_t dbIndex = element->index();
            for (int i = 0; i < working.count(); ++i)
                set.appendRecord(working.at(i)->held(), i == 0 ? dbIndex : -1);
        }
    }
    for (int k = 0; k < pairs.count(); ++k)
        for (const PairHalf& g : pairs.at(k)->halves)
            if ((g.flags & PairFlag::CutDone) && (g.flags & PairFlag::InSet))
                if (ElementRef* e = set.at(g.index)) e->release();
}
