// Drawing a dimension: witness lines, the dimension line, leader or arcs,
// markers and text, on the output the program-wide output target names:
// the plan view on screen (1; draw, erase or XOR highlight), the plotting
// pass (4), or the export of a drawing (5), where each piece becomes a line,
// arc or text item handed to the installed export sink.
#pragma once

#include <functional>

#include "records/item_records.h"
#include "database/text_records.h"
#include "platform/value_records.h"

// Drawing modes of the pieces.
inline constexpr int kDimensionErase = 0;
inline constexpr int kDimensionDraw = 1;
inline constexpr int kDimensionHighlight = 2;

// Receives the pieces of dimensions while a drawing is exported: a line
// (kind 2), an arc (kind 5) or a text item (kind 6), valid for the call only.
class DimensionExportSink {
public:
    virtual ~DimensionExportSink() = default;
    virtual void exportItem(ItemKind kind, const ItemHeader& item) = 0;
};
// Installs the sink the export pieces go to (not owned); null drops them.
// Returns the sink installed before.
DimensionExportSink* setDimensionExportSink(DimensionExportSink* sink);

// The whole dimension. Highlighting sets the not-xor raster operation and
// leaves it set.
void drawDimension(const DimensionRecord* record, int mode);
// The same pieces in the same order, each drawn only when `take` accepts the
// colour it is drawn in (the text's, lineColour, witnessColour or
// markerColour); the plotting pass draws the pieces of one pen at a time.
void drawDimensionPieces(const DimensionRecord& record, int mode, const std::function<bool(int colour)>& take);

// The pieces, which the plotting pass also calls one by one.
void drawDimensionText(const DimensionRecord& d, int mode);
void drawDimensionGeometry(const DimensionRecord& d, int mode);
void drawWitnessLines(const DimensionRecord& d, int mode);
// A marker at the tip, pointing away from the from-point.
void drawDimensionArrow(const DimensionRecord& d, int mode, double tipX, double tipY, double fromX,
                        double fromY);
// One straight piece: with the current pen on screen and plotter, a line
// item of the colour when exporting.
void drawDimensionSegment(const DimensionRecord& d, Point2D a, Point2D b, int colour);
// The arc of the dimension's circle from `from` counter-clockwise to `to`
// (degrees; `to` is raised by whole turns until it is not below `from`).
void drawDimensionArc(const DimensionRecord& d, double from, double to);
void drawLinearDimensionLine(const DimensionRecord& d, int mode);
void drawRadiusLeader(const DimensionRecord& d, int mode);
void drawAngularDimensionArcs(const DimensionRecord& d, int mode);
// Whether the angle is not farther from the sweep's end than from its start.
bool isNearerSweepEnd(double angle, double start, double end);
