#include "view3d/pending_site_model.h"

// Placeholder: no site model yet, nothing is computed.
int computeEarthBalance(int, double*) { return 0; }

// Placeholder: the points are not regrouped.
void sortPointsIntoBlocks(const BoundaryItem*) {}

// Placeholder: no feature index, nothing is entered.
void addFeatureToCells(int, std::int32_t, void*, double, double) {}
