#include "planview/pending_units.h"

// Placeholder: no drawing device until the plan view exists.
desktop::HDC currentDrawingDC = nullptr;

// Placeholder: scale 1 and screen factor 1.
PlanViewScale planViewScale() {
    return PlanViewScale{};
}

// Placeholder: nothing is being printed.
bool activePrintLayoutScale(PrintLayoutScale*) {
    return false;
}

// Placeholder: no view mapping yet.
desktop::Point worldToDeviceTrunc(double, double) {
    return desktop::Point{0, 0};
}

// Placeholder: no palette yet.
desktop::Color paletteColor(int) {
    return 0;
}

// Placeholder: no document paper colour yet.
int planPaperColourIndex() {
    return 0;
}
