#pragma once
// Placeholders for services of the plan view that text layout and the text
// item call before the plan view exists. Each one does nothing and gives the
// neutral result (no drawing device, scale 1, not printing); the code that
// builds the plan view replaces them.
#include "desktop/types.h"

// Placeholder for currentDrawingDC: the program-wide device context on which
// text is measured and drawn. Null until the plan view sets it.
extern desktop::HDC currentDrawingDC;

// The plan view's scale of the current document (device units per metre) and
// the screen factor by which fonts are multiplied on screen.
struct PlanViewScale {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double screenFactor = 1.0;
};

// Placeholder for planViewScale: returns PlanViewScale{} (scale 1, factor 1).
PlanViewScale planViewScale();

// The scales of the active print layout (PageLayout) and its printer
// resolution in dots per inch.
struct PrintLayoutScale {
    double scaleX = 1.0;
    double scaleY = 1.0;
    int printerDpi = 0;
};

// Placeholder for the active print layout (currentPageLayout): false (out
// untouched) while not printing, which is always the case for now.
bool activePrintLayoutScale(PrintLayoutScale* out);

// Placeholder for worldToDeviceTrunc: the device point of a world point under
// the current view or print mapping. Returns (0, 0).
desktop::Point worldToDeviceTrunc(double x, double y);

// Placeholder for paletteColor: the palette colour of a program colour index.
// Returns black (0).
desktop::Color paletteColor(int index);

// Placeholder for the document's plan paper colour (the palette index the
// plan view is filled with). Returns 0.
int planPaperColourIndex();
