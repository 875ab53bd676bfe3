// The plan drawing section (2DDR) of a terrain-model file and its element
// writers.  Each element writer adds its bytes to the section being written
// (writePosition and sectionLength) and counts its element type for the
// drawing header; pens are palette indices, coordinates plan metres.
#pragma once

#include <cstdint>
#include <vector>

#include "records/contour_line.h"
#include "docfile/library_part.h"
#include "platform/value_records.h"

struct CircleItem;
struct DBText;
struct LineItem;

// The whole section from the current document, filling directory slot 0.
PartWriteResult write2DDrawingSection(std::int32_t file);
// The three groups of elements, in this order.
PartWriteResult writeContourElements(std::int32_t file);
PartWriteResult writeHotspotPoints(std::int32_t file);
PartWriteResult writeOutlineElements(std::int32_t file);

// The element's line-style code: the item's line style 0 to 5 as 1 to 6,
// anything else 1.
std::int16_t elementLineStyle(std::int32_t lineStyle);
// The anchor code 1 to 9 of a text box alignment 256 x vertical +
// horizontal; 5 for an alignment outside that grid.
std::uint8_t textAnchorCode(std::int32_t alignment);
// An angle in degrees turned so that the text reads from left to right.
double readableTextAngle(double degrees);

// A hotspot at (x, y) and the text of its elevation z beside it.
bool writeHotspotElement(std::int32_t file, double x, double y, double z, std::int32_t pen);
bool writeLineElement(std::int32_t file, double x1, double y1, double x2, double y2, std::int32_t pen,
                      std::int32_t lineStyle, std::int16_t fragment);
bool writeLineItemElement(std::int32_t file, const LineItem& line, std::int16_t fragment);
bool writeArcElement(std::int32_t file, const CircleItem& arc, std::int16_t fragment);
// A text at (x, y) whose angle in degrees is turned to read from left to
// right.
bool writeTextElement(std::int32_t file, const char* text, double x, double y, double degrees,
                      std::uint8_t anchor, std::int32_t pen, std::int16_t fragment);
// A contour label as it is laid out; a label without a valid box, font or
// lines is passed over.
bool writeContourLabel(std::int32_t file, const DBText& label);

// One direction entry of a spline point: the distances of the neighbouring
// control points and the tangent's direction in [0, 2 pi).
struct SplineDirection {
    double incoming = 0.0;
    double outgoing = 0.0;
    double angle = 0.0;
};
// The points of one spline element with their direction entries.
struct SplineRun {
    std::vector<Point2D> points;
    std::vector<SplineDirection> directions;
};
// Nothing is written for an empty run.
bool writeSplineElement(std::int32_t file, const SplineRun& run, std::int32_t pen, std::int32_t lineStyle,
                        std::int16_t fragment);
// Adds a bezier segment to the run, joined to its last point.
void appendSplineSegment(SplineRun& run, const CurveNode& segment);

// Walks the visible stretches of a curved contour, one run of joined
// segments per call: a hidden stretch ends a run, and the next call goes on
// after it.
class SplineRunCollector {
public:
    explicit SplineRunCollector(const ContourLine& line);
    // The next run; false (the run empty) when the contour is walked.
    bool collect(SplineRun& run);

private:
    // The part of the rest up to the node at t (the previous node at tp);
    // the rest becomes what follows it.
    void takePart(double t, double tp, CurveNode& part, bool& empty);

    const ContourLine& line_;
    int pieceIndex_ = 0;
    int node_ = 1;
    CurveNode rest_{};
    bool nothingLeft_ = false;  // a node at the piece's end took the rest whole
};
