// Crossings of a new lane: its meeting points with itself and the stored
// lanes, their grouping into crossings, the merge of overlapping crossings
// (new with new, new with stored) and the write-back of the lanes.
#include "roads/crossing_creation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "platform/log_stream.h"
#include "roads/lane_box_index.h"
#include "roads/element_sets.h"
#include "roads/lane_queries.h"
#include "roads/road_network.h"

namespace {

using namespace CrossingSideFlag;

// Both size arguments of the working lists here take this value, whether they go through reset,
// setSize or a constructor.
constexpr std::int32_t kStep = 5;

// The limit holds per axis and is strict: points exactly kTolerance apart in x already count as
// different. Because it is a tolerance, two points that both match a third need not match each
// other.
bool samePoint(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < kTolerance && std::fabs(ay - by) < kTolerance;
}

// In these ends index is the lane's id and id the segment's, as the meeting point collection and
// the lane removal use them. All four fields must agree; the position is left to the caller.
bool sameEnd(const NetEdgeSide& a, const NetEdgeSide& b) {
    return a.index == b.index && a.id == b.id && a.kind == b.kind && a.flags == b.flags;
}

bool onPiece(const NetEdgeSide& s) { return (s.flags & NetEdgeSideFlag::OnCurve) != 0; }

bool atPieceEnd(const NetEdgeSide& s) {
    return (s.flags & (NetEdgeSideFlag::AtStart | NetEdgeSideFlag::AtEnd)) != 0;
}

// Without an open document this is null, which makes the count below 0 and every lookup null, so
// loops over stored crossings simply don't run.
KeyedRecordTable* crossingTable() { return currentDocument ? &currentDocument->crossings : nullptr; }

// The pointer leads to the document's own record: a flag set through it stays on the stored
// crossing until it is cleared again.
DBCrossing* storedCrossing(std::int32_t k) {
    KeyedRecordTable* table = crossingTable();
    return table ? keyedTableRecord<DBCrossing>(*table, k) : nullptr;
}

std::int32_t storedCrossingCount() {
    const KeyedRecordTable* table = crossingTable();
    return table ? table->count : 0;
}

// Null is accepted, so the result of storedCrossing can go in directly. Slots with a state of 0 or
// less are passed over.
bool live(const DBCrossing* c) { return c && c->header.state > 0; }

// Removes crossing i of the array: the later ones move down, the last slot
// is emptied.
void removeCrossingAt(CrossingArray& crossings, std::int32_t i) {
    const std::int32_t n = listCount(crossings);
    if (i < 0 || i >= n) return;
    // Ascending order matters, since each slot is read before it is overwritten. Removing 1 of 4
    // copies slot 2 to 1 and 3 to 2, then empties slot 3 and sets the count to 3.
    for (std::int32_t k = i; k + 1 < n; ++k) *crossings.elementAt(k) = *crossings.elementAt(k + 1);
    // After the shift the last slot still holds a second copy of its neighbour's lists; lowering
    // the count alone would leave that copy in the storage.
    const DBCrossing empty;
    *crossings.elementAt(n - 1) = empty;
    crossings._count = n - 1;
}

// Whether p is among the crossing's centre points (by position), and
// whether its pair of ends is too.
bool holdsPoint(const DBCrossing& c, const NetEdge& p, bool& pairPresent) {
    bool present = false;
    pairPresent = false;
    // The scan goes on after a first match, because one position can be held several times with
    // different pairs, as when three lanes meet in a single point.
    for (std::int32_t i = 0; i < listCount(c.centerPoints); ++i) {
        const NetEdge& q = *c.centerPoints.elementAt(i);
        if (!samePoint(q.x, q.y, p.x, p.y)) continue;
        present = true;
        // The sides may have been recorded in either order, so the pair is compared both ways
        // round.
        if ((sameEnd(q.sideA, p.sideA) && sameEnd(q.sideB, p.sideB)) ||
            (sameEnd(q.sideA, p.sideB) && sameEnd(q.sideB, p.sideA)))
            pairPresent = true;
    }
    return present;
}

// A new crossing filled from the document's crossing defaults.
void initFromDefaults(DBCrossing& c) { initItemFromDefaults(Kind::Crossing, &c.header, false); }

// The stretch of the centre piece that side i of the crossing occupies, as
// ascending parameters; false when a pass-through side has no partner.
bool stretchOf(const DBCrossing& c, std::int32_t i, const CurveSegment& piece, double& t0, double& t1) {
    const CrossingSide& s = *c.segmentList.elementAt(i);
    const Point3D& cut = s.cutPoints[0];
    Point3D other;
    if (s.flags & PassThrough) {
        // The partner is sought only behind i. Of the two sides of a pass-through pair, the first
        // gives the stretch between both cuts and the second returns false, so the pair counts
        // once.
        std::int32_t j = i + 1;
        for (; j < listCount(c.segmentList); ++j) {
            const CrossingSide& t = *c.segmentList.elementAt(j);
            if (t.laneId == s.laneId && t.segmentId == s.segmentId) break;
        }
        if (j >= listCount(c.segmentList)) return false;
        other = c.segmentList.elementAt(j)->cutPoints[0];
    } else {
        // A side that does not pass through takes the segment from its cut to one end: a Reversed
        // side up to the end of the piece, another side back to its start.
        other = (s.flags & Reversed) ? piece.end : piece.start;
    }
    t0 = parameterOf(piece, Point2D{cut.x, cut.y});
    t1 = parameterOf(piece, Point2D{other.x, other.y});
    // The overlap test relies on ascending values: a cut at 8 with its partner at 3 becomes the
    // stretch 3 to 8.
    if (t0 > t1) std::swap(t0, t1);
    return true;
}

bool segmentOf(DBLaneSegment& out, const ElementList& lanes, std::int32_t laneId, std::int32_t segmentId) {
    // The list goes first because its lanes may carry edits of the current step that the document
    // does not have yet.
    if (fetchLaneSegment(out, lanes, laneId, segmentId)) return true;
    // The fallback is only a lookup, so whatever it does to the error code is undone and the
    // caller's code survives.
    const std::int32_t saved = roadErrorCode;
    const bool found = getDocumentLaneSegment(out, laneId, segmentId);
    roadErrorCode = saved;
    return found;
}

// A missing element, an empty one and one of another kind all give null, so callers need one test.
// The cast counts on the header lying at the very start of DBLane.
DBLane* laneAt(ElementList& lanes, std::int32_t i) {
    ElementRef* e = lanes.at(i);
    ItemHeader* h = e ? e->held() : nullptr;
    return h && h->kind == Kind::Lane ? reinterpret_cast<DBLane*>(h) : nullptr;
}

void finishCode(std::int32_t code) {
    // The first code wins. When createCrossings has set 20 for a fallback merge, the later call
    // with its general code 1 leaves the 20 in place.
    if (roadErrorCode == 0) roadErrorCode = code;
}

bool linksEqual(const LaneSegLinkList& a, const LaneSegLinkList& b) {
    const std::int32_t n = listCount(a);
    // Links are compared by position in the list, so the same links in another order count as a
    // difference.
    if (n != listCount(b)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        const LinkPoint& p = *a.elementAt(i);
        const LinkPoint& q = *b.elementAt(i);
        if (std::fabs(p.x - q.x) >= kTolerance || std::fabs(p.y - q.y) >= kTolerance ||
            std::fabs(p.t - q.t) >= kTolerance || p.flags != q.flags)
            return false;
    }
    return true;
}

bool samePoint3(const Point3D& a, const Point3D& b) {
    return samePoint(a.x, a.y, b.x, b.y) && std::fabs(a.z - b.z) < kTolerance;
}

// Two segments carry the same crossing marks, cut edge ends and split points.
bool sameMarks(const DBLaneSegment& a, const DBLaneSegment& b) {
    // The mask covers bits 18 to 23, which are compared in one go; a difference in other flags
    // does not make a lane count as changed.
    constexpr std::uint32_t kMarks = 0xFC0000;
    const std::uint32_t fa = a.props.flags, fb = b.props.flags;
    if ((fa & kMarks) != (fb & kMarks)) return false;
    // Edge ends matter only where both segments are flagged as cut. Elsewhere a difference in them
    // is ignored.
    if ((fa & fb & LaneSegmentFlag::CrossingCutStart) &&
        (!samePoint3(a.leftSide.start, b.leftSide.start) || !samePoint3(a.rightSide.start, b.rightSide.start)))
        return false;
    if ((fa & fb & LaneSegmentFlag::CrossingCutEnd) &&
        (!samePoint3(a.leftSide.end, b.leftSide.end) || !samePoint3(a.rightSide.end, b.rightSide.end)))
        return false;
    return linksEqual(a.leftLinks, b.leftLinks) && linksEqual(a.rightLinks, b.rightLinks);
}

void checkLaneSplitPoints(DBLane& lane) {
    // The check of the lane ends at the first segment that reports false, and that result is not
    // passed on.
    for (std::int32_t s = 0; s < lane.segments.usedCount(); ++s)
        if (!lane.segments.elementAt(s)->checkSplitPoints()) break;
}

// Every live stored crossing loses the marks of a step in progress.
void clearTakenInMarks() {
    // The steps skip crossings that carry these marks, so marks left behind by a failed step would
    // hide those crossings from the next one.
    for (std::int32_t k = 0; k < storedCrossingCount(); ++k) {
        DBCrossing* c = storedCrossing(k);
        if (live(c)) c->props.flags &= ~(CrossingFlag::TakenIn | CrossingFlag::Rebuilding);
    }
}

// Merges crossings i and j of the array into crossing i while any pair
// overlaps; false when a merge fails.
bool mergeNewCrossings(CrossingArray& crossings, ElementList& lanes) {
    // Each merge restarts the search, because the grown crossing may now reach one that was
    // already compared. If A overlaps only C, then A with C has to be tested against B again. The
    // loop ends because every merge shortens the array by one.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::int32_t i = 0; i < listCount(crossings) && !merged; ++i) {
            for (std::int32_t j = i + 1; j < listCount(crossings) && !merged; ++j) {
                if (!crossingsOverlap(*crossings.elementAt(i), *crossings.elementAt(j), lanes)) continue;
                // The merge reads both crossings while it fills the result, so slot i is
                // overwritten only once the merge has succeeded.
                DBCrossing result;
                initFromDefaults(result);
                // Corner chains are left out here; the callers build them once, when no further
                // merge can change the sides.
                if (!mergeCrossings(result, *crossings.elementAt(i), *crossings.elementAt(j), lanes, false))
                    return false;
                *crossings.elementAt(i) = result;
                // j is larger than i, so closing the gap does not move the merged crossing.
                removeCrossingAt(crossings, j);
                merged = true;
            }
        }
    }
    return true;
}

// Whether the lane's bounds are set: a box, not all 0.
bool hasBox(const DBLane& lane) {
    const double* b = lane.bounds;
    // The bounds are ordered low x, low y, high x, high y. Four zeros stand for bounds not yet
    // calculated, while a box shrunk to a point elsewhere still counts as set.
    return b[0] <= b[2] && b[1] <= b[3] && !(b[0] == 0.0 && b[1] == 0.0 && b[2] == 0.0 && b[3] == 0.0);
}

// The box round the bounds of every lane in the list; false when a lane's
// bounds are not set.
bool boxOfLanes(ElementList& lanes, double box[4]) {
    // The box starts inside out, so the first lane sets all four values. If the list holds no
    // lane, it stays inside out and the result is still true.
    box[0] = box[1] = kHugeValue;
    box[2] = box[3] = -kHugeValue;
    for (std::int32_t i = 0; i < lanes.count(); ++i) {
        const DBLane* lane = laneAt(lanes, i);
        if (!lane) continue;
        // One lane without bounds makes the whole box unusable: the caller then reads every stored
        // crossing, as it could otherwise miss one on that lane.
        if (!hasBox(*lane)) return false;
        box[0] = std::min(box[0], lane->bounds[0]);
        box[1] = std::min(box[1], lane->bounds[1]);
        box[2] = std::max(box[2], lane->bounds[2]);
        box[3] = std::max(box[3], lane->bounds[3]);
    }
    return true;
}

// The slots of the stored crossings whose boxes meet the box, through the
// box index, in table order; every slot without a box.
std::vector<std::int32_t> storedCrossingsNear(const double* box) {
    // The slots are gathered before the caller touches any crossing, so marks set during its loop
    // do not affect the list it walks.
    std::vector<std::int32_t> slots;
    if (box) {
        crossingsNear(box, slots);
    } else {
        for (std::int32_t k = 0; k < storedCrossingCount(); ++k) slots.push_back(k);
    }
    return slots;
}

// Merges the new crossings with the stored ones they overlap (marking those
// taken in), merging new with new after each; false when a step fails.
bool mergeWithStoredCrossings(CrossingArray& crossings, ElementList& lanes) {
    // The new crossings are first brought to a state without overlaps, so a stored crossing is
    // compared with merged ones only.
    if (!mergeNewCrossings(crossings, lanes)) return false;
    // Taking in a stored crossing can add its other lanes to the list, which widens the box and
    // may bring more stored crossings within reach. Hence a new box and a new search after each
    // merge. The loop ends because every pass that repeats has marked one more stored crossing,
    // and marked ones are skipped.
    for (bool merged = true; merged;) {
        merged = false;
        // A stored crossing that overlaps a new one shares a lane with it,
        // and that lane's ends in it lie inside the lane's box: only the
        // crossings near the listed lanes are read.
        double box[4];
        const bool boxed = boxOfLanes(lanes, box);
        for (const std::int32_t k : storedCrossingsNear(boxed ? box : nullptr)) {
            if (merged) break;
            DBCrossing* stored = storedCrossing(k);
            // The content of a marked crossing is already part of the array, either from here or
            // from buildCrossingsFromPoints; merging it again would count it twice.
            if (!live(stored) || (stored->props.flags & CrossingFlag::TakenIn)) continue;
            for (std::int32_t c = 0; c < listCount(crossings) && !merged; ++c) {
                if (!crossingsOverlap(*stored, *crossings.elementAt(c), lanes)) continue;
                // Only a crossing that is merged is copied: the stored one
                // stays as it is until the step succeeds.
                DBCrossing copy;
                copy = *stored;
                // The lanes must be in the list before the split points can be removed, since the
                // removal works on the listed copies and not on the stored lanes.
                if (!copy.collectLanes(lanes) || !copy.removeSplitPoints(lanes)) return false;
                DBCrossing result;
                initFromDefaults(result);
                if (!mergeCrossings(result, copy, *crossings.elementAt(c), lanes, false)) return false;
                // Only the mark is set here. createCrossings deletes the marked crossings once the
                // step has succeeded, and clears the marks when it fails.
                stored->props.flags |= CrossingFlag::TakenIn;
                *crossings.elementAt(c) = result;
                merged = true;
            }
        }
        if (merged && !mergeNewCrossings(crossings, lanes)) return false;
    }
    return true;
}

// Writes the marked lanes back: the new lane receives its edited segments,
// a stored lane is replaced in the database.
void writeBackLanes(DBLane& lane, ElementList& lanes) {
    for (std::int32_t i = 0; i < lanes.count(); ++i) {
        DBLane* edited = laneAt(lanes, i);
        // Elements released by updateLaneCrossingMarks hold no lane any more and drop out here, so
        // unchanged lanes are not written.
        if (!edited) continue;
        const std::int32_t index = lanes.at(i)->index();
        if (edited->header.itemId == lane.header.itemId) {
            if (index < 1 || !currentDocument) {
                // The new lane is not in the table yet, so its cut segments go back into the
                // caller's object.
                lane.segments = edited->segments;
                continue;
            }
            auto* stored = keyedTableRecord<DBLane>(currentDocument->lanes, index);
            if (!stored) continue;
            // The two redraw calls enclose the change: the first still sees the old segments, the
            // second the new ones with the bounds that belong to them.
            redrawItem(&stored->header, 0, kRedrawStep);
            stored->segments = edited->segments;
            stored->calcBounds();
            redrawItem(&stored->header, 1, kRedrawStep);
        } else if (index != -1) {
            // The bounds are renewed before the write, because the searches for nearby lanes and
            // crossings go by the box and would otherwise use the one from before the edit.
            edited->calcBounds();
            lanes.at(i)->insertIntoDatabase(true, true);
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ crossing members

bool DBCrossing::collectLanes(ElementList& lanes, const std::int32_t* excluded,
                              std::int32_t excludedCount) const {
    roadErrorCode = 0;
    // An exclusion list without entries is refused with code 1; to exclude nothing, pass null.
    if (excluded && excludedCount < 1) {
        roadErrorCode = 1;
        return false;
    }
    std::int32_t code = 0;
    for (std::int32_t i = 0; i < listCount(segmentList) && code == 0; ++i) {
        const std::int32_t laneId = segmentList.elementAt(i)->laneId;
        if (excluded && std::find(excluded, excluded + excludedCount, laneId) != excluded + excludedCount)
            continue;
        // A lane that is already listed is kept as it is. Loading it again would put the stored
        // state beside the edits made so far in this step.
        if (lanes.find(Kind::Lane, laneId) >= 0) continue;
        DBLane lane;
        std::int32_t index = -1;
        // The table index is kept with the copy; later steps use it to tell stored lanes from a
        // new one and to find the record to replace.
        if (!lane.assignFromDocument(index, laneId) || !lanes.appendRecord(&lane.header, index)) code = 1;
    }
    // Codes set by the calls above are dropped, so that the code reported is the one of this
    // method.
    roadErrorCode = 0;
    finishCode(code);
    return code == 0;
}

bool DBCrossing::sidesOfSegment(std::int32_t segmentId, CrossingSide* out, std::int32_t n,
                                std::int32_t& copied) const {
    copied = 0;
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        const CrossingSide& s = *segmentList.elementAt(i);
        if (s.segmentId != segmentId) continue;
        // More matches than n end the copying with false, while copied tells how many were stored.
        // Without a match the result is true with copied at 0, and out may then be null.
        if (!out || copied >= n) return false;
        out[copied++] = s;
    }
    return true;
}

bool DBCrossing::setPenForLane(std::int32_t laneId, std::int32_t pen) {
    if (laneId < 1) return false;
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        if (segmentList.elementAt(i)->laneId == laneId) {
            // The colour belongs to the crossing as a whole, so one side on the lane is enough. A
            // crossing that does not touch the lane keeps its colour, and the result is still
            // true.
            props.colour = pen;
            break;
        }
    }
    return true;
}

bool DBCrossing::rebuildWithoutLanes(const std::int32_t* laneIds, std::int32_t count, ElementList& lanes,
                                     CrossingArray& out) {
    if (!laneIds || count < 1 || !listsHaveStorage() || !lanes.hasStorage() || !out.hasStorage()) return false;
    auto removed = [&](std::int32_t laneId) {
        return std::find(laneIds, laneIds + count, laneId) != laneIds + count;
    };
    EdgeList remaining;
    if (!remaining.reset(kStep, kStep)) return false;
    for (std::int32_t i = 0; i < listCount(centerPoints); ++i) {
        const NetEdge& p = *centerPoints.elementAt(i);
        // A meeting point survives only if neither of its sides lies on a removed lane. With lanes
        // 1, 2 and 3 meeting pairwise, removing 3 drops 1-3 and 2-3 and keeps 1-2.
        if (!removed(p.sideA.index) && !removed(p.sideB.index) && !remaining.append(p)) return false;
    }
    // Equal counts mean that no point was lost: the crossing stays as stored, without a mark and
    // without an entry in out.
    if (listCount(remaining) == listCount(centerPoints)) return true;

    // The removed lanes are excluded from all three calls: they are about to be deleted, so they
    // are neither loaded nor put back to their uncut state. The other lanes have to be listed
    // before the two later calls can edit them.
    bool ok = collectLanes(lanes, laneIds, count) && removeSplitPoints(lanes, laneIds, count) &&
              restoreSegmentEnds(lanes, laneIds, count);
    // The mark tells removeLanesFromNetwork to delete this crossing and updateLaneCrossingMarks to
    // ignore it.
    if (ok) props.flags |= CrossingFlag::Rebuilding;
    // With no point left the crossing disappears without a successor; its lanes have already been
    // restored in the list.
    if (ok && listCount(remaining) == 0) return true;

    CrossingArray rebuilt(kStep, kStep);
    // Stored crossings are not taken in here, because this crossing is still stored and holds
    // these very points. Losing a lane can split it, so more than one crossing may come back.
    ok = ok && buildCrossingsFromPoints(remaining, rebuilt, lanes, false, laneIds, count) > 0;
    for (std::int32_t i = 0; ok && i < listCount(rebuilt); ++i) {
        // j advances only when nothing was merged: a removal moves the next crossing into slot j,
        // and it has to be tested too.
        for (std::int32_t j = i + 1; ok && j < listCount(rebuilt);) {
            if (!crossingsOverlap(*rebuilt.elementAt(i), *rebuilt.elementAt(j), lanes)) {
                ++j;
                continue;
            }
            DBCrossing merged;
            ok = merged.centerPoints.reset(kStep, kStep) && merged.sidePoints.reset(kStep, kStep) &&
                 merged.segmentList.setSize(kStep, kStep) && merged.corners.setSize(kStep, kStep);
            // The merged crossing keeps the properties of the one being replaced, not those of the
            // document's defaults.
            copyPropertiesTo(merged);
            // The removal mark of this crossing is not the merged one's.
            merged.props.flags &= ~(CrossingFlag::Rebuilding | CrossingFlag::TakenIn);
            ok = ok && mergeCrossings(merged, *rebuilt.elementAt(i), *rebuilt.elementAt(j), lanes, false);
            if (!ok) break;
            *rebuilt.elementAt(i) = merged;
            removeCrossingAt(rebuilt, j);
        }
    }
    for (std::int32_t i = 0; ok && i < listCount(rebuilt); ++i) {
        DBCrossing& c = *rebuilt.elementAt(i);
        c.addSplitPoints(lanes);
        c.buildCornerChains(lanes);
        // A fixed level passes on to every piece of the old crossing; otherwise each piece gets
        // its own from the lanes.
        if (props.flags & CrossingFlag::KeepElevation)
            c.setElevation(level);
        else
            c.computeElevation(lanes);
        c.calcBounds();
        // The pieces enter the database as crossings of their own, so they carry no id when they
        // reach insertItem.
        c.header.itemId = 0;
        ok = out.append(c);
    }
    // Without its replacement this crossing must not be deleted, so its mark is withdrawn. Those
    // of crossings handled earlier are cleared by prepareLaneRemoval.
    if (!ok) props.flags &= ~CrossingFlag::Rebuilding;
    return ok;
}

bool prepareLaneRemoval(CrossingArray& rebuilt, ElementList& lanes, const std::int32_t* laneIds,
                        std::int32_t count) {
    // The preparation leaves the database as it is apart from the marks on stored crossings. The
    // replacements gather in rebuilt and the edited lanes in lanes, which is shared by all
    // crossings so that a lane crossed twice collects both edits in one copy.
    bool ok = rebuilt.reset(kStep, kStep) && lanes.setSize(kStep, kStep);
    lanes.setCount(0);
    for (std::int32_t k = 0; ok && k < storedCrossingCount(); ++k) {
        DBCrossing* c = storedCrossing(k);
        if (live(c)) ok = c->rebuildWithoutLanes(laneIds, count, lanes, rebuilt);
    }
    // This has to wait until all crossings are rebuilt, because it resets the marks of each listed
    // lane and sets them anew from the full set.
    ok = ok && updateLaneCrossingMarks(rebuilt, lanes);
    if (!ok) clearTakenInMarks();
    return ok;
}

bool removeLanesFromNetwork(const std::int32_t* laneIds, std::int32_t count, bool resolve) {
    if (!laneIds || count < 1) return false;
    CrossingArray rebuilt;
    ElementList lanes(0, 0);
    // Everything that can fail and be reported comes before the first deletion, so a false result
    // leaves lanes and crossings in place.
    if (!prepareLaneRemoval(rebuilt, lanes, laneIds, count)) return false;

    for (std::int32_t i = 0; i < count; ++i) {
        // The index is looked up for each id in turn, after the deletions before it. An id that is
        // not found, or that was listed twice and is already gone, is passed over.
        const std::int32_t index = findLaneById(laneIds[i]);
        if (index >= 0) deleteItem(Kind::Lane, index, true);
    }
    for (std::int32_t k = 0; k < storedCrossingCount(); ++k) {
        DBCrossing* c = storedCrossing(k);
        if (!live(c) || !(c->props.flags & CrossingFlag::Rebuilding)) continue;
        // The mark is cleared first, so the record no longer carries it when it is handed to
        // deleteItem.
        c->props.flags &= ~CrossingFlag::Rebuilding;
        deleteItem(Kind::Crossing, k, true);
    }
    ElementList changed(kStep, kStep);
    for (std::int32_t i = 0; i < lanes.count(); ++i) {
        DBLane* lane = laneAt(lanes, i);
        // Released, unchanged lanes and lanes that are not stored are left alone.
        if (!lane || lane->header.itemId <= 0 || lanes.at(i)->index() < 0) continue;
        lane->calcBounds();
        if (resolve)
            changed.appendRecord(&lane->header, lanes.at(i)->index());
        else
            lanes.at(i)->insertIntoDatabase(true, true);
    }
    // With resolve the changed lanes go to insertElements as one list and the rebuilt crossings
    // are not inserted. Without it the lanes are replaced one by one above and the rebuilt
    // crossings follow them.
    if (resolve && changed.count() > 0) insertElements(changed);
    if (!resolve)
        for (std::int32_t c = 0; c < listCount(rebuilt); ++c) insertItem(&rebuilt.elementAt(c)->header);
    return true;
}

namespace {

// A plateau is current if its serial is not below that of its crossing. For a crossing with serial
// 40, plateaus with 40 or 41 count and one with 39 does not.
bool plateauIsCurrentFor(const PlateauItem& p, const DBCrossing& c) {
    return p.header.state >= 1 && p.crossingKey == c.header.itemId && p.header.serial >= c.header.serial;
}

}  // namespace

bool DBCrossing::hasCurrentPlateau() const {
    if (!currentDocument) return false;
    for (int i = 0; i < currentDocument->plateaus.count; ++i) {
        const PlateauItem* p = tableRecord<PlateauItem>(currentDocument->plateaus, i);
        if (p && plateauIsCurrentFor(*p, *this)) return true;
    }
    return false;
}

// The same test as for the document's plateaus, applied to a list; elements that are empty or of
// another kind are skipped.
bool DBCrossing::listHasCurrentPlateau(const ElementList& list) const {
    for (int i = 0; i < list.count(); ++i) {
        const ItemHeader* h = list.at(i)->held();
        if (h && h->kind == Kind::Plateau &&
            plateauIsCurrentFor(*reinterpret_cast<const PlateauItem*>(h), *this))
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ meeting points

std::int32_t collectLaneMeetingPoints(const DBLane& lane, std::int32_t index, EdgeList& points,
                                      ElementList& lanes) {
    // A meeting point or lane the lists cannot take would leave the network
    // half built: the collection then fails as a whole.
    bool complete = lanes.appendRecord(&lane.header, index);
    // The lane's own segments are compared first, each pair once, with both sides carrying the
    // same lane id. That is how a lane that crosses itself gets its points.
    const std::int32_t id = lane.header.itemId;
    const std::int32_t n = lane.segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) {
            NetEdge hits[2];
            const int k = intersectLaneSegmentPieces(id, *lane.segments.elementAt(i), 0, id,
                                                     *lane.segments.elementAt(j), 0, hits[0], hits[1]);
            // Neighbouring segments touching at their ends are the lane's
            // own joints, not meetings.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            for (int h = 0; h < k; ++h) {
                const NetEdge& e = hits[h];
                // Both pieces must really contain the point; a hit on the extension of either one
                // is dropped.
                if (!onPiece(e.sideA) || !onPiece(e.sideB)) continue;
                if (neighbours && atPieceEnd(e.sideA) && atPieceEnd(e.sideB)) continue;
                // The append stands first on purpose: with the operands swapped, one failure would
                // keep all later points from being appended.
                complete = points.append(e) && complete;
            }
        }
    }

    // The stored lanes whose boxes meet the lane's, in table order.
    if (currentDocument) {
        std::vector<std::int32_t> slots;
        lanesNear(lane.bounds, slots);
        for (const std::int32_t slot : slots) {
            const DBLane* other = keyedTableRecord<DBLane>(currentDocument->lanes, slot);
            // The lane itself can be among the slots when it is already stored, and its own
            // meetings were collected above.
            if (!other || other->header.state <= 0 || other->header.itemId == id) continue;
            EdgeList scratch;
            if (!scratch.reset(kStep, kStep)) continue;
            lane.intersectLane(*other, 0, 0, scratch);
            std::int32_t appended = 0;
            for (std::int32_t h = 0; h < listCount(scratch); ++h) {
                const NetEdge& e = *scratch.elementAt(h);
                if (!onPiece(e.sideA) || !onPiece(e.sideB)) continue;
                complete = points.append(e) && complete;
                ++appended;
            }
            // A lane enters the list only if a point remained, so lanes that are merely near are
            // not edited or written back.
            if (appended > 0) complete = lanes.appendRecord(&other->header, slot) && complete;
        }
    }

    // Where several pieces start at one point, every pair of them with
    // different segments meets there.
    const std::int32_t present = listCount(points);
    for (std::int32_t e = 0; e < present; ++e) {
        for (std::int32_t f = 0; f < e; ++f) {
            // These are copies, not references, because the append below can make the list grow
            // while both points are still in use.
            const NetEdge pf = *points.elementAt(f);
            const NetEdge pe = *points.elementAt(e);
            if (!samePoint(pf.x, pf.y, pe.x, pe.y)) continue;
            for (const NetEdgeSide& v : {pf.sideA, pf.sideB}) {
                if (!(v.flags & NetEdgeSideFlag::AtStart)) continue;
                for (const NetEdgeSide& w : {pe.sideA, pe.sideB}) {
                    // Sides of one segment do not meet each other. With starts of segments 1, 2
                    // and 3 in one point and the pairs 1-2 and 1-3 given, v from the first pair
                    // and w from the second add the pair 2-3.
                    if (!(w.flags & NetEdgeSideFlag::AtStart) || w.id == v.id) continue;
                    NetEdge r;
                    r.x = pf.x;
                    r.y = pf.y;
                    r.sideA = v;
                    r.sideB = w;
                    if (points.find(r) < 0) complete = points.append(r) && complete;
                }
            }
        }
    }
    // The value -1 stands for an incomplete collection and differs from 0, which means that the
    // lane meets nothing and is a success for createCrossings.
    return complete ? listCount(points) : -1;
}

// ------------------------------------------------------------------ grouping

std::int32_t buildCrossingsFromPoints(const EdgeList& points, CrossingArray& crossings, ElementList& lanes,
                                      bool takeStored, const std::int32_t* excluded,
                                      std::int32_t excludedCount) {
    if (!points.hasStorage() || listCount(points) == 0) return 0;
    if (excluded && excludedCount < 1) return 0;
    for (std::int32_t pi = 0; pi < listCount(points); ++pi) {
        const NetEdge p = *points.elementAt(pi);
        std::int32_t owner = -1;
        bool pairPresent = false;
        // A point goes to the first crossing that already holds its position: those in the array
        // come first, then the stored ones if allowed, and only then does it start a new crossing.
        for (std::int32_t c = 0; c < listCount(crossings) && owner < 0; ++c)
            if (holdsPoint(*crossings.elementAt(c), p, pairPresent)) owner = c;
        if (owner < 0 && takeStored) {
            // A crossing holding the point has it inside its box.
            const double at[4] = {p.x, p.y, p.x, p.y};
            for (const std::int32_t k : storedCrossingsNear(at)) {
                if (owner >= 0) break;
                DBCrossing* stored = storedCrossing(k);
                // mergeCrossings clears Created when it adds points, so crossings without that
                // flag are not taken in by position here; mergeWithStoredCrossings can still take
                // them in when they overlap.
                if (!live(stored) || !(stored->props.flags & CrossingFlag::Created) ||
                    (stored->props.flags & CrossingFlag::TakenIn) || !holdsPoint(*stored, p, pairPresent))
                    continue;
                // A stored crossing whose lanes cannot be prepared is not
                // taken in; the point then starts a crossing of its own.
                if (!stored->collectLanes(lanes) || !stored->removeSplitPoints(lanes) ||
                    !crossings.append(*stored))
                    break;
                // Once marked, the stored crossing is represented by its copy in the array. Later
                // points at its place then find that copy in the first search.
                stored->props.flags |= CrossingFlag::TakenIn;
                owner = listCount(crossings) - 1;
            }
        }
        if (owner < 0) {
            DBCrossing c;
            initFromDefaults(c);
            std::int32_t position = -1, index = -1;
            // The colour comes from the segment with the higher of the two ids, sought in the lane
            // of side A. If it is not found, the default colour stays.
            if (locateLaneSegment(lanes, p.sideA.index, std::max(p.sideA.id, p.sideB.id), position, index)) {
                const DBLane* lane = laneAt(lanes, position);
                if (lane) c.props.colour = lane->segments.elementAt(index)->props.colour;
            }
            c.props.flags |= CrossingFlag::Created;
            if (c.addCenterPoint(p)) crossings.append(c);
        } else if (!pairPresent) {
            crossings.elementAt(owner)->addCenterPoint(p);
        }
    }

    // Going backwards lets a failed crossing be removed without moving those still to be handled.
    for (std::int32_t c = listCount(crossings) - 1; c >= 0; --c) {
        DBCrossing& x = *crossings.elementAt(c);
        // The chain stops at the first step that fails, and the crossing is then dropped. The
        // order counts: the sides are sorted before their points are set up, and they are cut
        // before the segment edges are trimmed to them.
        const bool built = x.sortSides(lanes) && x.initSidePoints(lanes) &&
                           x.restoreSegmentEnds(lanes, excluded, excludedCount) && x.collateSidePoints(lanes) &&
                           x.cutAllSides(lanes) && x.trimSegmentEdges(lanes, excluded, excludedCount);
        if (!built) removeCrossingAt(crossings, c);
    }
    // The ends are checked in a pass of their own, because crossings can share lanes: only now
    // have all of them made their cuts.
    for (std::int32_t c = listCount(crossings) - 1; c >= 0; --c)
        if (!crossings.elementAt(c)->checkSideEnds(lanes)) removeCrossingAt(crossings, c);
    // The count covers the whole array, including crossings that were in it before the call.
    return listCount(crossings);
}

bool crossingsOverlap(const DBCrossing& a, const DBCrossing& b, const ElementList& lanes) {
    constexpr double e = kTolerance;
    for (std::int32_t i = 0; i < listCount(a.segmentList); ++i) {
        const CrossingSide& s = *a.segmentList.elementAt(i);
        for (std::int32_t j = 0; j < listCount(b.segmentList); ++j) {
            const CrossingSide& t = *b.segmentList.elementAt(j);
            // Segment ids are unique within their lane only.
            if (t.segmentId != s.segmentId || t.laneId != s.laneId) continue;
            DBLaneSegment segment;
            // If the shared segment cannot be found, the whole comparison ends as no overlap.
            if (!segmentOf(segment, lanes, s.laneId, s.segmentId)) return false;
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            if (!stretchOf(a, i, segment.centreLine, a0, a1) || !stretchOf(b, j, segment.centreLine, b0, b1))
                continue;
            // The four cases are b starting in a, b ending in a, a starting in b and a ending in
            // b. Stretches 0 to 4 and 3 to 9 overlap by the first; 0 to 4 and 4 to 9 only touch,
            // and the tolerance keeps them apart.
            if ((a0 < b0 - e && b0 < a1 - e) || (a0 < b1 - e && b1 < a1 - e) || (b0 < a0 - e && a0 < b1 - e) ||
                (b0 < a1 - e && a1 < b1 - e))
                return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ merge

bool mergeCrossings(DBCrossing& result, const DBCrossing& a, const DBCrossing& b, ElementList& lanes,
                    bool buildCorners) {
    roadErrorCode = 0;
    // The code stays at 1, a general failure, until the end proves success. The checks below give
    // a more specific one and leave result untouched.
    std::int32_t code = 1;
    if (&a == &b)
        code = 2;
    else if (listCount(a.segmentList) == 0)
        code = 4;
    else if (listCount(a.centerPoints) == 0)
        code = 5;
    else if (listCount(b.segmentList) == 0 || listCount(b.centerPoints) == 0)
        code = 4;
    if (code != 1) {
        finishCode(code);
        return false;
    }

    // The crossing with more centre points is the base, so fewer points have to be added. With
    // equal counts b is the base.
    const bool baseIsA = listCount(a.centerPoints) > listCount(b.centerPoints);
    const DBCrossing& base = baseIsA ? a : b;
    const DBCrossing& other = baseIsA ? b : a;
    // Only the points and sides come from the base. The other properties stay as the caller set
    // them, which is why the callers fill result before the call.
    result.centerPoints = base.centerPoints;
    result.segmentList = base.segmentList;
    std::int32_t added = 0;
    bool ok = true;
    for (std::int32_t i = 0; i < listCount(other.centerPoints) && ok; ++i) {
        const NetEdge& p = *other.centerPoints.elementAt(i);
        if (result.centerPoints.find(p) >= 0) continue;
        ok = result.addCenterPoint(p);
        ++added;
    }
    // The base already holds every point of the other crossing, so it is taken over whole, with
    // its cuts and properties, and nothing is calculated again.
    if (ok && added == 0) {
        result = base;
        finishCode(0);
        return true;
    }

    // Taken after the points have been added, so that sides which came with them are included.
    const std::int32_t n = listCount(result.segmentList);
    // Both flags describe the corners and sides of the separate crossings and may not hold for the
    // combined one.
    for (std::int32_t i = 0; i < n; ++i) result.segmentList.elementAt(i)->flags &= ~(DirectCorner | Blocked);
    for (std::int32_t i = 0; i < n && ok; ++i) {
        const CrossingSide& s = *result.segmentList.elementAt(i);
        for (std::int32_t j = i + 1; j < n && ok; ++j) {
            const CrossingSide& t = *result.segmentList.elementAt(j);
            // Two such sides would each occupy the same segment up to one of its ends. Only a
            // pass-through pair may share a segment, so the merge fails with code 12.
            if (!(s.flags & PassThrough) && !(t.flags & PassThrough) && s.laneId == t.laneId &&
                s.segmentId == t.segmentId)
                code = 12;
        }
        if (code == 12) ok = false;
    }
    result.props.flags &= ~CrossingFlag::Created;

    bool fallback = false;
    if (ok && result.sortSides(lanes)) {
        ok = result.initSidePoints(lanes) && result.collateSidePoints(lanes) && result.checkSideEnds(lanes) &&
             result.cutAllSides(lanes) && (!buildCorners || result.buildCornerChains(lanes));
    } else if (ok) {
        fallback = true;
        // Without a side order every side takes the cut points of the
        // candidate side of its segment that lies deepest in the lane.  The
        // sides are initialised once: again for each side, they would lose
        // the cut points the earlier sides took.
        const bool initialised = result.initSidePoints(lanes);
        for (std::int32_t i = 0; initialised && i < n && ok; ++i) {
            CrossingSide& s = *result.segmentList.elementAt(i);
            DBLaneSegment segment;
            // There is room for four sides of one segment over both crossings, such as a
            // pass-through pair from each. More make sidesOfSegment return false, and the merge
            // fails.
            CrossingSide candidates[4];
            std::int32_t fromA = 0, fromB = 0;
            ok = segmentOf(segment, lanes, s.laneId, s.segmentId) &&
                 a.sidesOfSegment(s.segmentId, candidates, 4, fromA) &&
                 b.sidesOfSegment(s.segmentId, candidates + fromA, 4 - fromA, fromB);
            PointDistList positions;
            ok = ok && positions.setSize(kStep, kStep);
            // The samples are added in candidate order, so the position that is picked is also the
            // index of the candidate.
            for (std::int32_t c = 0; c < fromA + fromB && ok; ++c)
                ok = positions.append(
                    CurveSample(candidates[c].cutPoints[0].x, candidates[c].cutPoints[0].y, 0, c));
            // A Reversed side covers its segment from the cut to the end, another side from the
            // start to the cut, so the search runs in opposite directions. For a side at the start
            // with cuts at 3 and 5, the one at 5 covers both old crossings.
            const std::int32_t pick =
                ok ? pickAlongCentre(positions, segment, (s.flags & Reversed) ? 0 : 1, false) : -1;
            ok = ok && pick >= 0;
            // The three cut points of a side belong together and are taken from the same
            // candidate.
            if (ok) std::copy(candidates[pick].cutPoints, candidates[pick].cutPoints + 3, s.cutPoints);
        }
    }
    if (ok) {
        code = 0;
        // The merge still counts as successful, but the flag lets the caller decide:
        // createCrossings gives up with code 20 when it finds one.
        if (fallback) result.props.flags |= CrossingFlag::FallbackMerge;
    } else {
        result.props.flags &= ~CrossingFlag::FallbackMerge;
    }
    finishCode(code);
    return code == 0;
}

// ------------------------------------------------------------------ lane marks

bool updateLaneCrossingMarks(const CrossingArray& crossings, ElementList& lanes) {
    // Holds stored crossings that are not part of this step but lie on a listed lane. The reset
    // below wipes their marks too, so they must be there to set them again.
    CrossingArray touching;
    if (!crossings.hasStorage() || !touching.setSize(kStep, kStep) || !lanes.hasStorage()) return false;
    if (listCount(crossings) == 0 && lanes.count() == 0) return true;

    // The stored crossings of the stored lanes in the list.
    auto listed = [](const CrossingArray& array, const DBCrossing& c) { return array.findCrossing(c) >= 0; };
    for (std::int32_t l = 0; l < lanes.count(); ++l) {
        const DBLane* lane = laneAt(lanes, l);
        if (!lane || lanes.at(l)->index() < 0) continue;
        // A crossing with a side on the lane meets the lane's box.
        for (const std::int32_t k : storedCrossingsNear(hasBox(*lane) ? lane->bounds : nullptr)) {
            const DBCrossing* c = storedCrossing(k);
            // Marked crossings are about to be deleted and must leave no marks on the lanes. Those
            // already in either array would be applied twice.
            if (!live(c) || (c->props.flags & (CrossingFlag::Rebuilding | CrossingFlag::TakenIn)) ||
                listed(crossings, *c) || listed(touching, *c))
                continue;
            for (std::int32_t i = 0; i < listCount(c->segmentList); ++i) {
                if (c->segmentList.elementAt(i)->laneId != lane->header.itemId) continue;
                touching.append(*c);
                break;
            }
        }
    }

    // Free ends first, crossing ends cleared.
    constexpr std::uint32_t kAtCrossing = LaneSegmentFlag::CrossingAtEnd | LaneSegmentFlag::CrossingAtStart;
    for (std::int32_t l = 0; l < lanes.count(); ++l) {
        DBLane* lane = laneAt(lanes, l);
        if (!lane || lanes.at(l)->index() < 0) continue;
        const std::int32_t n = lane->segments.usedCount();
        if (n == 0) continue;
        // Each lane first counts as free at both ends; the crossings then take away what they
        // cover. A lane of one segment has both ends on it, so one call is enough.
        lane->setEndFlags(0);
        if (n > 1) lane->setEndFlags(n - 1);
        for (std::int32_t s = 0; s < n; ++s) lane->segments.elementAt(s)->props.flags &= ~kAtCrossing;
    }

    for (const CrossingArray* array : {&crossings, static_cast<const CrossingArray*>(&touching)}) {
        for (std::int32_t c = 0; c < listCount(*array); ++c) {
            const DBCrossing& x = *array->elementAt(c);
            for (std::int32_t i = 0; i < listCount(x.segmentList); ++i) {
                const CrossingSide& side = *x.segmentList.elementAt(i);
                const std::int32_t position = lanes.find(Kind::Lane, side.laneId);
                DBLane* lane = laneAt(lanes, position);
                const std::int32_t index = lane ? lane->findSegment(side.segmentId) : -1;
                // Sides on lanes outside the list are ignored, as those lanes are not being
                // edited.
                if (index < 0) continue;
                std::uint32_t& flags = lane->segments.elementAt(index)->props.flags;
                // A Reversed side lies at the end of its segment, any other at the start. For a
                // Reversed side that is Blocked and does not pass through, CrossingAtEnd is set
                // and CapAtEnd cleared.
                const bool atEnd = (side.flags & Reversed) != 0;
                if (side.flags & Blocked)
                    flags |= atEnd ? LaneSegmentFlag::CrossingAtEnd : LaneSegmentFlag::CrossingAtStart;
                // A pass-through side leaves the lane running on beyond the crossing, so the ends
                // of the segment keep their caps.
                if (!(side.flags & PassThrough))
                    flags &= ~(atEnd ? LaneSegmentFlag::CapAtEnd : LaneSegmentFlag::CapAtStart);
            }
        }
    }

    // Only changed stored lanes stay in the list.
    for (std::int32_t l = 0; l < lanes.count(); ++l) {
        DBLane* lane = laneAt(lanes, l);
        if (!lane) continue;
        const std::int32_t index = lanes.at(l)->index();
        const DBLane* stored = index >= 0 && currentDocument
                                   ? keyedTableRecord<DBLane>(currentDocument->lanes, index)
                                   : nullptr;
        if (stored) {
            const std::int32_t n = stored->segments.usedCount();
            // A different number of segments is a change in itself; otherwise the first segment
            // that differs settles it.
            bool same = n == lane->segments.usedCount();
            for (std::int32_t s = 0; s < n && same; ++s)
                same = sameMarks(*lane->segments.elementAt(s), *stored->segments.elementAt(s));
            if (same) {
                // Only the element is emptied. The loop goes on by position, and later passes get
                // null for it from laneAt.
                lanes.at(l)->release();
                continue;
            }
        }
        checkLaneSplitPoints(*lane);
    }
    return true;
}

// ------------------------------------------------------------------ creation

bool createCrossings(DBLane& lane, std::int32_t index) {
    roadErrorCode = 0;
    // Stays at 1 for a failure without a code of its own, such as a failed merge. Up to the
    // deletions further down, only local lists and marks on stored crossings are changed.
    std::int32_t code = 1;
    EdgeList points;
    ElementList lanes(0, 0);
    CrossingArray crossings;
    bool done = false;
    if (!lane.segments.hasStorage()) {
        traceMessage("createCrossings: invalid lane");
        code = 7;
    } else if (!points.reset(kStep, kStep)) {
        traceMessage("createCrossings: invalid centerPoints");
        code = 5;
    } else if (!lanes.setSize(kStep, kStep)) {
        traceMessage("createCrossings: invalid laneList");
        code = 9;
    } else if (!crossings.setSize(kStep, kStep)) {
        traceMessage("createCrossings: invalid crossingList");
        code = 14;
    } else if (const std::int32_t found = collectLaneMeetingPoints(lane, index, points, lanes); found <= 0) {
        if (found < 0) traceMessage("createCrossings: invalid laneList");
        // A lane that meets nothing is complete as it is: no crossing is made and the result is
        // true.
        code = found == 0 ? 0 : 9;
    } else if (buildCrossingsFromPoints(points, crossings, lanes, true) == 0) {
        traceMessage("createCrossings: invalid crossingList");
        code = 14;
    } else {
        done = true;
    }

    // The code is still 1 here, so a failed merge gives false, and the marks it set are cleared at
    // the end.
    if (done && !mergeWithStoredCrossings(crossings, lanes)) done = false;
    if (done) {
        for (std::int32_t c = 0; c < listCount(crossings); ++c) {
            if (crossings.elementAt(c)->props.flags & CrossingFlag::FallbackMerge) {
                // Set directly, so that finishCode keeps it. The local code stays at 1, and the
                // function returns false.
                roadErrorCode = 20;
                done = false;
                break;
            }
        }
    }
    if (done) {
        // From here on the database changes. The old crossings go before their replacements are
        // inserted, so that no crossing is stored twice.
        for (std::int32_t k = storedCrossingCount() - 1; k >= 0; --k) {
            DBCrossing* stored = storedCrossing(k);
            if (!live(stored) || !(stored->props.flags & CrossingFlag::TakenIn)) continue;
            stored->props.flags &= ~CrossingFlag::TakenIn;
            deleteItem(Kind::Crossing, k, true);
        }
        code = 0;
        if (listCount(crossings) > 0) {
            const bool hasSegments = lane.segments.usedCount() > 0;
            const std::int32_t pen = hasSegments ? lane.segments.elementAt(0)->props.colour : 0;
            for (std::int32_t c = 0; c < listCount(crossings); ++c) {
                DBCrossing& x = *crossings.elementAt(c);
                // The chains, the elevation and the box are left until now because merging could
                // still change the sides, and the box comes last so that it covers the finished
                // crossing.
                x.addSplitPoints(lanes);
                x.buildCornerChains(lanes);
                x.computeElevation(lanes);
                x.calcBounds();
                // Crossings on the new lane take the colour of its first segment; others in the
                // array keep their own.
                if (hasSegments) x.setPenForLane(lane.header.itemId, pen);
                x.header.itemId = 0;
            }
            // The marks must be final before the lanes are written, and the call also releases
            // lanes that have not changed. It runs on the list, in which stored crossings already
            // taken in are represented by the new ones.
            updateLaneCrossingMarks(crossings, lanes);
            writeBackLanes(lane, lanes);
            lanes.release();
            for (std::int32_t c = 0; c < listCount(crossings); ++c) insertItem(&crossings.elementAt(c)->header);
            crossings.setSize(0);
            updateRoadElements(1, 1, 0);
        }
    }
    if (index < 0) {
        // The new lane's segments are marked where their grade is out of
        // range; a lane of one segment is checked whole.
        bool changed = false;
        const bool single = lane.segments.usedCount() == 1;
        const std::int32_t count = single ? 0 : storedCrossingCount();
        // This runs after the insertions, so the stored crossings include the new ones. It also
        // runs when the lane has no crossings or the creation failed, since the grade does not
        // depend on that.
        DBLane::updateSlopeFlags(lane, changed, count > 0 ? storedCrossing(0) : nullptr, count, true, true);
    }
    // Takes the marks off the stored crossings, so that the next call can take them in again.
    if (code != 0) clearTakenInMarks();
    finishCode(code);
    return code == 0;
}
