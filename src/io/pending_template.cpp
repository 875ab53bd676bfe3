#include "io/pending_template.h"

#include "platform/alerts.h"

// Placeholder: the raster template stays where it is.
void shiftRasterTemplate(double, double) {}

// Placeholder: there is no TIFF reader yet; nothing is loaded.
int openTemplate(const char*) { return kTemplateNothingLoaded; }

// Placeholders: the template is neither turned nor packed; the beep says so.
bool rotateTemplate(int) {
    beepTimes(1);
    return false;
}
void compressTemplate() { beepTimes(1); }
void expandTemplate() { beepTimes(1); }

// Placeholders: the tracer reads no template pixels yet, so nothing is a
// line pixel and nothing is traced.
bool isTemplateLinePixel(double, double) { return false; }
void initTracer() {}
void resetTracerState() {}
void freeTracerBuffers() {}
int traceTemplateContour(Point2D, int, std::vector<Point2D>&, std::vector<Point2D>&, bool) {
    return kTraceNothing;
}
