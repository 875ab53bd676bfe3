// The water of the ponds a section line crosses, drawn into the section
// diagram: every run of samples along the line that lies in one pond becomes
// one or more regions between its water level and the terrain already drawn.
// Each region gets hidden water lines (the surface and, where the terrain
// does not close it, vertical walls) and one seed point inside, from which
// the caller makes the region's fill.
#pragma once

#include <functional>
#include <vector>

#include "contours/section_diagram.h"
#include "platform/value_records.h"

// The level a plan point lies under: the pond's water level, or
// kNoPondLevel outside every pond.
inline constexpr double kNoPondLevel = -1e101;
using PondLevelQuery = std::function<double(Point2D)>;

// Walks the line start-end in 4 sampleCount steps (sampleCount below 1 is
// taken as 1) and adds the water of every pond run whose level is above the
// lowest elevation; the seed points, in drawing coordinates.  Asks the
// document's pond results.  With a span (distances from the start; the rest
// of the line lies outside every pond) only the span is walked.
std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount);
std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, double spanFrom, double spanTo);
// The same with the pond levels given by the query.
std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, const PondLevelQuery& levelAt);
std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, const PondLevelQuery& levelAt, double spanFrom,
                                  double spanTo);

// Finds the water regions of level w between the drawing x values from and
// to (limit: the drawing x of the line's end; the flags tell that the run
// begins at the line's start or ends at its end) and adds their lines and
// seeds, recursing into the rest of the range past a closed region.
void traceWaterRegion(SectionDiagram& diagram, std::vector<Point2D>& seeds, double from, double to, double w,
                      double limit, bool atStart, bool atEnd);
