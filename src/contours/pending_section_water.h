// Placeholder for the pond water of a section drawing, which the section
// computation calls before the pond water of sections is built.  It does
// nothing and gives the neutral result; the pond water code replaces it.
#pragma once

#include <vector>

#include "contours/section_diagram.h"
#include "geometry/records.h"

// Adds the water regions of the ponds the line start-end crosses to the
// diagram and returns one seed point (drawing coordinates) per region;
// sampleCount is the number of terrain samples along the line.
// Placeholder: adds nothing and returns no seeds.
std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount);
