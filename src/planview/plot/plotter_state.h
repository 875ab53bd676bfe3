#pragma once
// The state of the one plot that runs at a time, shared by the plotter
// front end, the language drivers and the destinations. Coordinates reach
// the drivers as device millimetres on the paper; the drivers turn them into
// whole plotter units (PostScript: points) and leave their command text in
// the command buffer, which the front end hands to the destination.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "planview/plot/plot_settings.h"

// A point in whole plotter units.
struct PlotUnitPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PlotUnitPoint&, const PlotUnitPoint&) = default;
};
inline constexpr PlotUnitPoint kNoPlotPoint{-32768, -32768};

// The pen attributes a primitive carries.
struct PlotPen {
    int layer = -1;
    int pen = -1;  // logical pen 1..99
    int style = 0;
    double width = 0.0;
};

// One line of a text in device coordinates: reference point in mm,
// character sizes in mm, angles in degrees.
struct PlotTextLine {
    double x = 0.0;
    double y = 0.0;
    double charWidth = 0.0;
    double charHeight = 0.0;
    double angle = 0.0;
    double slant = 0.0;
    std::string chars;
};

// One cubic node: x(u) = x0 + u (cx + u (ex + u gx)), likewise y, u in 0..1;
// chord is the straight distance of its end points.
struct PlotCurveNode {
    double x0 = 0.0, y0 = 0.0, cx = 0.0, cy = 0.0, ex = 0.0, ey = 0.0, gx = 0.0, gy = 0.0, chord = 0.0;
};

// Where the command text goes: a port, a file or the open file of an export.
class PlotSink {
public:
    virtual ~PlotSink() = default;
    // Writes the bytes; 0, or the error that stopped the write.
    virtual int write(const char* data, std::size_t size) = 0;
    // Finishes the output; 0, or the error of its last step.
    virtual int close() = 0;
};

class PlotPreview;

struct PlotterState {
    PlotSettings settings;
    PlotLanguage language = PlotLanguage::Hpgl2;
    double f = 1.0;             // scale factor: paper mm = world / f
    double ox = 0.0, oy = 0.0;  // drawing origin, world
    double dx = 0.0, dy = 0.0;  // paper offsets, mm
    int u = 40;                 // plotter units per mm
    double sx = 0.0, sy = 0.0;  // HP-GL origin shift, mm
    PlotUnitPoint lastPoint = kNoPlotPoint;
    bool penDownNeeded = true;
    int pen = -1;
    double width = -1.0;
    int style = -1;
    std::string commandBuffer;
    int writeStatus = 0;
    bool cancelled = false;
    std::string title;  // the document's name (PostScript header)

    std::unique_ptr<PlotSink> sink;
    bool newlineAfterCommand = true;  // files (and PostScript on a port): one line per command
    PlotPreview* preview = nullptr;
};

PlotterState& plotterState();

// Writes the command buffer to the destination (nothing for an empty buffer
// or after a failed write) and records the outcome in writeStatus.
void plotterWriteBuffer();

// Device value v in whole plotter units: trunc(v + 0.5) toward zero, held
// inside the 32-bit range.
std::int32_t plotUnits(double v);
// trunc(v) toward zero, held inside the 32-bit range.
std::int32_t plotWhole(double v);
