/*
 * Turns the document's view into the numbers a render works with, then converts points between
 * world and pixel and shades faces with them. Everything goes through renderState.view:
 * preparation fills it, and the projection, light and facing functions only read it, so
 * prepareViewTransforms has to run before them. Projection and its inverse also look at
 * renderState.sink on each call, so a point must be projected and taken back under the same sink.
 */
#include "view3d/render_projection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "database/view_mapping.h"
#include "view3d/render_state.h"

namespace {

constexpr double kLightElevation = kQuarterPi;  // 45 degrees
// The light stands 75 degrees from the viewing direction, the viewer 81
// degrees from the site's x axis at azimuth 0 and 9 degrees above the tilt.
constexpr double kViewerAzimuthOffset = 81.0 - 90.0;
constexpr double kLightAzimuthOffset = 81.0 - 165.0;
constexpr double kViewerTiltOffset = 9.0;
constexpr double kFacingTolerance = 1e-8;

ViewTransforms& view() { return renderState.view; }

// A zero vector stays zero instead of being divided by its length, so the normal of a degenerate
// triangle later gives light factor 0.
Point3D normalised(double x, double y, double z) {
    double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) return {0.0, 0.0, 0.0};
    return {x / length, y / length, z / length};
}

// The document's view: its matrix, angles and the site origin; and the
// linear device mapping of the view plane without a sink, taken from the
// plan view's own device-to-world mapping (which is linear in each axis).
void readDocumentView() {
    ViewTransforms& v = view();
    if (const DocumentRecord* doc = currentDocument) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) v.viewMatrix[r * 3 + c] = doc->viewMatrix[r][c];
        v.tilt = doc->tilt;
        v.azimuth = doc->azimuth;
    }
    double minX = 0.0, minY = 0.0, maxX, maxY;
    if (!siteExtent(minX, minY, maxX, maxY)) minX = minY = 0.0;
    v.originX = minX;
    v.originY = minY;

    // Two probes fix a mapping that is linear per axis. With at0.x = 100 and at1.x = 100.5,
    // deviceXU is 2 and deviceX0 is -200, so u = 110 lands on pixel 20.
    Point2D at0 = deviceToWorld(0, 0);
    Point2D at1 = deviceToWorld(1, 1);
    double perPixelX = at1.x - at0.x;
    double perPixelY = at1.y - at0.y;
    // A zero or non-finite step would spoil the reciprocals below; the fallback for y is negative
    // because pixel rows grow downwards.
    if (perPixelX == 0.0 || !std::isfinite(perPixelX)) perPixelX = 1.0;
    if (perPixelY == 0.0 || !std::isfinite(perPixelY)) perPixelY = -1.0;
    v.deviceXU = 1.0 / perPixelX;
    v.deviceX0 = -at0.x * v.deviceXU;
    v.deviceYV = 1.0 / perPixelY;
    v.deviceY0 = -at0.y * v.deviceYV;
    v.outputFactor = deviceScale;
}

// The scene box with the block models' roofs.
void sceneBoxWithBlockModels(double box[6]) {
    // Only the top of the box can rise here; the plan extent stays as sceneExtent gave it. This
    // return comes before initSlopeFace, so there is nothing to free.
    if (!sceneShowOptions().blockModels) return;
    const int count = blockModelCount();
    SlopeFace face;
    initSlopeFace(&face);
    for (int n = 0; n < count; ++n) {
        const BlockModelItem* model = blockModelRecordAt(n);
        if (!model || model->header.state <= 0) continue;
        for (int i = 0; i + 1 < model->nodeCount; ++i) {
            if (!getBlockModelSlopeFace(model, face, i, 1)) continue;
            const Point3D* p = handleData<Point3D>(face.points);
            for (int k = 0; p && k < face.pointCount; ++k) box[5] = std::max(box[5], p[k].z);
        }
    }
    freeSlopeFace(&face);
}

double depthW(const double m[9], double dx, double dy, double z) { return -(m[6] * dx + m[7] * dy + m[8] * z); }

}  // namespace

// The order matters: the depth range needs the matrix and origin just read, and the light position
// needs the scene box that computeDepthRange stores.
void prepareViewTransforms() {
    readDocumentView();
    computeLightDirection();
    computeDepthRange();
    computeLightPosition();
    invertViewMatrix();
}

void computeLightDirection() {
    ViewTransforms& v = view();
    // Tilt 0 and azimuth 9 give t = 9 and a = 0 degrees, hence the direction (0, -0.988, 0.156).
    double t = (v.tilt + kViewerTiltOffset) * kDegToRad;
    double a = (v.azimuth + kViewerAzimuthOffset) * kDegToRad;
    v.viewerDirection = normalised(-std::cos(t) * std::sin(a), -std::cos(t) * std::cos(a), std::sin(t));
}

void computeDepthRange() {
    ViewTransforms& v = view();
    double box[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (sceneExtent(box)) sceneBoxWithBlockModels(box);
    std::copy(box, box + 6, v.sceneBox);

    // Per axis the corner coordinate that makes w smallest (nearest) and
    // largest; w = -(m6 dx + m7 dy + m8 z).
    const double* m = v.viewMatrix;
    double lowX = box[0] - v.originX, highX = box[3] - v.originX;
    double lowY = box[1] - v.originY, highY = box[4] - v.originY;
    double lowZ = box[2], highZ = box[5];
    // w is linear in each coordinate, so its extremes lie at box corners: a positive coefficient
    // makes w smallest at the high end, any other at the low end.
    double nearX = m[6] > 0.0 ? highX : lowX, farX = m[6] > 0.0 ? lowX : highX;
    double nearY = m[7] > 0.0 ? highY : lowY, farY = m[7] > 0.0 ? lowY : highY;
    double nearZ = m[8] > 0.0 ? highZ : lowZ, farZ = m[8] > 0.0 ? lowZ : highZ;
    double wNear = depthW(m, nearX, nearY, nearZ);
    double wFar = depthW(m, farX, farY, farZ);

    // The offset lies 1.2 scene depths in front of the nearest corner. For w from 0 to 100 it is
    // -120, and the scale becomes 2.1e9 / 220.
    v.depthOffset = wNear - 1.2 * (wFar - wNear);
    // Both are equal when the scene has no depth, as with an all-zero box; the fallback avoids
    // dividing by zero.
    if (v.depthOffset != wFar) {
        v.depthScale = kSceneDepthRange / (wFar - v.depthOffset);
    } else {
        v.depthOffset = 0.0;
        v.depthScale = 1e-10;
    }
    v.depthTolerance = 2.0 / v.depthScale;
}

void computeLightPosition() {
    ViewTransforms& v = view();
    const double* box = v.sceneBox;
    Point3D centre{(box[0] + box[3]) / 2.0, (box[1] + box[4]) / 2.0, (box[2] + box[5]) / 2.0};
    double dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
    // The light stands 2.5 box diagonals from the centre: a flat 30 by 40 box has diagonal 50, so
    // r = 125 and the light is about 88.4 above it.
    double r = 2.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
    double b = (v.azimuth + kLightAzimuthOffset) * kDegToRad;
    double c = std::cos(kLightElevation);
    v.lightPosition = {centre.x + r * (-c * std::sin(b)), centre.y + r * (-c * std::cos(b)),
                       centre.z + r * std::sin(kLightElevation)};
}

void invertViewMatrix() { invertMatrix3(view().viewMatrix, view().inverseView); }

// The input is copied first and out is written only at the end, so both may be the same array.
bool invertMatrix3(const double m[9], double out[9]) {
    // Gaussian elimination on [M | I] with partial pivoting.
    double a[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m[r * 3 + c];
            a[r][3 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        // Taking the largest entry as pivot keeps every factor f within -1 to 1, which limits
        // rounding errors.
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (a[pivot][col] == 0.0) return false;
        if (pivot != col) std::swap(a[pivot], a[col]);
        for (int r = col + 1; r < 3; ++r) {
            double f = a[r][col] / a[col][col];
            for (int c = col; c < 6; ++c) a[r][c] -= f * a[col][c];
        }
    }
    // Back substitution runs from the last row upwards, since each row uses the solved rows below
    // it.
    for (int col = 2; col >= 0; --col) {
        for (int c = 3; c < 6; ++c) {
            double s = a[col][c];
            for (int k = col + 1; k < 3; ++k) s -= a[col][k] * a[k][c];
            a[col][c] = s / a[col][col];
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r][3 + c];
    return true;
}

PixelPoint projectToPixel(const Point3D& p) {
    const ViewTransforms& v = view();
    const double* m = v.viewMatrix;
    // Only x and y are taken relative to the site origin; z stays absolute. The inverse adds the
    // origin back in the same way.
    double dx = p.x - v.originX, dy = p.y - v.originY;
    double u = m[0] * dx + m[1] * dy + m[2] * p.z;
    double w = m[3] * dx + m[4] * dy + m[5] * p.z;
    PixelPoint out;
    if (const RenderSink* sink = renderState.sink) {
        out.x = (u - sink->originX) * sink->scaleX;
        out.y = (sink->originY - w) * sink->scaleY;
    } else {
        out.x = (v.deviceX0 + u * v.deviceXU) * v.outputFactor;
        out.y = (v.deviceY0 + w * v.deviceYV) * v.outputFactor;
    }
    out.depth = (depthW(m, dx, dy, p.z) - v.depthOffset) * v.depthScale;
    return out;
}

Point3D unprojectPixel(double pixelX, double pixelY, std::int32_t depth) {
    const ViewTransforms& v = view();
    double u, w;
    if (const RenderSink* sink = renderState.sink) {
        u = pixelX / sink->scaleX + sink->originX;
        w = sink->originY - pixelY / sink->scaleY;
    } else {
        // The view's device-to-world mapping, which leaves the output factor
        // out.
        u = (pixelX - v.deviceX0) / v.deviceXU;
        w = (pixelY - v.deviceY0) / v.deviceYV;
    }
    // Undoes the depth scaling and the sign in depthW. With scale 2 and offset 5, a depth of 14
    // gives d = -12, the third row's product that the inverse matrix expects.
    double d = -(depth / v.depthScale + v.depthOffset);
    const double* i = v.inverseView;
    return {i[0] * u + i[1] * w + i[2] * d + v.originX, i[3] * u + i[4] * w + i[5] * d + v.originY,
            i[6] * u + i[7] * w + i[8] * d};
}

Point2D unprojectPixelXY(double pixelX, double pixelY, std::int32_t depth) {
    Point3D p = unprojectPixel(pixelX, pixelY, depth);
    return {p.x, p.y};
}

// Corners running counter-clockwise seen from above give a normal pointing up; collinear corners
// give the zero vector.
Point3D faceNormal(const Point3D& a, const Point3D& b, const Point3D& c) {
    double ux = c.x - b.x, uy = c.y - b.y, uz = c.z - b.z;
    double vx = a.x - b.x, vy = a.y - b.y, vz = a.z - b.z;
    return normalised(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

Point3D directionToLight(const Point3D& p) {
    const Point3D& l = view().lightPosition;
    return normalised(l.x - p.x, l.y - p.y, l.z - p.z);
}

double lightFactor(const Point3D& normal, const Point3D& toLight) {
    return std::fabs(normal.x * toLight.x + normal.y * toLight.y + normal.z * toLight.z);
}

void vertexLightFactors(const Point3D vertices[3], const Point3D& normal, double factors[3]) {
    for (int k = 0; k < 3; ++k) factors[k] = lightFactor(normal, directionToLight(vertices[k]));
}

// Tests the plan normal to the right of a to b, so swapping the ends flips the answer. From (0, 0)
// to (10, 0) with viewer direction (0, -0.988), the value is 9.88 and the wall faces the viewer. A
// wall without plan length never does.
bool wallFacesViewer(const Point3D& a, const Point3D& b) {
    const Point3D& d = view().viewerDirection;
    return (b.y - a.y) * d.x - (b.x - a.x) * d.y >= kFacingTolerance;
}
