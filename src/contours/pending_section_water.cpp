#include "contours/pending_section_water.h"

// Placeholder: no pond water is drawn, so there are no regions to seed.
std::vector<Point2D> addPondWater(SectionDiagram&, Point2D, Point2D, double, int) { return {}; }
