/*
 * Turns drawing items and bare geometry into calls of the plotter front end. plotItemRecord picks
 * a routine by the record's kind and draws with the item's own properties, while ProgramPlotter,
 * handed to the drawing database before main runs, draws loose lines, points and arcs with the
 * shared plotProperties. Plotting a text and measuring it in plottedTextBox go through the same
 * walk, forEachPlotTextLine, so the box agrees with what is written. The shared scaleDenominator
 * sizes points and paper-size texts; it has to be set before they are drawn, because plotterBegin
 * does not set it.
 */
#include "planview/plot/plot_items.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/text_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "planview/plot/plotter_front_end.h"
#include "database/text_item.h"

namespace {

// The upper 16 bits of a point's flags select its symbol; the lower bits are masked off so that
// they cannot spoil the comparison.
constexpr std::uint32_t kSubKindMask = 0xffff0000u;
constexpr std::uint32_t kPointCircle = 0x10000;
constexpr std::uint32_t kPointCircle2 = 0x20000;
constexpr std::uint32_t kPointHotspot = 0x400000;
// Paper-size texts: 16 points of 0.352 mm per line, the first line 12 points
// above the box's lower-left corner; per unit of the scale denominator.
constexpr double kPaperLineHeight = 0.005632;
constexpr double kPaperFirstLine = 0.004224;
constexpr int kMaxLineChars = 255;

// Starts with the same "none" values that resetPlotProperties restores, so the two have to be
// changed together.
PropertyBlock plotProperties = [] {
    PropertyBlock p;
    p.penWidth = -1.0;
    p.layerId = p.colour = p.lineStyle = -1;
    p.flags = 0xffffffffu;
    return p;
}();
double scaleDenominator = 1000.0;

PlotPen penOf(const PropertyBlock& p) { return PlotPen{p.layerId, p.colour, p.lineStyle, p.penWidth}; }

PlotPen currentPen() {
    PlotPen pen = penOf(plotProperties);
    // Bare geometry is drawn solid even after a reset, which leaves -1 in lineStyle.
    pen.style = 0;
    return pen;
}

template <class T>
const T* elements(Handle h) {
    // A null handle gives a null pointer; storedCount gives 0 for the same handle, so the loops
    // below never read through it.
    return h ? static_cast<const T*>(h->data) : nullptr;
}

// The elements a record's count names that its storage really holds.
template <class T>
int storedCount(Handle h, int count) {
    if (!h || !h->data) return 0;
    // Only whole elements count: with 100 bytes stored and 24-byte elements, a record that names 5
    // gets 4. A negative count becomes 0.
    return std::clamp(count, 0, h->size / static_cast<int>(sizeof(T)));
}

void plotPointItem(const PointItem& p) {
    const std::uint32_t sub = p.props.flags & kSubKindMask;
    // One millimetre on paper in world units: at 1 : 500 this is 0.5, which the front end divides
    // by its own factor 0.5 to get 1 mm. That holds as long as both were given the same scale.
    const double k = scaleDenominator * 0.001;
    const PlotPen pen = penOf(p.props);
    const double x = p.position.x, y = p.position.y;
    // Points of other sub-kinds leave no mark on the plot.
    if (sub == kPointCircle || sub == kPointCircle2) {
        plotterCircle(pen, x, y, k);
    } else if (sub == kPointHotspot) {
        // The hotspot is a diagonal cross, 2 mm wide and high on paper.
        plotterSegment(pen, x - k, y - k, x + k, y + k);
        plotterSegment(pen, x - k, y + k, x + k, y - k);
    }
}

void plotArcPolylineItem(const VertexListItem& v) {
    const ArcVertex* a = elements<ArcVertex>(v.vertices);
    const PlotPen pen = penOf(v.props);
    const int count = storedCount<ArcVertex>(v.vertices, v.vertexCount);
    // The radius at a vertex describes the piece that arrives there from the vertex before, so the
    // loop starts at 1 and the first vertex serves as a starting point.
    for (int k = 1; k < count; ++k) {
        // A straight piece has no circle: it goes as a segment.
        if (!(a[k].radius > 0.0)) {
            plotterSegment(pen, a[k - 1].point.x, a[k - 1].point.y, a[k].point.x, a[k].point.y);
            continue;
        }
        CircleItem arc;
        arcItemFromArcVertex(a[k - 1], a[k], arc);
        plotterArc(pen, arc.centre.x, arc.centre.y, arc.radius, arc.startAngle, arc.endAngle);
    }
}

void plotPolylineItem(const VertexListItem& v) {
    const Point3D* p = elements<Point3D>(v.vertices);
    const int count = storedCount<Point3D>(v.vertices, v.vertexCount);
    // Returning here keeps an item without vertices from sending a pen change.
    if (count <= 0) return;
    std::vector<Point2D> vertices;
    vertices.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) vertices.push_back(Point2D{p[i].x, p[i].y});
    plotterPolyline(penOf(v.props), vertices);
}

void plotCurveItem(const VertexListItem& v) {
    const CurveNode* c = elements<CurveNode>(v.vertices);
    const int count = storedCount<CurveNode>(v.vertices, v.vertexCount);
    if (count <= 0) return;
    std::vector<PlotCurveNode> nodes;
    for (int i = 0; i < count; ++i) {
        const CurveNode& n = c[i];
        PlotCurveNode out;
        out.x0 = n.start.x;
        out.y0 = n.start.y;
        out.cx = n.startTangent.x;
        out.cy = n.startTangent.y;
        // Rewrites a node given by end points and end tangents as x0 + t*(cx + t*(ex + t*gx)) for
        // t from 0 to 1. With start 0, end 10 and zero tangents, gx is -20 and ex is 30, so t =
        // 0.5 gives 7.5 - 2.5 = 5 and t = 1 gives 10. ex is derived from gx, so gx has to be
        // computed first.
        out.gx = 2.0 * (n.start.x - n.end.x) + n.startTangent.x + n.endTangent.x;
        out.gy = 2.0 * (n.start.y - n.end.y) + n.startTangent.y + n.endTangent.y;
        out.ex = n.end.x - n.start.x - n.startTangent.x - out.gx;
        out.ey = n.end.y - n.start.y - n.startTangent.y - out.gy;
        // Length in world units; plotterCurve derives its number of steps from it.
        out.chord = std::hypot(n.start.x - n.end.x, n.start.y - n.end.y);
        nodes.push_back(out);
    }
    plotterCurve(penOf(v.props), nodes);
}

// Hands fn each line of a laid-out text as the plotter writes it at
// 1 : denominator: the reference point on its baseline, the character
// height and width and the angle in degrees.
template <class Fn>
void forEachPlotTextLine(const DBText& constText, double denominator, Fn fn) {
    auto& t = const_cast<DBText&>(constText);  // measuring reads the text only
    const char* chars = t.text.text();
    if (!chars || t.lines.count <= 0) return;
    const Point2D c0 = t.box.corner[0], c2 = t.box.corner[2];
    // The unit vector from corner 0 to corner 2 is the direction in which lines follow each other;
    // (-uy, ux), square to it, is the writing direction. For an upright box u is (0, -1) and
    // writing runs along (1, 0).
    double ux = c2.x - c0.x, uy = c2.y - c0.y;
    const double len = std::hypot(ux, uy);
    // A box without height gives no direction; zero avoids the division and puts the lines on the
    // base point.
    if (len < 1e-8) {
        ux = uy = 0.0;
    } else {
        ux /= len;
        uy /= len;
    }
    double lineHeight = 0.0;
    Point2D base = c0;
    if (t.font.style & kFontPaperSize) {
        lineHeight = denominator * kPaperLineHeight;
        // The loop moves the first line down by lineHeight again, so that height is added here. In
        // an upright box at 1 : 1000 the first baseline ends up 4.224 world units above corner 2.
        base = Point2D{c2.x, c2.y + denominator * kPaperFirstLine + lineHeight};
    } else {
        t.measure(&lineHeight);
        // The font height steps in when measuring yields zero, a negative value or NaN.
        if (!(lineHeight > 0.0)) lineHeight = t.font.height;
    }
    PlotTextLine line;
    line.charHeight = lineHeight;
    line.charWidth = lineHeight * 2.0 / 3.0;
    line.angle = t.box.angle * kRadToDeg;
    const std::size_t textLength = std::strlen(chars);
    for (int i = 0; i < t.lines.count; ++i) {
        const TextLine l = t.lines.line(i);
        // Skips a line whose start lies outside the string. A start exactly at the end passes and
        // gives an empty line.
        if (l.start < 0 || static_cast<std::size_t>(l.start) > textLength) continue;
        // The length is limited by the line record, by kMaxLineChars and by what is left of the
        // string, so the copy never runs past its end.
        const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(std::max(l.length, 0)),
                                                     static_cast<std::size_t>(kMaxLineChars),
                                                     textLength - l.start});
        line.chars.assign(chars + l.start, n);
        const double w = static_cast<double>(n) * line.charWidth;
        double a = 0.0;
        // Alignment 1 sets the line against the far edge and 2 centres it. In a box 10 wide, three
        // characters of width 2 take 6, so the shift is 4 or 2; a line wider than the box starts
        // at the near edge because the shift is held at 0.
        if (t.font.alignment == 1) a = t.box.width - w;
        if (t.font.alignment == 2) a = t.box.width / 2.0 - w / 2.0;
        a = std::max(a, 0.0);
        // Spacing comes from the box, not from the character height: a box 12 high with three
        // lines of height 3 puts the baselines at 3, 7 and 11 from the base.
        const double d = lineHeight + i * t.box.height / t.lines.count;
        line.x = base.x + d * ux + a * -uy;
        line.y = base.y + d * uy + a * ux;
        fn(line);
    }
}

void plotTextItem(const DBText& t) {
    forEachPlotTextLine(t, scaleDenominator,
                        [&](const PlotTextLine& line) { plotterText(penOf(t.props), line); });
}

class ProgramPlotter final : public PlotterOutput {
public:
    void line(double x1, double y1, double x2, double y2) override {
        const PlotPen pen = currentPen();
        plotterPen(pen);
        plotterSegment(pen, x1, y1, x2, y2);
    }
    void point(double x, double y) override { plotterPoint(currentPen(), x, y); }
    void arc(double cx, double cy, double r, double startDeg, double endDeg) override {
        plotterArc(currentPen(), cx, cy, r, startDeg, endDeg);
    }
    // Whole items bring their own properties, so the current plot properties have no effect on
    // them.
    void item(const ItemHeader* record) override { plotItemRecord(record); }
};

}  // namespace

PlotterOutput& programPlotter() {
    // A local static is built on first use, so it is ready when the initialiser below asks for it,
    // whatever the order of static initialisation.
    static ProgramPlotter plotter;
    return plotter;
}

// The drawing database hands its plotter output here while no other receiver
// is installed; set before main runs.
[[maybe_unused]] static const bool programPlotterSet = (setProgramPlotter(&programPlotter()), true);

void setPlotProperties(const PropertyBlock& block) {
    plotProperties = block;
    plotProperties.lineStyle = 0;
}

void resetPlotProperties() {
    plotProperties.penWidth = -1.0;
    plotProperties.layerId = plotProperties.colour = plotProperties.lineStyle = -1;
    plotProperties.flags = 0xffffffffu;
}

const PropertyBlock& currentPlotProperties() { return plotProperties; }

void setPlotItemScale(double s) { scaleDenominator = s; }

bool plottedTextBox(const DBText& text, double denominator, Point3D& lo, Point3D& hi) {
    bool found = false;
    // The box grows by the four corners of each line handed over. If the walk hands over none,
    // found stays false and lo and hi are left as the caller passed them.
    forEachPlotTextLine(text, denominator, [&](const PlotTextLine& line) {
        // Each character stands in a cell of the character width and height
        // on the baseline, which runs at the line's angle.
        const double a = line.angle / kRadToDeg;
        const double along = static_cast<double>(line.chars.size()) * line.charWidth;
        const double bx = std::cos(a), by = std::sin(a);
        // The baseline direction turned a quarter to the left, as long as the character height: at
        // 90 degrees it is (-height, 0).
        const double ux = -by * line.charHeight, uy = bx * line.charHeight;
        for (const auto& [x, y] :
             {std::pair{line.x, line.y}, std::pair{line.x + along * bx, line.y + along * by},
              std::pair{line.x + ux, line.y + uy},
              std::pair{line.x + along * bx + ux, line.y + along * by + uy}})
            growLabelBox(found, lo, hi, x, y);
    });
    return found;
}

void plotItemRecord(const ItemHeader* h) {
    if (!h) return;
    switch (h->kind) {
    case Kind::Point:
        // The casts in this switch rely on the kind being true to the record's actual layout;
        // nothing else is checked before the fields are read.
        plotPointItem(*reinterpret_cast<const PointItem*>(h));
        break;
    case Kind::Line: {
        const auto& l = *reinterpret_cast<const LineItem*>(h);
        plotterSegment(penOf(l.props), l.start.x, l.start.y, l.end.x, l.end.y);
        break;
    }
    case Kind::Circle: {
        const auto& c = *reinterpret_cast<const CircleItem*>(h);
        plotterCircle(penOf(c.props), c.centre.x, c.centre.y, c.radius);
        break;
    }
    case Kind::Arc: {
        const auto& c = *reinterpret_cast<const CircleItem*>(h);
        // Circle and arc share one record; the angles go on unchanged and are taken as degrees.
        plotterArc(penOf(c.props), c.centre.x, c.centre.y, c.radius, c.startAngle, c.endAngle);
        break;
    }
    case Kind::Text:
    case Kind::TextVariant:
        plotTextItem(*reinterpret_cast<const DBText*>(h));
        break;
    case Kind::Polyline:
        plotPolylineItem(*reinterpret_cast<const VertexListItem*>(h));
        break;
    case Kind::ArcPolyline:
        plotArcPolylineItem(*reinterpret_cast<const VertexListItem*>(h));
        break;
    case Kind::Spline:
    case Kind::Freehand:
        plotCurveItem(*reinterpret_cast<const VertexListItem*>(h));
        break;
    default:
        break;
    }
}
