#pragma once
// Placeholders for the section computation and for the section path of the
// fill boundary graph, which the section recalculation, placement and
// recomputation call before they are built.  Each does nothing and gives the
// neutral result stated with it; the code that builds them replaces them.

#include <cstdint>
#include <vector>

#include "database/item_records.h"
#include "geometry/hatch_geometry.h"
#include "geometry/records.h"

// Placeholder for SectionProfile: would compute the drawing of the section
// line p1-p2 into the record's member lists, anchored at the anchor, and
// return the seed points of its water regions.  Does nothing; no seeds.
std::vector<Point2D> SectionProfile(Point3D p1, Point3D p2, std::int32_t labelRepeat, char labelLetter,
                                    Point3D anchor, SectionDrawingItem& section);

// Placeholder for fillSectionArea: would add the lines and curves of
// section drawing `sectionIndex` to the graph.  Does nothing (an empty graph
// bounds no fill).
void fillSectionArea(FillGraph graph, int sectionIndex);
