/*
 * Draws, erases, highlights and marks item records in the plan view, and sends them to the plotter
 * when that is the output target. The index forms of redrawItem and drawItemHighlight tell the
 * observer, look the record up and pass it to the pointer forms, which test the view, set the
 * raster operation and branch on the record's kind. Block references take another path: two
 * functions call each other to draw nested copies under a placement. The current document, the
 * selected pen and the raster operation are shared state, so a drawing step that changes the pen
 * or raster operation puts it back before it ends.
 */
#include "database/item_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/blocks.h"
#include "database/contour_drawing.h"
#include "database/document_view_services.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/feature_item_drawing.h"
#include "records/feature_records.h"
#include "database/layers.h"
#include "database/record_access.h"
#include "database/styled_lines.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_drawing.h"
#include "geometry/curve_segments.h"
#include "geometry/segment_pair_intersection.h"
#include "database/drawing_services.h"
#include "database/plotter_output.h"
#include "database/view_mapping.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

constexpr int kTargetPlotter = 4;
// Curve step handed on for block members; of the kinds drawn by drawByKind, the spline and
// freehand cases are the ones that read it.
constexpr double kMemberStep = 0.05;
constexpr double kTwoPi = 6.283185307179586;

// Null while nobody listens. The pointer is not owned here, so whoever installs an observer keeps
// it alive until it is replaced.
ItemDrawObserver* observer = nullptr;

bool plotting() { return currentOutputTarget() == kTargetPlotter; }

// The plan view is shown, or a navigation tool is running, whose feedback
// (the zoom rectangle, the pan vector) is drawn over any view.
bool planViewShown() { return currentDocument && (currentDocument->viewKind == 2 || navigationToolCurrent()); }

// The item pen of a property block in a mode.
void selectItemPen(const PropertyBlock& p, int mode, bool keepStyleInXor = false) {
    // Erasing repeats the item's own line style and width in colour 0, so that the strokes cover
    // those drawn before. A mode that is neither erase nor normal gets the feedback pen: colour 1,
    // style 0 unless the caller keeps the item's, and width 2.0 when FeedbackBold is set.
    if (mode == kDrawErase)
        selectPen(0, p.lineStyle, p.penWidth);
    else if (mode == kDrawNormal)
        selectPen(p.colour, p.lineStyle, p.penWidth);
    else
        selectPen(1, keepStyleInXor ? p.lineStyle : 0, (p.flags & ItemFlag::FeedbackBold) ? 2.0 : p.penWidth);
}

// For the markers, which take a colour as an argument rather than from the selected pen; the
// choice matches selectItemPen.
int modeColour(const PropertyBlock& p, int mode) {
    return mode == kDrawErase ? 0 : (mode == kDrawXor ? 1 : p.colour);
}

// An unchecked cast: the caller must have established the kind first, and the header must stand at
// the very start of T.
template <class T>
const T& as(const ItemHeader* h) {
    return *reinterpret_cast<const T*>(h);
}

// An empty handle gives null, which the loops below test along with their index.
const Point3D* points(Handle h) { return h ? handleData<Point3D>(h) : nullptr; }

// Edges of a closed outline of n points (the last repeats the first).
void drawOutlineEdges(const Point3D* p, int n) {
    // Draws n - 1 edges: a square stored as 5 points gives 4. A null array or fewer than 2 points
    // draws nothing.
    for (int i = 0; p && i + 1 < n; ++i) drawStyledLine(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
}

bool visible(const PropertyBlock& p) { return isItemVisible(&p); }

// Placement of one copy of a block reference.
struct Placement {
    // c and s must be the cosine and sine of angleDeg. The angle itself is kept as well, because
    // arcs, texts and nested references add it to their own.
    double ox = 0.0, oy = 0.0;
    double sx = 1.0, sy = 1.0;
    double c = 1.0, s = 0.0;
    double angleDeg = 0.0;
    // Scales first, then turns, then shifts. With origin (10, 20), sx = 2 and a turn of 90 degrees
    // (c = 0, s = 1), the point (3, 0) becomes (6, 0), then (0, 6), and lands on (10, 26).
    Point2D map(double px, double py) const {
        return {ox + sx * px * c - sy * py * s, oy + sx * px * s + sy * py * c};
    }
};

// Declared ahead because it and drawBlockCopy call each other for nested references.
void drawReferenceCopies(const BlockReferenceItem& ref, double x, double y, double sx, double sy,
                         double angleDeg, int depth);

// Draws one copy of a block's members, list by list, with what comes later lying on top: lines,
// then circles and arcs, texts, polylines and nested references. Each member brings its own pen
// values, so no pen is selected or restored around them.
void drawBlockCopy(const BlockItem& block, const Placement& pl, int depth) {
    auto list = [&](int k, auto&& each) {
        const BlockMemberList& l = block.lists[k];
        const int size = blockMemberMemorySize(k);
        if (!l.members || size <= 0) return;
        // The stored count is capped at the list's capacity, so that the loop stays inside the
        // member storage even when the count is larger.
        const int n = std::min(l.count, blockListCapacity(&block, k));
        auto* base = handleData<unsigned char>(l.members);
        // The lists hold records of different sizes, hence the walk in bytes: member i starts at i
        // * size.
        for (int i = 0; i < n; ++i)
            each(reinterpret_cast<const ItemHeader*>(base + static_cast<std::size_t>(i) * size));
    };
    list(1, [&](const ItemHeader* h) {
        const auto& line = as<LineItem>(h);
        Point2D a = pl.map(line.start.x, line.start.y), b = pl.map(line.end.x, line.end.y);
        drawStyledLineWithPen(a.x, a.y, b.x, b.y, line.props.colour, line.props.lineStyle, line.props.penWidth);
    });
    list(3, [&](const ItemHeader* h) {
        const auto& arc = as<CircleItem>(h);
        // The radius is measured between the mapped centre and the mapped point at angle 0, so sx
        // alone scales it and its sign drops out: radius 3 under sx = -2 becomes 6.
        Point2D c = pl.map(arc.centre.x, arc.centre.y), e = pl.map(arc.centre.x + arc.radius, arc.centre.y);
        const double r = std::hypot(e.x - c.x, e.y - c.y);
        double a0 = arc.startAngle, a1 = arc.endAngle;
        // Equal angles stand for the full circle, which a turn does not change. An arc's angles
        // are in degrees and turn with the placement.
        if (h->kind == Kind::Circle)
            a0 = a1 = 0.0;
        else
            a0 += pl.angleDeg, a1 += pl.angleDeg;
        drawStyledCurveWithPen(c.x, c.y, r, a0, a1, arc.props.colour, arc.props.lineStyle, arc.props.penWidth);
    });
    list(2, [&](const ItemHeader* h) {
        // Works on a copy, since moving, turning and scaling the text must not alter the block's
        // stored member. The box angle is in radians, so a placement of 90 degrees adds about
        // 1.571. A text that cannot be laid out is left out.
        DBText text = as<DBText>(h);
        Point2D p = pl.map(text.box.x, text.box.y);
        text.box.x = p.x;
        text.box.y = p.y;
        text.box.angle += pl.angleDeg * kTwoPi / 360.0;
        text.font.height *= pl.sy;
        if (text.layout(false)) text.draw(text.props.colour, false);
    });
    list(4, [&](const ItemHeader* h) {
        const auto& v = as<VertexListItem>(h);
        // The test for two vertices also protects the division below: a single open vertex would
        // give 0 segments.
        if (v.header.kind != Kind::Polyline || !v.vertices || v.vertexCount < 2) return;
        const Point3D* p = points(v.vertices);
        // A closed polyline has one more segment, back to its first vertex: with 4 vertices, k = 3
        // runs from p[3] to p[0] through the remainder.
        const int segments = v.vertexCount - 1 + (v.closed == 1 ? 1 : 0);
        // The width grows by a whole number per segment, fractions dropped, and is constant within
        // a segment. From 1 to 6 over 4 segments the step is 1 and the widths are 1, 2, 3 and 4.
        const int step = (v.endWidth - v.startWidth) / segments;
        for (int k = 0; k < segments; ++k) {
            const Point3D& a = p[k];
            const Point3D& b = p[(k + 1) % v.vertexCount];
            Point2D ma = pl.map(a.x, a.y), mb = pl.map(b.x, b.y);
            drawStyledLineWithPen(ma.x, ma.y, mb.x, mb.y, v.props.colour, v.props.lineStyle,
                                  v.startWidth + k * step);
        }
    });
    list(7, [&](const ItemHeader* h) {
        // A nested reference is placed through the outer one: its insertion point is mapped,
        // scales multiply and rotations add. Scale 2 at 30 degrees inside scale 3 at 45 degrees is
        // drawn with scale 6 at 75 degrees.
        const auto& r = as<BlockReferenceItem>(h);
        Point2D at = pl.map(r.insertion.x, r.insertion.y);
        drawReferenceCopies(r, at.x, at.y, r.scaleX * pl.sx, r.scaleY * pl.sy, r.rotation + pl.angleDeg,
                            depth + 1);
    });
}

void drawReferenceCopies(const BlockReferenceItem& ref, double x, double y, double sx, double sy,
                         double angleDeg, int depth) {
    // Ends the recursion for a block that contains a reference to itself, directly or through
    // other blocks. The outermost reference has depth 0, so depths up to and including the limit
    // are drawn.
    if (depth > kMaxBlockReferenceDepth) return;
    // One byte longer than the stored name and zeroed, so the copy is terminated even when the
    // name fills its whole field.
    char name[BlockReferenceNameBytes + 1] = {};
    std::memcpy(name, ref.blockName, BlockReferenceNameBytes);
    const BlockItem* block = findBlockByName(name);
    if (!block) return;
    // A count of zero or less draws nothing, and the upper bound limits the work a single record
    // can cause.
    const int nx = std::clamp(ref.copiesX, 0, kMaxBlockReferenceCopies);
    const int ny = std::clamp(ref.copiesY, 0, kMaxBlockReferenceCopies);
    const double r = angleDeg * kTwoPi / 360.0;
    Placement pl;
    pl.sx = sx;
    pl.sy = sy;
    pl.c = std::cos(r);
    pl.s = std::sin(r);
    pl.angleDeg = angleDeg;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            // The grid of copies turns with the reference, while its spacing is not scaled. At 90
            // degrees with spacingX = 10, the copy with i = 2 lies 20 further along y and not at
            // all along x.
            pl.ox = x - block->base.x + i * ref.spacingX * pl.c - j * ref.spacingY * pl.s;
            pl.oy = y - block->base.y + i * ref.spacingX * pl.s + j * ref.spacingY * pl.c;
            drawBlockCopy(*block, pl, depth);
        }
    }
}

// Lays out a section line's two labels on the device as the plan shows
// them (16 points on paper, standing above and right of each end) and hands
// each to fn.
template <class Fn>
void forEachSectionLineLabel(const LineItem& line, const TextDevice& device, Fn fn) {
    std::string start, end;
    sectionLineLabels(line, start, end);
    // The same text object serves both labels, so fn has to take what it needs during the call;
    // the second label overwrites the first.
    DBText text;
    text.font.height = 16.0;
    text.font.style |= kFontPaperSize;
    const std::pair<const Point3D*, const std::string*> labels[] = {{&line.start, &start}, {&line.end, &end}};
    for (const auto& [at, label] : labels) {
        text.text.assign(label->c_str());
        text.box.setReference(at->x, at->y, 0.0, 0.0, 512);
        if (text.layout(device, false)) fn(text);
    }
}

// XOR feedback shows the line without its labels. Normal drawing and erasing share one layout, so
// that an erase falls where the label was drawn.
void drawSectionLineLabels(const LineItem& line, int mode) {
    if (mode == kDrawXor) return;
    const TextDevice device = currentTextDevice();
    forEachSectionLineLabel(line, device, [&](DBText& label) { label.draw(device, 1, mode == kDrawErase); });
}

void drawPolylineRecord(const VertexListItem& v, int mode) {
    const std::uint32_t f = v.props.flags;
    // In XOR mode the first matching flag decides the pen: bold goes before dashed, and dashed
    // before the three flags that keep the item's own pen. Changing the order of the tests changes
    // what a polyline with several of these flags looks like.
    if (mode != kDrawXor) {
        selectItemPen(v.props, mode);
    } else if (f & ItemFlag::FeedbackBold) {
        selectPen(1, 0, 2.0);
    } else if (f & ItemFlag::FeedbackDashed) {
        selectPen(1, -1, v.props.penWidth);
    } else if (f & (ItemFlag::PointSubKind3 | ItemFlag::AppendOnly | ItemFlag::LargeMarker)) {
        selectPen(v.props.colour, v.props.lineStyle, v.props.penWidth);
    } else {
        selectPen(1, 0, v.props.penWidth);
    }
    const Point3D* p = points(v.vertices);
    // In XOR mode either flag replaces the edges by a marker at each vertex, in the item's own
    // colour; with both set, PointSubKind3 wins. In the other modes the edges are drawn whatever
    // these flags say.
    if (mode == kDrawXor && (f & ItemFlag::PointSubKind3)) {
        for (int i = 0; p && i < v.vertexCount; ++i) drawPointMarker(p[i].x, p[i].y, 3, 0, v.props.colour);
    } else if (mode == kDrawXor && (f & ItemFlag::LargeMarker)) {
        for (int i = 0; p && i < v.vertexCount; ++i) drawPointMarker(p[i].x, p[i].y, 5, 2, v.props.colour);
    } else {
        drawPolylineItemStyled(v);
    }
    restorePen();
}

void drawPointRecord(const PointItem& pt, int mode) {
    // The plotter gets the bare position; marker shapes, flags and pens are for the screen, so
    // this returns before a pen is selected.
    if (plotting()) {
        plotPoint(pt.position.x, pt.position.y);
        return;
    }
    const int colour = modeColour(pt.props, mode);
    selectItemPen(pt.props, mode);
    const std::uint32_t f = pt.props.flags;
    // The first matching flag decides the marker, so a point that is both a hotspot and the origin
    // looks like a hotspot. The origin mark uses colour 1 whatever the point's own colour, except
    // when erased.
    if (f & ItemFlag::HotspotFlag)
        drawPointMarker(pt.position.x, pt.position.y, 3, 1, colour);
    else if (f & ItemFlag::OriginPoint)
        drawPointMarker(pt.position.x, pt.position.y, 5, 2, mode == 0 ? 0 : 1);
    else if (f & ItemFlag::LargeMarker)
        drawPointMarker(pt.position.x, pt.position.y, 5, 3, colour);
    else
        drawPointMarker(pt.position.x, pt.position.y, 3, 0, colour);
    restorePen();
}

void drawTextRecord(const ItemHeader* h, int mode) {
    if (plotting()) {
        plotItem(h);
        return;
    }
    // The cast gives draw a modifiable text: it works on the record itself, not on a copy as in
    // drawBlockCopy. Erasing is asked for by the flag, while the colour passed stays the text's
    // own.
    auto& text = const_cast<DBText&>(as<DBText>(h));
    text.draw(mode == kDrawXor ? 1 : text.props.colour, mode == kDrawErase);
}

// Fill mode 0 draws the outline edges, unless switched off, and then the hatch lines. Another fill
// mode leaves both outline and inside to one filled polygon. XOR feedback draws the outline even
// when it is switched off, and does not fill.
void drawHatchRecord(const HatchItem& hatch, int mode) {
    const Point3D* o = points(hatch.outline);
    selectItemPen(hatch.outlineProps, mode, true);
    if ((hatch.fillMode == 0 && hatch.outlineOff == 0) || mode == kDrawXor)
        drawOutlineEdges(o, hatch.outlineCount);
    restorePen();
    if (hatch.fillMode == 0) {
        const Point3D* l = points(hatch.hatchLines);
        selectItemPen(hatch.hatchProps, mode, true);
        // The points come in pairs, one pair per hatch line, and an odd last point is ignored: 5
        // points give 2 lines.
        for (int i = 0; l && i + 1 < hatch.hatchPointCount; i += 2)
            drawStyledLine(l[i].x, l[i].y, l[i + 1].x, l[i + 1].y);
        restorePen();
    } else if (mode != kDrawXor && o && hatch.outlineCount >= 3) {
        std::vector<Point2D> poly(static_cast<std::size_t>(hatch.outlineCount));
        for (int i = 0; i < hatch.outlineCount; ++i) poly[i] = toPoint2D(o[i]);
        const int fill = mode == kDrawErase ? 0 : hatch.hatchProps.colour;
        const int pen = (mode == kDrawErase || hatch.outlineOff) ? 0 : hatch.outlineProps.colour;
        drawFilledPolygon(poly.data(), hatch.outlineCount, fill, pen, true);
    }
}

template <class Feature>
void drawFeatureOutline(const Feature& f, const PropertyBlock& pen, int mode, bool keepStyle) {
    selectItemPen(pen, mode, keepStyle);
    drawOutlineEdges(points(f.nodes), f.nodeCount);
    restorePen();
}

void drawPlateauEdges(const PlateauItem& p, int mode) {
    if (p.props.flags & ItemFlag::PointSubKind2) return;
    PropertyBlock pen = p.props;
    // The cut is made on a copy, so the record keeps its upper flags. It can matter in XOR mode
    // alone, where selectItemPen looks at a flag.
    pen.flags &= 0xffffu;
    const Point3D* n = points(p.nodes);
    const EdgeLink* links = p.edgeLinks ? handleData<EdgeLink>(p.edgeLinks) : nullptr;
    selectItemPen(pen, mode);
    for (int i = 0; n && i + 1 < p.nodeCount; ++i) {
        // Link i belongs to the edge from node i to node i + 1. An edge whose link has a nonzero
        // kind is skipped; without a link list the whole outline is drawn.
        if (links && links[i].kind != 0) continue;
        drawStyledLine(n[i].x, n[i].y, n[i + 1].x, n[i + 1].y);
    }
    restorePen();
}

// Passes the pen with each edge instead of selecting one, so there is nothing to restore. Modes
// other than erase, XOR included, use the plot's own colour.
void drawHousePlot(const HousePlotItem& p, int mode) {
    const Point3D* n = points(p.nodes);
    for (int i = 0; n && i + 1 < p.nodeCount; ++i)
        drawStyledLineWithPen(n[i].x, n[i].y, n[i + 1].x, n[i + 1].y, mode == kDrawErase ? 0 : p.props.colour,
                              p.props.lineStyle, p.props.penWidth);
}

void drawLane(const DBLane& lane, int mode) {
    // While feedbackDrawFirst is above 0, the segments before it are left out in every mode: with
    // 5 segments and a value of 3, elements 3 and 4 are drawn. A negative value counts as 0.
    const int first = currentDocument ? std::max(0, currentDocument->feedbackDrawFirst) : 0;
    const std::int32_t n = lane.segments.usedCount();
    for (std::int32_t i = first; i < n; ++i)
        if (const DBLaneSegment* s = lane.segments.elementAt(i)) s->draw(mode);
}

// Dimensions, section drawings, roads, paths and the road network.
void drawCompositeKind(const ItemHeader* h, int mode, bool shown) {
    switch (h->kind) {
    case Kind::Dimension:
    case Kind::DimensionVariant:
        if (shown) drawDimension(&as<DimensionRecord>(h), mode);
        break;
    case Kind::SectionDrawing:
        if (shown) drawSectionDrawing(as<SectionDrawingItem>(h), mode);
        break;
    case Kind::Road:
        if (shown) drawRoadOutline(as<RoadItem>(h), mode);
        break;
    case Kind::Path:
        if (shown) drawPathOutline(as<PathItem>(h), mode);
        break;
    case Kind::LaneSegment:
        as<DBLaneSegment>(h).draw(mode);
        break;
    case Kind::Lane:
        if (shown) drawLane(as<DBLane>(h), mode);
        break;
    case Kind::Crossing:
        if (shown) as<DBCrossing>(h).draw(mode);
        break;
    default:
        break;
    }
}

void drawByKind(const ItemHeader* h, int mode, double step) {
    const PropertyBlock* props = getItemPropPtr(h);
    // XOR feedback passes whatever the layer or item visibility says; the other modes need a
    // property block that counts as visible.
    const bool shown = mode == kDrawXor || (props && visible(*props));
    switch (h->kind) {
    case Kind::Point:
        if (shown) drawPointRecord(as<PointItem>(h), mode);
        break;
    case Kind::Line:
        if (!shown) break;
        selectItemPen(*props, mode);
        drawLineItemStyled(as<LineItem>(h));
        restorePen();
        // The labels come after the pen is restored, because they bring their own colour. They are
        // not sent to the plotter from here.
        if ((props->flags & ItemFlag::PointSubKind1) && !plotting())
            drawSectionLineLabels(as<LineItem>(h), mode);
        break;
    case Kind::Circle:
    case Kind::Arc:
        if (!shown) break;
        selectItemPen(*props, mode);
        if (h->kind == Kind::Circle)
            drawCircleItemStyled(as<CircleItem>(h));
        else
            drawArcItemStyled(as<CircleItem>(h));
        restorePen();
        break;
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        if (!shown) break;
        selectItemPen(*props, mode);
        if (h->kind == Kind::ArcPolyline)
            drawArcPolylineItemStyled(as<VertexListItem>(h));
        else
            drawCurveItemStyled(as<VertexListItem>(h), step);
        restorePen();
        break;
    case Kind::Polyline:
        if (shown) drawPolylineRecord(as<VertexListItem>(h), mode);
        break;
    case Kind::Text:
    case Kind::TextVariant:
        if (shown) drawTextRecord(h, mode);
        break;
    case Kind::BlockReference: {
        const auto& r = as<BlockReferenceItem>(h);
        drawReferenceCopies(r, r.insertion.x, r.insertion.y, r.scaleX, r.scaleY, r.rotation, 0);
        break;
    }
    case Kind::Block:
        drawBlockMembers(&as<BlockItem>(h), mode);
        break;
    case Kind::Hatch:
        // The hidden filter holds for hatches in XOR mode too, where the visibility test is passed
        // over.
        if (shown && passesHiddenFilter(h)) drawHatchRecord(as<HatchItem>(h), mode);
        break;
    case Kind::BlockModel: {
        const auto& b = as<BlockModelItem>(h);
        // Two property blocks are at work: props decides whether the model shows, props2 gives the
        // pen.
        if (!(mode == kDrawXor || visible(b.props))) break;
        selectItemPen(b.props2, mode, true);
        drawOutlineEdges(points(b.nodes), b.nodeCount);
        const auto* lines = b.lines ? handleData<BlockModelLine>(b.lines) : nullptr;
        for (int i = 0; lines && i < b.lineCount; ++i)
            drawStyledLine(lines[i].start.x, lines[i].start.y, lines[i].end.x, lines[i].end.y);
        restorePen();
        break;
    }
    // Plateaus do not use the result in shown; drawPlateauEdges makes its own flag test, which
    // also applies in XOR mode.
    case Kind::Plateau:
        drawPlateauEdges(as<PlateauItem>(h), mode);
        break;
    case Kind::HousePlot:
        drawHousePlot(as<HousePlotItem>(h), mode);
        break;
    case Kind::ContourLine:
        drawContourSpans(as<ContourLine>(h), mode);
        break;
    case Kind::SiteBoundary: {
        const auto& s = as<BoundaryItem>(h);
        if (mode == kDrawXor || visible(s.props)) drawFeatureOutline(s, s.props, mode, true);
        break;
    }
    default:
        drawCompositeKind(h, mode, shown);
        break;
    }
}

// One XOR highlight marker.
void mark(double x, double y) { invertGrip(x, y); }

// Marks invert what is below them, so running this twice over an unchanged record removes its
// highlight. For the same reason a point must not be marked twice in one run, or its mark cancels
// itself; the closed shapes below leave out their repeated point.
void highlightByKind(const ItemHeader* h) {
    switch (h->kind) {
    case Kind::Point: {
        const auto& p = as<PointItem>(h);
        mark(p.position.x, p.position.y);
        break;
    }
    case Kind::Line: {
        const auto& l = as<LineItem>(h);
        mark(l.start.x, l.start.y);
        mark(l.end.x, l.end.y);
        break;
    }
    case Kind::Circle: {
        const auto& c = as<CircleItem>(h);
        mark(c.centre.x, c.centre.y);
        mark(c.centre.x + c.radius, c.centre.y);
        mark(c.centre.x - c.radius, c.centre.y);
        mark(c.centre.x, c.centre.y + c.radius);
        mark(c.centre.x, c.centre.y - c.radius);
        break;
    }
    case Kind::Arc: {
        const auto& c = as<CircleItem>(h);
        // Arc angles are stored in degrees: centre (0, 0), radius 2 and a start angle of 90 put
        // the mark on (0, 2).
        const double k = kTwoPi / 360.0;
        mark(c.centre.x, c.centre.y);
        mark(c.centre.x + c.radius * std::cos(c.startAngle * k),
             c.centre.y + c.radius * std::sin(c.startAngle * k));
        mark(c.centre.x + c.radius * std::cos(c.endAngle * k),
             c.centre.y + c.radius * std::sin(c.endAngle * k));
        break;
    }
    case Kind::Text:
    case Kind::TextVariant: {
        highlightTextBox(as<DBText>(h).box);
        break;
    }
    case Kind::Polyline: {
        const auto& v = as<VertexListItem>(h);
        const Point3D* p = points(v.vertices);
        for (int i = 0; p && i < v.vertexCount; ++i) {
            // The comparison is exact, so a last vertex that merely lies near the first gets its
            // own mark. The test i > 0 keeps the mark of a polyline with one vertex.
            const bool closingRepeat = i == v.vertexCount - 1 && i > 0 && p[i].x == p[0].x && p[i].y == p[0].y;
            if (!closingRepeat) mark(p[i].x, p[i].y);
        }
        break;
    }
    case Kind::ArcPolyline: {
        const auto& v = as<VertexListItem>(h);
        const auto* a = v.vertices ? handleData<ArcVertex>(v.vertices) : nullptr;
        for (int i = 0; a && i < v.vertexCount; ++i) {
            mark(a[i].point.x, a[i].point.y);
            if (i > 0 && a[i].radius > 0.0) mark(a[i].centre.x, a[i].centre.y);
        }
        break;
    }
    case Kind::Spline:
    case Kind::Freehand: {
        const auto& v = as<VertexListItem>(h);
        const auto* n = v.vertices ? handleData<CurveNode>(v.vertices) : nullptr;
        if (!n || v.vertexCount < 1) break;
        if (v.props.flags & ItemFlag::ShowHandles) drawCurveHandles(v, false);
        const int last = v.vertexCount - 1;
        // A curve of 3 nodes gets 4 marks when open, its start and three ends, but 3 when closed,
        // because the last end falls on the start.
        const bool closed = n[last].end.x == n[0].start.x && n[last].end.y == n[0].start.y;
        mark(n[0].start.x, n[0].start.y);
        for (int i = 0; i <= last; ++i)
            if (!(closed && i == last)) mark(n[i].end.x, n[i].end.y);
        break;
    }
    case Kind::Hatch: {
        if (!passesHiddenFilter(h)) break;
        const auto& f = as<HatchItem>(h);
        const Point3D* o = points(f.outline);
        // Leaves out the closing repeat, so that it does not pull the average. The corners (0, 0),
        // (4, 0), (4, 2), (0, 2) and the repeat give n = 4 and one mark at (2, 1). The test below
        // also keeps the division away from zero.
        const int n = f.outlineCount - 1;
        if (!o || n < 1) break;
        double x = 0.0, y = 0.0;
        for (int i = 0; i < n; ++i) x += o[i].x, y += o[i].y;
        mark(x / n, y / n);
        break;
    }
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        int n = 0;
        const Point3D* p = nullptr;
        if (h->kind == Kind::BlockModel)
            n = as<BlockModelItem>(h).nodeCount, p = points(as<BlockModelItem>(h).nodes);
        if (h->kind == Kind::Plateau) {
            const auto& pl = as<PlateauItem>(h);
            // Wider than the test in drawPlateauEdges: a plateau with PointSubKind3 alone is drawn
            // but gets no marks.
            if (pl.props.flags & (ItemFlag::PointSubKind2 | ItemFlag::PointSubKind3)) break;
            n = pl.nodeCount, p = points(pl.nodes);
        }
        if (h->kind == Kind::HousePlot)
            n = as<HousePlotItem>(h).nodeCount, p = points(as<HousePlotItem>(h).nodes);
        if (h->kind == Kind::SiteBoundary)
            n = as<BoundaryItem>(h).nodeCount, p = points(as<BoundaryItem>(h).nodes);
        for (int i = 0; p && i + 1 < n; ++i) mark(p[i].x, p[i].y);
        break;
    }
    case Kind::ContourLine:
        drawContourHighlight(as<ContourLine>(h));
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        highlightDimension(as<DimensionRecord>(h));
        break;
    case Kind::SectionDrawing:
        highlightSectionDrawing(as<SectionDrawingItem>(h));
        break;
    case Kind::LaneSegment: {
        const auto& s = as<DBLaneSegment>(h);
        drawGrips(s.centreLine, false);
        drawGrips(s.leftSide, false);
        drawGrips(s.rightSide, false);
        break;
    }
    case Kind::Lane:
        as<DBLane>(h).outlineCurves();
        break;
    case Kind::Crossing:
        as<DBCrossing>(h).outlineCurves();
        break;
    default:
        break;
    }
}

}  // namespace

// The letter appears once more than the repeat count: B with a repeat of 2 gives BBB and BBB'. A
// negative count is treated as 0 and gives the single letter.
void sectionLineLabels(const LineItem& line, std::string& start, std::string& end) {
    const int repeat = std::clamp(line.sectionLabelRepeat, 0, kMaxSectionLabelRepeat);
    start.assign(static_cast<std::size_t>(repeat) + 1, line.sectionLabelLetter);
    end = start + "'";
}

void forEachShownSectionLine(bool selectedOnly, const std::function<void(const LineItem&)>& fn) {
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
        // Selected lines are chosen either way, normal ones unless selectedOnly is set. Deleted
        // records match neither state and drop out.
        const bool chosen = h.state == StateSelected || (!selectedOnly && h.state == StateNormal);
        const auto& line = recordAs<LineItem>(h);
        if (chosen && (line.props.flags & ItemFlag::PointSubKind1) && visible(line.props)) fn(line);
    });
}

void growLabelBox(bool& found, Point3D& lo, Point3D& hi, double x, double y) {
    // The first point sets both corners, so lo and hi need no starting value from the caller.
    if (!found) {
        lo = hi = Point3D{x, y, 0.0};
        found = true;
    }
    lo.x = std::min(lo.x, x);
    lo.y = std::min(lo.y, y);
    hi.x = std::max(hi.x, x);
    hi.y = std::max(hi.y, y);
}

// Returns false when no label was found, and then leaves lo and hi untouched.
bool sectionLabelsExtent(const TextDevice& device, bool selectedOnly, Point3D& lo, Point3D& hi) {
    bool found = false;
    forEachShownSectionLine(selectedOnly, [&](const LineItem& line) {
        forEachSectionLineLabel(line, device, [&](DBText& label) {
            // Text of a size on paper stands where the drawing puts it.
            const bool moved = label.beginPrintScaling(device);
            for (const Point2D& c : label.box.corner) growLabelBox(found, lo, hi, c.x, c.y);
            // Undone only when the scaling was really begun, and after the corners are read, since
            // the same text object goes on to carry the next label.
            if (moved) label.endPrintScaling();
        });
    });
    return found;
}

// Returns the former observer so that a caller can put it back when done; null switches the
// reports off.
ItemDrawObserver* setItemDrawObserver(ItemDrawObserver* o) {
    ItemDrawObserver* old = observer;
    observer = o;
    return old;
}

bool passesHiddenFilter(const ItemHeader* record) {
    const PropertyBlock* p = getItemPropPtr(record);
    // A record without a property block passes.
    return !p || !(p->flags & ItemFlag::PointSubKind2);
}

const BlockItem* findBlockByName(const char* name) {
    int count = 0;
    // Called for the count it writes; the returned record is not used.
    kindRecordHeader(Kind::Block, 0, count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const ItemHeader* h = kindRecordHeader(Kind::Block, i, n);
        if (!h || h->state <= 0) continue;
        const auto& b = as<BlockItem>(h);
        // The first live block of that name wins, and at most BlockNameBytes characters are
        // compared. The result points at the record itself, not at a copy.
        if (std::strncmp(b.name, name, BlockNameBytes) == 0) return &b;
    }
    return nullptr;
}

void drawBlockMembers(const BlockItem* block, int mode) {
    // List 3, the circles and arcs, goes before list 2, the texts, so that texts lie on top of
    // them.
    static constexpr int order[] = {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int k : order) {
        const BlockMemberList& l = block->lists[k];
        const int size = blockMemberMemorySize(k);
        if (!l.members || size <= 0) continue;
        const int n = std::min(l.count, blockListCapacity(block, k));
        auto* base = handleData<unsigned char>(l.members);
        // Members go through the pointer form of redrawItem: the observer does not hear of them,
        // and each must pass the view and tile mask tests itself.
        for (int i = 0; i < n; ++i)
            redrawItem(reinterpret_cast<const ItemHeader*>(base + static_cast<std::size_t>(i) * size), mode,
                       kMemberStep);
    }
}

// Starts at depth 0 and goes straight to the copies, without the view test, the tile mask test or
// the observer call of redrawItem.
void drawBlockReference(const BlockReferenceItem& r) {
    drawReferenceCopies(r, r.insertion.x, r.insertion.y, r.scaleX, r.scaleY, r.rotation, 0);
}

void redrawItem(const ItemHeader* record, int mode, double step) {
    if (!record || !planViewShown()) return;
    // An item whose tile mask is zero in both halves is not drawn on the screen, yet still goes to
    // the plotter.
    const bool maskZero = record->tileMaskLow == 0 && record->tileMaskHigh == 0;
    if (maskZero && !plotting()) return;
    hideScanReadout();
    // Raster operation 1 inverts and 8 is plain ink. Setting 8 again matters because later drawing
    // relies on it being in force.
    if (mode == kDrawXor) setRasterOp(1);
    drawByKind(record, mode, step);
    if (mode == kDrawXor) setRasterOp(8);
    // What lay under an erased item is drawn again once the operation is done.
    if (mode == kDrawErase && !plotting()) noteItemErased(record);
}

void redrawItem(ItemKind kind, int index, int mode, double step) {
    // Reported before any test, so the observer also hears of items that are then not drawn. A
    // lookup that gives null is caught by the pointer form.
    if (observer) observer->redrawn(kind, index, mode);
    redrawItem(itemRecordPtr(kind, index), mode, step);
}

void drawItemHighlight(const ItemHeader* record) {
    // Needs the plan view itself; unlike redrawItem, a running navigation tool is not enough.
    if (!record || !currentDocument || currentDocument->viewKind != 2 || plotting()) return;
    setRasterOp(1);
    highlightByKind(record);
    setRasterOp(8);
}

void drawItemHighlight(ItemKind kind, int index) {
    if (observer) observer->highlighted(kind, index);
    drawItemHighlight(itemRecordPtr(kind, index));
}

namespace {

bool inPlanView() { return currentDocument && currentDocument->viewKind == 2; }

// The same size and shape as the origin mark in drawPointRecord, so the two look alike as long as
// they are changed together.
constexpr int kOriginMarkerSize = 5;
constexpr int kOriginMarkerShape = 2;

// The origin's mark in plain ink (not XOR: drawn twice it stays).
void drawInkMarker(double x, double y, int colour) {
    if (!inPlanView()) return;
    setRasterOp(8);
    drawPointMarker(x, y, kOriginMarkerSize, kOriginMarkerShape, colour);
}

}  // namespace

void drawNodeMarkers(ItemKind kind, int index) {
    if (!inPlanView() || plotting()) return;
    const ItemHeader* h = itemRecordPtr(kind, index);
    // The slot must hold the very kind asked for; otherwise the casts below would read the record
    // as the wrong type.
    if (!h || h->kind != kind) return;
    setRasterOp(1);
    if (kind == Kind::Plateau || kind == Kind::HousePlot) {
        FeatureOutlineRef outline;
        featureOutlineOf(h, outline);
        // The same flags as in highlightByKind, so both functions leave out the same plateaus.
        const bool hiddenPlateau = kind == Kind::Plateau &&
                                   (outline.props->flags & (ItemFlag::PointSubKind2 | ItemFlag::PointSubKind3));
        const Point3D* p = points(outline.nodes);
        for (int i = 0; p && !hiddenPlateau && i + 1 < outline.count; ++i) mark(p[i].x, p[i].y);
    } else if (kind == Kind::Lane) {
        as<DBLane>(h).outlineCurves();
    } else if (kind == Kind::Crossing) {
        as<DBCrossing>(h).outlineCurves();
    }
    setRasterOp(8);
}

// Calling it again at the same place takes the marker away.
void drawXorPointMarker(double x, double y) {
    if (!inPlanView()) return;
    setRasterOp(1);
    drawPointMarker(x, y, kOriginMarkerSize, kOriginMarkerShape, 1);
    setRasterOp(8);
}

void drawUserOriginMarker(double x, double y) { drawInkMarker(x, y, 1); }

void drawOriginMarker() {
    if (inPlanView() && currentDocument->originSwitch1 != 0) drawOriginMarkerInColour(1);
}

void drawOriginMarkerInColour(int colour) {
    if (!inPlanView()) return;
    const DocumentRecord& d = *currentDocument;
    const bool stored = d.originSwitch1 != 0;
    // Without a stored origin the mark goes to the negated shift: a shift of (100, 50) puts it at
    // (-100, -50). drawOriginMarker draws nothing in that case, so this branch serves direct
    // callers.
    drawInkMarker(stored ? d.originX : -d.shift[0], stored ? d.originY : -d.shift[1], colour);
}

void setOriginPointHidden(bool hidden) {
    bool done = false;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        auto& p = recordAs<PointItem>(h);
        // The walk has no early end, so done makes the remaining points pass untouched: one origin
        // point is changed. Nothing is redrawn here; the flag shows at the next drawing.
        if (done || !(p.props.flags & ItemFlag::OriginPoint)) return;
        done = true;
        if (hidden)
            p.props.flags |= ItemFlag::Hidden;
        else
            p.props.flags &= ~ItemFlag::Hidden;
    });
}
