// The feature passes of the shaded 3D renderer: they put the site features
// into the band's fragment buffer.
//
// Order within a band: renderFeatureVolumes (the opaque tops and walls of
// plateaus, house plots, roads and paths, then as layered volumes the site
// boundary prism, the cut volumes above features without side slopes and
// the slope volumes of features with side slopes, then the exit marking);
// after the terrain cells renderSlopeSurfaces; after the pixel resolve
// renderBlockModels.
//
// Every pass walks the current document's feature tables, skips deleted
// items (state <= 0) and the kinds the 3D view settings hide, adds scene
// features and rasterises triangles. The int passes poll the cancel key
// between steps and return the poll's value (0 cancel, 28-31 an arrow key)
// when it is not 1; they return 1 when done.
//
// Feature references: a face n of feature f (a wall, a slope face) is
// rasterised as f + n x kFaceNumberUnit; tops use n = 0. Slope features
// (kind 19721101) are numbered by a per-band slope counter s, their
// faces k by the item index s + (k + 1) x kFaceNumberUnit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"

// The unit of the face number in a feature reference and in the item index
// of a slope face (the face number lives in the high 12 bits).
inline constexpr int32_t kFaceNumberUnit = 1048576;

// The feature volume stage: renderFeatureTops, renderBoundaryVolume,
// renderCutVolumes, renderSlopeVolumes, then markVolumeExits; stops at the
// first result that is not 1. Resets the slope counter.
int renderFeatureVolumes();

// The opaque tops and walls: plateau-table outlines (when house plots are
// shown) or plateaus, then roads and paths when shown; sets firstOwnFeature.
int renderFeatureTops();

// The site boundary prism from the base of the scene to just above its top,
// the stencil that opens pixels for the later volumes. 0 when the document
// has no boundary nodes.
int renderBoundaryVolume();

// The volumes above the tops of features without side slopes, up to a lid
// above the scene: the terrain inside them is cut away.
int renderCutVolumes();

// The volumes of the side-1 slope faces of plateaus and roads with side
// slopes.
int renderSlopeVolumes();

// After the terrain: the visible side-0 slope surfaces of plateaus and roads
// with side slopes, numbered on from the volume pass.
int renderSlopeSurfaces();

// The block models (only when the 3D view shows them): walls facing the
// viewer and roofs.
void renderBlockModels();

// Draws the top of feature f (its points) and the walls of its edges that
// face the viewer, from the edge down to the base of the scene.
int drawFeatureTopAndWalls(int feature);

// Cuts the hole of a nested plateau-table record into its parent's top and
// draws the walls from the parent level down to the base along the child's
// base-outline edges whose linked outline lies at or below that level.
// childRecord is the plateau-table record of the child.
void cutChildOutline(int parentFeature, int childFeature, double parentLevel, int childRecord);

// Local helpers, exposed for their tests.

// Removes every point equal to the one before it (within 1e-8 on x, y and
// z), comparing on with the point that moved into its place; then sets the
// last point equal to the first. Returns the new count.
int removeDuplicatePoints(Point3D* points, int count);

// The side points of path `pathIndex` cut so that no pair of opposite side
// segments is longer than half the larger side of a terrain grid cell (no
// cutting without a grid); every point gets the path's elevation. The result
// holds both sides and the closing point (2 m + 1 points). Empty when the
// path has fewer than 3 points.
void densifyPathSides(int pathIndex, std::vector<Point3D>& out);
