#pragma once

#include <vector>

#include "geometry/records.h"

// Placeholders for the raster template's contour tracer, which the
// autocontour tool calls before the import code provides it.  Each does
// nothing and gives the neutral result; the tracer replaces them.

// Placeholder for isTemplateLinePixel: true when (x, y) falls on an
// unvisited line pixel inside the raster template. No template pixels are
// read yet: gives false.
bool isTemplateLinePixel(double x, double y);
// Placeholders for initTracer, resetTracerState and freeTracerBuffers:
// start the tracer on the template, clear its state, free its buffers. They
// do nothing.
void initTracer();
void resetTracerState();
void freeTracerBuffers();

// What traceTemplateContour found.
constexpr int kTraceNothing = 0;
constexpr int kTraceComplete = 1;
constexpr int kTraceBranching = 255;
// The candidate index that starts a trace, and the one that abandons it.
constexpr int kTraceStart = -1;
constexpr int kTraceAbandon = -2;

// Placeholder for traceTemplateContour: follows the template's line pixels
// from the start point (candidate kTraceStart) or in the direction of branch
// candidate `candidate`, appending the traced points to `run` (the tracer's
// point list) and, at a branching, the candidates' positions to
// `candidates`; with continueTrace the trace goes on from where it stood.
// kTraceComplete, kTraceBranching or kTraceNothing. Traces nothing: gives
// kTraceNothing with both lists unchanged.
int traceTemplateContour(Point2D start, int candidate, std::vector<Point2D>& run,
                         std::vector<Point2D>& candidates, bool continueTrace);
