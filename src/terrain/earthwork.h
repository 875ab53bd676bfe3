// The earthwork of the design: the designed surface minus the existing
// terrain, both as they stand now, over the feet of the features that change
// the ground.
//
// The designed surface is made of the features' own pieces: the pieces of
// the plateau table (plateaus, house plots, crossing and road plateaus) flat
// at their levels, the roads and paths as strips of planar triangles between
// their two sides, and around the plateaus and roads that make side slopes
// the terrain raised to their fill faces and cut down to their cut faces.
// The terrain is the surface's own height query (terrainHeightAt), so the
// figures depend neither on the height grid of the site boundary nor on its
// mesh lines.  Only what lies inside the site boundary counts.  With nothing
// designed there is nothing to integrate and every figure is exactly 0.
#pragma once

struct EarthworkFigures {
    double cut = 0.0;   // cubic metres of terrain above the designed surface
    double fill = 0.0;  // cubic metres of designed surface above the terrain
    // Positive: more fill than cut.
    double net() const { return fill - cut; }
};

// The figures of the current document; zeros without a document, a site
// boundary or a terrain surface.
EarthworkFigures computeEarthwork();

// Cut and fill of the linear function over a plan triangle of area `area`
// whose corners carry the values d0, d1, d2: fill the integral of max(0, d),
// cut that of max(0, -d), both exact.
EarthworkFigures triangleEarthwork(double area, double d0, double d1, double d2);
