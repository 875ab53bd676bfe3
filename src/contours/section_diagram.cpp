/*
 * Profile geometry is mapped to drawing coordinates as it is added, and collected as straight
 * lines and curve nodes inside a bounding box that grows with each addition. The hit queries
 * search whatever has been collected so far, so their answers depend on when they are called. A
 * shift has to come before the transfer, because the record receives copies of the current
 * geometry. The end labels bypass the diagram: they are placed from the record's own anchor and
 * scales, so the caller must pass them the vertical shift separately.
 */
#include "contours/section_diagram.h"

#include <algorithm>
#include <string>

#include "database/blocks.h"
#include "database/item_defaults.h"
#include "database/record_copies.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_extents.h"
#include "platform/alerts.h"
#include "database/text_item.h"

namespace {

// Used both for the box of a curve node and for its intersections, so the two work with the same
// step.
constexpr double kCurveBoxStep = 0.2;
constexpr int kLabelFontString = 20010;
constexpr double kLabelFontHeight = 16.0;  // points on paper
constexpr std::int32_t kLabelFontCentre = 2;
constexpr int kLabelBoxAlignment = 256 * 2 + 1;

}  // namespace

SectionDiagram::SectionDiagram(double originX, double originY, double horizontalScale,
                               double verticalDistortion, std::int32_t pen)
    : horizontalScale_(horizontalScale),
      verticalDistortion_(verticalDistortion),
      origin_{originX, originY},
      pen_(pen) {}

// Distortion multiplies the elevation on top of the horizontal scale. With scale 2, distortion 5
// and origin (100, 50), distance 10 and elevation 3 give x = 120 and y = 3 * 5 * 2 + 50 = 80.
Point2D SectionDiagram::toDrawing(double t, double z) const {
    return Point2D{t * horizontalScale_ + origin_.x, z * verticalDistortion_ * horizontalScale_ + origin_.y};
}

LineItem SectionDiagram::makeLine(double t1, double z1, double t2, double z2) const {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.props.penWidth = 0.0;  // the first two words of the block
    line.props.lineStyle = 0;
    line.props.colour = pen_;
    const Point2D a = toDrawing(t1, z1), b = toDrawing(t2, z2);
    line.start = Point3D{a.x, a.y, 0.0};
    line.end = Point3D{b.x, b.y, 0.0};
    return line;
}

// The corners start inverted at 1e101 and -1e101, so the first point sets both; until then the box
// is not usable as an extent.
void SectionDiagram::extendBox(double x, double y) {
    boxMin_.x = std::min(boxMin_.x, x);
    boxMin_.y = std::min(boxMin_.y, y);
    boxMax_.x = std::max(boxMax_.x, x);
    boxMax_.y = std::max(boxMax_.y, y);
}

void SectionDiagram::append(const LineItem& line) {
    lines_.push_back(line);
    extendBox(line.start.x, line.start.y);
    extendBox(line.end.x, line.end.y);
}

// Station interval + 1 must exist, since it ends the line. Of the straight-line methods only this
// one updates the last elevations; plain, styled and water lines leave them alone.
void SectionDiagram::addSegmentLine(const StationProfile& profile, int interval, int segment) {
    const ProfileSegment& s = profile.segments(interval)[static_cast<std::size_t>(segment)];
    append(makeLine(profile.station(interval), s.zStart, profile.station(interval + 1), s.zEnd));
    lastStartZ_ = s.zStart;
    lastEndZ_ = s.zEnd;
}

void SectionDiagram::addLine(double t1, double z1, double t2, double z2) { append(makeLine(t1, z1, t2, z2)); }

void SectionDiagram::addStyledLine(double t1, double z1, double t2, double z2, std::int32_t lineStyle,
                                   std::int32_t pen) {
    LineItem line = makeLine(t1, z1, t2, z2);
    line.props.lineStyle = lineStyle;
    line.props.colour = pen;
    append(line);
}

void SectionDiagram::addWaterLine(double x1, double y1, double x2, double y2) {
    // The zero line only supplies the defaults. Its ends are then overwritten directly, because
    // the arguments are already drawing coordinates and mapping them would apply scale and origin
    // twice. Though hidden, the line still extends the box and can be hit by the intersection
    // queries.
    LineItem line = makeLine(0.0, 0.0, 0.0, 0.0);
    line.start = Point3D{x1, y1, 0.0};
    line.end = Point3D{x2, y2, 0.0};
    line.props.colour = kSectionWaterPen;
    line.props.flags |= ItemFlag::HiddenItem;
    append(line);
}

void SectionDiagram::addCurve(const VertexListItem& curve) {
    const double sy = verticalDistortion_ * horizontalScale_;
    for (int i = 0; i < curve.vertexCount; ++i) {
        CurveNode node{};
        getCurveVertex(&curve, &node, i);
        // The elevations must be read before the node is overwritten with drawing coordinates.
        // After the loop they hold the first node's start and the last node's end; an empty curve
        // leaves the former values.
        if (i == 0) lastStartZ_ = node.start.y;
        lastEndZ_ = node.end.y;
        const Point2D s = toDrawing(node.start.x, node.start.y), e = toDrawing(node.end.x, node.end.y);
        node.start = Point3D{s.x, s.y, 0.0};
        node.end = Point3D{e.x, e.y, 0.0};
        // Tangents are vectors, so they take the scales but not the origin: with scale 2 and
        // distortion 5, (1, 0.5) becomes (2, 5).
        node.startTangent = Point3D{node.startTangent.x * horizontalScale_, node.startTangent.y * sy, 0.0};
        node.endTangent = Point3D{node.endTangent.x * horizontalScale_, node.endTangent.y * sy, 0.0};
        nodes_.push_back(node);
        // The sampler starts its box at the node's start point: take the
        // node's own box and join it to the diagram's.
        Point3D lo{}, hi{};
        extendBoxByCurveNode(node, lo, hi, kCurveBoxStep);
        extendBox(lo.x, lo.y);
        extendBox(hi.x, hi.y);
    }
}

void SectionDiagram::translate(double dx, double dy) {
    for (LineItem& line : lines_) {
        line.start.x += dx, line.start.y += dy;
        line.end.x += dx, line.end.y += dy;
    }
    // Tangents stay as they are, since a shift changes no direction.
    for (CurveNode& node : nodes_) {
        node.start.x += dx, node.start.y += dy;
        node.end.x += dx, node.end.y += dy;
    }
}

void SectionDiagram::transferTo(SectionDrawingItem& section) const {
    for (const LineItem& line : lines_) {
        LineItem copy;
        copyItemRecord(&copy.header, &line.header);
        // The layer is set on the copy, so the diagram's own line is unchanged; the pen and line
        // style it was added with are kept.
        copy.props.layerId = section.props.layerId;
        addToSectionDrawing(&section, &copy.header);
    }
    if (nodes_.empty()) return;
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    spline.props = section.props;
    // The index runs on across separately added curves, so their nodes follow one another in a
    // single spline in the order they were added.
    for (std::size_t i = 0; i < nodes_.size(); ++i) setCurveVertex(&spline, &nodes_[i], static_cast<int>(i));
    addToSectionDrawing(&section, &spline.header);
    freeVertexList(&spline);
}

// Hits come in storage order, lines before curve nodes, and not sorted along a-b. Duplicates are
// not removed.
std::vector<Point2D> SectionDiagram::intersectSegment(Point2D a, Point2D b) const {
    std::vector<Point2D> hits;
    const Point3D a3{a.x, a.y, 0.0}, b3{b.x, b.y, 0.0};
    for (const LineItem& line : lines_) {
        Point3D hit{};
        if (segmentIntersectionZ(a3, b3, toPoint2D(line.start), toPoint2D(line.end), hit))
            hits.push_back(Point2D{hit.x, hit.y});
    }
    for (const CurveNode& node : nodes_) {
        Point2D found[3];
        const int n = intersectSegmentCurveNode(a, b, node, kCurveBoxStep, 0.0, 1.0, found);
        for (int i = 0; i < n; ++i) hits.push_back(found[i]);
    }
    return hits;
}

bool SectionDiagram::highestHitBelow(double x, double yTop, double yBottom, Point2D& hit) const {
    bool found = false;
    for (const Point2D& p : intersectSegment(Point2D{x, yTop}, Point2D{x, yBottom})) {
        // The margin at the top keeps a probe that starts on a line from finding its own starting
        // point. With yTop 10, yBottom 2, a tolerance below 3 and hits at 10, 7, 4 and 2, the
        // result is 7.
        if (p.y <= yBottom || p.y >= yTop - kProfileTolerance) continue;
        // The first accepted hit replaces whatever the caller left in the output; when nothing is
        // accepted the output is untouched.
        if (!found || p.y > hit.y) hit = p;
        found = true;
    }
    return found;
}

namespace {

void addLabel(SectionDrawingItem& section, double x, double y, const std::string& text) {
    DBText label;
    initItemFromDefaults(Kind::Text, &label.header, false);
    // The kind changes only after the defaults for ordinary text have been filled in.
    label.header.kind = Kind::TextVariant;
    label.props.layerId = section.props.layerId;
    label.props.colour = section.props.colour;
    char face[sizeof label.font.face] = {};
    // If the string cannot be loaded, the face name from the defaults stays.
    if (loadEditionString(kLabelFontString, face, sizeof face) > 0)
        std::copy(face, face + sizeof face, label.font.face);
    label.font.face[sizeof label.font.face - 1] = '\0';
    label.font.height = kLabelFontHeight;
    label.font.style |= kFontPaperSize;
    label.font.alignment = kLabelFontCentre;
    label.box.setAngle(0.0);
    label.box.setReference(x, y, label.box.width, label.box.height, kLabelBoxAlignment);
    label.text.assign(text.c_str());
    // Layout comes last, once font, box and text are all set.
    label.layout(false);
    addToSectionDrawing(&section, &label.header);
}

}  // namespace

// A negative counter counts as 0, which keeps the remainder within 0 to 25 and the letter within A
// to Z. Counter 28 gives repeat 1 and letter C, so the label reads CC.
SectionLabel sectionLabelFor(std::int32_t sectionCounter) {
    const std::int32_t n = std::max(sectionCounter, 0);
    return SectionLabel{n / 26, static_cast<char>('A' + n % 26)};
}

void addSectionLabels(double firstT, double firstZ, double lastT, double lastZ, std::int32_t labelRepeat,
                      char labelLetter, double lineLength, SectionDrawingItem& section, double verticalShift) {
    // The exact comparison works only if the caller passes the marker unchanged. The first
    // elevation alone decides; the other three values are then replaced.
    if (firstZ == kSectionNothingDrawn) {
        firstT = 0.0;
        firstZ = lastZ = 0.0;
        lastT = lineLength;
    }
    // The same texts as the section line's own labels (a damaged repeat is
    // cut there).
    LineItem line;
    line.sectionLabelRepeat = labelRepeat;
    line.sectionLabelLetter = labelLetter;
    std::string first, last;
    sectionLineLabels(line, first, last);
    const double s = section.horizontalScale;
    const double v = section.verticalDistortion * s;
    // The shift is already in drawing units, so it is added unscaled. With scale 2, distortion 5,
    // anchor y 50, elevation 3 and shift -20, the label sits at y = -20 + 30 + 50 = 60.
    addLabel(section, section.anchorPoint.x + s * firstT, verticalShift + v * firstZ + section.anchorPoint.y,
             first);
    addLabel(section, section.anchorPoint.x + s * lastT, verticalShift + v * lastZ + section.anchorPoint.y,
             last);
}
