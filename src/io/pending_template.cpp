#include "io/pending_template.h"

// Placeholders: the tracer reads no template pixels yet, so nothing is a
// line pixel and nothing is traced.
bool isTemplateLinePixel(double, double) { return false; }
void initTracer() {}
void resetTracerState() {}
void freeTracerBuffers() {}
int traceTemplateContour(Point2D, int, std::vector<Point2D>&, std::vector<Point2D>&, bool) {
    return kTraceNothing;
}
