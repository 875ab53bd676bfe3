// Plan-view drawing of lane segments, lanes and crossings, and the grips
// their highlight shows.
#include <algorithm>
#include <cmath>

#include "contours/curve_sample_list.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "geometry/curve_segment_drawing.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

constexpr double kCapStep = 0.05;
// Either bit is enough: the tests below ask whether the masked flags are non-zero, not whether
// both bits are set.
constexpr std::uint32_t kEdgesWhole = 0x100000 | 0x200000;
constexpr std::uint32_t kHighlight = 0x8000000;
constexpr std::uint32_t kSlopeOutOfRange = 0x4000000;
constexpr int kCentreLineStyle = 5;
constexpr int kHighlightColour = 10;
constexpr int kSlopeColour = 6;
constexpr int kFailedCrossingColour = 7;

template <class T>
std::int32_t usedCount(const BoundedList<T>& list) {
    // A list without storage counts as empty, and the count is held within the limit, so loops
    // using it stay inside the allocated elements even if the stored count is off.
    return list._handle ? std::clamp(list._count, 0, list._limit) : 0;
}

// Looks at plan coordinates only, so two points one above the other do not differ and
// drawScratchLine draws nothing between them.
bool differ(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) > kTolerance || std::fabs(a.y - b.y) > kTolerance;
}

// A scratch line item with the drawing properties, drawn when its ends
// differ.
LineItem scratchLine(const Point3D& a, const Point3D& b, const PropertyBlock& props) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;
    // The given properties replace those set by the defaults, so they have to be assigned after
    // the initialisation.
    line.props = props;
    line.start = a;
    line.end = b;
    return line;
}

void drawScratchLine(const Point3D& a, const Point3D& b, const PropertyBlock& props, int mode) {
    if (!differ(a, b)) return;
    LineItem line = scratchLine(a, b, props);
    redrawItem(&line.header, mode, kCapStep);
}

// An edge drawn as its visible parts between the link points, or whole.
void drawEdge(const CurveSegment& edge, const LaneSegLinkList& links, const CurveSegment& centre, bool whole,
              const PropertyBlock& props, int mode) {
    if (!whole && usedCount(links) > 0) {
        CurveSegmentList parts;
        // Success with no parts means that nothing of the edge is visible, and nothing is drawn.
        // When the parts cannot be formed, control falls through and the whole edge is drawn
        // instead.
        if (CurveSampleList::insertPoint(edge, links, centre, parts)) {
            for (int i = 0; i < parts.count(); ++i)
                if (const CurveSegment* piece = parts.at(i)) draw(*piece, props, mode);
            return;
        }
    }
    draw(edge, props, mode);
}

// ---- export outline

// A line, circle or arc item of the piece's kind with the properties,
// appended to the list; false when the piece cannot be written into it.
bool appendPieceItem(const CurveSegment& piece, const PropertyBlock& props, ElementList& out) {
    if (piece.kind == kSegmentLine) {
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, false);
        line.header.kind = Kind::Line;
        line.props = props;
        // The item joins the list only after the geometry has been written into it. The index -1
        // stands where lanes pass their table index, since this item does not come from a table.
        return copyToItem(piece, &line.header) && out.appendRecord(&line.header, -1);
    }
    CircleItem arc;
    // Circles and arcs share one record type and differ in the kind alone; any piece that is
    // neither a line nor a circle is stored as an arc.
    const ItemKind kind = piece.kind == kSegmentCircle ? Kind::Circle : Kind::Arc;
    initItemFromDefaults(kind, &arc.header, false);
    arc.header.kind = kind;
    arc.props = props;
    return copyToItem(piece, &arc.header) && out.appendRecord(&arc.header, -1);
}

// Unlike drawScratchLine, this does not compare the ends, so a cap half without length still adds
// an item.
void appendCapLine(const Point3D& a, const Point3D& b, const PropertyBlock& props, ElementList& out) {
    const LineItem line = scratchLine(a, b, props);
    out.appendRecord(&line.header, -1);
}

bool appendHotspot(const Point3D& at, ElementList& out) {
    PointItem point;
    initItemFromDefaults(Kind::Hotspot, &point.header, false);
    point.position = at;
    return out.appendRecord(&point.header, -1);
}

// A side's pieces for the export: its visible parts, or the whole side when
// it is used whole, has no link points or its parts cannot be formed.
void collectSide(const CurveSegment& side, const LaneSegLinkList& links, const CurveSegment& centre, bool whole,
                 CurveSegmentList& pieces) {
    if (!whole && usedCount(links) > 0) {
        CurveSegmentList parts;
        if (CurveSampleList::insertPoint(side, links, centre, parts)) {
            for (int i = 0; i < parts.count(); ++i)
                if (const CurveSegment* piece = parts.at(i)) pieces.append(*piece);
            return;
        }
    }
    pieces.append(side);
}

}  // namespace

// Stops at the first curve that cannot be converted; items appended before it stay in the list, so
// a caller that gets false holds a partial result.
bool curveListToItems(const CurveSegmentList& curves, ElementList& out, const PropertyBlock& props) {
    for (int i = 0; i < curves.count(); ++i) {
        const CurveSegment* curve = curves.at(i);
        if (!curve || !appendPieceItem(*curve, props, out)) return false;
    }
    return true;
}

// Items are appended in a fixed order: centre line with its points, left side, right side, then
// the caps. A false result can leave the earlier ones in the list.
bool laneToOutlineElements(const DBLaneSegment& segment, ElementList& out, bool withPoints) {
    if (!out.hasStorage()) return false;
    CurveSegmentList pieces(5, 5);
    PropertyBlock props = segment.props;
    // Keeps the low 16 bits, so the lane marks above them do not reach the exported items:
    // 0x4100003 becomes 0x0003.
    props.flags &= 0xffffu;
    PropertyBlock centreProps = props;
    centreProps.lineStyle = kCentreLineStyle;
    const CurveSegment& c = segment.centreLine;
    if (!appendPieceItem(c, centreProps, out)) return false;
    if (withPoints) {
        appendHotspot(c.start, out);
        appendHotspot(c.end, out);
    }
    // Has to read the segment's own flags, because the whole-edge bits were masked out of props
    // above.
    const bool whole = (segment.props.flags & kEdgesWhole) != 0;
    collectSide(segment.leftSide, segment.leftLinks, c, whole, pieces);
    collectSide(segment.rightSide, segment.rightLinks, c, whole, pieces);
    for (int i = 0; i < pieces.count(); ++i)
        if (!appendPieceItem(*pieces.at(i), props, out)) return false;
    const CurveSegment& l = segment.leftSide;
    const CurveSegment& r = segment.rightSide;
    // A cap is two lines meeting at the centre line, right side to centre and centre to left side.
    // The export goes by the cap flag alone, while DBLaneSegment::draw also leaves out ends marked
    // as cut.
    if (segment.props.flags & LaneSegmentFlag::CapAtStart) {
        appendCapLine(r.start, c.start, props, out);
        appendCapLine(c.start, l.start, props, out);
        if (withPoints) {
            appendHotspot(r.start, out);
            appendHotspot(l.start, out);
        }
    }
    if (segment.props.flags & LaneSegmentFlag::CapAtEnd) {
        appendCapLine(r.end, c.end, props, out);
        appendCapLine(c.end, l.end, props, out);
        if (withPoints) {
            appendHotspot(r.end, out);
            appendHotspot(l.end, out);
        }
    }
    return true;
}

void DBLaneSegment::draw(int mode) const {
    const std::uint32_t f = props.flags;
    // The masked copy is what gets drawn, while f keeps all the bits for the choices below.
    PropertyBlock p = props;
    p.flags &= 0xffffu;
    // The order sets the priority: a segment with flags 0x4100000 is out of slope range and also
    // has a whole-edge bit, and it takes colour 10, not 6.
    if (f & (kHighlight | kEdgesWhole)) {
        p.colour = kHighlightColour;
        p.penWidth = 2.0;
    } else if (f & kSlopeOutOfRange) {
        p.colour = kSlopeColour;
        p.penWidth = 2.0;
    }
    // Copied after the colour and pen are chosen, so the centre line shows the same highlight and
    // differs only in line style. The :: on the next call is needed because plain draw would find
    // this method.
    PropertyBlock centre = p;
    centre.lineStyle = kCentreLineStyle;
    ::draw(centreLine, centre, mode);
    const bool whole = (f & kEdgesWhole) != 0;
    drawEdge(leftSide, leftLinks, centreLine, whole, p, mode);
    drawEdge(rightSide, rightLinks, centreLine, whole, p, mode);
    // A cap flag alone is not enough: where the start is also marked as cut, no closing line is
    // drawn across the lane.
    if ((f & LaneSegmentFlag::CapAtStart) && !(f & LaneSegmentFlag::StartCut)) {
        drawScratchLine(rightSide.start, centreLine.start, p, mode);
        drawScratchLine(centreLine.start, leftSide.start, p, mode);
    }
    if ((f & LaneSegmentFlag::CapAtEnd) && !(f & LaneSegmentFlag::EndCut)) {
        drawScratchLine(rightSide.end, centreLine.end, p, mode);
        drawScratchLine(centreLine.end, leftSide.end, p, mode);
    }
}

// Shows grips on the full centre and side curves; link points are not consulted, so parts of a
// side that draw leaves out have grips too.
void DBLane::outlineCurves() const {
    const std::int32_t n = segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const DBLaneSegment* s = segments.elementAt(i);
        if (!s) continue;
        drawGrips(s->centreLine, false);
        drawGrips(s->leftSide, false);
        drawGrips(s->rightSide, false);
    }
}

void DBCrossing::draw(int mode) const {
    PropertyBlock p = props;
    p.flags &= 0xffffu;
    // A single bit of the mask is enough to switch to the failure colour. The test reads the
    // original flags, since p has already lost its upper bits.
    if (props.flags & CrossingFlag::BuildFailedMask) p.colour = kFailedCrossingColour;
    const std::int32_t nSides = usedCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i) {
        const CrossingSide* side = segmentList.elementAt(i);
        // The cut line appears only for a side that is settled and not blocked; the other sides
        // still show their corners, which are handled separately below.
        if (!side || !(side->flags & CrossingSideFlag::Settled) || (side->flags & CrossingSideFlag::Blocked))
            continue;
        // Points 1 and 2 are the two ends of the cut across the lane; point 0, its centre, serves
        // as the marker in exportCrossings.
        drawScratchLine(side->cutPoints[1], side->cutPoints[2], p, mode);
    }
    const std::int32_t nCorners = usedCount(corners);
    for (std::int32_t i = 0; i < nCorners; ++i) {
        const NumberedChain* corner = corners.elementAt(i);
        // Corners whose lowest value bit is clear are not drawn.
        if (!corner || !(corner->value & 0x1)) continue;
        for (int k = 0; k < corner->chain.count(); ++k)
            if (const CurveSegment* piece = corner->chain.at(k)) ::draw(*piece, p, mode);
    }
}

bool DBCrossing::exportCrossings(ElementList& out, bool markers) const {
    if (!out.hasStorage() || !listsHaveStorage()) return false;
    CurveSegmentList outline;
    // An outline without pieces is not an error: the list is left as it was and the result is
    // true, so a caller exporting several crossings can go on.
    if (buildOutline(outline) == 0) return true;
    PropertyBlock p = props;
    p.flags &= 0xffffu;
    if (!curveListToItems(outline, out, p)) return false;
    if (!markers) return true;
    // One marker per side at its centre cut point; a marker the list cannot
    // take would leave the export short, so it fails like a curve.
    const std::int32_t nSides = usedCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i)
        if (!appendHotspot(segmentList.elementAt(i)->cutPoints[0], out)) return false;
    return true;
}

// Applies neither the side flags nor the corner bit that draw tests, so sides and corners missing
// from the drawing still get grips.
void DBCrossing::outlineCurves() const {
    const std::int32_t nSides = usedCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i) {
        const CrossingSide* side = segmentList.elementAt(i);
        if (!side) continue;
        // The cut is stored as points, not as a curve, so a temporary line segment is built for
        // drawGrips.
        CurveSegment line;
        line.kind = kSegmentLine;
        line.start = side->cutPoints[1];
        line.end = side->cutPoints[2];
        drawGrips(line, false);
    }
    const std::int32_t nCorners = usedCount(corners);
    for (std::int32_t i = 0; i < nCorners; ++i) {
        const NumberedChain* corner = corners.elementAt(i);
        // The null test sits in the loop condition, so a missing corner simply gives no passes.
        for (int k = 0; corner && k < corner->chain.count(); ++k)
            if (const CurveSegment* piece = corner->chain.at(k)) drawGrips(*piece, false);
    }
}
