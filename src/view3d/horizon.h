#pragma once
// Hidden-line removal of the rotation preview by a floating horizon.
//
// Lines are drawn from the front of the site to the back. For every pixel
// column two horizons hold the smallest and the largest device y drawn so far
// (device y grows downwards): a new line shows where it rises above the upper
// horizon (y <= upper) or sinks below the lower one (y >= lower), and what it
// draws there moves that horizon. The horizons belong to one preview at a
// time; the preview (rotation_preview.h) creates and releases them, the
// drawing here only reads and moves them.
//
// After the projection every computation is on integer device coordinates,
// except where a crossing with a horizon is computed.
#include <cstdint>
#include <vector>

#include "desktop/types.h"
#include "platform/value_records.h"

// The horizons of the running preview.
struct PreviewHorizon {
    // Number of pixel columns; W below.
    std::int32_t columnCount = 0;
    // One entry per column and a few spare ones past the last, so that a
    // walk that includes the column after the segment's last never reads
    // outside them.
    std::vector<std::int32_t> upperHorizon;
    std::vector<std::int32_t> lowerHorizon;
    // The running column of the horizons' start-up along the site's front.
    std::int32_t nextColumn = 0;
};
extern PreviewHorizon previewHorizon;

// A 3D point projected into the view and mapped to its device pixel.
desktop::Point projectToDevice(const Point3D& p);

// Allocates columnCount + 10 zero entries for both horizons; the running
// column starts at 0.
void createHorizons(std::int32_t columnCount);
// Frees both horizons; columnCount 0.
void releaseHorizons();

// Draws one device segment from `from` to `to` on the current drawing target
// with the current pen (the last pixel is not set). Segments that join end to
// start are gathered into one polyline, which flushDeviceSegments hands to the
// target: call it before the pen or the target changes.
void drawDeviceSegment(desktop::Point from, desktop::Point to);
void flushDeviceSegments();
// Where drawDeviceSegment sends its segments; null (the default) draws on the
// current drawing target. A test installs its own to record the segments.
using DeviceSegmentSink = void (*)(desktop::Point from, desktop::Point to);
extern DeviceSegmentSink deviceSegmentSink;

// Draws the visible parts of the 3D segment p-q and moves the horizons. The
// flags tune the column walk where pieces of one outline meet: shiftCrossing
// moves the horizon segment of a crossing search 0.9 columns right,
// includeLastColumn walks the column of the segment's right end as well,
// skipFirstColumn leaves the column of its left end alone.
void drawHiddenLine3D(const Point3D& p, const Point3D& q, bool shiftCrossing, bool includeLastColumn,
                      bool skipFirstColumn);
// The same for a segment already in device pixels.
void drawHiddenDeviceLine(desktop::Point p, desktop::Point q, bool shiftCrossing, bool includeLastColumn,
                          bool skipFirstColumn);

// The crossing of the drawn segment (X0, Y0)-(X1, Y1) with the horizon
// segment from column xa at height ya to column xb at height yb, rounded to
// the nearest pixel. With `shift` the horizon segment starts 0.9 columns
// later. Parallel lines, or a crossing outside either segment, give the
// fallback: the drawn segment's start with fallbackToStart, else its end.
desktop::Point horizonCrossing(double xa, double ya, double xb, double yb, std::int32_t X0, std::int32_t Y0,
                               std::int32_t X1, std::int32_t Y1, bool shift, bool fallbackToStart);
