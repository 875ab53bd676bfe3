#pragma once

#include <vector>

#include "geometry/records.h"

// Placeholders for the raster template's services that moving the whole
// drawing and File > Open Template call before the import code provides the
// raster template.  Each does nothing and gives the neutral result; the
// import code replaces them.

// Moves the two corner points of the document's raster template, when it
// has one, by (dx, dy).  Placeholder: does nothing.
void shiftRasterTemplate(double dx, double dy);

// Status of a template load: 1 (or 4 and above) loaded, 0 an unknown TIFF
// format, 2 nothing loaded and nothing to tell, 3 out of memory.
constexpr int kTemplateNothingLoaded = 2;

// Placeholder for openTemplate: loads the TIFF image at path as the current
// document's raster template.  Loads nothing and returns 2.
int openTemplate(const char* path);

// The raster template commands of the View menu before the import code
// provides them. Each placeholder beeps once (the command is not available
// yet) and does nothing else.

// Placeholder for rotateTemplate(direction): turns the template a quarter
// turn left (-1) or right (1); true when it turned. Beeps; returns false.
bool rotateTemplate(int direction);
// Placeholder for compressTemplate: packs the template bitmap into the
// document's template data. Beeps; packs nothing.
void compressTemplate();
// Placeholder for expandTemplate: unpacks the document's template data into
// the template bitmap. Beeps; restores nothing.
void expandTemplate();

// The contour tracer of the raster template, which the autocontour tool
// drives, before the import code provides it.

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
