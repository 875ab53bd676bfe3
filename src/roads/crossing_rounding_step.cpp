/*
 * A click is offered to the crossings of the current document in turn, first as a hit on a corner
 * vertex and then as a hit on a corner curve. A vertex leads to roundSharpCorner, a curve that is
 * itself a rounding to roundAgain. Both prepare the shared crossingRounding record, run the dialog
 * on it and read the answers back from it, so the bits must be set before askCrossingRounding and
 * the values read after it. The fillets are made on a copy, and commitRounding swaps it for the
 * stored crossing only when a corner was changed.
 */
#include "roads/crossing_rounding_step.h"

#include <cmath>
#include <cstdlib>

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "platform/alerts.h"
#include "roads/crossing_records.h"
#include "roads/crossing_rounding.h"
#include "roads/road_services.h"
#include "database/tool_state.h"

CrossingRounding crossingRounding;

namespace {

namespace rf = RoundingFlag;

bool roadOrPathTool(int code) { return (code >= 810 && code <= 812) || (code >= 820 && code <= 822); }

bool isRounding(const CurveSegment& piece) { return (piece.tag & CornerCurveFlag::Rounded) != 0; }

// The flags outlive the click, so a bit that nobody sets or clears keeps the user's last answer.
void setFlag(std::int32_t bit, bool on) {
    if (on)
        crossingRounding.flags |= bit;
    else
        crossingRounding.flags &= ~bit;
}
bool hasFlag(std::int32_t bit) { return (crossingRounding.flags & bit) != 0; }

// Heights are left out, so two ends one above the other count as the same point.
bool samePlan(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

// The end point two pieces share (the first's start first); false when none.
bool sharedPoint(const CurveSegment& a, const CurveSegment& b, Point3D& out) {
    for (const Point3D& p : {a.start, a.end}) {
        if (samePlan(p, b.start) || samePlan(p, b.end)) {
            out = p;
            return true;
        }
    }
    return false;
}

// Replaces the stored crossing at `index` by the rounded copy under a new
// operation; the copy gets a new item id.
void commitRounding(int index, DBCrossing& copy) {
    // Taken once ahead of both changes, so that the deletion and the insertion fall under the same
    // operation.
    newOperationSerial();
    const DBCrossing* stored = keyedTableRecord<DBCrossing>(currentDocument->crossings, index);
    // The stored record is read here, so this has to come before deleteItem; the new record gets
    // the same call after its insertion.
    if (stored && stored->header.state == StateSelected) stored->outlineCurves();
    deleteItem(Kind::Crossing, index, true);
    copy.header.itemId = 0;
    const long inserted = insertItem(&copy.header);
    if (inserted < 0) return;
    const DBCrossing* made = keyedTableRecord<DBCrossing>(currentDocument->crossings,
                                                          static_cast<int>(inserted));
    if (made && made->header.state == StateSelected) made->outlineCurves();
}

// A click on the sharp corner between pieces a and b of chain c.
bool roundSharpCorner(int index, const DBCrossing& crossing, std::int32_t c, std::int32_t a, std::int32_t b,
                      double x, double y) {
    const CurveSegmentList& chain = crossing.corners.elementAt(c)->chain;
    if (!chain.at(a) || !chain.at(b) || std::abs(a - b) > 1) return false;
    // A corner next to an existing rounding is refused with a beep, yet the click counts as
    // handled.
    if (isRounding(*chain.at(a)) || isRounding(*chain.at(b))) {
        beepTimes(1);
        return true;
    }
    crossingRounding.colour = crossing.props.colour;
    setFlag(rf::CornerChoiceOffered, true);
    if (chain.at(a)->isLine() || chain.at(b)->isLine()) {
        setFlag(rf::DistanceOffered, true);
    } else {
        // createRound_Distance refuses two arcs. Clearing ByDistance as well keeps an answer left
        // from an earlier click from leading into the distance branch below.
        setFlag(rf::DistanceOffered, false);
        setFlag(rf::ByDistance, false);
    }
    // Cancelling still uses up the click; the stored crossing has not been touched.
    if (!askCrossingRounding()) return true;

    DBCrossing copy;
    copy.assign(crossing);
    const bool all = hasFlag(rf::AllCorners);
    const std::int32_t chains = listCount(copy.corners);
    bool done = false;
    if (hasFlag(rf::ByRadius)) {
        const double r = crossingRounding.radius;
        done = createRound_Radius(copy, r, c, a, b);
        // A chain of two pieces has one corner, between 0 and 1, so no click is needed to find it.
        // The call stands before "|| done" because the other order would skip the remaining
        // corners after the first success.
        for (std::int32_t k = 0; all && k < chains; ++k)
            if (k != c && copy.corners.elementAt(k)->chain.count() == 2)
                done = createRound_Radius(copy, r, k, 0, 1) || done;
    }
    if (hasFlag(rf::ByDistance)) {
        const double d = crossingRounding.distance;
        done = createRound_Distance(copy, d, c, a, b, x, y) || done;
        for (std::int32_t k = 0; all && k < chains; ++k) {
            const CurveSegmentList& other = copy.corners.elementAt(k)->chain;
            if (k == c || other.count() != 2) continue;
            const CurveSegment& first = *other.at(0);
            const CurveSegment& second = *other.at(1);
            Point3D corner;
            // The click gives the corner point of chain c only; for another chain it is the end
            // its two pieces share. With pieces (0,0)-(10,0) and (10,0)-(10,8) the first start
            // matches nothing, the first end matches, and the corner is (10,0).
            if (samePlan(first.start, second.start) || samePlan(first.start, second.end))
                corner = first.start;
            else if (samePlan(first.end, second.start) || samePlan(first.end, second.end))
                corner = first.end;
            else
                continue;
            done = createRound_Distance(copy, d, k, 0, 1, corner.x, corner.y) || done;
        }
    }
    // One rounded corner is enough to replace the crossing; corners where no fillet fitted stay
    // sharp in the copy.
    if (done)
        commitRounding(index, copy);
    else
        beepTimes(1);
    return true;
}

// A click on the rounding piece q of chain c: the corner is rebuilt sharp
// from the lanes and rounded again with the new values.
bool roundAgain(int index, const DBCrossing& crossing, std::int32_t c, std::int32_t q) {
    const CurveSegmentList& chain = crossing.corners.elementAt(c)->chain;
    const CurveSegment piece = *chain.at(q);
    ElementList lanes(5, 5);
    NumberedChain sharp;
    if (!crossing.collectLanes(lanes) || !crossing.buildCornerChain(c, lanes, sharp)) return false;
    const CurveSegmentList& rebuilt = sharp.chain;
    // Pieces 0 and 1 are the right pair when the rebuilt chain has a single corner. With three or
    // more pieces the pair is found from the old rounding: its direction in the old chain, then
    // the rebuilt pieces its ends lie on.
    int a = 0;
    int b = 1;
    if (chain.count() >= 2 && rebuilt.count() >= 3) {
        bool forward = false;
        bool firstForward = false;
        bool lastForward = false;
        if (!chain.segmentDirection(q, forward) ||
            !rebuilt.locateSegmentEnds(piece, forward, a, b, firstForward, lastForward))
            return false;
    }
    if (!rebuilt.at(a) || !rebuilt.at(b)) return false;

    crossingRounding.colour = crossing.props.colour;
    setFlag(rf::JustThisCorner, true);
    setFlag(rf::CornerChoiceOffered, false);
    setFlag(rf::AllCorners, false);
    // Cleared before the dialog so that afterwards they tell whether the user altered a value.
    setFlag(rf::DistanceChanged, false);
    setFlag(rf::RadiusChanged, false);
    crossingRounding.radius = piece.radius;
    Point3D corner;
    const CurveSegment& pa = *rebuilt.at(a);
    const CurveSegment& pb = *rebuilt.at(b);
    // Distance is offered on the same terms createRound_Distance sets: adjacent pieces, at least
    // one of them a line.
    if (std::abs(a - b) <= 1 && (pa.isLine() || pb.isLine())) {
        setFlag(rf::DistanceOffered, true);
        if (!sharedPoint(pa, pb, corner)) return false;
        const CurveSegment& line = pa.isLine() ? pa : pb;
        Point3D touching;
        bool found = false;
        // The rounding touches the line with one of its ends, and the distance shown is measured
        // from the corner to that end. With the corner at (0,0) and the touching end at (3,0) the
        // dialog starts with 3.
        for (const Point3D& end : {piece.start, piece.end}) {
            double px = end.x;
            double py = end.y;
            if (!found && distanceTo(line, px, py) < kTolerance) {
                touching = {px, py, 0.0};
                found = true;
            }
        }
        if (!found) return false;
        crossingRounding.distance = std::hypot(touching.x - corner.x, touching.y - corner.y);
        const bool byRadius = (piece.tag & CornerCurveFlag::RoundedByRadius) != 0;
        const bool byDistance = !byRadius && (piece.tag & CornerCurveFlag::RoundedByDistance) != 0;
        // The dialog opens with the way the rounding was made, radius winning when both bits are
        // set. With neither bit the last choice stays.
        if (byRadius || byDistance) {
            setFlag(rf::ByRadius, byRadius);
            setFlag(rf::ByDistance, byDistance);
        }
    } else {
        setFlag(rf::DistanceOffered, false);
        setFlag(rf::ByDistance, false);
        setFlag(rf::ByRadius, true);
    }
    if (!askCrossingRounding()) return true;

    DBCrossing copy;
    copy.assign(crossing);
    // a and b count in the rebuilt chain; ra and rb receive the pair's places in the copy's chain,
    // which the fillet calls need.
    int ra = -1;
    int rb = -1;
    if (!copy.corners.elementAt(c)->chain.spliceReplacement(q, rebuilt, ra, rb)) return false;
    bool done = false;
    // Only an altered value leads to a new rounding. Accepting the dialog unchanged leaves done
    // false, which gives a beep and no new operation.
    if (hasFlag(rf::ByRadius) && hasFlag(rf::RadiusChanged)) {
        const double r = crossingRounding.radius;
        // A radius of 0 asks for no fillet but still counts as done, so the crossing is stored
        // with the sharp corner spliced in above.
        done = r > kTolerance ? createRound_Radius(copy, r, c, ra, rb) : true;
    } else if (hasFlag(rf::ByDistance) && hasFlag(rf::DistanceChanged)) {
        const double d = crossingRounding.distance;
        done = d > kTolerance ? createRound_Distance(copy, d, c, ra, rb, corner.x, corner.y) : true;
    }
    if (done)
        commitRounding(index, copy);
    else
        beepTimes(1);
    return true;
}

// Whether the crossing may take the click: selected, visible and not
// clicked exactly on one of its cut points.
bool takesPart(const DBCrossing& crossing, double x, double y) {
    if (crossing.header.state != StateSelected || !isItemVisible(&crossing.props)) return false;
    Point2D p{x, y};
    std::int32_t side = -1;
    std::int32_t point = -1;
    return crossing.nearestCutPoint(p, side, point) >= kTolerance;
}

}  // namespace

bool roundCrossingCornerAt(double x, double y) {
    if (!roadOrPathTool(currentToolCode()) || !std::isfinite(x) || !std::isfinite(y)) return false;
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    for (int k = 0; k < doc->crossings.count; ++k) {
        const DBCrossing* crossing = keyedTableRecord<DBCrossing>(doc->crossings, k);
        if (!crossing || !takesPart(*crossing, x, y)) continue;
        Point2D p{x, y};
        std::int32_t c = -1;
        std::int32_t a = -1;
        std::int32_t b = -1;
        // The vertex is tested before the curves because it also lies on the curves that meet
        // there.
        if (crossing->nearestCornerVertex(p, c, a, b) < kTolerance && c >= 0)
            return roundSharpCorner(k, *crossing, c, a, b, x, y);
        // The curve search starts from the click again, whatever the vertex search left in p.
        p = {x, y};
        std::int32_t q = -1;
        if (crossing->nearestCornerCurve(p, c, q) < kTolerance && c >= 0) {
            const CurveSegment* piece = crossing->corners.elementAt(c)->chain.at(q);
            // A hit on a piece that is no rounding does not end the search; the next crossing may
            // still take the click.
            if (piece && isRounding(*piece)) return roundAgain(k, *crossing, c, q);
        }
    }
    return false;
}

bool handleRoadPointClick(Point2D point) { return roundCrossingCornerAt(point.x, point.y); }
