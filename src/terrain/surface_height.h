#pragma once
// The height of the terrain surface at a point, as the drawing database asks
// for it (the clean-up of stray generated points). The surface answers
// through the source installed here; with none installed there is no
// surface, and every query says so.

class SurfaceHeightSource {
public:
    virtual ~SurfaceHeightSource() = default;
    // Height of the surface at (x, y); false where the surface has none.
    virtual bool heightAt(double x, double y, double& height) = 0;
};

// Installs the source the queries ask (null: no surface); returns the one it
// replaces.
SurfaceHeightSource* setSurfaceHeightSource(SurfaceHeightSource* source);

// Height of the terrain surface at (x, y); false when there is no surface or
// it has none there (height untouched).
bool terrainHeightAt(double x, double y, double& height);
