// The drawing of one terrain section: the designed site along the section
// line (terrain, house plots, plateaus, roads, paths and side slopes),
// assembled on station profiles, drawn into a section diagram, lifted onto
// its base line, moved into the section record and labelled at both ends.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/section_diagram.h"
#include "contours/station_profile.h"
#include "records/item_records.h"
#include "platform/value_records.h"

// Flag of a section record's property block: the drawing was computed while
// ponds were shown.
inline constexpr std::uint32_t kPondWaterShown = 0x10000;

// The terrain surface sampled along the section line: a spline in profile
// coordinates (x the distance, y the elevation) with one node per sample
// step from the distance `start` on, and the document's elevation range that
// the vertical probes span.
struct SectionTerrain {
    VertexListItem curve{};
    double start = 0.0;
    double step = 1.0;
    double zMin = 0.0;
    double zMax = 0.0;
};

// Computes the section of the line p1-p2 (plan only) into the record, whose
// scale, distortion, pen, layer and property block are used and whose member
// lists must be empty.  Sets the record's anchor point and its pond-water
// flag and returns the seed points of the water regions (drawing
// coordinates), empty when there is no pond water.  Without a site boundary,
// for a line of zero length and for a boundary whose height grid has no
// columns the drawing is the base line and the two labels only.
std::vector<Point2D> SectionProfile(Point3D p1, Point3D p2, std::int32_t labelRepeat, char labelLetter,
                                    Point3D anchor, SectionDrawingItem& S);

// Distances where the terrain curve crosses a segment of the profile.
std::vector<double> terrainCrossings(const SectionTerrain& terrain, const StationProfile& profile);

// The terrain curve's elevation at distance t.
double terrainHeightOnProfile(const SectionTerrain& terrain, double t);

// Adds the terrain curve between t0 and t1 to the diagram as one curve.
void drawTerrainPiece(SectionDiagram& diagram, const SectionTerrain& terrain, double t0, double t1,
                      std::int32_t lineStyle);
