#pragma once
// The plan view's services that text layout, the text item and the windows
// helpers read: the current drawing device, the view and print scales, the
// truncating world-to-device transform, palette colours and the plan paper
// colour. Defined by the view transforms (view_transform.cpp) and the drawing
// primitives (drawing_primitives.cpp); this header gathers them for callers
// outside the plan view that need no more of it.
#include "desktop/types.h"

// The program-wide device context on which text is measured and drawn: the
// current draw target. Null while no target is selected.
extern desktop::HDC currentDrawingDC;

// The plan view's scale of the current document (device units per metre) and
// the screen factor by which fonts are multiplied on screen.
struct PlanViewScale {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double screenFactor = 1.0;
};

// The current view's scale times its zoom, and the device scale factor;
// scale 1 without a document.
PlanViewScale planViewScale();

// The scales of the page being printed and its printer resolution in dots
// per inch.
struct PrintLayoutScale {
    double scaleX = 1.0;
    double scaleY = 1.0;
    int printerDpi = 0;
};

// While a page is being printed: fills out and returns true; otherwise false
// (out untouched).
bool activePrintLayoutScale(PrintLayoutScale* out);

// The device point of a world point under the current view or print mapping,
// truncated toward zero.
desktop::Point worldToDeviceTrunc(double x, double y);

// The palette colour (PALETTERGB) of a program colour index (modulo 256).
desktop::Color paletteColor(int index);

// The palette index of the current document's plan paper colour (0 without
// a document).
int planPaperColourIndex();
// The palette index of the current document's 3D views' paper colour (0
// without a document).
int view3DPaperColourIndex();
