#pragma once
// Contour recognition on the raster template: from a click on a drawn line
// the tracer floods the line's pixels generation by generation, keeps a
// skeleton of the flood, follows its two longest branches as the two halves
// of the line, stops at branchings for the user to choose a direction,
// bridges small gaps and closes rings.  The halves come back as world points.
#include <vector>

#include "platform/value_records.h"

// What traceTemplateContour found.
inline constexpr int kTraceNothing = 0;
inline constexpr int kTraceComplete = 1;
inline constexpr int kTraceBranching = 255;
// The candidate index that starts a trace, and the one that abandons it
// (every visited pixel written back).
inline constexpr int kTraceStart = -1;
inline constexpr int kTraceAbandon = -2;

// True when a trace may start or go on at the world point: the tracer does
// not wait for a direction, the point lies on the source bitmap, and a line
// pixel lies within reach of it.
bool isTemplateLinePixel(double x, double y);
// Takes the current document's template and makes the tracer's buffers.
void initTracer();
// Forgets the tracer's lists and nodes; the chosen branches become undecided.
void resetTracerState();
// Releases every buffer of the tracer.
void freeTracerBuffers();

// Traces from the world point `start`.  `candidate` is kTraceStart for a new
// trace (or, with continueTrace, to go on from the end of the current trace
// nearer to the point), kTraceAbandon to write every visited pixel back, or
// the index of the branch candidate the user chose after a branching.
// `run` receives the traced line as world points (every fifth pixel of each
// half and the ends; a closed line repeats its first point at the end),
// `candidates` the direction indicators of a branching.  kTraceComplete,
// kTraceBranching or kTraceNothing.
int traceTemplateContour(Point2D start, int candidate, std::vector<Point2D>& run,
                         std::vector<Point2D>& candidates, bool continueTrace);

// A pixel of the template's source bitmap.
struct TemplatePixel {
    int column = 0;
    int row = 0;
};
// The source pixel under a world point through the template's placement and
// turn; false outside the shown template.
bool templatePixelOfWorld(Point2D p, TemplatePixel& out);
// The world centre of the shown pixel that a source pixel turns to.
Point2D templatePixelToWorld(TemplatePixel p);
// The pixel a trace starts from near `p`: `p` itself when it is a line pixel
// with background within 5 pixels, else the first line pixel of the square
// rings around it (top row, bottom row, left column, right column); false
// when there is none.
bool findNearLinePixel(TemplatePixel p, TemplatePixel& out);
