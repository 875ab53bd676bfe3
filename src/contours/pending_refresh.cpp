#include "contours/pending_refresh.h"

// Placeholder: there is no pond object yet.
void setPondsInteractive(bool) {}

// Placeholder: no ponds are shown.
bool pondsShown() { return false; }

// Placeholder: no ponds to compute.
void resetAndUpdatePonds() {}

// Placeholder: nothing to compute, nothing failed.
bool recomputePonds() { return true; }

// Placeholder: no sections yet.
void recalculateAllSections() {}

// Placeholder: no sections yet.
void recalculateSectionsByState(int, int) {}

// Placeholder: no contours computed; done.
int drawContours() { return 1; }

// Placeholder: no levels found, not cancelled.
bool findContoursOrPonds(int& status, int) {
    status = 1;
    return false;
}

// Placeholder: no contours found.
bool runContourOrPondFinder(int) { return false; }

// Placeholder: no crossing found.
bool breakContoursAtItems(const ContourLine*, Handle, int) { return false; }

// Placeholder: no pond result yet.
void shiftPondElevations(double) {}

// Placeholder: no elevation list yet.
void shiftContourFinderLevels(double) {}
