// The part of a section line that lies inside a closed plan polygon, with the
// elevation of the polygon's surface along it, as a StationProfile; and the
// readers that collect a feature outline or a slope face into such a polygon.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/station_profile.h"
#include "records/feature_records.h"
#include "platform/value_records.h"

// A closed polygon: the last point repeats the first.
using PlanPolygon = std::vector<Point3D>;

// The per-kind node readers of the feature tables: node j of feature N.
using FeatureNodeReader = void (*)(int N, Point3D& out, int j);

// Profile over [0, plan length of start-end] whose segments (insideSite,
// index 0) cover exactly the parts of start-end inside or on the polygon.
StationProfile profileFromPolygon(Point2D start, Point2D end, const PlanPolygon& polygon);

// Elevation at the point of the plane through the polygon's first point with
// the polygon's Newell normal.  A polygon whose plan is degenerate (vertical
// or a line) has no plane; its first point's elevation is used.
double planeHeightAt(const PlanPolygon& polygon, Point2D point);

// The closed triangle of the three vertices nearest to the point (distances
// within the tolerance of a kept one never enter), or a copy of the whole
// polygon when fewer than three distinct distances were found.
PlanPolygon nearestTriangle(const PlanPolygon& polygon, Point2D point);

// Nodes 0..count-1 of the feature read with the reader.
PlanPolygon polygonFromNodes(int featureIndex, int nodeCount, FeatureNodeReader reader);

// The slope face's points.
PlanPolygon polygonFromSlopeFace(const SlopeFace& face);
