#include "contours/pending_labels.h"

// Placeholder: no label levels.
void countLabelLevels(double& interval, double& first) {
    interval = 0.0;
    first = 0.0;
}

// Placeholder: no level is labelled.
bool isIndexContour(double) { return false; }

// Placeholder: no label is placed.
void placeContourLabels(ContourLine*, double, double) {}
