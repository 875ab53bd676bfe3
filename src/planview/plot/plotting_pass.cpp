/*
 * Plots the drawing by walking the item tables once for each pen pass and drawing in a pass just
 * the records whose pen belongs to it. A start call checks the settings and offsets, records the
 * scale, opens the plotter front end, runs the passes and ends the plot. The passes share one
 * file-level context, so the scale must be set and the plot begun before they run. Where texts
 * keep a fixed paper size, scaled working copies are drawn and the stored records stay as they
 * are. Block references are expanded recursively, member by member. The plot size for a layout is
 * measured here too.
 */
#include "planview/plot/plotting_pass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/preferences.h"
#include "database/contour_breaks.h"
#include "records/contour_line.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/layers.h"
#include "database/record_access.h"
#include "database/record_copies.h"
#include "database/styled_lines.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "database/window_selection.h"
#include "database/dimension_drawing.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/hatch_geometry.h"
#include "geometry/segment_pair_intersection.h"
#include "io/export_dispatcher.h"
#include "planview/plot/plot_destinations.h"
#include "planview/plot/plot_items.h"
#include "planview/plot/plotter_front_end.h"
#include "database/plotter_output.h"
#include "plateaus/plateau_table.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "database/text_item.h"
#include "tools/input_wcontrol.h"
#include "ui/scaled_extents.h"

namespace {

constexpr int kTextPlotError = 8060;
constexpr int kTextPlotting = 6036;
constexpr int kOutputPlotter = 4;
constexpr int kAlertOk = 2;
constexpr double kDialogScale = 1000.0;
constexpr std::uint32_t kSectionLineFlag = 0x10000;

// What the running pass needs besides the settings.
struct PassContext {
    // Set by both startPlot functions before the plot begins; plotAllItems derives v from it.
    double scale = 1000.0;
    int passes = 8;
    // It is 1.0 when texts follow the scale, otherwise scale / 1000: 0.5 at 1 : 500 and 2.0 at 1 :
    // 2000. Paper size shrinks as the denominator grows, so a world size multiplied by v comes out
    // the same on paper at any scale.
    double v = 1.0;  // text and hatch factor of "Fixed" texts
    int total = 0;
    int counter = 0;
    int pollEvery = 1;  // records between two progress polls
};
// One context for the plot in progress. penPass results depend on its pass count, so code that
// draws by pass relies on plotAllItems having filled it.
PassContext pass;

// Progress polls over a whole plot besides the one at its last record: the
// indicator moves in half-percent steps and a plot of many small records
// does not spend its time in the key queue.
constexpr int kProgressPolls = 200;
// While this is null, advanceProgress falls back to checkCancel.
PlotProgressPoll installedPoll = nullptr;

// The extent of the drawing's items in world units, while measured.
bool cachedExtent = false;
// Meaningful only while cachedExtent is true. computePlotSize works on copies of these corners, so
// additions that depend on the scale do not get into the cache.
Point3D cachedLo{}, cachedHi{};

// Table walks call this before their skip tests, once per record and pass, because the total
// counts records times passes. A call placed after a test would leave the counter short, and the
// poll at the last record would not come.
void advanceProgress() {
    if (pass.counter % pass.pollEvery == 0 || pass.counter == pass.total - 1)
        (void)(installedPoll ? installedPoll(pass.total, pass.counter) : checkCancel(pass.total, pass.counter));
    ++pass.counter;
}

// Passes count from 1 while penPass answers 0 for a pen of 0 or less, so such an item matches no
// pass and is not plotted.
bool visibleInPass(const PropertyBlock& props, int p) {
    return isItemVisible(&props) && penPass(props.colour, pass.passes) == p;
}

// The properties go first so that the strokes of the redraw come out with them. They are passed
// apart from the record because some callers draw with a block other than the record's main one.
void setAndDraw(const PropertyBlock& props, const ItemHeader* record) {
    setPlotProperties(props);
    redrawItem(record, kDrawNormal, kRedrawStep);
}

// ---- the tables ------------------------------------------------------------------------

// Hands fn the two labels of a section line laid out as the plot writes
// them: the line's pen, the text defaults' font at its size on paper, the
// first at the start, the second (with its apostrophe) at the end.
template <class Fn>
void forEachPlottedSectionLabel(const LineItem& line, Fn fn) {
    // One label record serves both calls: the second text overwrites the first, so fn must finish
    // with the label before it returns.
    std::string first, last;
    sectionLineLabels(line, first, last);
    DBText label;
    initItemFromDefaults(Kind::Text, &label.header, false);
    label.header.kind = Kind::TextVariant;
    // With the line's colour, the labels belong to the same pen pass as the line itself.
    label.props.colour = line.props.colour;
    label.font.style |= kFontPaperSize;
    label.text.assign(first.c_str());
    label.box.setAngle(0.0);
    label.box.setReference(line.start.x, line.start.y, label.box.width, label.box.height, 512);
    // The box still describes the previous text at this point; it is invalidated before layout so
    // that the new text is measured.
    label.box.invalidate();
    label.layout(false);
    fn(label);
    label.text.assign(last.c_str());
    label.box.setReference(line.end.x, line.end.y, label.box.width, label.box.height, kKeepAlignment);
    label.box.invalidate();
    label.layout(false);
    fn(label);
}

// Called right after the line is drawn, in the same pass, so the labels need no pass test of their
// own.
void plotSectionLabels(const LineItem& line) {
    forEachPlottedSectionLabel(line, [](DBText& label) { plotItem(&label.header); });
}

// Widens the box (lo, hi) by the labels of the section lines that a plot at
// 1 : denominator writes: their size on paper is fixed, so they may stand
// beyond the items' extent.
void addPlottedSectionLabels(double denominator, Point3D& lo, Point3D& hi) {
    // A layout without a usable scale leaves the box as it was.
    if (!std::isfinite(denominator) || denominator <= 0.0) return;
    bool found = true;  // the box holds the items already
    forEachShownSectionLine(false, [&](const LineItem& line) {
        if (line.props.colour <= 0) return;  // a pen that is never plotted
        forEachPlottedSectionLabel(line, [&](DBText& label) {
            Point3D a{}, b{};
            if (!plottedTextBox(label, denominator, a, b)) return;
            // Growing by two opposite corners is enough to take in the whole label box.
            growLabelBox(found, lo, hi, a.x, a.y);
            growLabelBox(found, lo, hi, b.x, b.y);
        });
    });
}

void plotTexts(int p) {
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& text = recordAs<DBText>(h);
        if (h.state <= 0 || !visibleInPass(text.props, p)) return;
        // At factor 1 the stored record already has its plotted size and is drawn directly,
        // without a copy.
        if (pass.v == 1.0) {
            redrawItem(&h, kDrawNormal, kRedrawStep);
            return;
        }
        DBText copy;
        copyTextRecord(&copy, text);
        // Font height and box are scaled together and then laid out afresh. At 1 : 500 a height of
        // 2.0 becomes 1.0 in world units, which is as tall on paper as 2.0 at 1 : 1000.
        copy.font.height *= pass.v;
        copy.box.width *= pass.v;
        copy.box.height *= pass.v;
        copy.box.invalidate();
        copy.layout(false);
        redrawItem(&copy.header, kDrawNormal, kRedrawStep);
    });
}

// The outline is drawn as a temporary polyline, because its points sit in the fill's own buffer
// and it has properties separate from those of the fill.
void plotFillOutline(const HatchItem& fill) {
    VertexListItem outline;
    outline.header = fill.header;
    outline.header.kind = Kind::Polyline;
    outline.props = fill.outlineProps;
    initVertexList(&outline);
    const auto* points = fill.outline ? static_cast<const Point3D*>(fill.outline->data) : nullptr;
    // A point takes 24 bytes. The stored count is held to what the buffer can contain, so a count
    // of 10 with a 120-byte buffer draws 5 points; a missing buffer gives 0.
    const int count = points ? std::clamp(fill.outlineCount, 0, fill.outline->size / 24) : 0;
    for (int i = 0; i < count; ++i) setCurveVertex(&outline, &points[i], i);
    setAndDraw(outline.props, &outline.header);
    freeVertexList(&outline);
}

// With a factor other than 1, the hatch is built again on a copy with scaled spacing, since the
// stored lines fit the stored spacing only. Otherwise the stored lines are used as they are.
void plotHatchLines(const HatchItem& fill) {
    const HatchItem* source = &fill;
    HatchItem copy;
    if (pass.v != 1.0) {
        copyItemRecord(&copy.header, &fill.header);
        copy.spacing *= pass.v;
        buildHatchLines(copy, false);
        source = &copy;
    }
    LineItem line;
    line.header = fill.header;
    line.header.kind = Kind::Line;
    line.props = fill.hatchProps;
    // The lines of one hatch share their properties, so these are set once ahead of the loop.
    setPlotProperties(line.props);
    const auto* points = source->hatchLines ? static_cast<const Point3D*>(source->hatchLines->data) : nullptr;
    const int count = points ? std::clamp(source->hatchPointCount, 0, source->hatchLines->size / 24) : 0;
    // Points come in pairs, one pair per hatch line. The bound i + 1 < count leaves out an
    // unpaired last point: 5 points give 2 lines.
    for (int i = 0; i + 1 < count; i += 2) {
        line.start = points[i];
        line.end = points[i + 1];
        redrawItem(&line.header, kDrawNormal, kRedrawStep);
    }
    // Only the copy's buffers are released; when source is the stored fill, they belong to the
    // drawing.
    if (source == &copy) releaseItemBuffers(&copy.header);
}

// Visibility comes from the fill, but outline and hatch have pens of their own, so one fill may be
// drawn in two passes. With 8 passes, outline pen 1 and hatch pen 11 are drawn in passes 1 and 3.
void plotFills(int p) {
    forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& fill = recordAs<HatchItem>(h);
        if (h.state <= 0 || !isItemVisible(&fill.props)) return;
        if (penPass(fill.outlineProps.colour, pass.passes) == p) plotFillOutline(fill);
        if (fill.fillMode == 0 && penPass(fill.hatchProps.colour, pass.passes) == p) plotHatchLines(fill);
    });
}

void plotPlateauOutlines(int p) {
    const int records = std::max(plateauRecordCount(), 0);
    for (int i = 0; i < records; ++i) {
        // One step per plateau record, however many outlines it has, to agree with countPlotItems.
        advanceProgress();
        for (int j = 0; j < plateauOutlineCount(i); ++j) {
            LevelPolyline outline;
            if (!getPlateauOutline(i, j, outline)) continue;
            // The outline's kind may carry a sign, which is dropped for the lookup. The outline
            // takes its properties from the item found by kind and tag; when there is no such
            // item, the outline is skipped.
            const ItemKind kind = static_cast<ItemKind>(std::abs(outline.kind));
            const int index = findItemByKey(kind, outline.tag, false);
            if (index < 0) continue;
            PropertyBlock props;
            getItemProperties(props, kind, index);
            if (!visibleInPass(props, p)) continue;
            VertexListItem poly;
            initItemFromDefaults(Kind::Polyline, &poly.header, false);
            poly.header.kind = Kind::Polyline;
            initVertexList(&poly);
            const Point3D* points = outline.pointData();
            for (int k = 0; points && k < outline.count; ++k) setCurveVertex(&poly, &points[k], k);
            poly.props = props;
            setAndDraw(props, &poly.header);
            freeVertexList(&poly);
        }
    }
}

// The section drawing as a whole decides whether its parts are shown, while each part's own pen
// decides the pass. A drawing with several pens is therefore spread over several passes.
void plotSectionDrawings(int p) {
    forEachRecord(ItemTable::SectionDrawings, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& s = recordAs<SectionDrawingItem>(h);
        if (h.state <= 0 || !isItemVisible(&s.props)) return;
        // Gives the number of records that fit the list's buffer at most, and 0 for a missing
        // list, so the loops below do not run on a null pointer.
        const auto count = [](Handle list, int n, int size) {
            return list && list->data ? std::clamp(n, 0, list->size / size) : 0;
        };
        const auto* texts = s.texts ? static_cast<const DBText*>(s.texts->data) : nullptr;
        for (int i = 0; i < count(s.texts, s.textCount, sizeof(DBText)); ++i)
            if (penPass(texts[i].props.colour, pass.passes) == p) plotItem(&texts[i].header);
        const auto* lines = s.lines ? static_cast<const LineItem*>(s.lines->data) : nullptr;
        for (int i = 0; i < count(s.lines, s.lineCount, sizeof(LineItem)); ++i) {
            if (penPass(lines[i].props.colour, pass.passes) != p) continue;
            // The hidden water lines that close a pond's region go as they
            // go on the plan.
            if (!passesHiddenFilter(&lines[i].header)) continue;
            setAndDraw(lines[i].props, &lines[i].header);
        }
        const auto* curves = s.curves ? static_cast<const VertexListItem*>(s.curves->data) : nullptr;
        for (int i = 0; i < count(s.curves, s.curveCount, sizeof(VertexListItem)); ++i)
            if (penPass(curves[i].props.colour, pass.passes) == p)
                setAndDraw(curves[i].props, &curves[i].header);
    });
}

// Whether a piece of the dimension is drawn in pass p: a dimension of other
// pens is neither copied nor recomputed.
bool dimensionInPass(const DimensionRecord& d, int p) {
    // Text, dimension line, witness lines and markers can have four different pens; one match is
    // enough to go on, and plotDimensions then sorts out the pieces.
    for (const int pen : {d.text.props.colour, d.lineColour, d.witnessColour, d.markerColour})
        if (penPass(pen, pass.passes) == p) return true;
    return false;
}

void plotDimensionTable(int p) {
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& d = recordAs<DimensionRecord>(h);
        if (h.state <= 0 || !isItemVisible(&d.props) || !dimensionInPass(d, p)) return;
        if (pass.v == 1.0) {
            plotDimensions(d, p);
            return;
        }
        DimensionRecord copy;
        copyDimensionRecord(&copy, &d);
        // The sizes and the text height take the same factor, and updateDimension must follow
        // before drawing, because the pieces were worked out for the old sizes.
        for (double* size : {&copy.witnessLength, &copy.witnessGap, &copy.markerSize}) *size *= pass.v;
        copy.text.font.height *= pass.v;
        updateDimension(&copy, false, 0.0, 0.0, true);
        plotDimensions(copy, p);
    });
}

// No visibility or pen test is made on the reference itself: the members of the block are tested
// one by one with their own properties, further down in the expansion.
void plotBlockReferences(int p) {
    forEachRecord(ItemTable::BlockReferences, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& r = recordAs<BlockReferenceItem>(h);
        if (h.state <= 0) return;
        // One byte longer than the stored name and zeroed, so a name that fills its field is still
        // terminated.
        char name[BlockReferenceNameBytes + 1] = {};
        std::memcpy(name, r.blockName, BlockReferenceNameBytes);
        plotBlockReference(name, r.insertion.x, r.insertion.y, r.scaleX, r.scaleY, r.rotation, r.spacingX,
                           r.spacingY, r.copiesX, r.copiesY, p);
    });
}

// A table whose records are set and drawn with their own property block.
template <class Record>
void plotPlainTable(ItemTable table, int p) {
    forEachRecord(table, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& r = recordAs<Record>(h);
        if (h.state <= 0 || !visibleInPass(r.props, p)) return;
        setAndDraw(r.props, &h);
        // Only lines can have section labels; the compile-time test keeps the call, which takes a
        // LineItem, out of the other instances.
        if constexpr (std::is_same_v<Record, LineItem>)
            if (r.props.flags & kSectionLineFlag) plotSectionLabels(r);
    });
}

void plotPointTable(int p) {
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& r = recordAs<PointItem>(h);
        if (h.state > 0 && visibleInPass(r.props, p)) plotItem(&h);
    });
}

void plotBlockModels(int p) {
    forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& r = recordAs<BlockModelItem>(h);
        // Visibility is taken from props but pen and drawing properties from props2, so
        // visibleInPass, which reads both from one block, does not fit here.
        if (h.state <= 0 || !isItemVisible(&r.props) || penPass(r.props2.colour, pass.passes) != p) return;
        setAndDraw(r.props2, &h);
    });
}

// The label gaps of a contour whose labels are plotted at another size:
// the label breaks are made again on the working copy at every live label
// of the contour scaled as the text table plots it. The stored contour and
// labels stay as they are.
void breakAtScaledLabels(ContourLine& contour) {
    // The copied marks belong to the labels at their stored size; left in place, they would add
    // their gaps to the new ones.
    clearContourBreakMarks(&contour);
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        // A label belongs to the contour when its owner kind is a contour line and the link ids
        // agree. The whole text table is walked for each contour that needs new gaps, without
        // progress steps, as these texts are counted in plotTexts.
        if (h.state <= 0 || h.ownerKind != Kind::ContourLine || h.linkId != contour.header.linkId) return;
        DBText label;
        copyTextRecord(&label, recordAs<DBText>(h));
        label.font.height *= pass.v;
        label.box.width *= pass.v;
        label.box.height *= pass.v;
        label.box.invalidate();
        label.layout(false);
        breakContourAtFeature(&contour, &label.header, Kind::Text);
    });
}

void plotContours(int p) {
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        advanceProgress();
        const auto& stored = recordAs<ContourLine>(h);
        if (h.state <= 0 || !visibleInPass(stored.props, p)) return;
        // A link id of 0 ties no labels to the contour, so there are no gaps to make again and the
        // stored record can be drawn.
        if (pass.v == 1.0 || stored.header.linkId == 0) {
            setAndDraw(stored.props, &h);
            return;
        }
        ContourLine copy;
        copyItemRecord(&copy.header, &h);
        breakAtScaledLabels(copy);
        setAndDraw(copy.props, &copy.header);
        releaseItemBuffers(&copy.header);
    });
}

// Draws one pen's share of the drawing, table after table. A table added here needs its kind in
// countPlotItems as well, or the progress total no longer matches the steps.
void plotPenPass(int p) {
    plotPointTable(p);
    plotPlainTable<LineItem>(ItemTable::Lines, p);
    plotPlainTable<CircleItem>(ItemTable::Circles, p);
    plotPlainTable<VertexListItem>(ItemTable::VertexLists, p);
    plotTexts(p);
    plotFills(p);
    plotPlateauOutlines(p);
    plotBlockModels(p);
    plotSectionDrawings(p);
    plotDimensionTable(p);
    plotPlainTable<RoadItem>(ItemTable::Roads, p);
    plotPlainTable<PathItem>(ItemTable::Paths, p);
    plotBlockReferences(p);
    plotPlainTable<BoundaryItem>(ItemTable::Boundaries, p);
    plotPlainTable<DBLane>(ItemTable::Lanes, p);
    plotPlainTable<DBCrossing>(ItemTable::Crossings, p);
    plotContours(p);
}

// ---- blocks --------------------------------------------------------------------------------

// Placement of block members: T(p) = O + (sx p.x c - sy p.y s, sx p.x s + sy p.y c).
struct BlockPlacement {
    double ox, oy, sx, sy, c, s, angleDeg;
    // Scales first, then rotates, then shifts. With O = (10, 20), sx = 2, sy = 1 and 90 degrees (c
    // = 0, s = 1), the point (3, 4) becomes (10 - 4, 20 + 6) = (6, 26).
    Point2D map(double x, double y) const {
        return {ox + sx * x * c - sy * y * s, oy + sx * x * s + sy * y * c};
    }
    // The linear part alone, for tangents.
    Point2D turn(double x, double y) const { return {sx * x * c - sy * y * s, sx * x * s + sy * y * c}; }
};

// T has to be the record type kept in that list, as the cast is unchecked: lines are in list 1,
// texts in 2, circles in 3, vertex lists in 4 and references in 7. An empty or missing list gives
// null and a count of 0.
template <class T>
const T* memberRecords(const BlockMemberList& list, int& count) {
    count = list.members && list.members->data ? std::clamp(list.count, 0, list.members->size / int(sizeof(T)))
                                               : 0;
    return count > 0 ? static_cast<const T*>(list.members->data) : nullptr;
}

void plotMemberLines(const BlockItem& b, const BlockPlacement& t, int p) {
    int n = 0;
    const LineItem* lines = memberRecords<LineItem>(b.lists[1], n);
    for (int i = 0; i < n; ++i) {
        const LineItem& l = lines[i];
        if (!visibleInPass(l.props, p)) continue;
        setPlotProperties(l.props);
        const Point2D a = t.map(l.start.x, l.start.y), e = t.map(l.end.x, l.end.y);
        drawStyledLineWithPen(a.x, a.y, e.x, e.y, l.props.colour, l.props.lineStyle, l.props.penWidth);
    }
}

void plotMemberCircles(const BlockItem& b, const BlockPlacement& t, int p) {
    int n = 0;
    const CircleItem* circles = memberRecords<CircleItem>(b.lists[3], n);
    for (int i = 0; i < n; ++i) {
        const CircleItem& c = circles[i];
        if (!visibleInPass(c.props, p)) continue;
        setPlotProperties(c.props);
        // The radius is found by mapping a point on the rim and measuring its distance from the
        // mapped centre. A radius of 2 with an x factor of 3 gives 6, whatever the rotation.
        const Point2D centre = t.map(c.centre.x, c.centre.y), rim = t.map(c.centre.x + c.radius, c.centre.y);
        const double r = std::hypot(rim.x - centre.x, rim.y - centre.y);
        // An arc's angles turn with the reference; a full circle is given as 0 to 360 and needs no
        // turning.
        const bool full = c.header.kind == Kind::Circle;
        drawStyledCurveWithPen(centre.x, centre.y, r, full ? 0.0 : c.startAngle + t.angleDeg,
                               full ? 360.0 : c.endAngle + t.angleDeg, c.props.colour, c.props.lineStyle,
                               c.props.penWidth);
    }
}

void plotMemberTexts(const BlockItem& b, const BlockPlacement& t, int p) {
    int n = 0;
    const DBText* texts = memberRecords<DBText>(b.lists[2], n);
    for (int i = 0; i < n; ++i) {
        if (!visibleInPass(texts[i].props, p)) continue;
        DBText copy;
        copyTextRecord(&copy, texts[i]);
        const Point2D at = t.map(copy.box.x, copy.box.y);
        // The box keeps its angle in radians while the placement has degrees, hence the conversion
        // before adding: 0.5236 rad is 30 degrees, and with a reference turned by 45 the text
        // stands at 75.
        copy.box.setAngleDegrees(copy.box.angle * 57.29577951307855 + t.angleDeg);
        copy.box.setReference(at.x, at.y, copy.box.width, copy.box.height, kKeepAlignment);
        copy.font.height *= t.sy;
        copy.box.validate();
        plotItem(&copy.header);
    }
}

// The caller has checked that the vertex buffer exists; the three mapping functions read it
// without a test.
void plotMappedPolyline(const VertexListItem& v, const BlockPlacement& t) {
    const auto* pts = static_cast<const Point3D*>(v.vertices->data);
    const int n = std::clamp(v.vertexCount, 0, v.vertices->size / int(sizeof(Point3D)));
    if (n < 2) return;
    const bool closed = v.closed == 1;
    // Widths step from the start to the end width; a list of one vertex has
    // no step.
    const int spans = closed ? n : n - 1;
    // The step is a whole number and the first span has the start width. An open list of 4
    // vertices with widths 1 to 7 has 3 spans and a step of 2, so they are drawn with 1, 3 and 5.
    const int step = spans > 0 ? (v.endWidth - v.startWidth) / spans : 0;
    for (int k = 0; k < spans; ++k) {
        const Point3D& a = pts[k];
        // The modulo leads the last span of a closed list back to vertex 0; in an open list k + 1
        // stays below n.
        const Point3D& e = pts[(k + 1) % n];
        const Point2D ma = t.map(a.x, a.y), me = t.map(e.x, e.y);
        drawStyledLineWithPen(ma.x, ma.y, me.x, me.y, v.props.colour, v.props.lineStyle,
                              v.startWidth + k * step);
    }
}

void plotMappedArcPolyline(const VertexListItem& v, const BlockPlacement& t) {
    const auto* a = static_cast<const ArcVertex*>(v.vertices->data);
    const int n = std::clamp(v.vertexCount, 0, v.vertices->size / int(sizeof(ArcVertex)));
    // A vertex describes the piece that leads to it from the one before, so the loop starts at 1
    // and a single vertex draws nothing.
    for (int k = 1; k < n; ++k) {
        const Point2D s = t.map(a[k - 1].point.x, a[k - 1].point.y), e = t.map(a[k].point.x, a[k].point.y);
        // Written as a negation so that a radius that is not a number also counts as a straight
        // piece.
        if (!(a[k].radius > 0.0)) {
            drawStyledLineWithPen(s.x, s.y, e.x, e.y, v.props.colour, v.props.lineStyle, v.props.penWidth);
            continue;
        }
        CircleItem arc;
        // The arc is worked out in block coordinates from the stored vertices and placed
        // afterwards, so its centre and angles go through the same mapping as those of a member
        // circle.
        arcItemFromArcVertex(a[k - 1], a[k], arc);
        const Point2D centre = t.map(arc.centre.x, arc.centre.y);
        const Point2D rim = t.map(arc.centre.x + arc.radius, arc.centre.y);
        drawStyledCurveWithPen(centre.x, centre.y, std::hypot(rim.x - centre.x, rim.y - centre.y),
                               arc.startAngle + t.angleDeg, arc.endAngle + t.angleDeg, v.props.colour,
                               v.props.lineStyle, v.props.penWidth);
    }
}

void plotMappedCurve(const VertexListItem& v, const BlockPlacement& t) {
    const auto* nodes = static_cast<const CurveNode*>(v.vertices->data);
    const int n = std::clamp(v.vertexCount, 0, v.vertices->size / int(sizeof(CurveNode)));
    if (n <= 0) return;
    VertexListItem mapped = v;
    // The struct copy still points to the block's own vertices. The pointer is cleared before a
    // new list is made, so that filling and freeing the copy leave the block untouched.
    mapped.vertices = nullptr;
    initVertexList(&mapped);
    for (int i = 0; i < n; ++i) {
        CurveNode m = nodes[i];
        const Point2D s = t.map(m.start.x, m.start.y), e = t.map(m.end.x, m.end.y);
        // Tangents are directions: they are scaled and rotated but not shifted, otherwise the
        // reference's position would bend the curve.
        const Point2D ts = t.turn(m.startTangent.x, m.startTangent.y),
                      te = t.turn(m.endTangent.x, m.endTangent.y);
        m.start = Point3D{s.x, s.y, 0.0};
        m.end = Point3D{e.x, e.y, 0.0};
        m.startTangent = Point3D{ts.x, ts.y, 0.0};
        m.endTangent = Point3D{te.x, te.y, 0.0};
        setCurveVertex(&mapped, &m, i);
    }
    // The count copied from the block may be larger than its buffer holds; this sets it to the
    // nodes really mapped.
    mapped.vertexCount = n;
    plotItem(&mapped.header);
    freeVertexList(&mapped);
}

void plotMemberVertexLists(const BlockItem& b, const BlockPlacement& t, int p) {
    int n = 0;
    const VertexListItem* lists = memberRecords<VertexListItem>(b.lists[4], n);
    for (int i = 0; i < n; ++i) {
        const VertexListItem& v = lists[i];
        if (!visibleInPass(v.props, p) || !v.vertices || !v.vertices->data) continue;
        setPlotProperties(v.props);
        // The kind tells how the buffer is laid out: arc vertices, curve nodes or plain points. A
        // new kind with another layout needs its own case, because the default reads plain points.
        switch (v.header.kind) {
        case Kind::ArcPolyline:
            plotMappedArcPolyline(v, t);
            break;
        case Kind::Spline:
        case Kind::Freehand:
            plotMappedCurve(v, t);
            break;
        default:
            plotMappedPolyline(v, t);
            break;
        }
    }
}

// Declared ahead because nested references and this function call each other.
void plotBlockReferenceAt(const char* name, double x, double y, double sx, double sy, double angleDeg,
                          double columnSpacing, double rowSpacing, int columns, int rows, int p, int depth);

// Factors multiply and angles add from level to level: a member with factor 3 and 15 degrees
// inside a reference with factor 2 and 30 degrees is drawn with 6 and 45 degrees. The depth grows
// by one for the limit in plotBlockReferenceAt.
void plotNestedReferences(const BlockItem& b, const BlockPlacement& t, int p, int depth) {
    int n = 0;
    const BlockReferenceItem* refs = memberRecords<BlockReferenceItem>(b.lists[7], n);
    for (int i = 0; i < n; ++i) {
        const BlockReferenceItem& r = refs[i];
        char name[BlockReferenceNameBytes + 1] = {};
        std::memcpy(name, r.blockName, BlockReferenceNameBytes);
        plotBlockReferenceAt(name, t.ox + t.sx * r.insertion.x, t.oy + t.sy * r.insertion.y, t.sx * r.scaleX,
                             t.sy * r.scaleY, t.angleDeg + r.rotation, r.spacingX, r.spacingY, r.copiesX,
                             r.copiesY, p, depth + 1);
    }
}

void plotBlockReferenceAt(const char* name, double x, double y, double sx, double sy, double angleDeg,
                          double columnSpacing, double rowSpacing, int columns, int rows, int p, int depth) {
    // A block that contains itself, directly or through others, stops here.
    if (depth >= kMaxBlockReferenceDepth) return;
    const BlockItem* block = findBlockByName(name);
    // A reference to an unknown block draws nothing, and the plot goes on.
    if (!block) return;
    const double a = angleDeg * 3.14159265359 / 180.0, c = std::cos(a), s = std::sin(a);
    const double x0 = x - block->base.x, y0 = y - block->base.y;
    // Limits the work for one reference; a count of 0 or less in either direction draws no copy.
    columns = std::min(columns, kMaxBlockReferenceCopies);
    rows = std::min(rows, kMaxBlockReferenceCopies);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // The grid of copies turns with the reference. At 90 degrees with a column spacing of
            // 10, the second column lies at an offset of (0, 10), above the first.
            const BlockPlacement t{x0 + i * columnSpacing * c - j * rowSpacing * s,
                                   y0 + i * columnSpacing * s + j * rowSpacing * c,
                                   sx,
                                   sy,
                                   c,
                                   s,
                                   angleDeg};
            plotMemberLines(*block, t, p);
            plotMemberCircles(*block, t, p);
            plotMemberTexts(*block, t, p);
            plotMemberVertexLists(*block, t, p);
            plotNestedReferences(*block, t, p, depth);
        }
    }
}

// ---- start -----------------------------------------------------------------------------------

bool refuse() {
    alertQuestion(kAlertOk, kTextPlotError);
    return false;
}

// The finite tests also turn away a scale or offset that is not a number, before it can reach the
// coordinates.
bool usable(const PlotSettings& settings, double scale, double xOffset, double yOffset) {
    return plotSettingsUsable(settings) && std::isfinite(scale) && scale > 0.0 && std::isfinite(xOffset) &&
           std::isfinite(yOffset);
}

// True means that there is no error to report, not that something was plotted: a plot cancelled at
// its start also gives true, without a message. A write error appears at the latest in plotterEnd,
// which is why its answer decides.
bool runPlot(PlotBegin begun) {
    if (begun == PlotBegin::Cancelled) return true;
    if (begun == PlotBegin::Failed) return refuse();
    plotAllItems();
    return plotterEnd() ? true : refuse();
}

}  // namespace

// Returns the poll it replaces so that the caller can put it back afterwards; null restores the
// default.
PlotProgressPoll setPlotProgressPoll(PlotProgressPoll poll) {
    const PlotProgressPoll previous = installedPoll;
    installedPoll = poll;
    return previous;
}

int penPass(int pen, int passes) {
    if (pen <= 0 || passes <= 0) return 0;
    // Pens beyond the number of passes start again at 1: with 8 passes, pen 8 is in pass 8 and pen
    // 9 in pass 1. Pens above 99 count as 99, which falls in pass 3.
    return (std::min(pen, 99) - 1) % passes + 1;
}

bool startPlot(double scale, double xOffset, double yOffset) {
    const PlotSettings settings = readPlotSettings(preferences);
    if (!usable(settings, scale, xOffset, yOffset)) return refuse();
    // The scale goes to the item drawing and to the pass before the plot begins, because the
    // drawing functions read it from there and not from an argument.
    setPlotItemScale(scale);
    pass.scale = scale;
    // Margins are added to the offsets, so offsets of 0 put the drawing's corner at the margins
    // and not at the paper's edge.
    return runPlot(plotterBegin(scale, xOffset + settings.marginLeft, yOffset + settings.marginBottom));
}

bool startPlot(std::int32_t, double scale, double xOffset, double yOffset, int) {
    const PlotSettings settings = readPlotSettings(preferences);
    // A scale of exactly 0 asks for the stored layout. The offsets are then replaced too, so the
    // ones passed in have no effect.
    if (scale == 0.0) {
        // The layout of the last plot; before any plot, 1 : 1000 as the
        // plot dialog starts.
        const PlotLayout layout = readPlotLayout(preferences);
        const bool stored = layout.scale > 0.0;
        scale = stored ? layout.scale : kDialogScale;
        xOffset = stored ? layout.xOffset : 0.0;
        yOffset = stored ? layout.yOffset : 0.0;
    }
    if (!usable(settings, scale, xOffset, yOffset)) {
        // This start belongs to an export, which is told that the failure message is being shown
        // here.
        noteExportFailureShown();
        return refuse();
    }
    setPlotItemScale(scale);
    pass.scale = scale;
    const bool done = runPlot(plotterBeginInto(fileObjectSink(), scale, xOffset + settings.marginLeft,
                                               yOffset + settings.marginBottom));
    // runPlot answers false only through refuse, so the alert has been shown by now.
    if (!done) noteExportFailureShown();
    return done;
}

// The plot must have begun, as the settings are read from the plotter state, and pass.scale must
// be set. The prompt, the progress display and the output target are set up before the passes and
// put back after them.
void plotAllItems() {
    const PlotterState& state = plotterState();
    setOutputTarget(kOutputPlotter);
    // At least one pass runs, and not more than there are logical pens, whatever the settings
    // hold.
    pass.passes = std::clamp(state.settings.maxPen, 1, 99);
    pass.v = state.settings.textToScale ? 1.0 : pass.scale * 0.001;
    pass.total = countPlotItems() * pass.passes;
    pass.counter = 0;
    // Rounded up so that long plots poll about kProgressPolls times: 500 items in 8 passes make
    // 4000 steps and a poll at every 20th. The lower bound of 1 keeps the modulo in
    // advanceProgress valid for an empty drawing.
    pass.pollEvery = std::max(1, (pass.total + kProgressPolls - 1) / kProgressPolls);
    inputBarPushPrompt();
    inputBarShowProgressText(kTextPlotting);
    inputBarBeginProgress();
    for (int p = 1; p <= pass.passes; ++p) plotPenPass(p);
    inputBarEndProgress();
    inputBarPopPrompt();
    resetPlotProperties();
    restoreOutputTarget();
}

// Counts for one pass; plotAllItems multiplies by the number of passes. Plateau records are added
// apart because they are not reached through an item kind.
int countPlotItems() {
    int total = 0;
    for (ItemKind kind : {1, 2, 5, 6, 8, 12, 14, 15, 17, 22, 23, 24, 28, 30, 32, 33}) {
        int count = 0;
        kindRecordHeader(kind, 0, count);
        total += count;
    }
    return total + std::max(plateauRecordCount(), 0);
}

// Entry for a reference placed in the drawing itself, so the nesting depth starts at 0.
void plotBlockReference(const char* name, double x, double y, double xScale, double yScale, double angleDeg,
                        double columnSpacing, double rowSpacing, int columns, int rows, int p) {
    plotBlockReferenceAt(name, x, y, xScale, yScale, angleDeg, columnSpacing, rowSpacing, columns, rows, p, 0);
}

// The callback is asked with the colour of a piece and answers false when that pen belongs to
// another pass. For the others it sets the dimension's properties with the colour replaced, so
// line style and the rest stay common to the pieces.
void plotDimensions(const DimensionRecord& d, int p) {
    drawDimensionPieces(d, kDrawNormal, [&](int colour) {
        if (penPass(colour, pass.passes) != p) return false;
        PropertyBlock props = d.props;
        props.colour = colour;
        setPlotProperties(props);
        return true;
    });
}

void computePlotSize(PlotLayout& layout, bool reset) {
    // A reset only drops the cached extent and leaves the layout untouched; the next call measures
    // again. It is needed after the items change, as the cache does not notice this itself.
    if (reset) {
        cachedExtent = false;
        return;
    }
    if (!cachedExtent) {
        getItemsExtent(cachedLo, cachedHi, 1, 0, 0);
        cachedExtent = true;
    }
    const PlotSettings settings = readPlotSettings(preferences);
    Point3D lo = cachedLo, hi = cachedHi;
    // Fixed-size texts take more or less room in the world at other scales, so the extent is
    // measured for this scale. At 1000 the factor is 1 and the cached extent holds.
    if (!settings.textToScale && layout.scale != 1000.0 && layout.scale > 0.0) {
        Point3D scaledLo{}, scaledHi{};
        if (getScaledExtents(1.0 / layout.scale, scaledLo, scaledHi, false)) {
            // The scaled extent is in drawing units divided by the denominator, so it is
            // multiplied back. If the measuring fails, the cached extent remains in use.
            lo = Point3D{scaledLo.x * layout.scale, scaledLo.y * layout.scale, 0.0};
            hi = Point3D{scaledHi.x * layout.scale, scaledHi.y * layout.scale, 0.0};
        }
    }
    // Done last, on the local corners, because the labels' world size depends on the layout's
    // scale.
    addPlottedSectionLabels(layout.scale, lo, hi);
    layout.drawingWidth = (hi.x - lo.x) * 1000.0;
    layout.drawingHeight = (hi.y - lo.y) * 1000.0;
}
