// The drawing of one terrain section while it is computed: straight lines and
// curve pieces in drawing coordinates, their bounding box, and the end labels.
// A profile point at distance t along the section line and elevation z maps
// to (origin x + t s, origin y + z v s), s the horizontal scale and v the
// vertical distortion; the finished drawing moves into the section record.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/station_profile.h"
#include "database/item_drawing.h"
#include "records/item_records.h"
#include "platform/value_records.h"

// Pen colour of the pond water lines.
inline constexpr std::int32_t kSectionWaterPen = 7;

// The elevation that marks "nothing of the profile was drawn".
inline constexpr double kSectionNothingDrawn = -1e101;

class SectionDiagram {
public:
    SectionDiagram(double originX, double originY, double horizontalScale, double verticalDistortion,
                   std::int32_t pen);

    // Segment k of interval i of the profile; the last elevations become the
    // segment's.
    void addSegmentLine(const StationProfile& profile, int interval, int segment);
    void addLine(double t1, double z1, double t2, double z2);
    void addStyledLine(double t1, double z1, double t2, double z2, std::int32_t lineStyle, std::int32_t pen);
    // A hidden line (pen 7) given in drawing coordinates.
    void addWaterLine(double x1, double y1, double x2, double y2);
    // Every node of a spline item given in profile coordinates (x the
    // distance, y the elevation).
    void addCurve(const VertexListItem& curve);
    // Moves every line and curve node; the box keeps the unmoved extent.
    void translate(double dx, double dy);
    // Moves the result into the record: copies of the lines, and one spline
    // holding every curve node when there are any.
    void transferTo(SectionDrawingItem& section) const;

    // Where the segment a-b (drawing coordinates) meets the lines and curve
    // nodes.
    std::vector<Point2D> intersectSegment(Point2D a, Point2D b) const;
    // The highest hit on the vertical from (x, yTop) down to (x, yBottom),
    // strictly above yBottom and more than the tolerance below yTop.
    bool highestHitBelow(double x, double yTop, double yBottom, Point2D& hit) const;

    const std::vector<LineItem>& lines() const { return lines_; }
    const std::vector<CurveNode>& curveNodes() const { return nodes_; }
    Point2D boxMin() const { return boxMin_; }
    Point2D boxMax() const { return boxMax_; }
    double lastStartElevation() const { return lastStartZ_; }
    double lastEndElevation() const { return lastEndZ_; }
    Point2D toDrawing(double t, double z) const;

private:
    LineItem makeLine(double t1, double z1, double t2, double z2) const;
    void append(const LineItem& line);
    void extendBox(double x, double y);

    double horizontalScale_;
    double verticalDistortion_;
    std::vector<LineItem> lines_;
    std::vector<CurveNode> nodes_;
    Point2D boxMin_{1e101, 1e101};
    Point2D boxMax_{-1e101, -1e101};
    double lastStartZ_ = 0.0;
    double lastEndZ_ = 0.0;
    Point2D origin_;
    std::int32_t pen_;
};

// The label a new section line gets from the document's section counter:
// the letter 'A' + counter mod 26, repeated counter div 26 more times.
struct SectionLabel {
    std::int32_t repeat = 0;
    char letter = 'A';
};
SectionLabel sectionLabelFor(std::int32_t sectionCounter);

// The two end labels of the section (letter repeated repeat + 1 times, the
// second with an apostrophe) appended to the record's texts at the profile's
// first and last drawn points, raised by the vertical shift (drawing units).
// A repeat read from a damaged file is cut to kMaxSectionLabelRepeat, as on
// the section line itself.
// A first z of kSectionNothingDrawn puts them at 0 and the line length, at
// elevation 0.
void addSectionLabels(double firstT, double firstZ, double lastT, double lastZ, std::int32_t labelRepeat,
                      char labelLetter, double lineLength, SectionDrawingItem& section, double verticalShift);
