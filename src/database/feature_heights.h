// Heights that plateaus, roads and their slope faces give the designed
// surface at a point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/feature_records.h"

// What heightFromFeaturesAt found; every pointer output of the query may be null.
struct FeatureHeightHit {
    int where = 0;  // 2 inside an outline, 1 on a slope face, 0 nothing
    int kind = 0;   // 25 plateau, 22 road
    std::int32_t itemId = 0;
    int face = -1;
    int side = -1;
};

// The plan boxes of the plateaus and of the roads (by index), each with the
// slope faces of both sides: a point outside a feature's box, by a margin
// far wider than the point-in-polygon tolerance, is neither in its outline
// nor on one of its faces.  They hold while the features do not change.
struct FeatureHeightBoxes {
    struct Box {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        void add(double x, double y);
        // False only when the point certainly lies outside (NaN stays in).
        bool mayHold(double x, double y) const;
    };
    std::vector<Box> plateaus, roads;
};
// The boxes of the current plateaus and roads.
FeatureHeightBoxes featureHeightBoxes();

// Height at (x, y) starting from z: plateaus (in the plan view or when the
// document includes them in the 3D model), then roads (likewise), side 0 then
// side 1, stopping at the first outline containing the point.  An outline hit
// gives the plateau level or the road height with the normal (0, 0, 1) (roads:
// the normal of their first three nodes); a face of side 0 raises the running
// height to its plane, a face of side 1 lowers it (a face exactly at the
// running height is taken).  With onlySloped only features that make slopes
// count; with outlineOnly a point strictly inside an outline is not a hit.
// Faces whose plane has c = 0 give no height.  Given the boxes of the
// features as they stand, the query passes over those whose box misses the
// point, with the same result.
double heightFromFeaturesAt(double x, double y, double z, int* outWhere, int* outKind, std::int32_t* outId,
                            int* outFace, int* outSide, bool onlySloped, bool outlineOnly, Point3D* outNormal,
                            const FeatureHeightBoxes* boxes = nullptr);

// Height at (x, y) starting from z with the side slopes alone: the faces of
// the plateaus and roads that heightFromFeaturesAt counts, in its order,
// but no outline ends the search.  On a feature's outline this is the
// height of the terrain around it there: the feature's own height where its
// slopes start at the outline, z where it makes none.  The boxes as for
// heightFromFeaturesAt.
double sideSlopeHeightAt(double x, double y, double z, const FeatureHeightBoxes* boxes = nullptr);

// Plane height of slope face f at (x, y); false for a face without a usable
// plane.
inline bool faceHeight(const SlopeFace& f, double x, double y, double& z) {
    if (!(std::fabs(f.c) > 0.0)) return false;
    z = -(f.a * x + f.b * y + f.d) / f.c;
    return std::isfinite(z);
}

// Whether the plane height zf of a slope face of the side replaces the
// running height z, as the side-slope height applies its faces: side 0
// raises z, side 1 lowers it (a face exactly at z is taken).
inline bool faceTakesHeight(int side, double z, double zf) { return side == 0 ? z < zf : !(z < zf); }

// The plane of slope face f over the plan box: its lowest and highest height
// there (a plane's extremes over a box lie at its corners); false for a face
// without a usable plane.
inline bool facePlaneRange(const SlopeFace& f, double x0, double y0, double x1, double y1, double& lo,
                           double& hi) {
    lo = 1e300, hi = -1e300;
    for (const double x : {x0, x1})
        for (const double y : {y0, y1}) {
            double z;
            if (!faceHeight(f, x, y, z)) return false;
            lo = std::min(lo, z), hi = std::max(hi, z);
        }
    return true;
}

// The active slope faces that sideSlopeHeightAt applies, in its order, with
// the side each belongs to (0 raises, 1 lowers), of the features whose box
// (as featureHeightBoxes gives it) meets the plan box (x0, y0)-(x1, y1).
void forEachSideSlopeFace(double x0, double y0, double x1, double y1, const FeatureHeightBoxes* boxes,
                          const std::function<void(const SlopeFace&, int)>& visit);

// Replaces the point's z by the designed height of the sources the document
// enables (the switches of its 3D site model for roads, paths and plateaus:
// the roads with the crossing and road plateaus, the path plateaus, the
// plain plateaus); nothing changes with none of them set.
void designedHeightAt(Point3D& point);

// Plateaus of a class (1 ordinary, 2 crossing or road-linked, 3 crossing or
// path-linked): the first outline containing the point sets z to its level
// (true); otherwise the first active face of the side containing the point
// raises (side 0) or lowers (side 1) z.
bool plateauClassHeightAt(Point3D& point, int plateauClass, int side);
// Live roads: inside an outline z becomes the road height (true); otherwise
// faces adjust z as for plateaus.
bool roadHeightFromFeaturesAt(Point3D& point, int side);
// With bit 18 of the plateau's flags set, the kind (22 or 23) of the first
// edge link among edges 0 to nodeCount - 2 that names a road or path; else 0.
int plateauRoadLinkKind(const PlateauItem* plateau);
