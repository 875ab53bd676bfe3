#pragma once
// Projection, light and depth of the shaded 3D renderer.
//
// Before the first band the renderer derives from the document's view what
// every pass shares: the mapping of a world point to a pixel and an integer
// depth (smaller is nearer), its inverse, the direction towards the viewer
// (wall culling) and the point light that shades every surface. All of it
// lives in the renderer state (renderState.view) and is set by
// prepareViewTransforms.
#include <cstdint>

#include "platform/value_records.h"

// Integer depths of the scene lie between about 1,145,454,545 (the nearest
// corner of the scene box) and 2,100,000,000 (the farthest).
inline constexpr double kSceneDepthRange = 2.1e9;
// Pixel depths are clamped to this.
inline constexpr std::int32_t kMaxPixelDepth = 2130000000;

struct ViewTransforms {
    Point3D viewerDirection;   // unit vector, for the wall facing test
    double depthOffset = 0.0;  // w maps to the integer depth (w - depthOffset) x depthScale
    double depthScale = 1e-10;
    double depthTolerance = 0.0;  // world depth of two integer depth units
    Point3D lightPosition;
    double inverseView[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Copied from the document when the transforms are prepared: its view
    // matrix (rows in order), tilt and azimuth in degrees, and the site
    // origin (the lower-left corner of the site extent).
    double viewMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double tilt = 0.0;
    double azimuth = 0.0;
    double originX = 0.0, originY = 0.0;
    // The view's world-to-device mapping of the projected plane without a
    // sink: pixel x = deviceX0 + u x deviceXU, pixel y = deviceY0 + v x
    // deviceYV, times outputFactor (the inverse mapping leaves it out).
    double deviceX0 = 0.0, deviceXU = 1.0;
    double deviceY0 = 0.0, deviceYV = -1.0;
    double outputFactor = 1.0;
    // The scene box the depth range and the light were taken from.
    double sceneBox[6] = {0, 0, 0, 0, 0, 0};
};

// A projected point: pixel column and row (not rounded) and depth.
struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};

// Reads the document's view and runs computeLightDirection,
// computeDepthRange, computeLightPosition and invertViewMatrix in this order.
void prepareViewTransforms();
void computeLightDirection();
void computeDepthRange();
void computeLightPosition();
void invertViewMatrix();

// Inverts a 3 x 3 matrix (rows in order) by Gaussian elimination with partial
// pivoting. False (out untouched) for a singular matrix.
bool invertMatrix3(const double m[9], double out[9]);

// World point to pixel and depth, through the renderer's sink when it has
// one, else through the current view's mapping.
PixelPoint projectToPixel(const Point3D& p);
// Pixel and integer depth back to the world point.
Point3D unprojectPixel(double pixelX, double pixelY, std::int32_t depth);
// The same without z.
Point2D unprojectPixelXY(double pixelX, double pixelY, std::int32_t depth);

// (c - b) x (a - b), normalised.
Point3D faceNormal(const Point3D& a, const Point3D& b, const Point3D& c);
// Unit vector from the point to the light.
Point3D directionToLight(const Point3D& p);
// The light factor d of a surface with this unit normal, lit from the
// direction `toLight`: the size of their dot product, so that a face turned
// away from the light is lit from its other side rather than left at the
// ramp's black end. It selects ramp entry trunc(300 d).
double lightFactor(const Point3D& normal, const Point3D& toLight);
// Per vertex the light factor of the normal at the direction to the light.
void vertexLightFactors(const Point3D vertices[3], const Point3D& normal, double factors[3]);
// Whether the wall over the edge from a to b faces the viewer (a facing
// value of at least 1e-8).
bool wallFacesViewer(const Point3D& a, const Point3D& b);
