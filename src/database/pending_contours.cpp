#include "database/pending_contours.h"

// Placeholder: no break marks are kept yet.
void clearContourBreakMarks(ContourLine*) {}

// Placeholder: no break marks are kept yet.
void clearContourFeatureBreaks(ContourLine*) {}

// Placeholder: nothing is broken.
void breakContourAtFeature(ContourLine*, const ItemHeader*, int) {}

// Placeholder: nothing is broken.
void breakContourAtFeatures(ContourLine*) {}

// Placeholder: nothing is drawn.
void drawContourLine(const ContourLine*, int, const ContourLine*) {}

// Placeholder: no contour is deleted.
void deleteContours(bool, bool) {}

// Placeholder: no outline.
Handle featureOutline(const ItemHeader*, int& pointCount) {
    pointCount = 0;
    return nullptr;
}
