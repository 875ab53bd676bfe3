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
